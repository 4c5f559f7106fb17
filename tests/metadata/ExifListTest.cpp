// The EXIF list rows, the thumbnail summary and the EXIF and file dates.

#include "metadata/ExifList.h"
#include "ExifTestFiles.h"
#include "metadata/ExifTexts.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Checks the rows, summary text and dates that the EXIF list code builds from EXIF data. It uses a
// JPEG that exiftool fills with every listed field plus an embedded thumbnail, hand-built blocks
// for damaged sections and conditional rows, and direct calls to the text helpers. Rows are
// flattened into caption/value/heading tuples and compared with lists built from H for headings
// and V for indented values. Every formatted date depends on the US English locale fixed here. The
// fixture's temporary directory holds each test's files.
const QLocale English(QLocale::English, QLocale::UnitedStates);

using TRow = std::tuple<QString, QString, bool>;

// Turns each row into a tuple in the order Caption, Value, Heading, so whole lists compare with
// EXPECT_EQ and gtest can print the element that differs.
std::vector<TRow> Flatten(const TExifListRows& Rows) {
    std::vector<TRow> out;
    for (const TExifListRow& r : Rows)
        out.emplace_back(r.Caption, r.Value, r.Heading);
    return out;
}

// A heading row carries only its caption: the value is empty and the heading flag is true.
TRow H(const char* Caption) {
    return {QString::fromUtf8(Caption), QString(), true};
}
// The list indents value captions by three spaces, so the expected caption carries the same
// prefix: V("Software", "Fw 1.0") becomes ("   Software", "Fw 1.0", false).
TRow V(const char* Field, const char* Value) {
    return {QStringLiteral("   ") + QString::fromUtf8(Field), QString::fromUtf8(Value), false};
}

// Every field of the list, written with exiftool into a JPEG with a thumbnail.
const QStringList EveryField{
    "-ExifByteOrder=II",
    "-Make=Full Cam",
    "-Model=F-1",
    "-Software=Fw 1.0",
    "-XResolution=300",
    "-YResolution=300",
    "-ResolutionUnit#=2",
    "-ImageDescription=A test scene",
    "-Copyright=(c) Lookwise",
    "-Orientation#=8",
    "-XPComment=Windows comment",
    "-XPKeywords=k1;k2",
    "-XPSubject=Subject text",
    "-XPTitle=Title text",
    "-XPAuthor=XP Author",
    "-Artist=Artist",
    "-ModifyDate=2021:05:04 15:04:05",
    "-SubSecTime=5",
    "-ApertureValue=4",
    "-BrightnessValue=-1.5",
    "-ColorSpace#=1",
    "-CompressedBitsPerPixel=2",
    "-DateTimeOriginal=2020:01:02 03:04:05",
    "-CreateDate=2020:01:02 03:04:06",
    "-DigitalZoomRatio=1.5",
    "-ExifImageWidth=4000",
    "-ExifImageHeight=3000",
    "-ExposureProgram#=9",
    "-ExposureTime=1/250",
    "-ExposureIndex=200",
    "-ExposureCompensation=-1/3",
    "-FileSource#=3",
    "-ExifIFD:Flash#=0x59",
    "-FlashEnergy=12",
    "-FNumber=5.6",
    "-FocalLength=50",
    "-FocalLengthIn35mmFormat=75",
    "-FocalPlaneXResolution=2000",
    "-FocalPlaneYResolution=1000",
    "-FocalPlaneResolutionUnit#=3",
    "-GainControl#=2",
    "-ImageUniqueID=ABC123",
    "-ISO=200",
    "-LightSource#=21",
    "-MaxApertureValue=2",
    "-MeteringMode#=2",
    "-RelatedSoundFile=SND00001.WAV",
    "-CustomRendered#=1",
    "-SceneCaptureType#=3",
    "-SceneType#=1",
    "-SensingMethod#=2",
    "-ShutterSpeedValue=1/250",
    "-SubjectDistance=3.5",
    "-SpectralSensitivity=ASTM",
    "-SubjectDistanceRange#=3",
    "-SubjectLocation=100 200",
    "-WhiteBalance#=1",
    "-GPSVersionID=2.2.0.0",
    "-GPSDateStamp=2020:01:02",
    "-GPSTimeStamp=22:20:30",
    "-GPSLatitude=35.5",
    "-GPSLatitudeRef=S",
    "-GPSLongitude=139.755",
    "-GPSLongitudeRef=E",
    "-GPSAltitude=12",
    "-GPSAltitudeRef#=1",
    "-GPSSatellites=7",
    "-GPSStatus#=V",
    "-GPSMeasureMode=3",
    "-GPSDOP=1.2",
    "-GPSSpeedRef=N",
    "-GPSSpeed=12.5",
    "-GPSTrackRef=M",
    "-GPSTrack=90",
    "-GPSImgDirection=180.5",
    "-GPSMapDatum=WGS-84",
    "-GPSDestLatitude=10",
    "-GPSDestLatitudeRef=N",
    "-GPSDestLongitude=20",
    "-GPSDestLongitudeRef=W",
    "-GPSDestBearingRef=M",
    "-GPSDestBearing=45",
    "-GPSDestDistanceRef=M",
    "-GPSDestDistance=3",
    "-GPSDifferential#=1",
    "-InteropIndex=R98",
    "-InteropVersion=0100",
    "-IFD1:Orientation#=3",
    "-IFD1:XResolution=72",
    "-IFD1:YResolution=72",
    "-IFD1:ResolutionUnit#=3",
};

