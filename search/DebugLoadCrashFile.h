#pragma once
// The crash file of debug loading: while a debug-mode search loads a picture, the file names
// it, so a decoder that kills the process leaves the culprit's path behind.

#include <QString>

// ConfigFolder() + "Debug loading crash file name.txt"; empty when there is no configuration
// folder.
QString DebugLoadCrashFileName();

// Appends Line and CR LF to a UTF-16LE text file, creating it with the byte order mark FF FE.
// Failures are ignored: loading goes on without the record.
void AppendDebugLine(const QString& FileName, const QString& Line);

// The first line of a crash file: the picture that was loading when the process died. A byte
// order mark selects UTF-16; a line cut short by the crash is returned as far as it got. Empty
// when the file is missing, unreadable or holds no text.
QString ReadDebugLoadCrashFile(const QString& FileName);
