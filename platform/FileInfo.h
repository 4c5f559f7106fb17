#pragma once
// Facts about one file from its directory entry, and the platform's rule for equal paths.

#include <QString>

#include <cstdint>

// Size in bytes, following links; -1 when the file does not exist. Anything that is not a
// regular file (folder, FIFO, device) counts as 0 bytes.
int64_t FileSizeOf(const QString& FileName);

// Last-write time as a FILETIME (100 ns units since 1601-01-01 UTC) at the full precision of
// the file system, following links; 0 when the file does not exist or cannot be read.
uint64_t FileLastWriteTime(const QString& FileName);

// Converts a POSIX time (seconds and nanoseconds since 1970) into a FILETIME.
uint64_t FileTimeFromUnix(int64_t Seconds, int64_t Nanoseconds);

// True when two paths name the same file by the platform's rule: exact on Linux,
// case-insensitive on Windows.
bool SamePath(const QString& A, const QString& B);
// The form in which SamePath compares a path: two paths are the same file by the platform's
// rule exactly when their keys are equal, so keys can go into hash sets.
QString PathKey(const QString& Path);