class ExifListFiles : public ::testing::Test {
protected:
    // Builds a fresh JPEG on each call, and exiftool's "<=" form reads the thumbnail tag's value
    // from the 16x12 picture file. EXPECT is used rather than ASSERT because gtest's ASSERT macros
    // only compile in functions returning void. A failed step therefore lets the test go on and
    // fail on its own checks.
    QString CameraFile() {
        const QString jpeg = Dir.filePath("full.jpg"), thumb = Dir.filePath("thumb.jpg");
        EXPECT_TRUE(MakePicture(jpeg) && MakePicture(thumb, "16x12"));
        EXPECT_TRUE(WriteTags(jpeg, QStringList(EveryField) << "-ThumbnailImage<=" + thumb));
        return jpeg;
    }
    // The fixture creates this directory per test and deletes it with its contents when the test
    // ends, so files from one test never reach another.
    QTemporaryDir Dir;
};

TEST_F(ExifListFiles, EveryFieldOfACameraFile) {
    // Orientation 8 reads "Rotate 270°", and ExposureTime 1/250 gives 0.004 seconds while the same
    // ShutterSpeedValue reads "4 milliseconds". Longitude 139.755 is 139° plus 0.755 × 60 = 45.3
    // minutes, shown as 45 minutes and 18 seconds. Unitless fractions end in a space, but the
    // signed exposure bias has none. Flash 0x59 sets the fired, auto-mode and red-eye bits and
    // leaves the no-flash bit clear.
    const std::vector<TRow> expected{
        H("General"),
        V("Byte order", "Intel (small endian)"),
        H("Main IFD"),
        V("Loaded cleanly", "Yes"),
        V("Camera make", "Full Cam"),
        V("Camera model", "F-1"),
        V("Software", "Fw 1.0"),
        V("Date/time", "Tuesday, May 4, 2021 at 3:04:05 PM"),
        V("Image description", "A test scene"),
        V("Copyright", "(c) Lookwise"),
        V("Orientation", "Rotate 270°"),
        V("Resolution", "300 x 300 inches"),
        V("Author", "XP Author"),
        V("Comments", "Windows comment"),
        V("Keywords", "k1;k2"),
        V("Subject", "Subject text"),
        V("Title", "Title text"),
        H("Exif sub-IFD"),
        V("Loaded cleanly", "Yes"),
        V("Exif version", "2.32"),
        V("Aperture value", "4 "),
        V("Brightness value", "-1.5"),
        V("Colour space", "RGB"),
        V("Compressed bits per pixel", "2 "),
        V("Date/time original", "Thursday, January 2, 2020 at 3:04:05 AM"),
        V("Date/time digitised", "Thursday, January 2, 2020 at 3:04:06 AM"),
        V("Digital zoom ratio", "1.5 "),
        V("Exif image width", "4000"),
        V("Exif image height", "3000"),
        V("Exposure programme", "<Unrecognised (9)>"),
        V("Exposure time", "0.004 seconds"),
        V("Exposure index", "200 "),
        V("Exposure bias value", "-0.333333333333333"),
        V("File source", "Digital camera"),
        V("Flash present", "Yes"),
        V("Flash mode", "Auto"),
        V("Flash fired", "Yes"),
        V("Flash red eye reduction", "Yes"),
        V("Flash strobe energy", "12 "),
        V("Flash strobe light", "No detection function"),
        V("F number", "5.6 "),
        V("Focal length", "50 "),
        V("Focal length in 35mm film", "75"),
        V("Focal plane resolution", "2000 x 1000 centimetres"),
        V("Gain control", "High gain up"),
        V("Image unique ID", "ABC123"),
        V("ISO speed rating(s)", "200"),
        V("Light source", "D65"),
        V("Max aperture value", "2 "),
        V("Metering mode", "Centre weighted average"),
        V("Related sound file", "SND00001.WAV"),
        V("Rendering", "Custom"),
        V("Scene capture type", "NightScene"),
        V("Scene type", "Directly photographed"),
        V("Sensing method", "One chip"),
        V("Shutter speed", "4 milliseconds"),
        V("Subject distance", "3.5 "),
        V("Spectral sensitivity", "ASTM"),
        V("Subject distance range", "Distant"),
        V("Subject location", "(100, 200)"),
        V("White balance mode", "Manual"),
        H("Interoperability sub-IFD"),
        V("Loaded cleanly", "Yes"),
        V("Interoperability type", "R98"),
        V("Interoperability version", "1.00"),
        H("GPS sub-IFD"),
        V("Loaded cleanly", "Yes"),
        V("GPS version", "2.2.0.0"),
        V("GPS date/time (UTC)", "Thursday, January 2, 2020 at 10:20:30 PM"),
        V("GPS latitude", "35°, 30 minutes and 0 seconds south"),
        V("GPS longitude", "139°, 45 minutes and 18 seconds east"),
        V("GPS altitude", "12 metres below sea level"),
        V("GPS satellites", "7"),
        V("GPS status", "Measurement void/in interop"),
        V("GPS measure mode", "3D"),
        V("GPS DOP", "1.2 "),
        V("GPS speed", "12.5 knots"),
        V("GPS track", "90 magnetic north"),
        V("GPS image direction", "180.5 true north"),
        V("GPS map datum", "WGS-84"),
        V("GPS destination latitude", "10°, 0 minutes and 0 seconds north"),
        V("GPS destination longitude", "20°, 0 minutes and 0 seconds west"),
        V("GPS destination bearing", "45 magnetic north"),
        V("GPS destination distance", "3 miles"),
        V("GPS differential", "Correction applied"),
        H("Thumbnail IFD"),
        V("Loaded cleanly", "Yes"),
        V("Thumbnail orientation", "Rotate 180°"),
        V("Thumbnail resolution", "72 x 72 centimetres"),
    };
    const std::vector<TRow> rows = Flatten(ExifListRowsForFile(CameraFile(), English));
    // Walks to the longer of the two lists and pads the shorter with empty tuples. A missing or
    // extra row is then reported with its index and both captions instead of as one large vector
    // difference.
    for (size_t i = 0; i < std::max(rows.size(), expected.size()); ++i) {
        const TRow got = i < rows.size() ? rows[i] : TRow();
        const TRow want = i < expected.size() ? expected[i] : TRow();
        EXPECT_EQ(got, want) << "row " << i << ": " << qPrintable(std::get<0>(got)) << " = "
                             << qPrintable(std::get<1>(got)) << ", expected "
                             << qPrintable(std::get<0>(want)) << " = "
                             << qPrintable(std::get<1>(want));
    }
}

