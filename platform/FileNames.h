#pragma once
// File names as the file system keeps them: bytes, usually UTF-8. Qt turns a byte that is not
// valid UTF-8 (a Latin-1 name from an old archive) into U+FFFD, so such a file can be listed but
// never opened again. These functions keep each such byte as a lone surrogate U+DC80..U+DCFF
// instead, so the name survives a trip through QString and back; valid UTF-8 names decode
// exactly as Qt decodes them. Every path that reaches the system goes through EncodeFileName.

#include <QByteArray>
#include <QString>

class QFile;

QString DecodeFileName(const char* Bytes);
QString DecodeFileName(const QByteArray& Bytes);
QByteArray EncodeFileName(const QString& FileName);

// For showing: each kept byte as the Latin-1 character it most likely was.
QString DisplayFileName(const QString& FileName);

// Opens a regular file (or a link to one) for reading; -1 for anything else. Never blocks: a
// FIFO, device or folder named like a picture is refused, however it got there.
int OpenRegularFile(const QString& FileName);
// The same, as a QFile that owns the descriptor.
bool OpenRegularFile(QFile& File, const QString& FileName);
// True for a regular file or a link to one.
bool IsRegularFile(const QString& FileName);
