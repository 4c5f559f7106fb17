/*
 * Builds a 120x60 white picture with a red block at its top left, then, for each of four EXIF
 * orientations, saves it as StoreOriented gives it, tags the file with exiftool and checks the
 * upright loaders against it. ExifOrientationOf must read the tag back. LoadPicture32Upright and
 * LoadPicture32FitUpright are each called asked to turn and, for the full-size loader, not to
 * turn. A PNG without EXIF closes the test by reading as normal orientation.
 */
#include "metadata/UprightPictures.h"
#include "engine/BitmapTransforms.h"
#include "picture/FreeImageLibrary.h"
#include "picture/PictureLoad.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A JPEG stored turned, with the EXIF tag that shows it upright, loads upright when asked and
// as stored otherwise; thumbnails fit the turned picture into their box.
TEST(UprightPictures, TurnsAsTheExifTagSays) {
    ASSERT_TRUE(LoadFreeImageLibrary());
    QTemporaryDir dir;
    QImage upright(120, 60, QImage::Format_RGB32);
    upright.fill(Qt::white);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            upright.setPixel(x, y, qRgb(200, 20, 20)); // a red block top left
    for (int32_t orientation : {orRotated90, orRotated180, orMirrored, orRotated270}) {
        SCOPED_TRACE(orientation);
        TBitmap32 b;
        b.SetSize(120, 60);
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 120; ++x)
                b.SetPixel(x, y, upright.pixel(x, y));
        // StoreOriented gives the pixels as they lie in the file, so loading with the tag applied
        // must give back the 120x60 picture.
        const TBitmap32 stored = StoreOriented(b, orientation);
        QImage storedImage(stored.Width, stored.Height, QImage::Format_RGB32);
        for (int y = 0; y < stored.Height; ++y)
            for (int x = 0; x < stored.Width; ++x)
                storedImage.setPixel(x, y, stored.Pixel(x, y));
        const QString file = dir.filePath(QStringLiteral("turned%1.jpg").arg(orientation));
        ASSERT_TRUE(storedImage.save(file, "JPEG", 95));
        QProcess exiftool;
        exiftool.start("exiftool", {"-q", "-overwrite_original", "-n",
                                    QStringLiteral("-Orientation=%1").arg(orientation), file});
        ASSERT_TRUE(exiftool.waitForFinished(60000));
        ASSERT_EQ(exiftool.exitCode(), 0);
        EXPECT_EQ(ExifOrientationOf(file), orientation);

        TBitmap32 shown;
        int32_t w = 0, h = 0, format = -1;
        ASSERT_TRUE(LoadPicture32Upright(file, shown, w, h, format, true));
        EXPECT_EQ(w, 120);
        EXPECT_EQ(h, 60);
        ASSERT_EQ(shown.Width, 120);
        ASSERT_EQ(shown.Height, 60);
        // Pixel (10,10) lies inside the 40x30 red block and (110,50) in the white area, so these
        // checks fail if the turn is wrong or missing.
        EXPECT_GT(RedOf(shown.Pixel(10, 10)), 150);
        EXPECT_LT(GreenOf(shown.Pixel(10, 10)), 80);
        EXPECT_GT(GreenOf(shown.Pixel(110, 50)), 200);
        ASSERT_TRUE(LoadPicture32Upright(file, shown, w, h, format, false));
        // Asked not to turn, the loader must keep the stored width, whatever shape the orientation
        // gave it.
        EXPECT_EQ(shown.Width, stored.Width);

        // A 40x40 box fits the upright 120x60 picture at 40x20 while w still reports 120; scaled
        // by 1/3 the red block spans about 13x10, so (3,3) is inside it.
        ASSERT_TRUE(LoadPicture32FitUpright(file, shown, 40, 40, 3, w, h, format, true));
        EXPECT_EQ(shown.Width, 40);
        EXPECT_EQ(shown.Height, 20);
        EXPECT_EQ(w, 120);
        EXPECT_GT(RedOf(shown.Pixel(3, 3)), 150);
    }
    const QString plain = dir.filePath("plain.png");
    ASSERT_TRUE(upright.save(plain));
    EXPECT_EQ(ExifOrientationOf(plain), orNormal);
}