// The summary joins its lines with CRLF and has no final break. Its shooting time is the
// ModifyDate (May 2021), not DateTimeOriginal (January 2020). F number and focal length use a
// padded four-decimal layout, unlike the plain fractions in the list.
TEST_F(ExifListFiles, SummaryOfACameraFile) {
    TExifData exif;
    ASSERT_EQ(exif.LoadFromFile(CameraFile()), TExifFileResult::efrOK);
    EXPECT_EQ(EXIFSummaryText(exif, English),
              QString::fromUtf8("Title: Title text\r\n"
                                "Author: XP Author\r\n"
                                "Copyright: (c) Lookwise\r\n"
                                "Shooting time: Tuesday, May 4, 2021 at 3:04:05 PM\r\n"
                                "Camera make: Full Cam\r\n"
                                "Camera model: F-1\r\n"
                                "F number:   5.6000 \r\n"
                                "Exposure time:   0.0040 seconds\r\n"
                                "ISO speed rating(s): 200\r\n"
                                "Exposure bias: -0.333333333333333\r\n"
                                "Focal length:  50.0000 \r\n"
                                "Metering mode: Centre weighted average\r\n"
                                "Exposure programme: <Unrecognised (9)>\r\n"
                                "Flash fired: Yes"));
}

// ExifDateTaken reads that same ModifyDate plus its sub-second digits. It gives an invalid date
// for a file with no EXIF or with no date field, and it throws TFileOpenError for a file it cannot
// open.
TEST_F(ExifListFiles, DatesOfFiles) {
    const QString jpeg = CameraFile();
    // The sub-second digit "5" is half a second.
    EXPECT_EQ(ExifDateTaken(jpeg), QDateTime(QDate(2021, 5, 4), QTime(15, 4, 5, 500)));
    const QString png = Dir.filePath("plain.png");
    ASSERT_TRUE(MakePicture(png));
    EXPECT_FALSE(ExifDateTaken(png).isValid());
    const QString noDate = Dir.filePath("nodate.jpg");
    ASSERT_TRUE(MakePicture(noDate) && WriteTags(noDate, {"-Make=X"}));
    EXPECT_FALSE(ExifDateTaken(noDate).isValid());
    EXPECT_THROW(ExifDateTaken(Dir.filePath("missing.jpg")), TFileOpenError);

    // QFileDevice::setFileTime works only on an open file, so the PNG is opened read-write just to
    // set its modification time.
    QFile file(png);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QDateTime when(QDate(2019, 7, 1), QTime(8, 30, 15));
    ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
    file.close();
    EXPECT_EQ(FileDateOf(png), when);
    // QDateTime equality compares instants, so the time spec is checked separately to pin that
    // FileDateOf returns local time.
    EXPECT_EQ(FileDateOf(png).timeSpec(), Qt::LocalTime);
    EXPECT_FALSE(FileDateOf(Dir.filePath("missing.jpg")).isValid());
}

