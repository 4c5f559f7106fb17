#pragma once
// Helpers shared by the test executables.

#include "engine/Bitmap32.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <ostream>
#include <random>

// A file's bytes; empty when it cannot be read.
QByteArray ReadAll(const QString& FileName);
// Replaces a file's bytes; fails the test when it cannot.
void WriteAll(const QString& FileName, const QByteArray& Bytes);

// A bitmap of random pixels (all four channels random).
TBitmap32 RandomBitmap(int32_t Width, int32_t Height, std::mt19937& Rng);

// Lets GoogleTest print QStrings as text in failure messages.
inline void PrintTo(const QString& Text, std::ostream* Out) {
    *Out << '"' << Text.toStdString() << '"';
}
