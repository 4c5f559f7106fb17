/*
 * Turns a loaded EXIF block into display rows for the information panes, a CR LF summary for
 * thumbnail cards, and dates for selection criteria. TRowBuilder carries the block, the locale and
 * the growing row vector. Each section helper asks TExifData for a tag, formats it through the
 * text helpers and hands it to Row, which drops empty values, so a missing tag produces no row.
 * ExifListRows visits the sections in a fixed order and writes rows only under a section whose
 * Section call added a heading.
 */
#include "metadata/ExifList.h"

#include "metadata/ExifTexts.h"

#include <QFileInfo>
#include <QStringList>

#include <cmath>

namespace {

constexpr auto Main = TExifSectionKind::esMain;
constexpr auto Details = TExifSectionKind::esDetails;
constexpr auto Interop = TExifSectionKind::esInterop;
constexpr auto GPS = TExifSectionKind::esGPS;
constexpr auto Thumbnail = TExifSectionKind::esThumbnail;

constexpr uint16_t TagDateTime = 306;
constexpr uint16_t TagSubSecTime = 37520;

// Collects the rows for one block. E and L are references, so the TExifData and QLocale passed in
// must outlive the builder.
class TRowBuilder {
public:
    TRowBuilder(const TExifData& Exif, const QLocale& Locale) : E(Exif), L(Locale) {}

    void Heading(const QString& Caption) { Rows.push_back({Caption, {}, true}); }
    // Empty values are dropped here, which is how every helper below skips absent tags. Captions
    // get three spaces of indent so they sit under their heading.
    void Row(const char* Field, const QString& Value) {
        if (!Value.isEmpty())
            Rows.push_back({QStringLiteral("   ") + QString::fromUtf8(Field), Value, false});
    }
    void Text(const char* Field, TExifSectionKind Kind, uint16_t ID) {
        Row(Field, E.Text(Kind, ID));
    }
    void Integer(const char* Field, TExifSectionKind Kind, uint16_t ID) {
        // A zero value is treated like a missing tag, so a tag stored as 0 produces no row.
        const int64_t v = E.Integer(Kind, ID).value_or(0);
        Row(Field, v != 0 ? QString::number(v) : QString());
    }
    void Fraction(const char* Field, TExifSectionKind Kind, uint16_t ID,
                  const QString& Unit = QString()) {
        Row(Field, FractionText(E.Fraction(Kind, ID), Unit));
    }
    void SignedFraction(const char* Field, TExifSectionKind Kind, uint16_t ID) {
        Row(Field, SignedFractionText(E.Fraction(Kind, ID)));
    }
    void Date(const char* Field, TExifSectionKind Kind, uint16_t ID, uint16_t SubSecID) {
        Row(Field, ExifDateText(E.DateTime(Kind, ID, SubSecID), L));
    }
    void Resolution(const char* Field, TExifSectionKind Kind, uint16_t X, uint16_t Y,
                    uint16_t Unit) {
        Row(Field,
            ResolutionText(E.Fraction(Kind, X), E.Fraction(Kind, Y), E.Enumerated(Kind, Unit)));
    }
    // Arguments are (reference tag, value tag), the reverse of the (value, reference) order
    // GPSCoordinate takes.
    void Coordinate(const char* Field, uint16_t RefID, uint16_t ID) {
        Row(Field, CoordinateText(E.GPSCoordinate(ID, RefID)));
    }
    // Heading and "Loaded cleanly" when the section has tags or problems; false otherwise.
    bool Section(TExifSectionKind Kind, const char* Name) {
        const TExifSection& s = E.Section(Kind);
        // An empty section gets no heading and no rows, and on false the caller skips its row
        // helper.
        if (s.Empty())
            return false;
        Heading(QString::fromUtf8(Name));
        QStringList problems;
        if (s.LoadErrors & leBadOffset)
            problems << QStringLiteral("bad IFD offset");
        if (s.LoadErrors & leBadTagCount)
            problems << QStringLiteral("bad tag count");
        if (s.LoadErrors & leBadTagHeader)
            problems << QStringLiteral("one or more bad tag headers");
        if (s.LoadErrors & leBadThumbnailOffset)
            problems << QStringLiteral("bad image offset");
        // Each load-error flag adds its phrase; a bad offset together with a bad tag count gives
        // "No: bad IFD offset, bad tag count".
        Row("Loaded cleanly", problems.isEmpty() ? QStringLiteral("Yes")
                                                 : QStringLiteral("No: ") + problems.join(u", "));
        return true;
    }

