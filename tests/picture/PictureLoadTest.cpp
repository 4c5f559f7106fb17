/*
 * Tests LumoLoadObject and GetFreeImageFileType on files written by Qt and ImageMagick. It covers
 * recorded and produced sizes, exact pixels, alpha, clean failures, load modes and filters, the
 * reduced JPEG mode, type detection, non-ASCII paths and loads on several threads. The PictureLoad
 * fixture keeps every file name in Names and every object in Objects, so each object's UTF-16 name
 * pointer stays valid and TearDown can free them all. Load parameters read as {mode, width,
 * height, filter}.
 */
#include "PictureFiles.h"

#include "picture/PictureLoad.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>
#include <thread>

namespace {

class PictureLoad : public FreeImageTest {
protected:
    QTemporaryDir Dir;
    QString Path(const QString& Name) const { return Dir.filePath(Name); }

    // Loads a file as the search does; the name stays alive in Names for the object's life.
    int32_t Load(const QString& Name, TLumoObject& Obj, TLumoLoadParameters Parameters = {}) {
        // Names only grows during a test, so each name outlives the object pointing at it.
        Names << Path(Name);
        Obj = TLumoObject();
        Obj.FileName = reinterpret_cast<const char16_t*>(Names.last().utf16());
        return LumoLoadObject(Obj, Parameters);
    }
    void TearDown() override {
        // Objects belong to the fixture, so they are freed here even when an ASSERT ended the test
        // early.
        for (TLumoObject& o : Objects)
            LumoFreeObject(o);
    }
    TLumoObject& NewObject() { return Objects.emplace_back(); }

    QStringList Names;
    std::vector<TLumoObject> Objects{};

public:
    // Reserving 64 keeps emplace_back from moving the vector while a test holds references from
    // NewObject; no test here needs more than nine.
    PictureLoad() { Objects.reserve(64); }
};

// Largest difference over the four 8-bit channels of two pixels, alpha included.
int MaxChannelDifference(uint32_t a, uint32_t b) {
    int d = 0;
    for (int shift = 0; shift < 32; shift += 8)
        d = std::max(d, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return d;
}

} // namespace

// Every common format, and files whose extension lies, load into exactly the compare size with
// their own size recorded.
TEST_F(PictureLoad, FormatsLoadAtTheCompareSizeWithTheirOriginalSize) {
    ASSERT_TRUE(PatternImage(400, 300).save(Path("photo.jpg"), "JPEG", 90));
    ASSERT_TRUE(PatternImage(120, 80, true).save(Path("alpha.png")));
    ASSERT_TRUE(PatternImage(33, 17).convertToFormat(QImage::Format_RGB888).save(Path("b24.bmp")));
    ASSERT_TRUE(PatternImage(64, 40).save(Path("picture.tif")));
    ASSERT_TRUE(PatternImage(70, 30).save(Path("renamed.tmp"), "PNG"));
    Convert({Path("b24.bmp"), Path("palette.gif")});
    Convert({Path("b24.bmp"), QStringLiteral("TGA:") + Path("picture.TARGA")});
    // PNG48: with depth 16 writes 16-bit channels.
    Convert({Path("b24.bmp"), QStringLiteral("-depth"), QStringLiteral("16"),
             QStringLiteral("PNG48:") + Path("deep.png")});
    Convert({Path("b24.bmp"), Path("grey.pgm")});
    Convert({Path("b24.bmp"), Path("float.hdr")});

    struct Case {
        const char* Name;
        int Width, Height;
    } cases[] = {{"photo.jpg", 400, 300},   {"alpha.png", 120, 80},  {"b24.bmp", 33, 17},
                 {"picture.tif", 64, 40},   {"renamed.tmp", 70, 30}, {"palette.gif", 33, 17},
                 {"picture.TARGA", 33, 17}, {"deep.png", 33, 17},    {"grey.pgm", 33, 17},
                 {"float.hdr", 33, 17}};
    // Every source, whatever its size or aspect, comes out 50 x 50 with its own size recorded;
    // renamed.tmp is a PNG under an unknown extension and picture.TARGA a TGA written through the
    // TGA: prefix.
    for (const Case& c : cases) {
        TLumoObject& obj = NewObject();
        ASSERT_EQ(Load(QString::fromLatin1(c.Name), obj), lrOK) << c.Name;
        ASSERT_NE(obj.ImageObject, nullptr);
        EXPECT_EQ(obj.ImageObject->Bitmap.Width, 50) << c.Name;
        EXPECT_EQ(obj.ImageObject->Bitmap.Height, 50) << c.Name;
        EXPECT_EQ(obj.ProcessedDimensions.Width, 50) << c.Name;
        EXPECT_EQ(obj.ProcessedDimensions.Height, 50) << c.Name;
        EXPECT_EQ(obj.OriginalDimensions.Width, c.Width) << c.Name;
        EXPECT_EQ(obj.OriginalDimensions.Height, c.Height) << c.Name;
    }
}

// At its own size a lossless picture comes out pixel for pixel as Qt reads it: rows top-down,
// 0xAARRGGBB, alpha 255 for pictures without alpha, the high byte of 16-bit channels.
TEST_F(PictureLoad, LosslessPicturesKeepTheirExactPixels) {
    const QImage source = PatternImage(31, 23);
    ASSERT_TRUE(source.convertToFormat(QImage::Format_RGB888).save(Path("b24.bmp")));
    ASSERT_TRUE(source.convertToFormat(QImage::Format_Grayscale8).save(Path("grey.png")));
    ASSERT_TRUE(source.convertToFormat(QImage::Format_RGBX64).save(Path("deep.png")));
    ASSERT_TRUE(PatternImage(31, 23, true).save(Path("alpha.png")));
    Convert({Path("b24.bmp"), QStringLiteral("-colors"), QStringLiteral("16"),
             QStringLiteral("PNG8:") + Path("palette.png")});

    for (const char* name : {"b24.bmp", "grey.png", "deep.png", "alpha.png", "palette.png"}) {
        SCOPED_TRACE(name);
        QImage expected =
            QImage(Path(QString::fromLatin1(name))).convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(expected.isNull());
        TLumoObject& obj = NewObject();
        // {1, 31, 23, 0} asks for the source's own 31 x 23, so no resampling alters the pixels
        // compared with Qt's.
        ASSERT_EQ(Load(QString::fromLatin1(name), obj, {1, 31, 23, 0}), lrOK);
        const TBitmap32& b = obj.ImageObject->Bitmap;
        ASSERT_EQ(b.Width, 31);
        ASSERT_EQ(b.Height, 23);
        int wrong = 0;
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < 31; ++x)
                wrong += b.Pixel(x, y) != uint32_t(expected.pixel(x, y));
        EXPECT_EQ(wrong, 0);
    }
}

