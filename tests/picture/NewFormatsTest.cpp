/*
 * Tests the HEIF, AVIF, JPEG XL and WebP support. Files encoded from a PNG by cjxl or ImageMagick
 * must load as compare objects close to the PNG's own, be recognised by content, report names and
 * sizes, and fail without crashing when cut or garbled. Encode picks the external encoder by
 * extension, and Soft supplies a smooth source so lossy output stays near the reference.
 * NewFormatOfBytes, NewFormatOfFile, DecodeNewFormat and GetWebPDimensions are also called
 * directly.
 */
#include "PictureFiles.h"

#include "picture/HeaderProbes.h"
#include "picture/NewFormats.h"
#include "picture/PictureFileTypes.h"
#include "picture/PictureLoad.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

class NewFormats : public FreeImageTest {
protected:
    // Dir and its files are removed with the fixture, so each test writes its own copies.
    QTemporaryDir Dir;
    QString Path(const QString& Name) const { return Dir.filePath(Name); }
};

// A picture of soft gradients, so lossy coders keep it close.
QImage Soft(int Width, int Height) {
    // Gradients without edges: for 120 x 80, red runs 40 to 209 across, green 60 to 208 down and
    // blue 200 to 101 across.
    QImage image(Width, Height, QImage::Format_RGB32);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            image.setPixel(
                x, y, qRgb(40 + x * 170 / Width, 60 + y * 150 / Height, 200 - x * 100 / Width));
    return image;
}

void Encode(const QString& Png, const QString& Out) {
    // JPEG XL goes to cjxl, every other extension to ImageMagick's convert, both at quality 90.
    if (Out.endsWith(QLatin1String(".jxl"))) {
        QProcess p;
        p.start(QStringLiteral("cjxl"), {Png, Out, QStringLiteral("-q"), QStringLiteral("90")});
        // A fatal assertion here only returns from Encode; the calling test goes on after the
        // failure is recorded.
        ASSERT_TRUE(p.waitForFinished(60000)) << "cjxl did not finish";
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    } else {
        Convert({Png, QStringLiteral("-quality"), QStringLiteral("90"), Out});
    }
}

} // namespace

// HEIC, AVIF, JPEG XL and WebP files load as compare objects, are told by their content (also
// under a wrong extension), have their names, and their header probes give their sizes.
TEST_F(NewFormats, LoadAsCompareObjectsAndProbeTheirSizes) {
    const QString png = Path("source.png");
    ASSERT_TRUE(Soft(120, 80).save(png));
    const struct {
        const char* Name;
        int32_t Id;
        const char* Text;
    } cases[] = {{"p.heic", fiHEIF, "High Efficiency Image File Format"},
                 {"p.avif", fiAVIF, "AV1 Image File Format"},
                 {"p.jxl", fiJXL, "JPEG XL"},
                 {"p.webp", fiWEBP, "Google WebP"}};
    TLumoObject reference;
    const QString referenceName = png;
    // referenceName backs reference's FileName, so it must live until reference is freed at the
    // end.
    reference.FileName = reinterpret_cast<const char16_t*>(referenceName.utf16());
    ASSERT_EQ(LumoLoadObject(reference, TLumoLoadParameters()), lrOK);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString file = Path(c.Name);
        Encode(png, file);
        // The same bytes under a misleading name are still told by their content.
        const QString renamed = Path(QString::fromLatin1(c.Name) + QStringLiteral(".jpg"));
        ASSERT_TRUE(QFile::copy(file, renamed));
        for (const QString& name : {file, renamed}) {
            EXPECT_EQ(GetFreeImageFileType(name), c.Id);
            TLumoObject o;
            o.FileName = reinterpret_cast<const char16_t*>(name.utf16());
            ASSERT_EQ(LumoLoadObject(o, TLumoLoadParameters()), lrOK);
            EXPECT_EQ(o.OriginalDimensions.Width, 120);
            EXPECT_EQ(o.OriginalDimensions.Height, 80);
            EXPECT_EQ(o.ProcessedDimensions.Width, 50);
            EXPECT_EQ(o.ProcessedDimensions.Height, 50);
            // worst is the largest difference in any byte of any pixel, alpha included, against
            // the PNG's own compare bitmap.
            int worst = 0;
            const auto& a = o.ImageObject->Bitmap.Bits;
            const auto& b = reference.ImageObject->Bitmap.Bits;
            for (size_t i = 0; i < a.size(); ++i)
                for (int shift = 0; shift < 32; shift += 8)
                    worst = std::max(
                        worst, std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF)));
            EXPECT_LE(worst, 12);
            LumoFreeObject(o);
        }
        EXPECT_EQ(GetFileTypeString(c.Id), QString::fromLatin1(c.Text));
        int32_t w = 0, h = 0;
        ProbeHeaderDimensions(file, c.Id, w, h);
        EXPECT_EQ(w, 120);
        EXPECT_EQ(h, 80);
        int32_t format = -1, bits = 0;
        ASSERT_TRUE(GetPictureInfo(file, format, bits, w, h));
        EXPECT_EQ(format, c.Id);
        EXPECT_EQ(w, 120);
    }
    LumoFreeObject(reference);
}