    const TExifData& E;
    const QLocale& L;
    TExifListRows Rows;
};

QString YesNo(bool Value) {
    return Value ? QStringLiteral("Yes") : QStringLiteral("No");
}

void MainRows(TRowBuilder& b) {
    const TExifData& e = b.E;
    b.Text("Camera make", Main, 271);
    b.Text("Camera model", Main, 272);
    b.Text("Software", Main, 305);
    b.Date("Date/time", Main, TagDateTime, TagSubSecTime);
    b.Text("Image description", Main, 270);
    b.Text("Copyright", Main, 33432);
    b.Row("Orientation", OrientationText(e.Enumerated(Main, 274)));
    b.Resolution("Resolution", Main, 282, 283, 296);
    // The UTF-16 text of tag 40093 takes precedence; the plain text of tag 315 is shown only when
    // it is empty. EXIFSummaryText follows the same rule.
    QString author = e.WindowsText(40093);
    b.Row("Author", author.isEmpty() ? e.Text(Main, 315) : author);
    QString comments = e.WindowsText(40092);
    // Falls back the same way, to the Exif user comment.
    b.Row("Comments", comments.isEmpty() ? e.UserComment() : comments);
    b.Row("Keywords", e.WindowsText(40094));
    b.Row("Subject", e.WindowsText(40095));
    b.Row("Title", e.WindowsText(40091));
}

void FlashRows(TRowBuilder& b) {
    const auto flash = b.E.Flash();
    // With no flash tag there are no flash rows at all, the strobe energy included.
    if (!flash)
        return;
    b.Row("Flash present", YesNo(flash->FlashPresent));
    b.Row("Flash mode", FlashModeText(flash->Mode));
    b.Row("Flash fired", YesNo(flash->Fired));
    b.Row("Flash red eye reduction", YesNo(flash->RedEyeReduction));
    b.Fraction("Flash strobe energy", Details, 41483);
    b.Row("Flash strobe light", FlashStrobeLightText(flash->StrobeLight));
}

void DetailsRows(TRowBuilder& b) {
    const TExifData& e = b.E;
    b.Row("Exif version", VersionText(e.Bytes(Details, 36864), false));
    b.Fraction("Aperture value", Details, 37378);
    b.SignedFraction("Brightness value", Details, 37379);
    // Enumerated gives -1 for a missing tag. Only 1 and 65535 produce a row; any other value gives
    // none.
    const int64_t colourSpace = e.Enumerated(Details, 40961);
    b.Row("Colour space", colourSpace == 1       ? QStringLiteral("RGB")
                          : colourSpace == 65535 ? QStringLiteral("Uncalibrated")
                                                 : QString());
    b.Fraction("Compressed bits per pixel", Details, 37122);
    b.Date("Date/time original", Details, 36867, 37521);
    b.Date("Date/time digitised", Details, 36868, 37522);
    b.Fraction("Digital zoom ratio", Details, 41988);
    b.Integer("Exif image width", Details, 40962);
    b.Integer("Exif image height", Details, 40963);
    b.Row("Exposure programme", ExposureProgramListText(e.Enumerated(Details, 34850)));
    b.Fraction("Exposure time", Details, 33434, QStringLiteral("seconds"));
    b.Fraction("Exposure index", Details, 41493);
    b.SignedFraction("Exposure bias value", Details, 37380);
    b.Row("File source", FileSourceText(e.Enumerated(Details, 41728)));
    FlashRows(b);
    b.Fraction("F number", Details, 33437);
    b.Fraction("Focal length", Details, 37386);
    b.Integer("Focal length in 35mm film", Details, 41989);
    b.Resolution("Focal plane resolution", Details, 41486, 41487, 41488);
    b.Row("Gain control", GainControlText(e.Enumerated(Details, 41991)));
    b.Text("Image unique ID", Details, 42016);
    QStringList ratings;
    // Every integer element is listed; two elements 100 and 200 give "100, 200". A tag of
    // non-integer type yields no values and so no row.
    for (int64_t v : e.Integers(Details, 34855))
        ratings << QString::number(v);
    b.Row("ISO speed rating(s)", ratings.join(u", "));
    b.Row("Light source", LightSourceText(e.Enumerated(Details, 37384)));
    const TExifTag* makerNote = e.Section(Details).Find(37500);
    // The offset is relative to the start of the TIFF block, not the file. Zero is treated as
    // absent.
    b.Row("MakerNote data offset", makerNote && makerNote->DataOffset != 0
                                       ? QString::number(makerNote->DataOffset)
                                       : QString());
    b.Fraction("Max aperture value", Details, 37381);
    b.Row("Metering mode", MeteringModeListText(e.Enumerated(Details, 37383)));
    b.Text("Related sound file", Details, 40964);
    b.Row("Rendering", RenderingText(e.Enumerated(Details, 41985)));
    b.Row("Scene capture type", SceneCaptureTypeText(e.Enumerated(Details, 41990)));
    b.Row("Scene type", SceneTypeText(e.Enumerated(Details, 41729)));
    b.Row("Sensing method", SensingMethodText(e.Enumerated(Details, 41495)));
    // The shutter speed is an APEX value: the exposure lasts 2^-value seconds.
    const TExifFraction shutter = e.Fraction(Details, 37377);
    // Example: value 10 gives 2^-10 s, which is 0.9765625 ms and is shown by "%.4g" as "0.9766
    // milliseconds".
    const double milliseconds = shutter.Valid() ? 1000.0 * std::exp2(-shutter.Quotient()) : 0.0;
    // Zero covers both an invalid fraction and a large value whose power underflows. isfinite
    // drops a large negative value whose power overflows.
    b.Row("Shutter speed", milliseconds != 0 && std::isfinite(milliseconds)
                               ? QString::asprintf("%.4g milliseconds", milliseconds)
                               : QString());
    b.Fraction("Subject distance", Details, 37382);
    b.Text("Spectral sensitivity", Details, 34852);
    b.Row("Subject distance range", SubjectDistanceRangeText(e.Enumerated(Details, 41996)));
    // Present only when tag 41492 has at least two integer elements, shown as "(x, y)".
    const auto location = e.SubjectLocation();
    b.Row("Subject location",
          location ? QStringLiteral("(%1, %2)").arg(location->first).arg(location->second)
                   : QString());
    b.Row("White balance mode", WhiteBalanceModeText(e.Enumerated(Details, 41987)));
}

void GPSRows(TRowBuilder& b) {
    const TExifData& e = b.E;
    b.Row("GPS version", VersionText(e.Bytes(GPS, 0), true));
    b.Row("GPS date/time (UTC)", ExifDateText(e.GPSDateTime(), b.L));
    // Reference tags 1 and 3 supply the reference text for value tags 2 and 4. The destination
    // pair below uses 19/20 and 21/22 the same way.
    b.Coordinate("GPS latitude", 1, 2);
    b.Coordinate("GPS longitude", 3, 4);
    // The unit passed to FractionText is "metres " followed by the text for reference tag 5.
    b.Fraction("GPS altitude", GPS, 6,
               QStringLiteral("metres ") + GPSAltitudeRefText(e.Enumerated(GPS, 5)));
    b.Text("GPS satellites", GPS, 8);
    b.Row("GPS status", GPSStatusText(e.Text(GPS, 9)));
    b.Row("GPS measure mode", GPSMeasureModeText(e.Text(GPS, 10)));
    b.Fraction("GPS DOP", GPS, 11);
    b.Fraction("GPS speed", GPS, 13, GPSSpeedUnitText(e.Text(GPS, 12)));
    b.Fraction("GPS track", GPS, 15, GPSDirectionRefText(e.Text(GPS, 14)));
    b.Fraction("GPS image direction", GPS, 17, GPSDirectionRefText(e.Text(GPS, 16)));
    b.Text("GPS map datum", GPS, 18);
    b.Coordinate("GPS destination latitude", 19, 20);
    b.Coordinate("GPS destination longitude", 21, 22);
    b.Fraction("GPS destination bearing", GPS, 24, GPSDirectionRefText(e.Text(GPS, 23)));
    b.Fraction("GPS destination distance", GPS, 26, GPSDistanceUnitText(e.Text(GPS, 25)));
    b.Row("GPS differential", GPSDifferentialText(e.Enumerated(GPS, 30)));
}

// "%8.4f %s": the summary's fixed-width number.
QString SummaryFraction(const TExifFraction& Value, const char* Unit) {
    // Example: 2.8 becomes "  2.8000 ". The number is padded to eight characters, and an empty
    // unit still leaves the separating space.
    if (!Value.Valid())
        return {};
    return QString::asprintf("%8.4f %s", Value.Quotient(), Unit);
}

} // namespace