// Alpha of a picture with an alpha channel survives the resampling; pictures without one are
// fully opaque, palette transparency included.
TEST_F(PictureLoad, AlphaIsKeptOnlyWhereThePictureHasIt) {
    ASSERT_TRUE(PatternImage(200, 100, true).save(Path("alpha.png")));
    ASSERT_TRUE(PatternImage(200, 100).convertToFormat(QImage::Format_RGB888).save(Path("b.bmp")));
    Convert({QStringLiteral("-size"), QStringLiteral("40x40"), QStringLiteral("xc:blue"),
             QStringLiteral("-fill"), QStringLiteral("red"), QStringLiteral("-draw"),
             QStringLiteral("rectangle 0,0 19,39"), QStringLiteral("-transparent"),
             QStringLiteral("red"), Path("transparent.gif")});

    TLumoObject& alpha = NewObject();
    ASSERT_EQ(Load(QStringLiteral("alpha.png"), alpha), lrOK);
    // At the 50 x 50 target, x = 5 maps to about source column 20 in the transparent left half of
    // the 200-wide picture, and x = 45 to about column 180 in the opaque half.
    EXPECT_EQ(AlphaOf(alpha.ImageObject->Bitmap.Pixel(5, 25)), 0);
    EXPECT_EQ(AlphaOf(alpha.ImageObject->Bitmap.Pixel(45, 25)), 255);

    TLumoObject& opaque = NewObject();
    ASSERT_EQ(Load(QStringLiteral("b.bmp"), opaque), lrOK);
    for (uint32_t p : opaque.ImageObject->Bitmap.Bits)
        ASSERT_EQ(AlphaOf(p), 255);

    TLumoObject& gif = NewObject();
    ASSERT_EQ(Load(QStringLiteral("transparent.gif"), gif), lrOK);
    const TBitmap32& g = gif.ImageObject->Bitmap;
    // x = 45 maps to about column 36 of 40, right of the red columns 0 to 19 that were made
    // transparent, so it is blue.
    EXPECT_EQ(AlphaOf(g.Pixel(45, 25)), 255);
    EXPECT_EQ(BlueOf(g.Pixel(45, 25)), 255);
}

