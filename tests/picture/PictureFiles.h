#pragma once
// Making small picture files for the loader tests: Qt writes what it can, ImageMagick the rest.

#include "picture/FreeImageLibrary.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

// A picture whose every pixel differs: red rises to the right, green downwards, blue with both.
inline QImage PatternImage(int Width, int Height, bool WithAlpha = false) {
    QImage image(Width, Height, WithAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            const int a = WithAlpha ? (x < Width / 2 ? 0 : 255) : 255;
            image.setPixel(x, y,
                           qRgba(x * 255 / std::max(1, Width - 1),
                                 y * 255 / std::max(1, Height - 1), (x + y) % 256, a));
        }
    return image;
}

inline void WriteBytes(const QString& FileName, const QByteArray& Bytes) {
    QFile f(FileName);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << FileName.toStdString();
    ASSERT_EQ(f.write(Bytes), Bytes.size());
}

inline QByteArray ReadBytes(const QString& FileName) {
    QFile f(FileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ImageMagick's convert with the given arguments; fails the test when it does not succeed.
inline void Convert(const QStringList& Arguments) {
    QProcess p;
    p.start(QStringLiteral("convert"), Arguments);
    ASSERT_TRUE(p.waitForFinished(60000)) << "convert did not finish";
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

// Loads the picture library once for every test that needs it.
class FreeImageTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(LoadFreeImageLibrary()); }
};