TExifListRows ExifListRows(const TExifData& Exif, const QLocale& Locale) {
    TRowBuilder b(Exif, Locale);
    // An empty block yields no rows at all, not even the General heading.
    if (Exif.Empty())
        return {};
    b.Heading(QStringLiteral("General"));
    // The byte order comes from the TIFF header and gets a row even when every section below is
    // empty.
    b.Row("Byte order", Exif.BigEndian() ? QStringLiteral("Motorola (big endian)")
                                         : QStringLiteral("Intel (small endian)"));
    if (b.Section(Main, "Main IFD"))
        MainRows(b);
    if (b.Section(Details, "Exif sub-IFD"))
        DetailsRows(b);
    if (b.Section(Interop, "Interoperability sub-IFD")) {
        b.Text("Interoperability type", Interop, 1);
        b.Row("Interoperability version", VersionText(Exif.Bytes(Interop, 2), false));
    }
    if (b.Section(GPS, "GPS sub-IFD"))
        GPSRows(b);
    if (b.Section(Thumbnail, "Thumbnail IFD")) {
        b.Row("Thumbnail orientation", OrientationText(Exif.Enumerated(Thumbnail, 274)));
        b.Resolution("Thumbnail resolution", Thumbnail, 282, 283, 296);
    }
    return std::move(b.Rows);
}