// Without EXIF the list has no headings at all, only one non-heading notice row with an empty
// value.
TEST_F(ExifListFiles, PngWithoutExifShowsOnlyTheNotice) {
    const QString png = Dir.filePath("plain.png");
    ASSERT_TRUE(MakePicture(png));
    const std::vector<TRow> expected{{"No Exif metadata found.", "", false}};
    EXPECT_EQ(Flatten(ExifListRowsForFile(png, English)), expected);
}

// Damaged sections keep their headings and say what went wrong, in the fixed order.
TEST(ExifList, DamagedSectionsShowTheirProblems) {
    // This is a big-endian block. The thumbnail IFD is appended first so the main IFD can name it
    // as its next IFD.
    TTestBlock b(true);
    const uint32_t thumb = b.AppendIFD({{274, ftWord, 1, b.Short(6)}});
    // The main IFD holds one readable Make entry, an entry of unknown type 77 (a bad tag header),
    // an Exif pointer far past the block, and a GPS pointer that is patched below.
    const uint32_t first = b.AppendIFD({{271, ftAscii, 2, 0x41000000},
                                        {272, 77, 1, 0},
                                        {34665, ftLongWord, 1, 0xFFFF0000},
                                        {34853, ftLongWord, 1, 0}},
                                       thumb);
    b.SetFirstIFD(first);
    // The GPS IFD's count claims 40 entries of 12 bytes that are not there, which gives the bad
    // tag count reported for that section.
    const uint32_t gps = b.Append16(40); // 40 entries declared, none there
    b.Append16(0);
    // This is the offset of the GPS pointer's value: 2 bytes of entry count, three 12-byte entries
    // before it, then 8 bytes of tag, type and count inside its own entry, so first + 46.
    b.Patch32(first + 2 + 3 * 12 + 8, gps);
    TExifData exif;
    ASSERT_TRUE(exif.LoadFromBlock(b.Data));
    // Headings keep the order General, Main, Exif, GPS, Thumbnail even when a section yields no
    // fields, and no Interoperability heading appears. The thumbnail IFD still lists its
    // orientation 6 as "Rotate 90°" although it has no image.
    const std::vector<TRow> expected{
        H("General"),
        V("Byte order", "Motorola (big endian)"),
        H("Main IFD"),
        V("Loaded cleanly", "No: one or more bad tag headers"),
        V("Camera make", "A"),
        H("Exif sub-IFD"),
        V("Loaded cleanly", "No: bad IFD offset"),
        H("GPS sub-IFD"),
        V("Loaded cleanly", "No: bad tag count"),
        H("Thumbnail IFD"),
        V("Loaded cleanly", "No: bad image offset"),
        V("Thumbnail orientation", "Rotate 90°"),
    };
    EXPECT_EQ(Flatten(ExifListRows(exif, English)), expected);
}