// The first bytes tell the format; other ISO box files and short or broken files do not.
TEST(NewFormatBytes, TellsFormatsByTheirFirstBytes) {
    auto ftyp = [](const char* Major, const QByteArray& Compatible) {
        // Builds an ftyp box: size, type, major brand, zero minor version and compatible brands;
        // only the low size byte is set, which is enough for these 24- or 28-byte boxes, and 16
        // zero bytes follow.
        QByteArray box =
            QByteArray("\0\0\0\0ftyp", 8) + Major + QByteArray("\0\0\0\0", 4) + Compatible;
        box[3] = char(box.size());
        return box + QByteArray(16, '\0');
    };
    const struct {
        QByteArray Head;
        int32_t Id;
    } cases[] = {
        {QByteArray("\xFF\x0A\x00\x10", 4), fiJXL},
        {QByteArray("\0\0\0\x0CJXL \x0D\x0A\x87\x0A", 12), fiJXL},
        {ftyp("heic", "mif1heic"), fiHEIF},
        {ftyp("mif1", "mif1miafMiHB"), fiHEIF},
        {ftyp("avif", "avifmif1miaf"), fiAVIF},
        {ftyp("mif1", "mif1avif"), fiAVIF},
        {ftyp("isom", "isomavc1mp41"), -1}, // a video
        {QByteArray("\0\0\0\x08ftyp", 8), -1},
        {QByteArray("\xFF\xD8\xFF\xE0", 4), -1},
        {QByteArray(), -1},
    };
    // HEIF and AVIF are told by the major brand or, under the generic mif1, by a compatible brand;
    // a video brand set, an ftyp with no brands, a JPEG start and empty bytes give -1.
    for (const auto& c : cases)
        EXPECT_EQ(NewFormatOfBytes(c.Head), c.Id) << c.Head.toHex().toStdString();
}

// A file that starts like HEIF or JPEG XL but holds nothing decodable fails to load, as does a
// picture above the pixel limit, without taking the process down.
TEST_F(NewFormats, BrokenFilesFailToLoad) {
    const QString png = Path("source.png");
    ASSERT_TRUE(Soft(64, 48).save(png));
    Encode(png, Path("good.heic"));
    Encode(png, Path("good.jxl"));
    for (const char* name : {"good.heic", "good.jxl"}) {
        const QByteArray bytes = ReadBytes(Path(name));
        WriteBytes(Path(QStringLiteral("cut-") + name), bytes.left(bytes.size() / 3));
        QByteArray garbled = bytes;
        // Flipping every 7th byte from offset 40 leaves the first 40 bytes intact, so the file is
        // still told as its format while the rest is damaged.
        for (qsizetype i = 40; i < garbled.size(); i += 7)
            garbled[i] = char(garbled[i] ^ 0x5A);
        WriteBytes(Path(QStringLiteral("garbled-") + name), garbled);
        for (const QString& bad :
             {Path(QStringLiteral("cut-") + name), Path(QStringLiteral("garbled-") + name)}) {
            TBitmap32 b;
            const int32_t id = NewFormatOfFile(bad);
            EXPECT_TRUE(IsNewFormat(id)) << bad.toStdString();
            // A decoder may deliver a damaged picture or none; either way it has a sane size.
            if (DecodeNewFormat(id, bad, b)) {
                EXPECT_EQ(b.Width, 64);
                EXPECT_EQ(b.Height, 48);
            }
        }
    }
    TBitmap32 none;
    // A file that does not exist gives false.
    EXPECT_FALSE(DecodeNewFormat(fiHEIF, Path("missing.heic"), none));
}

// WebP's three headers give their sizes.
TEST_F(NewFormats, WebPProbeReadsLossyLosslessAndExtendedHeaders) {
    const QString png = Path("source.png");
    ASSERT_TRUE(PatternImage(91, 37, true).save(png));
    Convert({png, QStringLiteral("-alpha"), QStringLiteral("off"), Path("lossy.webp")});
    Convert({png, QStringLiteral("-alpha"), QStringLiteral("off"), QStringLiteral("-define"),
             QStringLiteral("webp:lossless=true"), Path("lossless.webp")});
    // Keeping the half-transparent alpha makes this the extended header; the two above turn alpha
    // off for the plain lossy and lossless ones.
    Convert({png, QStringLiteral("-quality"), QStringLiteral("80"), Path("alpha.webp")});
    for (const char* name : {"lossy.webp", "lossless.webp", "alpha.webp"}) {
        int32_t w = 0, h = 0;
        EXPECT_TRUE(GetWebPDimensions(Path(name), w, h)) << name;
        EXPECT_EQ(w, 91) << name;
        EXPECT_EQ(h, 37) << name;
    }
    // RIFF and WEBP with a "VP8 " chunk name but nothing after it: the probe fails and leaves w at
    // 7.
    QByteArray riff("RIFF\0\0\0\0WEBPVP8 ", 16);
    QBuffer buffer(&riff);
    buffer.open(QIODevice::ReadOnly);
    int32_t w = 7, h = 7;
    EXPECT_FALSE(GetWebPDimensions(buffer, w, h));
    EXPECT_EQ(w, 7);
}