TExifListRows ExifListRowsForFile(const QString& FileName, const QLocale& Locale) {
    TExifData exif;
    // Any result other than efrOK gives this single non-heading row, a file that cannot be opened
    // included.
    if (exif.LoadFromFile(FileName) != TExifFileResult::efrOK)
        return {{QStringLiteral("No Exif metadata found."), {}, false}};
    return ExifListRows(exif, Locale);
}

QString EXIFSummaryText(const TExifData& Exif, const QLocale& Locale) {
    QStringList lines;
    // Skips fields whose value is empty, so each label appears only when its tag gave text.
    const auto add = [&lines](const char* Label, const QString& Value) {
        if (!Value.isEmpty())
            lines << QString::fromUtf8(Label) + Value;
    };
    const QString author = Exif.WindowsText(40093);
    add("Title: ", Exif.WindowsText(40091));
    add("Author: ", author.isEmpty() ? Exif.Text(Main, 315) : author);
    add("Copyright: ", Exif.Text(Main, 33432));
    add("Shooting time: ", ExifDateText(Exif.DateTime(Main, TagDateTime, TagSubSecTime), Locale));
    add("Camera make: ", Exif.Text(Main, 271));
    add("Camera model: ", Exif.Text(Main, 272));
    add("F number: ", SummaryFraction(Exif.Fraction(Details, 33437), ""));
    add("Exposure time: ", SummaryFraction(Exif.Fraction(Details, 33434), "seconds"));
    QStringList ratings;
    for (int64_t v : Exif.Integers(Details, 34855))
        ratings << QString::number(v);
    // Joined with a bare comma here, unlike the ", " used in the list rows.
    add("ISO speed rating(s): ", ratings.join(u','));
    add("Exposure bias: ", SignedFractionText(Exif.Fraction(Details, 37380)));
    add("Focal length: ", SummaryFraction(Exif.Fraction(Details, 37386), ""));
    add("Metering mode: ", MeteringModeText(Exif.Enumerated(Details, 37383)));
    add("Exposure programme: ", ExposureProgramText(Exif.Enumerated(Details, 34850)));
    const auto flash = Exif.Flash();
    // YesNo never returns an empty string, so this line is always present. It reads "No" also when
    // the block has no flash tag.
    add("Flash fired: ", YesNo(flash && flash->Fired));
    // Lines are separated by CR LF, with no line break after the last one.
    return lines.join(QStringLiteral("\r\n"));
}

QDateTime ExifDateTaken(const QString& FileName) {
    TExifData exif;
    // Only an open failure throws. A file without EXIF, or one whose block fails to parse, yields
    // an invalid date, as a missing tag does.
    switch (exif.LoadFromFile(FileName)) {
    case TExifFileResult::efrOpenFailed:
        throw TFileOpenError(
            QStringLiteral("Cannot open file \"%1\".").arg(FileName).toStdString());
    case TExifFileResult::efrNoExif:
        return {};
    case TExifFileResult::efrOK:
        break;
    }
    // DateTime itself looks up the sub-second tag in the Exif sub-IFD.
    return exif.DateTime(Main, TagDateTime, TagSubSecTime);
}

QDateTime FileDateOf(const QString& FileName) {
    const QFileInfo info(FileName);
    if (!info.exists())
        return {};
    // Converted to local time; the QDateTime values built by TExifData::DateTime also use the
    // default local time spec.
    return info.lastModified().toLocalTime();
}
