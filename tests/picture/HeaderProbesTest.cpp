/*
 * Checks the header-only size probes for PNG, GIF and BMP on hand-built byte streams, then
 * ProbeHeaderDimensions on real files written by Qt and ImageMagick. Builder helpers make each
 * header, and RunProbe wraps the bytes in a read-only QBuffer and calls one probe through a thin
 * wrapper. Each case table compares the found flag and both sizes. The sizes start at a sentinel,
 * so a failing case also shows whether the probe left its outputs alone (PNG, BMP) or reset them
 * to zero (GIF).
 */
#include "PictureFiles.h"

#include "picture/HeaderProbes.h"
#include "picture/PictureLoad.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtEndian>

namespace {

QByteArray PngHeader(uint32_t Width, uint32_t Height) {
    // The fixed leading bytes, which the cases below treat as the signature and the IHDR chunk
    // name; width and height follow as big-endian 32-bit values, so PngHeader(640, 480) is 16 + 8
    // + 5 = 29 bytes.
    QByteArray b = QByteArray::fromHex("89504E470D0A1A0A0000000D49484452");
    char v[4];
    qToBigEndian(Width, v);
    b.append(v, 4);
    qToBigEndian(Height, v);
    b.append(v, 4);
    b.append(QByteArray::fromHex("0806000000"));
    return b;
}

QByteArray Le16(uint16_t v) {
    // Low byte first: Le16(0x0102) gives the bytes 02 01, and Le32 puts its low half first in the
    // same way.
    return QByteArray(1, char(v & 0xFF)) + char(v >> 8);
}
QByteArray Le32(uint32_t v) {
    return Le16(uint16_t(v)) + Le16(uint16_t(v >> 16));
}

QByteArray BmpHeader(uint32_t HeaderSize, QByteArray Rest) {
    // The 14-byte file header ("BM" and three 32-bit fields), then the info header's size field,
    // which tells the probe whether Rest holds 16-bit (size 12) or 32-bit sizes.
    return QByteArray("BM") + Le32(0) + Le32(0) + Le32(54) + Le32(HeaderSize) + Rest;
}

// GIF89a with a 2-colour global table, then the given blocks, then an image descriptor.
QByteArray Gif(const QByteArray& Blocks, uint16_t ImageWidth, uint16_t ImageHeight) {
    QByteArray b("GIF89a");
    // The screen size 500 x 400 differs from every image size in the cases, so a probe reporting
    // the screen instead of the image descriptor fails them.
    b += Le16(500) + Le16(400);
    b += char(0x80); // global table of 2 entries
    b += QByteArray(2, '\0');
    // A flag of 0x80 with size bits 0 means 2 entries of 3 bytes, so the probe must skip by the
    // flag rather than scan for 0x2C.
    b += QByteArray(6, '\x2C'); // table bytes that look like separators
    b += Blocks;
    // A 10-byte image descriptor: separator, left and top 0, the size the probe must report, and a
    // zero flags byte.
    b += char(0x2C) + Le16(0) + Le16(0) + Le16(ImageWidth) + Le16(ImageHeight) + char(0);
    return b;
}

struct ProbeResult {
    bool Found;
    int32_t Width, Height;
};

template <typename TProbe> ProbeResult RunProbe(TProbe Probe, QByteArray Bytes) {
    QBuffer buffer(&Bytes);
    buffer.open(QIODevice::ReadOnly);
    // 7 is a sentinel that the PNG and BMP cases expect back on failure; the GIF cases expect 0
    // instead.
    ProbeResult r{false, 7, 7};
    r.Found = Probe(buffer, r.Width, r.Height);
    return r;
}

bool Png(QIODevice& d, int32_t& w, int32_t& h) {
    return GetPNGDimensions(d, w, h);
}
// Named GifProbe because Gif is the builder above; an overload would make the function name passed
// to RunProbe ambiguous.
bool GifProbe(QIODevice& d, int32_t& w, int32_t& h) {
    return GetGIFDimensions(d, w, h);
}
bool Bmp(QIODevice& d, int32_t& w, int32_t& h) {
    return GetBMPDimensions(d, w, h);
}

} // namespace

TEST(HeaderProbes, PNG) {
    struct Case {
        const char* What;
        QByteArray Bytes;
        ProbeResult Expected;
    } cases[] = {
        {"plain", PngHeader(640, 480), {true, 640, 480}},
        {"wider than 16 bits", PngHeader(70000, 3), {true, 70000, 3}},
        {"beyond a signed 32-bit size", PngHeader(0x80000000u, 3), {false, 7, 7}},
        {"short", PngHeader(640, 480).left(20), {false, 7, 7}},
        {"bad signature", QByteArray("GIF89a") + PngHeader(1, 1).mid(6), {false, 7, 7}},
        {"first chunk not IHDR", PngHeader(1, 1).replace("IHDR", "IDAT"), {false, 7, 7}},
        {"empty", QByteArray(), {false, 7, 7}},
    };
    // 0x80000000 does not fit an int32_t size and is refused; left(20) ends right after the width,
    // before the height.
    for (const Case& c : cases) {
        const ProbeResult r = RunProbe(Png, c.Bytes);
        EXPECT_EQ(r.Found, c.Expected.Found) << c.What;
        EXPECT_EQ(r.Width, c.Expected.Width) << c.What;
        EXPECT_EQ(r.Height, c.Expected.Height) << c.What;
    }
}

