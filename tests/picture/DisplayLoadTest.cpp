/*
 * Checks the display loaders on pictures written into a temporary folder by QImage or the Convert
 * helper: fitting into a box, the comparison loader's rounding, the reported size, depth and
 * format, the original size from a reduced JPEG decode, loading from memory, and saving. The
 * DisplayLoad fixture adds a temporary folder to FreeImageTest, and Path names files inside it, so
 * each test starts with its own empty folder.
 */
#include "PictureFiles.h"

#include "picture/PictureLoad.h"

#include <QTemporaryDir>

namespace {

class DisplayLoad : public FreeImageTest {
protected:
    QTemporaryDir Dir;
    QString Path(const QString& Name) const { return Dir.filePath(Name); }
};

} // namespace

// Each case gives source size, box and expected bitmap size; the cases expect no enlarging and a
// truncated scale: 1000x500 into 256 gives 256x128, 300x7 gives 7*256/300 = 5.97, cut to 5, and
// 2000x3 gives 0.38, which is expected to stay at 1.
TEST_F(DisplayLoad, FitKeepsProportionsAndNeverEnlarges) {
    struct Case {
        int W, H, BoxW, BoxH, ExpectW, ExpectH;
    } cases[] = {{100, 50, 256, 256, 100, 50},    {1000, 500, 256, 256, 256, 128},
                 {500, 1000, 256, 256, 128, 256}, {300, 7, 256, 256, 256, 5},
                 {2000, 3, 256, 256, 256, 1},     {256, 256, 256, 256, 256, 256}};
    for (const Case& c : cases) {
        const QString name = Path(QStringLiteral("p%1x%2.png").arg(c.W).arg(c.H));
        ASSERT_TRUE(PatternImage(c.W, c.H).save(name));
        TBitmap32 b;
        int32_t w = 0, h = 0, id = -1;
        ASSERT_TRUE(LoadPicture32Fit(name, b, c.BoxW, c.BoxH, 3, w, h, id)) << c.W << "x" << c.H;
        EXPECT_EQ(b.Width, c.ExpectW) << c.W << "x" << c.H;
        EXPECT_EQ(b.Height, c.ExpectH) << c.W << "x" << c.H;
        // w and h report the file's own size, not the fitted one, and every case expects format id
        // 13 for these PNG files.
        EXPECT_EQ(w, c.W);
        EXPECT_EQ(h, c.H);
        EXPECT_EQ(id, 13);
    }
}

// The comparison loader's own keep-aspect rounds where the thumbnail loader truncates.
TEST_F(DisplayLoad, ResampledKeepAspectRounds) {
    ASSERT_TRUE(PatternImage(300, 7).save(Path("strip.png")));
    TBitmap32 b;
    int32_t w = 0, h = 0, id = -1;
    // The same 300x7 strip the fit cases give a height of 5, so this load is expected to round up
    // instead.
    ASSERT_TRUE(LoadPicture32Resampled(Path("strip.png"), b, 256, 256, 2, w, h, true, id));
    EXPECT_EQ(b.Width, 256);
    EXPECT_EQ(b.Height, 6); // 7 x 256 / 300 = 5.97
}

TEST_F(DisplayLoad, FullSizeLoadersReportSizeDepthAndFormat) {
    ASSERT_TRUE(PatternImage(400, 300).save(Path("photo.jpg"), "JPEG", 90));
    ASSERT_TRUE(PatternImage(64, 32, true).save(Path("alpha.png")));
    // deep.png has no alpha and 16 bits per channel, which the table below expects to be reported
    // as 48 bits.
    Convert({Path("alpha.png"), QStringLiteral("-alpha"), QStringLiteral("off"),
             QStringLiteral("-depth"), QStringLiteral("16"),
             QStringLiteral("PNG48:") + Path("deep.png")});

    TBitmap32 b;
    int32_t id = -1, w = 0, h = 0, bpp = 0;
    ASSERT_TRUE(LoadPicture32(Path("photo.jpg"), b, w, h, id));
    EXPECT_EQ(id, 2);
    EXPECT_EQ(b.Width, 400);
    EXPECT_EQ(b.Height, 300);

    // A size hint decodes the JPEG reduced, yet the true size is reported.
    ASSERT_TRUE(LoadPicture32(Path("photo.jpg"), b, w, h, id, 120));
    EXPECT_LT(b.Width, 400);
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 300);

    struct Case {
        const char* Name;
        int32_t Id, Bpp, W, H;
    } cases[] = {{"photo.jpg", 2, 24, 400, 300},
                 {"alpha.png", 13, 32, 64, 32},
                 {"deep.png", 13, 48, 64, 32}};
    for (const Case& c : cases) {
        ASSERT_TRUE(LoadPicture32Info(Path(QString::fromLatin1(c.Name)), b, id, w, h, bpp))
            << c.Name;
        EXPECT_EQ(id, c.Id) << c.Name;
        EXPECT_EQ(bpp, c.Bpp) << c.Name;
        EXPECT_EQ(b.Width, c.W) << c.Name;
        EXPECT_EQ(b.Height, c.H) << c.Name;
        // GetPictureInfo must report the true size with and without a hint, so a reduced decode
        // never shows in the reported size.
        for (int32_t hint : {0, 120}) {
            w = h = bpp = 0;
            ASSERT_TRUE(GetPictureInfo(Path(QString::fromLatin1(c.Name)), id, bpp, w, h, hint));
            EXPECT_EQ(id, c.Id) << c.Name;
            EXPECT_EQ(bpp, c.Bpp) << c.Name;
            EXPECT_EQ(w, c.W) << c.Name << " hint " << hint;
            EXPECT_EQ(h, c.H) << c.Name << " hint " << hint;
        }
    }
}

