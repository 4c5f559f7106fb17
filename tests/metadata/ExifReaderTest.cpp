// The EXIF reader against exiftool on real files, and against hostile blocks.

#include "metadata/ExifReader.h"
#include "ExifTestFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <set>

namespace {

// Tests how TExifData reads EXIF blocks. Files written by exiftool are loaded, and every numbered
// tag in each section is matched against exiftool's own JSON listing, for JPEG and TIFF in both
// byte orders and for PNG and WebP. Blocks built by TTestBlock then check how JPEG, PNG and WebP
// framing is walked and which LoadErrors flags each damaged section records. They also check how
// typed accessors treat values of the wrong type or size. These aliases name the five section
// kinds.
constexpr auto Main = TExifSectionKind::esMain;
constexpr auto Details = TExifSectionKind::esDetails;
constexpr auto Interop = TExifSectionKind::esInterop;
constexpr auto GPS = TExifSectionKind::esGPS;
constexpr auto Thumbnail = TExifSectionKind::esThumbnail;

// The fields of a camera picture with GPS, written with exiftool.
const QStringList CameraTags{
    "-Make=TestCam",
    "-Model=Model X",
    "-Software=Lookwise test",
    "-ModifyDate=2021:05:04 15:04:05",
    "-SubSecTime=25",
    "-DateTimeOriginal=2021:05:04 15:04:05",
    "-FNumber=2.8",
    "-ExposureTime=1/200",
    "-ISO=100",
    "-ExposureProgram#=3",
    "-MeteringMode#=5",
    "-ExifIFD:Flash#=25",
    "-FocalLength=35",
    "-ExposureCompensation=-0.7",
    "-Orientation#=6",
    "-XResolution=300",
    "-YResolution=300",
    "-ResolutionUnit=inches",
    "-Artist=Jane",
    "-XPTitle=Titel \xC3\xA9",
    "-UserComment=hello",
    "-GPSLatitude=51.5",
    "-GPSLatitudeRef=N",
    "-GPSLongitude=0.1278",
    "-GPSLongitudeRef=W",
    "-GPSAltitude=35.5",
    "-GPSAltitudeRef=0",
    "-InteropIndex=R98",
};

// Combines a GPS coordinate's three rationals as degrees + minutes/60 + seconds/3600, so 51°, 30
// minutes and 0 seconds gives 51.5.
double Degrees(const TExifData& e, uint16_t ID) {
    return e.Fraction(GPS, ID, 0).Quotient() + e.Fraction(GPS, ID, 1).Quotient() / 60 +
           e.Fraction(GPS, ID, 2).Quotient() / 3600;
}

// Every numbered tag exiftool lists in a section is one of ours and the other way round (the
// sub-IFD pointers aside), and the texts and single integers read the same.
void ExpectSameAsExiftool(const QString& Path, const TExifData& Exif) {
    // ExiftoolTags gives exiftool's JSON keyed "Group:Name", each entry with "val" and, for
    // numbered tags, "id". An empty object would make every later comparison vacuous.
    const QJsonObject tags = ExiftoolTags(Path);
    ASSERT_FALSE(tags.isEmpty());
    // exiftool reports the byte order as II or MM, and MM is big endian.
    EXPECT_EQ(Exif.BigEndian(), tags["File:ExifByteOrder"].toObject()["val"].toString() == "MM");
    const std::map<QString, TExifSectionKind> groups{{"IFD0", Main},
                                                     {"ExifIFD", Details},
                                                     {"InteropIFD", Interop},
                                                     {"GPS", GPS},
                                                     {"IFD1", Thumbnail}};
    std::map<TExifSectionKind, std::set<int>> theirs;
    // Keys of other groups, such as File, and entries without a numeric id are skipped and never
    // enter theirs.
    for (auto it = tags.begin(); it != tags.end(); ++it) {
        const auto group = groups.find(it.key().section(':', 0, 0));
        const QJsonValue id = it.value().toObject()["id"];
        if (group == groups.end() || !id.isDouble())
            continue;
        theirs[group->second].insert(id.toInt());
        // ASSERT stops the helper at the first tag exiftool lists that is absent here, because the
        // checks below dereference tag.
        const TExifTag* tag = Exif.Section(group->second).Find(uint16_t(id.toInt()));
        ASSERT_NE(tag, nullptr) << qPrintable(it.key());
        const QJsonValue val = it.value().toObject()["val"];
        if (tag->DataType == ftAscii) {
            EXPECT_EQ(Exif.Text(group->second, tag->ID), val.toVariant().toString())
                << qPrintable(it.key());
        }
        // Offsets are reported from the start of the file, ours from the block.
        const bool offset = tag->ID == 513 || tag->ID == 273;
        if ((tag->DataType == ftWord || tag->DataType == ftLongWord) && tag->ElementCount == 1 &&
            !offset) {
            // The two fallbacks differ (-1 against -2), so a value missing on both sides still
            // fails instead of matching.
            EXPECT_EQ(Exif.Integer(group->second, tag->ID).value_or(-1), val.toInteger(-2))
                << qPrintable(it.key());
        }
    }
    // Runs the reverse direction per section. It also requires that a file exiftool wrote loads
    // with no error flags in any section.
    for (int k = 0; k < ExifSectionCount; ++k) {
        const auto kind = TExifSectionKind(k);
        std::set<int> ours;
        for (const TExifTag& t : Exif.Section(kind).Tags)
            if (t.ID != 34665 && t.ID != 34853 && t.ID != 40965)
                ours.insert(t.ID);
        EXPECT_EQ(ours, theirs[kind]) << "section " << k;
        EXPECT_EQ(Exif.Section(kind).LoadErrors, 0u) << "section " << k;
    }
}

// Reads typed values back from CameraTags. Flash 25 is binary 11001, meaning fired, mode 3, flash
// present and no red-eye reduction. The exposure bias of -0.7 must keep a negative numerator, and
// ISO reads as a one-element list.
void ExpectCameraFields(const QString& Path, const TExifData& e) {
    const QJsonObject tags = ExiftoolTags(Path);
    const auto their = [&tags](const char* Key) { return tags[Key].toObject()["val"].toDouble(); };
    EXPECT_EQ(e.Text(Main, 271), "TestCam");
    EXPECT_EQ(e.Text(Main, 272), "Model X");
    EXPECT_DOUBLE_EQ(e.Fraction(Details, 33437).Quotient(), their("ExifIFD:FNumber"));
    EXPECT_DOUBLE_EQ(e.Fraction(Details, 33434).Quotient(), their("ExifIFD:ExposureTime"));
    EXPECT_NEAR(e.Fraction(Details, 37380).Quotient(), their("ExifIFD:ExposureCompensation"), 1e-9);
    EXPECT_LT(e.Fraction(Details, 37380).Numerator, 0);
    EXPECT_EQ(e.Integers(Details, 34855), std::vector<int64_t>{100});
    EXPECT_EQ(e.Enumerated(Details, 37385), 25);
    ASSERT_TRUE(e.Flash());
    EXPECT_TRUE(e.Flash()->Fired && e.Flash()->FlashPresent && !e.Flash()->RedEyeReduction);
    EXPECT_EQ(e.Flash()->Mode, 3);
    EXPECT_EQ(e.Enumerated(Details, 41987), -1); // absent
    // Latitude and longitude are compared as decimal degrees within 1e-9, and the longitude's
    // reference letter comes from GPS tag 3.
    EXPECT_NEAR(Degrees(e, 2), their("GPS:GPSLatitude"), 1e-9);
    EXPECT_NEAR(Degrees(e, 4), their("GPS:GPSLongitude"), 1e-9);
    EXPECT_EQ(e.GPSCoordinate(4, 3).Direction, "W");
    EXPECT_EQ(e.SubjectLocation(), std::nullopt);
    EXPECT_DOUBLE_EQ(e.Fraction(GPS, 6).Quotient(), their("GPS:GPSAltitude"));
    EXPECT_EQ(e.WindowsText(40091), QString::fromUtf8("Titel \xC3\xA9"));
    EXPECT_EQ(e.UserComment(), "hello");
    // SubSecTime 25 adds 250 milliseconds to the ModifyDate, because its digits are a decimal
    // fraction of a second.
    EXPECT_EQ(e.DateTime(Main, 306, 37520), QDateTime(QDate(2021, 5, 4), QTime(15, 4, 5, 250)));
    EXPECT_EQ(e.Text(Interop, 1), "R98");
}

// Each camera-file test runs once with little-endian (II) and once with big-endian (MM) EXIF.
class ExifCameraFile : public ::testing::TestWithParam<const char*> {};

TEST_P(ExifCameraFile, ReadsWhatExiftoolWrote) {
    QTemporaryDir dir;
    const QString order = GetParam();
    const QString jpeg = dir.filePath("camera.jpg"), thumb = dir.filePath("thumb.jpg");
    ASSERT_TRUE(MakePicture(jpeg) && MakePicture(thumb, "16x12"));
    // exiftool's "<=" form reads the thumbnail tag's value from the 16x12 picture file.
    ASSERT_TRUE(WriteTags(jpeg, QStringList(CameraTags)
                                    << "-ExifByteOrder=" + order << "-ThumbnailImage<=" + thumb));
    TExifData e;
    ASSERT_EQ(e.LoadFromFile(jpeg), TExifFileResult::efrOK);
    EXPECT_EQ(e.Container(), TExifContainer::ecJPEG);
    EXPECT_EQ(e.BigEndian(), order == "MM");
    ExpectSameAsExiftool(jpeg, e);
    ExpectCameraFields(jpeg, e);
    // exiftool -b writes the raw thumbnail bytes. More than 100 bytes shows that a real image was
    // embedded before it is compared byte for byte.
    const QByteArray theirThumb = RunTool("exiftool", {"-b", "-ThumbnailImage", jpeg});
    ASSERT_GT(theirThumb.size(), 100);
    EXPECT_EQ(e.ThumbnailImage(), theirThumb);

    // The same fields in a TIFF of either byte order, where the block is the whole file.
    const QString tiff = dir.filePath("camera.tif");
    // The third argument asks for a big-endian TIFF in the MM run, so the file's own header sets
    // the byte order the reader must follow.
    ASSERT_TRUE(MakePicture(tiff, "40x30", order == "MM"));
    ASSERT_TRUE(WriteTags(tiff, CameraTags));
    TExifData t;
    ASSERT_EQ(t.LoadFromFile(tiff), TExifFileResult::efrOK);
    EXPECT_EQ(t.Container(), TExifContainer::ecTIFF);
    EXPECT_EQ(t.BigEndian(), order == "MM");
    ExpectSameAsExiftool(tiff, t);
    ExpectCameraFields(tiff, t);
    // No thumbnail was written into the TIFF, so its thumbnail section stays empty.
    EXPECT_TRUE(t.Section(Thumbnail).Empty());
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, ExifCameraFile, ::testing::Values("II", "MM"));

// Each format is checked first with no block, which must give efrNoExif and empty data, and then
// after exiftool has added one.
TEST(ExifReader, FindsTheBlockInPngAndWebP) {
    QTemporaryDir dir;
    for (const char* name : {"a.png", "a.webp"}) {
        const QString path = dir.filePath(name);
        ASSERT_TRUE(MakePicture(path));
        TExifData before;
        EXPECT_EQ(before.LoadFromFile(path), TExifFileResult::efrNoExif) << name;
        EXPECT_TRUE(before.Empty());
        ASSERT_TRUE(WriteTags(path, {"-Make=PngCam", "-ExifIFD:Flash#=25", "-GPSLatitude=10.25"}));
        TExifData e;
        ASSERT_EQ(e.LoadFromFile(path), TExifFileResult::efrOK) << name;
        EXPECT_EQ(e.Container(),
                  QString(name).endsWith("png") ? TExifContainer::ecPNG : TExifContainer::ecWebP);
        ExpectSameAsExiftool(path, e);
        EXPECT_EQ(e.Text(Main, 271), "PngCam");
    }
}

// Opening a directory fails like opening a missing file. An empty file and a JPEG stripped by
// exiftool's -all= both open but hold no block.
TEST(ExifReader, FilesItCannotOpenOrThatHoldNoBlock) {
    QTemporaryDir dir;
    TExifData e;
    EXPECT_EQ(e.LoadFromFile(dir.filePath("missing.jpg")), TExifFileResult::efrOpenFailed);
    EXPECT_EQ(e.LoadFromFile(dir.path()), TExifFileResult::efrOpenFailed);
    const QString empty = dir.filePath("empty.jpg");
    QFile(empty).open(QIODevice::WriteOnly);
    EXPECT_EQ(e.LoadFromFile(empty), TExifFileResult::efrNoExif);
    const QString jpeg = dir.filePath("plain.jpg");
    ASSERT_TRUE(MakePicture(jpeg));
    RunTool("exiftool", {"-q", "-overwrite_original", "-all=", jpeg});
    EXPECT_EQ(e.LoadFromFile(jpeg), TExifFileResult::efrNoExif);
    EXPECT_TRUE(e.Empty());
}

// Wrappers around a valid block: where the block is found, and where a broken wrapper stops.
TEST(ExifReader, ContainersWithDamagedFraming) {
    // This is a minimal little-endian block whose main IFD holds only Make. Each case wraps it
    // differently, and only the found ones must yield "ABC".
    TTestBlock block(false);
    block.AppendIFD({{271, ftAscii, 4, 0x00434241}}); // "ABC"
    const QByteArray tiff = block.Data;
    // Keeps the low byte of each value, so be16, be32 and le32 can spell multi-byte fields in
    // either order.
    const auto chars = [](std::initializer_list<uint32_t> Values) {
        QByteArray out;
        for (uint32_t v : Values)
            out.append(char(v & 0xFF));
        return out;
    };
    const auto be16 = [&](int v) { return chars({uint32_t(v) >> 8, uint32_t(v)}); };
    const auto be32 = [&](uint32_t v) { return chars({v >> 24, v >> 16, v >> 8, v}); };
    const auto le32 = [&](uint32_t v) { return chars({v, v >> 8, v >> 16, v >> 24}); };
    // The APP1 length counts its own two bytes, the six-byte Exif marker and the block.
    const QByteArray app1 =
        "\xFF\xE1" + be16(2 + 6 + tiff.size()) + QByteArray("Exif\0\0", 6) + tiff;
    // APP0 has length 4: the two-byte length field plus the two bytes "ab".
    const QByteArray app0 = QByteArray("\xFF\xE0") + be16(4) + "ab";
    const QByteArray png = QByteArray("\x89PNG\r\n\x1A\n", 8);
    // The RIFF size field is fixed at 100, whatever follows it.
    const QByteArray riff = QByteArray("RIFF") + le32(100) + "WEBP";
    // Fill bytes 0xFF before a marker are skipped. A stray byte, a segment length below 2, a start
    // of scan before the EXIF segment, or a segment running past the end stops the JPEG search. In
    // WebP the one-byte "ABCD" chunk is followed by a pad byte, as RIFF pads chunks to even
    // length, so "xp" is data plus padding. An eXIf chunk after IEND is not read, and seven bytes
    // fall short of the 8-byte TIFF header.
    struct TCase {
        const char* Name;
        QByteArray Bytes;
        bool Found;
    } cases[] = {
        {"jpeg after APP0 and fill bytes", "\xFF\xD8" + app0 + "\xFF\xFF" + app1, true},
        {"jpeg segment past the end", "\xFF\xD8" + app1.left(app1.size() - 1), false},
        {"jpeg segment length 1", QByteArray("\xFF\xD8\xFF\xE1\x00\x01", 6) + app1, false},
        {"jpeg exif after start of scan", QByteArray("\xFF\xD8\xFF\xDA", 4) + app1, false},
        {"jpeg garbage between segments", "\xFF\xD8" + app0 + "x" + app1, false},
        {"png eXIf", png + be32(tiff.size()) + "eXIf" + tiff + "CRC!", true},
        {"png eXIf with marker",
         png + be32(tiff.size() + 6) + "eXIf" + QByteArray("Exif\0\0", 6) + tiff + "CRC!", true},
        {"png chunk longer than file", png + be32(0xFFFFFFF0) + "eXIf" + tiff, false},
        {"png eXIf after IEND",
         png + be32(0) + "IEND" + "CRC!" + be32(tiff.size()) + "eXIf" + tiff + "CRC!", false},
        {"webp odd chunk then EXIF",
         riff + "ABCD" + le32(1) + "xp" + "EXIF" + le32(tiff.size()) + tiff, true},
        {"webp chunk past end", riff + "EXIF" + le32(0xFFFFFFFF) + tiff, false},
        {"tiff", tiff, true},
        {"tiff header only", tiff.left(7), false},
        {"text", "hello world", false},
    };
    for (const TCase& c : cases) {
        TExifData e;
        // LoadFromFileBytes reports only whether a block was found, so Make is checked only in
        // that case.
        EXPECT_EQ(e.LoadFromFileBytes(c.Bytes), c.Found) << c.Name;
        if (c.Found) {
            EXPECT_EQ(e.Text(Main, 271), "ABC") << c.Name;
        }
    }
}

// Hostile blocks: each case names what it breaks and the problems each section must report.
TEST(ExifReader, HostileBlocksReportTheirProblems) {
    struct TCase {
        const char* Name;
        std::function<void(TTestBlock&)> Build;
        std::array<uint32_t, ExifSectionCount> Errors; // main, details, interop, GPS, thumbnail
        size_t MainTags;
    };
    // Appends an IFD with the given entries and next offset and makes it the first IFD.
    const auto ifd0 = [](TTestBlock& b, std::vector<TTestBlock::TEntry> Entries,
                         uint32_t Next = 0) { b.SetFirstIFD(b.AppendIFD(Entries, Next)); };
    const TCase cases[] = {
        {"first IFD past the end",
         [](TTestBlock& b) { b.SetFirstIFD(0x7FFFFFF0); },
         {leBadOffset, 0, 0, 0, 0},
         0},
        {"first IFD inside the header",
         [](TTestBlock& b) { b.SetFirstIFD(4); },
         {leBadOffset, 0, 0, 0, 0},
         0},
        {"tag count beyond the block",
         [&](TTestBlock& b) {
             // Two one-character texts are stored inline, so both entries stay readable after the
             // count is patched.
             ifd0(b, {{271, ftAscii, 2, 0x41}, {272, ftAscii, 2, 0x42}});
             // The first IFD sits at offset 8, right after the header, so this overwrites its
             // entry count with 65535. The entries past the block end are dropped under
             // leBadTagCount, while the two real ones are kept.
             b.Patch16(8, 0xFFFF);
         },
         {leBadTagCount, 0, 0, 0, 0},
         2},
        {"unknown type and data outside",
         [&](TTestBlock& b) {
             // This IFD has unknown type 99, data at 0xFFFFFF00 outside the block, and 0x40000000
             // four-byte values whose byte size needs more than 32 bits. All three entries are
             // dropped under one leBadTagHeader flag, leaving only 305.
             ifd0(b, {{271, 99, 1, 0},
                      {272, ftAscii, 100, 0xFFFFFF00},
                      {305, ftAscii, 2, 0x41},
                      {306, ftLongWord, 0x40000000, 8}});
         },
         {leBadTagHeader, 0, 0, 0, 0},
         1},
        {"exif pointer back to the first IFD",
         [&](TTestBlock& b) {
             // Offset 8 is the first IFD itself, so following it would loop. The Exif section
             // reports a bad offset, while the pointer still counts as a main tag.
             ifd0(b, {{34665, ftLongWord, 1, 8}});
         },
         {0, leBadOffset, 0, 0, 0},
         1},
        {"exif pointer of text type",
         [&](TTestBlock& b) {
             // A pointer stored as an ASCII entry is not followed, and the Exif section reports a
             // bad offset.
             ifd0(b, {{34665, ftAscii, 4, 0x41414141}});
         },
         {0, leBadOffset, 0, 0, 0},
         1},
        {"GPS and exif share one IFD",
         [&](TTestBlock& b) {
             // The Exif pointer is taken first, so the GPS pointer to the same IFD is the one
             // flagged.
             const uint32_t sub = b.AppendIFD({{33437, ftLongWord, 1, 5}});
             ifd0(b, {{34665, ftLongWord, 1, sub}, {34853, ftLongWord, 1, sub}});
         },
         {0, 0, 0, leBadOffset, 0},
         2},
        {"interoperability pointer past the end",
         [&](TTestBlock& b) {
             // The interoperability pointer sits in the Exif IFD and points to the last possible
             // offset.
             const uint32_t sub = b.AppendIFD({{40965, ftLongWord, 1, 0xFFFFFFFF}});
             ifd0(b, {{34665, ftLongWord, 1, sub}});
         },
         {0, 0, leBadOffset, 0, 0},
         1},
        {"next IFD loops to the first",
         [&](TTestBlock& b) {
             // A next-IFD offset of 8 points back to the main IFD, so the thumbnail section gets
             // both a bad offset and a bad image offset.
             ifd0(b, {{271, ftAscii, 2, 0x41}}, 8);
         },
         {0, 0, 0, 0, leBadOffset | leBadThumbnailOffset},
         1},
        {"thumbnail IFD without image",
         [&](TTestBlock& b) {
             // A thumbnail IFD holding only an orientation has no image offset or length, and that
             // alone sets leBadThumbnailOffset.
             const uint32_t thumb = b.AppendIFD({{274, ftWord, 1, b.Short(1)}});
             ifd0(b, {{271, ftAscii, 2, 0x41}}, thumb);
         },
         {0, 0, 0, 0, leBadThumbnailOffset},
         1},
        {"thumbnail image past the end",
         [&](TTestBlock& b) {
             // Image offset 8 with length 0xFFFFFFF0 runs far past the block.
             const uint32_t thumb =
                 b.AppendIFD({{513, ftLongWord, 1, 8}, {514, ftLongWord, 1, 0xFFFFFFF0}});
             ifd0(b, {{271, ftAscii, 2, 0x41}}, thumb);
         },
         {0, 0, 0, 0, leBadThumbnailOffset},
         1},
        {"thumbnail IFD past the end",
         [&](TTestBlock& b) {
             // A next-IFD offset of 0x10000 lies beyond this small block.
             ifd0(b, {{271, ftAscii, 2, 0x41}}, 0x10000);
         },
         {0, 0, 0, 0, leBadOffset | leBadThumbnailOffset},
         1},
    };
    // Every case is built in both byte orders. LoadFromBlock returns true even when sections are
    // damaged, because the damage is reported through LoadErrors.
    for (bool big : {false, true}) {
        for (const TCase& c : cases) {
            TTestBlock block(big);
            c.Build(block);
            TExifData e;
            ASSERT_TRUE(e.LoadFromBlock(block.Data)) << c.Name;
            for (int k = 0; k < ExifSectionCount; ++k)
                EXPECT_EQ(e.Section(TExifSectionKind(k)).LoadErrors, c.Errors[k])
                    << c.Name << " section " << k << (big ? " MM" : " II");
            EXPECT_EQ(e.Section(Main).Tags.size(), c.MainTags) << c.Name;
        }
    }
}

// Typed access on values of odd shapes: wrong types read as absent, odd byte counts and
// counts past the value never read past the tag.
TEST(ExifReader, TypedAccessOnOddValues) {
    for (bool big : {false, true}) {
        TTestBlock b(big);
        // Five bytes of XP text give two UTF-16LE characters, read as "AB", and the odd last byte
        // is dropped.
        const uint32_t xp = b.AppendBytes(QByteArray("A\0B\0C", 5)); // odd UTF-16 length
        // The comment uses the UNICODE code with "hi" in UTF-16 of the block's own order. Its
        // count of 12 is the 8-byte code plus 4 bytes of text.
        const uint32_t comment = b.AppendBytes(
            QByteArray("UNICODE\0", 8) + (big ? QByteArray("\0h\0i", 4) : QByteArray("h\0i\0", 4)));
        // Two rationals sit in a row: 3/0 for tag 282 and, eight bytes on, -7 and 2 read as signed
        // for tag 283.
        const uint32_t fractions = b.Append32(3);
        b.Append32(0); // 3/0
        b.Append32(uint32_t(-7));
        b.Append32(2); // -7/2 as signed
        // 2020 is a leap year, so 29 February is valid. The 2021 date below is not, and must read
        // as an invalid QDateTime.
        const uint32_t date = b.AppendBytes("2020:02:29 23:59:59");
        const uint32_t badDate = b.AppendBytes("2021:02:29 10:00:00");
        const uint32_t sub = b.AppendIFD({{37510, ftUndefined, 12, comment}});
        // Tag 34855 packs two shorts, 0x0064 = 100 and 0x0C80 = 3200, into the four-byte value
        // field. The literal is swapped per byte order so that 100 comes first.
        b.SetFirstIFD(b.AppendIFD({
            {40091, ftByte, 5, xp},
            {271, ftWord, 1, b.Short(7)},            // text asked of a number
            {274, ftWord, 1, b.Short(9)},            // out-of-range orientation kept
            {282, ftLongWordFraction, 1, fractions}, // 3/0
            {283, ftSignedLongWordFraction, 1, fractions + 8},
            {306, ftAscii, 20, date},
            {305, ftAscii, 20, badDate},
            {34855, ftWord, 2, big ? 0x00640C80u : 0x0C800064u}, // 100, 3200
            {34665, ftLongWord, 1, sub},
        }));
        TExifData e;
        ASSERT_TRUE(e.LoadFromBlock(b.Data));
        EXPECT_EQ(e.UserComment(), "hi");
        EXPECT_EQ(e.WindowsText(40091), "AB");
        EXPECT_EQ(e.Text(Main, 271), "");
        EXPECT_EQ(e.Enumerated(Main, 274), 9);
        // Index 1 is past the one-value orientation's count and reads as absent.
        EXPECT_EQ(e.Integer(Main, 274, 1), std::nullopt);
        EXPECT_FALSE(e.Fraction(Main, 282).Valid());
        // 3/0 is present but not valid, which differs from a missing fraction.
        EXPECT_FALSE(e.Fraction(Main, 282).Missing);
        EXPECT_EQ(e.Fraction(Main, 283).Numerator, -7);
        EXPECT_DOUBLE_EQ(e.Fraction(Main, 283).Quotient(), -3.5);
        EXPECT_TRUE(e.Fraction(Main, 274).Missing); // a number is no fraction
        EXPECT_EQ(e.DateTime(Main, 306), QDateTime(QDate(2020, 2, 29), QTime(23, 59, 59)));
        EXPECT_FALSE(e.DateTime(Main, 305).isValid());
        EXPECT_EQ(e.Integers(Main, 34855), (std::vector<int64_t>{100, 3200}));
    }
}

} // namespace
