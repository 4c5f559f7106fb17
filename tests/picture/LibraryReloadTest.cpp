// The picture library loaded again after an unload (the tests of a missing library do this)
// while libtiff stays in the process through Qt's image plugins.

#include "PictureFiles.h"

#include "picture/PictureLoad.h"

#include <QTemporaryDir>

TEST(LibraryReload, ATiffLoadsAfterTheLibraryWasLoadedAgain) {
    QTemporaryDir dir;
    const QString tiff = dir.filePath(QStringLiteral("scan.tif"));
    Convert({"-size", "40x30", "gradient:red-blue", tiff});
    EXPECT_EQ(QImage(tiff).size(), QSize(40, 30)); // Qt's reader keeps libtiff loaded
    ASSERT_TRUE(LoadFreeImageLibrary());
    UnloadFreeImageLibrary();
    ASSERT_TRUE(LoadFreeImageLibrary());
    TBitmap32 bitmap;
    int32_t width = 0, height = 0, format = -1;
    ASSERT_TRUE(LoadPicture32(tiff, bitmap, width, height, format));
    EXPECT_EQ(QSize(width, height), QSize(40, 30));
}
