/*
 * Checks that with the picture library unavailable, the fallback readers report what the library
 * would: the same type, size, depth, pixels and fitted size. WithoutFreeImage points the
 * environment variable at a missing file before each test and restores it afterwards, loading the
 * library again. Look gathers what one file yields from the type detection and three loaders into
 * a TSeen, and MaxDifference compares two bitmaps channel by channel. The first test records the
 * library's results, then unloads it and compares the fallback against them; the others cover the
 * compare loader and a library lacking the entry points.
 */
#include "PictureFiles.h"

#include "picture/PictureLoad.h"

#include <QTemporaryDir>

#include <cstdlib>
#include <vector>

namespace {

// Points the binding at a library file that does not exist, and restores it afterwards.
class WithoutFreeImage : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    QByteArray Saved;
    bool HadSaved = false;

    // The library is unloaded before the variable changes, so the next load attempt sees only the
    // missing path; both the value and whether it was set are kept, so TearDown can tell an empty
    // value from an unset one.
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
        // Expecting the library to load again here leaves it bound for the tests that follow.
        EXPECT_TRUE(LoadFreeImageLibrary());
    }
};

} // namespace

namespace {

// What the display loaders and the type detection say about one file.
struct TSeen {
    // Type and Id start at a value no case expects, so a call that never writes them shows up as a
    // mismatch.
    int32_t Type = -2;
    bool Loaded = false, Info = false, Fitted = false;
    int32_t Id = -2, Width = 0, Height = 0, InfoBits = 0, InfoWidth = 0, FitWidth = 0,
            FitHeight = 0;
    TBitmap32 Bitmap;
};

// Each call fills its own fields of s; id and h are scratch outputs that are not kept, and the fit
// box is 64x64.
TSeen Look(const QString& File) {
    TSeen s;
    s.Type = GetFreeImageFileType(File);
    s.Loaded = LoadPicture32(File, s.Bitmap, s.Width, s.Height, s.Id);
    int32_t id = 0, h = 0;
    s.Info = GetPictureInfo(File, id, s.InfoBits, s.InfoWidth, h);
    TBitmap32 fit;
    int32_t dw = 0, dh = 0;
    s.Fitted = LoadPicture32Fit(File, fit, 64, 64, 3, dw, dh, id);
    s.FitWidth = fit.Width;
    s.FitHeight = fit.Height;
    return s;
}

// Compares over the shorter of the two pixel vectors, taking each of the four 8-bit channels
// apart: 0xFF102030 against 0xFF122030 gives 2.
int MaxDifference(const TBitmap32& A, const TBitmap32& B) {
    int d = 0;
    for (size_t i = 0; i < A.Bits.size() && i < B.Bits.size(); ++i)
        for (int shift = 0; shift < 32; shift += 8)
            d = std::max(
                d, std::abs(int((A.Bits[i] >> shift) & 0xFF) - int((B.Bits[i] >> shift) & 0xFF)));
    return d;
}

} // namespace