// Fields whose rows depend on other fields: fallbacks, the maker note, absent flash.
TEST(ExifList, FallbacksAndConditionalRows) {
    // Both byte orders must give the same rows, apart from the byte order row itself.
    for (bool big : {false, true}) {
        TTestBlock b(big);
        // The artist text is 11 bytes: ten letters and the terminating zero, matching the count in
        // its entry.
        const uint32_t artist = b.AppendBytes(QByteArray("Ann Artist", 11));
        const uint32_t note = b.AppendBytes(QByteArray(32, 'n'));
        // The user comment is 20 bytes: an 8-byte "ASCII" character code padded with zeros, then
        // the text with two trailing spaces, which the Comments row trims.
        const uint32_t comment = b.AppendBytes(QByteArray("ASCII\0\0\0plain words  ", 20));
        // The maker note is not decoded. The list shows only its offset in the block, which is the
        // value AppendBytes returned.
        const uint32_t sub = b.AppendIFD({{37500, ftUndefined, 32, note},
                                          {37510, ftUndefined, 20, comment},
                                          {40961, ftWord, 1, b.Short(2)}, // no row
                                          {41492, ftWord, 1, b.Short(5)}, // one value: invalid
                                          {41728, ftUndefined, 1, 0}});   // file source 0
        b.SetFirstIFD(b.AppendIFD({{315, ftAscii, 11, artist}, {34665, ftLongWord, 1, sub}}));
        TExifData exif;
        ASSERT_TRUE(exif.LoadFromBlock(b.Data));
        // With no XP author or XP comment present, the Author row takes the Artist text and the
        // Comments row takes the user comment.
        const std::vector<TRow> expected{
            H("General"),
            V("Byte order", big ? "Motorola (big endian)" : "Intel (small endian)"),
            H("Main IFD"),
            V("Loaded cleanly", "Yes"),
            V("Author", "Ann Artist"),
            V("Comments", "plain words"),
            H("Exif sub-IFD"),
            V("Loaded cleanly", "Yes"),
            {QStringLiteral("   MakerNote data offset"), QString::number(note), false},
        };
        EXPECT_EQ(Flatten(ExifListRows(exif, English)), expected);
        // No flash field: the summary still says it did not fire.
        EXPECT_EQ(EXIFSummaryText(exif, English), "Author: Ann Artist\r\nFlash fired: No");
    }
}