// Bad files fail cleanly: the image object exists, the bitmap is empty, nothing crashes.
TEST_F(PictureLoad, BadFilesGiveLoadFailed) {
    ASSERT_TRUE(PatternImage(60, 40).save(Path("good.png")));
    const QByteArray png = ReadBytes(Path("good.png"));
    WriteBytes(Path("empty.png"), QByteArray());
    WriteBytes(Path("truncated.png"), png.left(png.size() / 3));
    // 33 bytes keep only the start of the PNG; png.ICO and png.ani hold the full PNG yet fail by
    // their extension; folder.jpg is a directory and missing.jpg does not exist.
    WriteBytes(Path("header-only.png"), png.left(33));
    WriteBytes(Path("text.jpg"), "This is not a picture, only some text.\n");
    QByteArray random(4096, '\0');
    // A fixed formula, so the filler bytes are the same on every run.
    for (int i = 0; i < random.size(); ++i)
        random[i] = char((i * 7919 + 13) % 251);
    WriteBytes(Path("random.gif"), random);
    WriteBytes(Path("png.ICO"), png);
    WriteBytes(Path("png.ani"), png);
    ASSERT_TRUE(QDir(Dir.path()).mkdir(QStringLiteral("folder.jpg")));

    for (const char* name : {"empty.png", "truncated.png", "header-only.png", "text.jpg",
                             "random.gif", "png.ICO", "png.ani", "folder.jpg", "missing.jpg"}) {
        TLumoObject& obj = NewObject();
        EXPECT_EQ(Load(QString::fromLatin1(name), obj), lrLoadFailed) << name;
        ASSERT_NE(obj.ImageObject, nullptr) << name;
        EXPECT_TRUE(obj.ImageObject->Bitmap.Empty()) << name;
        // A failed load leaves a zero processed size.
        EXPECT_EQ(obj.ProcessedDimensions.Width, 0) << name;
    }
}

// A JPEG cut short decodes as far as it goes (the rest grey), as a partial download would be.
TEST_F(PictureLoad, TruncatedJPEGLoadsWhatItHas) {
    ASSERT_TRUE(PatternImage(300, 200).save(Path("good.jpg"), "JPEG", 90));
    const QByteArray jpeg = ReadBytes(Path("good.jpg"));
    WriteBytes(Path("cut.jpg"), jpeg.left(jpeg.size() / 2));
    TLumoObject& obj = NewObject();
    // lrOK with the header's full size: the cut file is not treated as a failure.
    ASSERT_EQ(Load(QStringLiteral("cut.jpg"), obj), lrOK);
    EXPECT_EQ(obj.OriginalDimensions.Width, 300);
    EXPECT_EQ(obj.OriginalDimensions.Height, 200);
    EXPECT_EQ(obj.ImageObject->Bitmap.Width, 50);
}

TEST_F(PictureLoad, SkipAndUnknownModeLeaveAnEmptyObject) {
    ASSERT_TRUE(PatternImage(60, 40).save(Path("good.png")));
    Names << Path(QStringLiteral("good.png"));
    TLumoObject& skipped = NewObject();
    skipped.FileName = reinterpret_cast<const char16_t*>(Names.last().utf16());
    // The third argument true skips decoding: the object gets an empty image object and
    // lrLoadFailed.
    EXPECT_EQ(LumoLoadObject(skipped, TLumoLoadParameters(), true), lrLoadFailed);
    ASSERT_NE(skipped.ImageObject, nullptr);
    EXPECT_TRUE(skipped.ImageObject->Bitmap.Empty());

    // Only modes 1 and 2 load in these tests; 0, 3 and -1 fail, as does a target width of 0.
    for (int32_t mode : {0, 3, -1}) {
        TLumoObject& obj = NewObject();
        EXPECT_EQ(Load(QStringLiteral("good.png"), obj, {mode, 50, 50, 2}), lrLoadFailed) << mode;
    }
    TLumoObject& zero = NewObject();
    EXPECT_EQ(Load(QStringLiteral("good.png"), zero, {1, 0, 50, 2}), lrLoadFailed);
}