TEST_F(WithoutFreeImage, QtReadersGiveTheLibrarysTypesSizesDepthsAndPixels) {
    // Type is the id both paths must detect and Bits the depth the info call must report; jpeg.tmp
    // holds JPEG bytes under a name with no picture extension, so its type can only come from its
    // content.
    const struct {
        const char* Name;
        int32_t Type;
        int32_t Bits;
        int MaxDifference; // JPEG decoders may round differently
    } files[] = {{"alpha.png", 13, 32, 0}, {"plain.png", 13, 24, 0}, {"plain.bmp", 0, 24, 0},
                 {"photo.jpg", 2, 24, 3},  {"plain.tif", 18, 24, 0}, {"plain.ppm", 7, 24, 0},
                 {"plain.gif", 25, 8, 0},  {"jpeg.tmp", 2, 24, 3}};
    ASSERT_TRUE(PatternImage(160, 120, true).save(Dir.filePath("alpha.png")));
    ASSERT_TRUE(PatternImage(90, 70).save(Dir.filePath("plain.png")));
    ASSERT_TRUE(PatternImage(90, 70).save(Dir.filePath("plain.bmp")));
    ASSERT_TRUE(PatternImage(200, 150).save(Dir.filePath("photo.jpg"), "JPEG", 90));
    ASSERT_TRUE(PatternImage(90, 70).save(Dir.filePath("plain.tif")));
    ASSERT_TRUE(PatternImage(90, 70).save(Dir.filePath("plain.ppm")));
    // The GIF is made by Convert with at most 200 colours, so it is the 8-bit file the table
    // expects.
    Convert({Dir.filePath("plain.png"), "-colors", "200", Dir.filePath("plain.gif")});
    WriteBytes(Dir.filePath("jpeg.tmp"), ReadBytes(Dir.filePath("photo.jpg")));
    WriteBytes(Dir.filePath("text.png"), "not a picture");

    // First as the library sees them.
    qunsetenv("LOOKWISE_FREEIMAGE_LIBRARY");
    // With the variable unset the library is loaded normally to record the reference results.
    ASSERT_TRUE(LoadFreeImageLibrary());
    std::vector<TSeen> library;
    for (const auto& f : files)
        library.push_back(Look(Dir.filePath(f.Name)));
    UnloadFreeImageLibrary();
    qputenv("LOOKWISE_FREEIMAGE_LIBRARY", Dir.filePath("libmissing.so.3").toLocal8Bit());
    // From here on every call goes through the fallback readers.
    ASSERT_FALSE(LoadFreeImageLibrary());

    for (size_t i = 0; i < std::size(files); ++i) {
        const TSeen& l = library[i];
        const TSeen q = Look(Dir.filePath(files[i].Name));
        SCOPED_TRACE(files[i].Name);
        EXPECT_EQ(l.Type, files[i].Type);
        EXPECT_EQ(q.Type, l.Type);
        // Stopping on a failed load or a size mismatch keeps MaxDifference from comparing bitmaps
        // of different shapes.
        ASSERT_TRUE(l.Loaded && q.Loaded);
        EXPECT_EQ(q.Id, l.Id);
        EXPECT_EQ(q.Width, l.Width);
        EXPECT_EQ(q.Height, l.Height);
        ASSERT_EQ(q.Bitmap.Width, l.Bitmap.Width);
        ASSERT_EQ(q.Bitmap.Height, l.Bitmap.Height);
        EXPECT_LE(MaxDifference(q.Bitmap, l.Bitmap), files[i].MaxDifference);
        ASSERT_TRUE(l.Info && q.Info);
        EXPECT_EQ(l.InfoBits, files[i].Bits);
        EXPECT_EQ(q.InfoBits, l.InfoBits);
        EXPECT_EQ(q.InfoWidth, l.InfoWidth);
        ASSERT_TRUE(l.Fitted && q.Fitted);
        EXPECT_EQ(q.FitWidth, l.FitWidth);
        EXPECT_EQ(q.FitHeight, l.FitHeight);
    }

    const TSeen text = Look(Dir.filePath("text.png"));
    EXPECT_EQ(text.Type, 13); // by its extension, as the library does
    EXPECT_FALSE(text.Loaded || text.Info || text.Fitted);
    int32_t w = 0, h = 0;
    // GetJPEGOriginalSize must also work without the library and still refuse a PNG.
    ASSERT_TRUE(GetJPEGOriginalSize(Dir.filePath("photo.jpg"), w, h));
    EXPECT_EQ(w, 200);
    EXPECT_FALSE(GetJPEGOriginalSize(Dir.filePath("plain.png"), w, h));

    // A pasted picture is saved as PNG and read back unchanged; memory blocks load too.
    const TBitmap32 pattern = QImageToBitmap32(PatternImage(40, 30, true));
    ASSERT_TRUE(SaveBitmapHandleToFile(pattern, Dir.filePath("pasted.png"), 13, 0, false));
    TBitmap32 back;
    int32_t id = 0;
    ASSERT_TRUE(LoadPicture32(Dir.filePath("pasted.png"), back, w, h, id));
    // Without the library the PNG save must still round-trip every pixel and alpha value exactly.
    EXPECT_EQ(back.Bits, pattern.Bits);
    const QByteArray bytes = ReadBytes(Dir.filePath("pasted.png"));
    TBitmap32 fromMemory;
    ASSERT_TRUE(LoadPicture32FromMemory(bytes.constData(), size_t(bytes.size()), fromMemory));
    EXPECT_EQ(fromMemory.Bits, pattern.Bits);
}

TEST_F(WithoutFreeImage, CompareObjectsComeFromQtReaders) {
    // SetUp pointed the variable at a missing file, so the load fails and the compare loader has
    // only the fallback readers.
    ASSERT_FALSE(LoadFreeImageLibrary());
    EXPECT_FALSE(FreeImageLibraryLoaded());
    const QString png = Dir.filePath("alpha.png");
    ASSERT_TRUE(PatternImage(160, 120, true).save(png));
    const QString text = Dir.filePath("text.png");
    WriteBytes(text, "not a picture");

    TLumoObject obj;
    obj.FileName = reinterpret_cast<const char16_t*>(png.utf16());
    // The 50 and 40 in the options become the bitmap's size, as the checks below show.
    ASSERT_EQ(LumoLoadObject(obj, {1, 50, 40, 2}), lrOK);
    // Resampled to the compare size like a library load, but the original size stays unknown.
    EXPECT_EQ(obj.ImageObject->Bitmap.Width, 50);
    EXPECT_EQ(obj.ImageObject->Bitmap.Height, 40);
    EXPECT_EQ(obj.ProcessedDimensions.Width, 50);
    EXPECT_EQ(obj.OriginalDimensions.Width, 0);
    EXPECT_EQ(obj.OriginalDimensions.Height, 0);
    // Columns 2 and 47 of the 50-wide result sit at opposite sides of the alpha pattern; one must
    // be fully transparent and the other fully opaque, so the resample keeps alpha.
    EXPECT_EQ(AlphaOf(obj.ImageObject->Bitmap.Pixel(2, 20)), 0);
    EXPECT_EQ(AlphaOf(obj.ImageObject->Bitmap.Pixel(47, 20)), 255);
    LumoFreeObject(obj);

    TLumoObject bad;
    bad.FileName = reinterpret_cast<const char16_t*>(text.utf16());
    // A non-picture under a PNG name yields lrLoadFailed, and LumoFreeObject is still called on
    // the failed object.
    EXPECT_EQ(LumoLoadObject(bad, {1, 50, 50, 2}), lrLoadFailed);
    LumoFreeObject(bad);
}

TEST_F(WithoutFreeImage, ALibraryWithoutTheEntryPointsIsNotUsed) {
    // A real shared library that is not the picture library: loads, but binds nothing.
    qputenv("LOOKWISE_FREEIMAGE_LIBRARY", "libz.so.1");
    EXPECT_FALSE(LoadFreeImageLibrary());
    EXPECT_FALSE(FreeImageLibraryLoaded());
}