// Each text function maps an enumerated value to its label. It gives "" when the field produces no
// row, which for several functions is 0 or -1, and "<Unrecognised (n)>" for values outside its
// table. -1 is what Enumerated returns for an absent field.
TEST(ExifTexts, TablesOfEnumeratedFields) {
    struct TCase {
        // std::function lets one array hold every text function regardless of its exact signature.
        std::function<QString(int64_t)> Text;
        int64_t Value;
        const char* Expected; // "" = no row
    } cases[] = {
        {OrientationText, 0, ""},
        {OrientationText, -1, ""},
        {OrientationText, 5, "Mirrow horizontal and rotate 270°"},
        {OrientationText, 7, "Mirror hotizontal and rotate 90°"},
        {OrientationText, 9, "<Unrecognised (9)>"},
        {ExposureProgramListText, -1, ""},
        {ExposureProgramListText, 0, "Undefined"},
        {FileSourceText, 0, ""},
        {FileSourceText, 2, "Reflection print scanner"},
        {FileSourceText, 4, "<Unrecognised (4)>"},
        {FlashModeText, 0, ""},
        {FlashModeText, 2, "Compulsory suppression"},
        {FlashStrobeLightText, 2, "Undetected"},
        {FlashStrobeLightText, 3, "Detected"},
        {FlashStrobeLightText, 1, "<Unrecognised (1)>"},
        {GainControlText, 4, "High gain down"},
        {GainControlText, 5, "<Unrecognised (5)>"},
        {LightSourceText, 255, "Other"},
        {LightSourceText, 16, "<Unrecognised (16)>"},
        {LightSourceText, 13, "DayWhite fluorescent"},
        {MeteringModeListText, 255, "<Unrecognised (255)>"},
        {RenderingText, 0, "Normal"},
        {SceneCaptureTypeText, 2, "Portrait"},
        {SceneTypeText, 0, ""},
        {SceneTypeText, 2, "<Unrecognised (2)>"},
        {SensingMethodText, 4, "ThreeChip"},
        {SensingMethodText, 6, "<Unrecognised (6)>"},
        {SubjectDistanceRangeText, 1, "Macro"},
        {WhiteBalanceModeText, 0, "Auto"},
        {GPSDifferentialText, 0, "Without correction"},
        {GPSDifferentialText, -1, ""},
        {GPSAltitudeRefText, 0, "above sea level"},
        {GPSAltitudeRefText, -1, ""},
        {MeteringModeText, -1, ""},
        {MeteringModeText, 6, "Partial"},
        {MeteringModeText, 7, "<Unrecognised (7)>"},
        {ExposureProgramText, -1, ""},
        {ExposureProgramText, 8, "Landscape"},
        {ExposureProgramText, 65535, "<Unrecognised (65535)>"},
    };
    // The message names the expected text and the value, since the same text recurs across several
    // functions.
    for (const TCase& c : cases)
        EXPECT_EQ(c.Text(c.Value), QString::fromUtf8(c.Expected)) << c.Expected << " " << c.Value;

    // An empty reference letter yields the default unit or true north for speed, direction and
    // distance, and an unknown letter yields "". GPSStatus and GPSMeasureMode give "" for anything
    // but their known letters, including an empty one.
    const std::pair<std::function<QString(const QString&)>,
                    std::vector<std::pair<const char*, const char*>>>
        refs[] = {
            {GPSSpeedUnitText,
             {{"", "km/h"}, {"K", "km/h"}, {"M", "mph"}, {"N", "knots"}, {"X", ""}}},
            {GPSDirectionRefText, {{"", "true north"}, {"M", "magnetic north"}, {"Q", ""}}},
            {GPSDistanceUnitText, {{"", "kilometres"}, {"M", "miles"}, {"N", "knots"}, {"Z", ""}}},
            {GPSStatusText, {{"A", "Measurement active/in progress"}, {"", ""}, {"B", ""}}},
            {GPSMeasureModeText, {{"2", "2D"}, {"4", ""}}},
        };
    for (const auto& [text, values] : refs)
        for (const auto& [ref, expected] : values)
            EXPECT_EQ(text(ref), expected) << ref;
}

