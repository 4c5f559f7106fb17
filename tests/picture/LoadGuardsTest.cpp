// What the loaders refuse before decoding: pictures whose header claims more pixels than the
// size limit (decompression bombs), and the file-type-from-name look-up on several threads.

#include "PictureFiles.h"

#include "picture/HeaderProbes.h"
#include "picture/PictureLoad.h"
#include "picture/PictureSizeLimit.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtEndian>

#include <atomic>
#include <sys/resource.h>
#include <thread>

namespace {

// Appends Value to Bytes in the byte order of T's container.
template <typename T> void Put(QByteArray& Bytes, T Value, bool BigEndian = false) {
    // raw holds exactly sizeof(T) bytes; the Qt helper writes them in the chosen order whatever
    // the host's own order is.
    char raw[sizeof(T)];
    if (BigEndian)
        qToBigEndian(Value, raw);
    else
        qToLittleEndian(Value, raw);
    Bytes.append(raw, sizeof raw);
}

// A 130-byte uncompressed 8-bit grey TIFF claiming 60000 x 60000 pixels.
QByteArray TiffBomb() {
    // Little-endian TIFF header with the first directory at offset 8, right after these 8 bytes.
    QByteArray b("II*\0", 4);
    Put<uint32_t>(b, 8);
    const uint16_t count = 9;
    Put<uint16_t>(b, count);
    // Where the pixel data starts: 8 header bytes + 2 for the count + 9 entries of 12 bytes + 4
    // for the next-directory offset = 122, so the 8 zero bytes appended last are the data and the
    // file is 130 bytes.
    const uint32_t data = 8 + 2 + count * 12 + 4;
    // Each row is tag, field type and a single value; the rows holding 60000 make the claim while
    // the file has only 8 bytes of data.
    const uint32_t entries[9][3] = {{256, 4, 60000}, {257, 4, 60000}, {258, 3, 8},
                                    {259, 3, 1},     {262, 3, 1},     {273, 4, data},
                                    {277, 3, 1},     {278, 4, 60000}, {279, 4, 8}};
    for (const auto& e : entries) {
        Put<uint16_t>(b, uint16_t(e[0]));
        Put<uint16_t>(b, uint16_t(e[1]));
        Put<uint32_t>(b, 1);
        Put<uint32_t>(b, e[2]); // a SHORT sits in the low half, little-endian
    }
    // A next-directory offset of 0 ends the directory chain.
    Put<uint32_t>(b, 0);
    return b + QByteArray(8, '\0');
}

// A 118-byte 4-bit BMP claiming 1 x 200,000,000 pixels.
QByteArray BmpBomb() {
    QByteArray b("BM", 2);
    Put<uint32_t>(b, 118);
    Put<uint32_t>(b, 0);
    Put<uint32_t>(b, 118);
    Put<uint32_t>(b, 40);
    Put<int32_t>(b, 1);
    // The height of 200,000,000 is the claim; at 4 bytes a pixel a decode would need about 800 MB.
    Put<int32_t>(b, 200000000);
    Put<uint16_t>(b, 1);
    Put<uint16_t>(b, 4);
    for (int i = 0; i < 6; ++i)
        Put<uint32_t>(b, i == 4 ? 16 : 0);
    return b + QByteArray(64, '\0');
}

// A GIF (whose size the library cannot read header-only) claiming 65535 x 65535 pixels.
QByteArray GifBomb() {
    QByteArray b("GIF89a", 6);
    Put<uint16_t>(b, 65535);
    Put<uint16_t>(b, 65535);
    // No global colour table, so the image descriptor follows at once.
    b.append("\0\0\0", 3);
    b.append(',');
    Put<uint32_t>(b, 0);
    Put<uint16_t>(b, 65535);
    Put<uint16_t>(b, 65535);
    b.append("\0\x02\x02\x44\x01\0;", 7);
    return b;
}

int64_t PeakResidentKilobytes() {
    // ru_maxrss is the peak resident size, in kilobytes on Linux; it never falls, so a difference
    // shows only new peaks.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

class LoadGuards : public FreeImageTest {
protected:
    // The pixel limit is set through a free function and outlives the fixture, so it goes back to
    // 0 after each test.
    void TearDown() override { SetMaximumPicturePixels(0); }
    QString Path(const QString& Name) const { return Dir.filePath(Name); }
    QTemporaryDir Dir;
};

} // namespace

// The limit of 100,000,000 pixels is below every claim (3.6e9, 2e8 and about 4.29e9). So the
// refusal text must name the claimed size, and every entry point must fail: the compare load, the
// three LoadPicture32 variants and GetPictureInfo.
TEST_F(LoadGuards, BombsAreRefusedFromTheirHeaderBeforeAnyPixelIsAllocated) {
    const struct {
        const char* Name;
        QByteArray Bytes;
        const char* Claim;
    } bombs[] = {{"bomb.tif", TiffBomb(), "60000 x 60000"},
                 {"bomb.bmp", BmpBomb(), "1 x 200000000"},
                 {"bomb.gif", GifBomb(), "65535 x 65535"}};
    // Below what one of them would take if it were decoded.
    SetMaximumPicturePixels(100000000);
    const int64_t peakBefore = PeakResidentKilobytes();
    for (const auto& bomb : bombs) {
        const QString file = Path(bomb.Name);
        WriteBytes(file, bomb.Bytes);
        EXPECT_TRUE(PictureSizeRefusal(file).contains(bomb.Claim))
            << qPrintable(PictureSizeRefusal(file));
        TLumoObject obj;
        // FileName points into file's UTF-16 buffer, so file must stay alive until the object is
        // freed.
        obj.FileName = reinterpret_cast<const char16_t*>(file.utf16());
        EXPECT_EQ(LumoLoadObject(obj, {1, 50, 50, 2}), lrLoadFailed) << bomb.Name;
        LumoFreeObject(obj);
        TBitmap32 bitmap;
        int32_t w = 0, h = 0, id = 0, bpp = 0;
        EXPECT_FALSE(LoadPicture32(file, bitmap, w, h, id)) << bomb.Name;
        EXPECT_FALSE(LoadPicture32Info(file, bitmap, id, w, h, bpp)) << bomb.Name;
        EXPECT_FALSE(LoadPicture32Fit(file, bitmap, 256, 256, 3, w, h, id)) << bomb.Name;
        EXPECT_FALSE(GetPictureInfo(file, id, bpp, w, h)) << bomb.Name;
    }
    // Decoding any of them would have taken hundreds of megabytes at least.
    EXPECT_LT(PeakResidentKilobytes() - peakBefore, 100 * 1024);
}

TEST_F(LoadGuards, JPEGsAboveTheLimitDecodeReducedAndOthersAreRefused) {
    ASSERT_TRUE(PatternImage(800, 600).save(Path("big.jpg"), "JPEG", 90));
    ASSERT_TRUE(PatternImage(800, 600).save(Path("big.png"), "PNG"));
    // The limit is 10,800 pixels. The JPEG is not refused because its decoder can scale down: at
    // 1/4 the 800 x 600 picture is 200 x 150 = 30,000 pixels, too many, at 1/8 it is 100 x 75 =
    // 7,500. The PNG has no reduced decode and is refused.
    SetMaximumPicturePixels(120 * 90);

    QString jpg = Path("big.jpg"), png = Path("big.png");
    EXPECT_EQ(PictureSizeRefusal(jpg), "");
    EXPECT_EQ(PictureSizeRefusal(png),
              "the picture claims 800 x 600 pixels, more than the limit of 0.0108 megapixels");
    TLumoObject obj;
    obj.FileName = reinterpret_cast<const char16_t*>(jpg.utf16());
    ASSERT_EQ(LumoLoadObject(obj, {1, 50, 50, 2}), lrOK);
    // OriginalDimensions come from the header, not from the reduced decode.
    EXPECT_EQ(obj.OriginalDimensions.Width, 800);
    EXPECT_EQ(obj.OriginalDimensions.Height, 600);
    EXPECT_EQ(obj.ImageObject->Bitmap.Width, 50);
    LumoFreeObject(obj);

    // Full size for display: 1/8 is the first scale within 10,800 pixels.
    TBitmap32 bitmap;
    int32_t w = 0, h = 0, id = 0;
    ASSERT_TRUE(LoadPicture32(jpg, bitmap, w, h, id));
    EXPECT_EQ(bitmap.Width, 100);
    EXPECT_EQ(bitmap.Height, 75);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);

