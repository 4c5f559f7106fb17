#include "PictureFiles.h"

#include "picture/PictureLoad.h"

#include <QTemporaryDir>

#include <cstdlib>

namespace {

// Points the binding at a library file that does not exist, and restores it afterwards.
class WithoutFreeImage : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    QByteArray Saved;
    bool HadSaved = false;

    void SetUp() override {
        HadSaved = qEnvironmentVariableIsSet("LOOKWISE_FREEIMAGE_LIBRARY");
        Saved = qgetenv("LOOKWISE_FREEIMAGE_LIBRARY");
        UnloadFreeImageLibrary();
        qputenv("LOOKWISE_FREEIMAGE_LIBRARY", Dir.filePath("libmissing.so.3").toLocal8Bit());
    }
    void TearDown() override {
        if (HadSaved)
            qputenv("LOOKWISE_FREEIMAGE_LIBRARY", Saved);
        else
            qunsetenv("LOOKWISE_FREEIMAGE_LIBRARY");
        EXPECT_TRUE(LoadFreeImageLibrary());
    }
};

} // namespace

TEST_F(WithoutFreeImage, BindingFailsAndQtReadersStandIn) {
    ASSERT_FALSE(LoadFreeImageLibrary());
    EXPECT_FALSE(FreeImageLibraryLoaded());
    const QString png = Dir.filePath("alpha.png");
    ASSERT_TRUE(PatternImage(160, 120, true).save(png));
    const QString text = Dir.filePath("text.png");
    WriteBytes(text, "not a picture");

    EXPECT_EQ(GetFreeImageFileType(png), -1);
    TBitmap32 b;
    int32_t w, h, id, bpp;
    EXPECT_FALSE(LoadPicture32(png, b, w, h, id));
    EXPECT_FALSE(GetPictureInfo(png, id, bpp, w, h));
    EXPECT_FALSE(SaveBitmapHandleToFile(QImageToBitmap32(PatternImage(4, 4)),
                                        Dir.filePath("out.png"), 13, 0, false));

    TLumoObject obj;
    obj.FileName = reinterpret_cast<const char16_t*>(png.utf16());
    ASSERT_EQ(LumoLoadObject(obj, {1, 50, 40, 2}), lrOK);
    // Resampled to the compare size like a library load, but the original size stays unknown.
    EXPECT_EQ(obj.ImageObject->Bitmap.Width, 50);
    EXPECT_EQ(obj.ImageObject->Bitmap.Height, 40);
    EXPECT_EQ(obj.ProcessedDimensions.Width, 50);
    EXPECT_EQ(obj.OriginalDimensions.Width, 0);
    EXPECT_EQ(obj.OriginalDimensions.Height, 0);
    EXPECT_EQ(AlphaOf(obj.ImageObject->Bitmap.Pixel(2, 20)), 0);
    EXPECT_EQ(AlphaOf(obj.ImageObject->Bitmap.Pixel(47, 20)), 255);
    LumoFreeObject(obj);

    TLumoObject bad;
    bad.FileName = reinterpret_cast<const char16_t*>(text.utf16());
    EXPECT_EQ(LumoLoadObject(bad, {1, 50, 50, 2}), lrLoadFailed);
    LumoFreeObject(bad);
}

TEST_F(WithoutFreeImage, ALibraryWithoutTheEntryPointsIsNotUsed) {
    // A real shared library that is not the picture library: loads, but binds nothing.
    qputenv("LOOKWISE_FREEIMAGE_LIBRARY", "libz.so.1");
    EXPECT_FALSE(LoadFreeImageLibrary());
    EXPECT_FALSE(FreeImageLibraryLoaded());
}