// Every filter gives the compare size; pictures are stretched whatever their proportions.
TEST_F(PictureLoad, EveryResamplerStretchesToTheTargetSize) {
    ASSERT_TRUE(PatternImage(300, 20).save(Path("wide.png")));
    // Filters 0 to 5 all turn 300 x 20 into 64 x 48, scaling the width by 64/300 and the height by
    // 48/20, so proportions are not kept.
    for (int32_t filter = 0; filter <= 5; ++filter) {
        TLumoObject& obj = NewObject();
        ASSERT_EQ(Load(QStringLiteral("wide.png"), obj, {1, 64, 48, filter}), lrOK) << filter;
        EXPECT_EQ(obj.ImageObject->Bitmap.Width, 64);
        EXPECT_EQ(obj.ImageObject->Bitmap.Height, 48);
        // Red rises from left to right in every row.
        EXPECT_LT(RedOf(obj.ImageObject->Bitmap.Pixel(2, 24)),
                  RedOf(obj.ImageObject->Bitmap.Pixel(61, 24)));
    }
}

// Mode 2 decodes a large JPEG reduced but records its true size and gives nearly the same
// compare pixels as a full decode.
TEST_F(PictureLoad, FastJPEGModeKeepsTheTrueSizeAndCloseColours) {
    ASSERT_TRUE(PatternImage(1600, 1200).save(Path("large.jpg"), "JPEG", 92));
    TLumoObject& full = NewObject();
    TLumoObject& fast = NewObject();
    // Mode 1 is the full decode used as reference; mode 2 may decode the JPEG reduced but must
    // stay within 12 per channel of it.
    ASSERT_EQ(Load(QStringLiteral("large.jpg"), full, {1, 50, 50, 2}), lrOK);
    ASSERT_EQ(Load(QStringLiteral("large.jpg"), fast, {2, 50, 50, 2}), lrOK);
    EXPECT_EQ(fast.OriginalDimensions.Width, 1600);
    EXPECT_EQ(fast.OriginalDimensions.Height, 1200);
    ASSERT_EQ(fast.ImageObject->Bitmap.Width, 50);
    ASSERT_EQ(fast.ImageObject->Bitmap.Height, 50);
    int worst = 0;
    for (size_t i = 0; i < fast.ImageObject->Bitmap.Bits.size(); ++i)
        worst = std::max(worst, MaxChannelDifference(fast.ImageObject->Bitmap.Bits[i],
                                                     full.ImageObject->Bitmap.Bits[i]));
    EXPECT_LE(worst, 12);
    // A small JPEG is not scaled by the decoder at all.
    ASSERT_TRUE(PatternImage(120, 90).save(Path("small.jpg"), "JPEG", 92));
    TLumoObject& small = NewObject();
    ASSERT_EQ(Load(QStringLiteral("small.jpg"), small, {2, 50, 50, 2}), lrOK);
    EXPECT_EQ(small.OriginalDimensions.Width, 120);
    EXPECT_EQ(small.OriginalDimensions.Height, 90);
}

// Content wins over extension: jpeg.png is 2, and the ICO and ANI extensions give -1 even for PNG
// content. Where no content is recognised the extension decides, so text.jpg is 2, empty.TARGA 17,
// empty.cut 21 and missing.gif 25, while text.xyz gives -1.
TEST_F(PictureLoad, FileTypeByContentFirstThenExtension) {
    ASSERT_TRUE(PatternImage(20, 10).save(Path("png.tmp"), "PNG"));
    ASSERT_TRUE(PatternImage(20, 10).save(Path("jpeg.png"), "JPEG"));
    WriteBytes(Path("png.ICO"), ReadBytes(Path("png.tmp")));
    WriteBytes(Path("png.Ani"), ReadBytes(Path("png.tmp")));
    WriteBytes(Path("text.jpg"), "plain text");
    WriteBytes(Path("text.xyz"), "plain text");
    WriteBytes(Path("empty.TARGA"), QByteArray());
    WriteBytes(Path("empty.cut"), QByteArray());
    struct Case {
        const char* Name;
        int32_t Id;
    } cases[] = {{"png.tmp", 13},     {"jpeg.png", 2},   {"png.ICO", -1},
                 {"png.Ani", -1},     {"text.jpg", 2},   {"text.xyz", -1},
                 {"empty.TARGA", 17}, {"empty.cut", 21}, {"missing.gif", 25}};
    for (const Case& c : cases)
        EXPECT_EQ(GetFreeImageFileType(Path(QString::fromLatin1(c.Name))), c.Id) << c.Name;
}