    obj = TLumoObject();
    obj.FileName = reinterpret_cast<const char16_t*>(png.utf16());
    EXPECT_EQ(LumoLoadObject(obj, {1, 50, 50, 2}), lrLoadFailed);
    LumoFreeObject(obj);

    // With the limit at exactly 800 x 600 = 480,000 the PNG loads, so only a count above the limit
    // is refused.
    SetMaximumPicturePixels(800 * 600);
    obj = TLumoObject();
    obj.FileName = reinterpret_cast<const char16_t*>(png.utf16());
    EXPECT_EQ(LumoLoadObject(obj, {1, 50, 50, 2}), lrOK); // exactly at the limit
    LumoFreeObject(obj);
    EXPECT_GE(AutomaticMaximumPicturePixels(), 64000000);
}

// Headers of the formats the library cannot read without pixels, each claiming a size.
TEST(ClaimedSize, ProbesOfFormatsWithoutHeaderOnlyLoading) {
    // SGI, IFF, PICT, J2K, JP2 and MNG headers below are written with be16 and be32, DDS with
    // le32.
    auto be16 = [](uint16_t v) {
        QByteArray b;
        Put<uint16_t>(b, v, true);
        return b;
    };
    auto be32 = [](uint32_t v) {
        QByteArray b;
        Put<uint32_t>(b, v, true);
        return b;
    };
    auto le32 = [](uint32_t v) {
        QByteArray b;
        Put<uint32_t>(b, v);
        return b;
    };
    // This header box stores the height before the width, so it claims 9000 x 7000.
    const QByteArray ihdr = be32(22) + "ihdr" + be32(7000) + be32(9000) + QByteArray(6, '\0');
    const struct {
        const char* Name;
        int32_t FormatId;
        QByteArray Bytes;
        int64_t Width, Height;
    } cases[] = {
        {"GIF", 25, GifBomb(), 65535, 65535},
        {"DDS", 24, "DDS " + le32(124) + le32(0) + le32(3000) + le32(4000), 4000, 3000},
        {"SGI", 28, be16(474) + QByteArray(4, '\0') + be16(5000) + be16(6000) + be16(3), 5000,
         6000},
        {"WBMP", 19, QByteArray("\0\0\x83\x80\x01\x81\x00", 7), 49153, 128},
        {"XBM", 22, "#define a_width 70000\n#define a_height 2\nstatic char a_bits[] = {", 70000,
         2},
        {"IFF", 5, "FORM" + be32(40) + "ILBM" + "BMHD" + be32(20) + be16(30000) + be16(20000),
         30000, 20000},
        {"PICT", 33,
         QByteArray(512, '\0') + be16(0) + be16(0) + be16(0) + be16(30000) + be16(20000), 20000,
         30000},
        {"J2K", 30,
         be16(0xFF4F) + be16(0xFF51) + be16(41) + be16(0) + be32(100000) + be32(50000) + be32(100) +
             be32(0) + QByteArray(8, '\0'),
         99900, 50000},
        {"JP2", 31, be32(12) + "jP  " + be32(0x0D0A870A) + be32(30) + "jp2h" + ihdr, 9000, 7000},
        {"MNG", 6,
         "\x8aMNG\r\n\x1a\n" + be32(28) + "MHDR" + be32(640) + be32(480) + QByteArray(24, '\0') +
             be32(13) + "IHDR" + be32(90000) + be32(100),
         90000, 480},
    };
    // Worked cases: DDS stores height 3000 before width 4000; PICT's frame ends at bottom 30000,
    // right 20000, so it is 20000 wide; J2K's width is 100000 minus the 100 offset, 99900; WBMP's
    // width bytes 0x83 0x80 0x01 carry 7 bits each, 3 x 16384 + 0 x 128 + 1 = 49153; MNG expects
    // the IHDR width with the MHDR height.
    for (const auto& c : cases) {
        QByteArray bytes = c.Bytes;
        QBuffer buffer(&bytes);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        int64_t w = -1, h = -1;
        EXPECT_TRUE(ProbeClaimedSize(buffer, c.FormatId, w, h)) << c.Name;
        EXPECT_EQ(w, c.Width) << c.Name;
        EXPECT_EQ(h, c.Height) << c.Name;
    }
    // Too short or of another format: no size.
    for (int32_t id : {24, 28, 19, 22, 5, 33, 30, 31, 6, 25, 2}) {
        QByteArray bytes("GIF");
        QBuffer buffer(&bytes);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        int64_t w = 0, h = 0;
        EXPECT_FALSE(ProbeClaimedSize(buffer, id, w, h)) << id;
    }
}

