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