TEST_F(PictureLoad, NonAsciiPathsLoad) {
    // A name with non-ASCII characters given as UTF-8 bytes, which both the type look-up and the
    // load are expected to handle.
    const QString name = QString::fromUtf8("Fotos \xc3\xa4\xc3\xb6 \xe5\x86\x99\xe7\x9c\x9f.jpg");
    ASSERT_TRUE(PatternImage(80, 60).save(Path(name), "JPEG"));
    EXPECT_EQ(GetFreeImageFileType(Path(name)), 2);
    TLumoObject& obj = NewObject();
    EXPECT_EQ(Load(name, obj), lrOK);
    EXPECT_EQ(obj.OriginalDimensions.Width, 80);
}

// Several threads loading the same files at once get exactly the pixels of a serial load.
TEST_F(PictureLoad, ConcurrentLoadingMatchesSerialLoading) {
    ASSERT_TRUE(PatternImage(640, 480).save(Path("a.jpg"), "JPEG", 85));
    ASSERT_TRUE(PatternImage(300, 200, true).save(Path("b.png")));
    ASSERT_TRUE(PatternImage(200, 150).save(Path("c.tif")));
    ASSERT_TRUE(PatternImage(90, 70).convertToFormat(QImage::Format_RGB888).save(Path("d.bmp")));
    WriteBytes(Path("e.jpg"), "broken");
    const QStringList files = {Path("a.jpg"), Path("b.png"), Path("c.tif"), Path("d.bmp"),
                               Path("e.jpg")};
    // Each pass loads every file into a fresh object, copies its bits out before LumoFreeObject
    // and records the code; a null ImageObject yields an empty vector.
    auto loadAll = [&](std::vector<std::vector<uint32_t>>& Out, std::vector<int>& Codes) {
        for (const QString& f : files) {
            TLumoObject obj;
            obj.FileName = reinterpret_cast<const char16_t*>(f.utf16());
            Codes.push_back(LumoLoadObject(obj, {1, 50, 50, 2}));
            Out.push_back(obj.ImageObject ? obj.ImageObject->Bitmap.Bits : std::vector<uint32_t>());
            LumoFreeObject(obj);
        }
    };
    std::vector<std::vector<uint32_t>> serial;
    std::vector<int> serialCodes;
    loadAll(serial, serialCodes);

    // results[t] and codes[t] hold Rounds x 5 entries in load order, so round r, file i sits at r
    // * 5 + i, e.g. round 2, file 3 at 13.
    constexpr int Threads = 4, Rounds = 5;
    std::vector<std::vector<std::vector<uint32_t>>> results(Threads);
    std::vector<std::vector<int>> codes(Threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < Threads; ++t)
        workers.emplace_back([&, t] {
            for (int r = 0; r < Rounds; ++r)
                loadAll(results[t], codes[t]);
        });
    for (std::thread& w : workers)
        w.join();
    for (int t = 0; t < Threads; ++t)
        for (int r = 0; r < Rounds; ++r)
            for (int i = 0; i < files.size(); ++i) {
                const size_t k = size_t(r * files.size() + i);
                EXPECT_EQ(codes[t][k], serialCodes[size_t(i)]);
                EXPECT_TRUE(results[t][k] == serial[size_t(i)]) << files[i].toStdString();
            }
    // e.jpg holds text, so the comparison also covers a failure code that must match on every
    // thread.
    EXPECT_EQ(serialCodes[4], lrLoadFailed);
}