TEST_F(DisplayLoad, JPEGOriginalSizeFromTheReducedDecode) {
    ASSERT_TRUE(PatternImage(1234, 567).save(Path("photo.jpg"), "JPEG"));
    ASSERT_TRUE(PatternImage(20, 10).save(Path("tiny.jpg"), "JPEG"));
    // Bytes that are not a JPEG under a JPEG name must make GetJPEGOriginalSize fail rather than
    // report a size.
    WriteBytes(Path("text.jpg"), "no picture");
    int32_t w = 0, h = 0;
    ASSERT_TRUE(GetJPEGOriginalSize(Path("photo.jpg"), w, h));
    EXPECT_EQ(w, 1234);
    EXPECT_EQ(h, 567);
    // The same w and h are passed again, so the earlier 1234x567 must be overwritten with the
    // small picture's 20x10.
    ASSERT_TRUE(GetJPEGOriginalSize(Path("tiny.jpg"), w, h));
    EXPECT_EQ(w, 20);
    EXPECT_EQ(h, 10);
    EXPECT_FALSE(GetJPEGOriginalSize(Path("text.jpg"), w, h));
}

TEST_F(DisplayLoad, MemoryBlocksLoadLikeFiles) {
    ASSERT_TRUE(PatternImage(40, 30, true).save(Path("alpha.png")));
    const QByteArray bytes = ReadBytes(Path("alpha.png"));
    TBitmap32 fromMemory, fromFile;
    ASSERT_TRUE(LoadPicture32FromMemory(bytes.constData(), size_t(bytes.size()), fromMemory));
    int32_t w, h, id;
    ASSERT_TRUE(LoadPicture32(Path("alpha.png"), fromFile, w, h, id));
    // The pixel vectors are compared whole, so the memory path must give the same pixels, alpha
    // included, as the file path.
    EXPECT_TRUE(fromMemory.Bits == fromFile.Bits);
    EXPECT_EQ(fromMemory.Width, 40);
    const QByteArray junk("not a picture at all");
    EXPECT_FALSE(LoadPicture32FromMemory(junk.constData(), size_t(junk.size()), fromMemory));
    // A null pointer with zero length must fail rather than load anything.
    EXPECT_FALSE(LoadPicture32FromMemory(nullptr, 0, fromMemory));
}

// Saving: PNG keeps every pixel and alpha; JPEG and GIF go through 24 bits and still read back.
TEST_F(DisplayLoad, SavedPicturesReadBack) {
    const TBitmap32 source = QImageToBitmap32(PatternImage(48, 36, true));
    int32_t w, h, id;
    TBitmap32 back;
    // PNG is saved with format id 13, and the reloaded pixels must equal the source exactly.
    ASSERT_TRUE(SaveBitmapHandleToFile(source, Path("saved.png"), 13, 0, false));
    ASSERT_TRUE(LoadPicture32(Path("saved.png"), back, w, h, id));
    EXPECT_TRUE(back.Bits == source.Bits);

    for (const char* name : {"saved.jpg", "saved.gif"}) {
        // JPEG is saved as format 2 and GIF as 25, and the reloaded picture must report the same
        // id.
        const int32_t format = QString::fromLatin1(name).endsWith(QLatin1String("jpg")) ? 2 : 25;
        ASSERT_TRUE(
            SaveBitmapHandleToFile(source, Path(QString::fromLatin1(name)), format, 0, false))
            << name;
        ASSERT_TRUE(LoadPicture32(Path(QString::fromLatin1(name)), back, w, h, id)) << name;
        EXPECT_EQ(id, format);
        EXPECT_EQ(back.Width, 48);
        // The pattern carries alpha, but these formats go through 24 bits, so the corner pixel
        // must read back fully opaque.
        EXPECT_EQ(AlphaOf(back.Pixel(0, 0)), 255) << name;
    }
    // An empty bitmap and a path in a folder that does not exist must both make the save fail.
    EXPECT_FALSE(SaveBitmapHandleToFile(TBitmap32(), Path("empty.png"), 13, 0, false));
    EXPECT_FALSE(SaveBitmapHandleToFile(source, Path("nofolder/x.png"), 13, 0, false));
}