TEST(ExifTexts, ValueFormats) {
    // f builds a present fraction from a numerator and denominator, while the default-constructed
    // missing reads as absent.
    const auto f = [](int64_t n, int64_t d) { return TExifFraction{n, d, false}; };
    const TExifFraction missing;
    // 1/3 prints with 15 significant digits and keeps the space left for an empty unit. A zero
    // denominator or a missing fraction gives "" even when a unit is passed.
    EXPECT_EQ(FractionText(f(1, 3)), "0.333333333333333 ");
    EXPECT_EQ(FractionText(f(1, 0), "seconds"), "");
    EXPECT_EQ(FractionText(missing), "");
    EXPECT_EQ(FractionText(f(0, 5)), "0 ");
    EXPECT_EQ(SignedFractionText(f(-2, 3)), "-0.666666666666667");
    // A zero-denominator part prints as 0, but a missing part empties the whole text. Unit 2
    // prints inches and unit 1 adds no unit name.
    EXPECT_EQ(ResolutionText(f(72, 1), f(96, 0), 2), "72 x 0 inches");
    EXPECT_EQ(ResolutionText(f(72, 1), f(72, 1), 1), "72 x 72 ");
    EXPECT_EQ(ResolutionText(f(72, 1), missing, 2), "");
    // A coordinate with any missing or zero-denominator part gives "". An unknown reference letter
    // leaves the direction word empty but keeps the space before it, and 7/2 seconds prints as
    // 3.5.
    EXPECT_EQ(CoordinateText({f(1, 1), f(2, 1), f(3, 0), "N"}), "");
    EXPECT_EQ(CoordinateText({f(1, 1), missing, f(3, 1), "N"}), "");
    EXPECT_EQ(CoordinateText({f(1, 1), f(2, 1), f(7, 2), "X"}),
              QString::fromUtf8("1°, 2 minutes and 3.5 seconds "));
    // A four-character text becomes major.minor ("0221" gives "2.21"). Raw bytes are joined with
    // dots when the flag is set, and other text comes back unchanged.
    EXPECT_EQ(VersionText("0221", false), "2.21");
    EXPECT_EQ(VersionText(QByteArray("\x02\x03\x00\x00", 4), true), "2.3.0.0");
    EXPECT_EQ(VersionText("ab", false), "ab");
    const QDateTime when(QDate(2021, 5, 4), QTime(15, 4, 5));
    // The date and the 24-hour time follow the German locale, while the joining word stays "at".
    // An invalid date gives "".
    EXPECT_EQ(ExifDateText(when, QLocale(QLocale::German, QLocale::Germany)),
              "Dienstag, 4. Mai 2021 at 15:04:05");
    EXPECT_EQ(ExifDateText(QDateTime(), English), "");
}

} // namespace