// The library's own look-up of a format from a file name splits its lists with strtok; ours is
// a table built once. It gives the library's answers, also on several threads at once.
TEST_F(FreeImageTest, FormatFromFileNameIsTheLibrarysAnswerOnEveryThread) {
    const TFreeImageFunctions& fi = FreeImage();
    // The fixed names cover an unknown extension, none at all, a dot in a directory name, mixed
    // case and the long TIFF spelling; the loop adds each format's name and every listed extension
    // in both cases.
    QStringList names{"/p/none.xyz", "/p/no-extension", "/a.jpg/file", "/p/x.JpEg", "/p/x.tiff"};
    for (int fif = 0; fif < fi.GetFIFCount(); ++fif) {
        names << "/p/x." + QString::fromLatin1(fi.GetFormatFromFIF(FREE_IMAGE_FORMAT(fif)));
        for (const QString& ext :
             QString::fromLatin1(fi.GetFIFExtensionList(FREE_IMAGE_FORMAT(fif))).split(','))
            names << "/p/x." + ext << "/p/X." + ext.toUpper();
    }
    std::vector<int32_t> expected;
    for (const QString& name : names) {
        // The library's own answers are taken on this one thread only, since strtok keeps hidden
        // state between calls.
        expected.push_back(fi.GetFIFFromFilename(name.toUtf8().constData()));
        EXPECT_EQ(FreeImageFormatFromFileName(name), expected.back()) << qPrintable(name);
    }
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20000; ++i) {
                // i * 7 + t gives each thread its own walk through names, so different threads
                // query different names at the same moment.
                const size_t n = size_t(i * 7 + t) % size_t(names.size());
                if (FreeImageFormatFromFileName(names[qsizetype(n)]) != expected[n])
                    ++wrong;
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}