TEST(HeaderProbes, GIF) {
    // Both blocks hold 0x2C bytes, the comment in its text and the control block in its delay, so
    // only a probe that follows each block's lengths reaches the real descriptor.
    const QByteArray comment = QByteArray("\x21\xFE", 2) + char(6) + "a, b,c" + char(0);
    const QByteArray control = QByteArray::fromHex("21F904012C000000"); // delay 0x2C
    struct Case {
        const char* What;
        QByteArray Bytes;
        ProbeResult Expected;
    } cases[] = {
        {"image after the colour table", Gif({}, 320, 200), {true, 320, 200}},
        {"commas inside extensions", Gif(comment + control, 33, 44), {true, 33, 44}},
        {"cut inside the descriptor", Gif({}, 320, 200).chopped(5), {false, 0, 0}},
        {"trailer before any image", Gif(QByteArray(1, '\x3B'), 1, 1), {false, 0, 0}},
        {"cut inside the colour table", Gif({}, 1, 1).left(16), {false, 0, 0}},
        {"not a GIF", QByteArray("GIX89a") + Gif({}, 1, 1).mid(6), {false, 0, 0}},
        {"empty", QByteArray(), {false, 0, 0}},
    };
    // chopped(5) leaves the descriptor with only its separator and position; left(16) ends 3 bytes
    // into the 6-byte table that starts at byte 13.
    for (const Case& c : cases) {
        const ProbeResult r = RunProbe(GifProbe, c.Bytes);
        EXPECT_EQ(r.Found, c.Expected.Found) << c.What;
        EXPECT_EQ(r.Width, c.Expected.Width) << c.What;
        EXPECT_EQ(r.Height, c.Expected.Height) << c.What;
    }
}

TEST(HeaderProbes, BMP) {
    struct Case {
        const char* What;
        QByteArray Bytes;
        ProbeResult Expected;
    } cases[] = {
        {"bottom-up",
         BmpHeader(40, Le32(300) + Le32(200) + QByteArray(28, '\0')),
         {true, 300, 200}},
        {"top-down",
         BmpHeader(40, Le32(300) + Le32(uint32_t(-200)) + QByteArray(28, '\0')),
         {true, 300, 200}},
        {"most negative height",
         BmpHeader(40, Le32(3) + Le32(0x80000000u) + QByteArray(28, '\0')),
         {false, 7, 7}},
        {"OS/2 core header",
         BmpHeader(12, Le16(640) + Le16(480) + Le32(0x00180001)),
         {true, 640, 480}},
        {"v5 header", BmpHeader(124, Le32(17) + Le32(19) + QByteArray(120, '\0')), {true, 17, 19}},
        {"not BM", QByteArray("MB") + BmpHeader(40, Le32(1) + Le32(1)).mid(2), {false, 7, 7}},
        {"cut in the file header", QByteArray("BM\0\0", 4), {false, 7, 7}},
    };
    // Height is signed: a negative one means top-down and the probe reports its magnitude, while
    // 0x80000000 has no positive counterpart and is refused; the 12-byte core header carries
    // 16-bit sizes.
    for (const Case& c : cases) {
        const ProbeResult r = RunProbe(Bmp, c.Bytes);
        EXPECT_EQ(r.Found, c.Expected.Found) << c.What;
        EXPECT_EQ(r.Width, c.Expected.Width) << c.What;
        EXPECT_EQ(r.Height, c.Expected.Height) << c.What;
    }
}

// On real files the probes agree with the decoders, and each format goes to its probe.
class HeaderProbeFiles : public FreeImageTest {};

// The format id picks the probe regardless of content: bad.png as 13 gives 0 x 0 but as 2 gives -1
// x -1, and a.tif as 18 gets no size. w and h start at 99 so every case shows what the call wrote.
TEST_F(HeaderProbeFiles, ProbesByFormatAgreeWithTheFiles) {
    QTemporaryDir dir;
    const QImage image = PatternImage(123, 45);
    ASSERT_TRUE(image.save(dir.filePath("a.png")));
    ASSERT_TRUE(image.save(dir.filePath("a.bmp")));
    ASSERT_TRUE(image.save(dir.filePath("a.jpg"), "JPEG"));
    ASSERT_TRUE(image.save(dir.filePath("a.tif")));
    Convert({dir.filePath("a.png"), QStringLiteral("-comment"), QStringLiteral("x, y"),
             dir.filePath("a.gif")});
    WriteBytes(dir.filePath("bad.png"), "not a png");
    struct Case {
        const char* Name;
        int32_t Format, W, H;
    } cases[] = {{"a.png", 13, 123, 45}, {"a.bmp", 0, 123, 45},    {"a.jpg", 2, 123, 45},
                 {"a.gif", 25, 123, 45}, {"a.tif", 18, 0, 0},      {"bad.png", 13, 0, 0},
                 {"bad.png", 2, -1, -1}, {"missing.gif", 25, 0, 0}};
    for (const Case& c : cases) {
        int32_t w = 99, h = 99;
        ProbeHeaderDimensions(dir.filePath(QString::fromLatin1(c.Name)), c.Format, w, h);
        EXPECT_EQ(w, c.W) << c.Name << " as " << c.Format;
        EXPECT_EQ(h, c.H) << c.Name << " as " << c.Format;
    }
}
