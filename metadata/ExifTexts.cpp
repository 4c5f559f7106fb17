/*
 * Turns values already decoded from EXIF into display text. Most enumerated fields go through
 * TableText, which gives an empty string for -1 (what Enumerated returns for an absent tag) and
 * for listed no-row values, gives the listed text for known values, and gives "<Unrecognised (n)>"
 * for anything else. GPS reference letters become unit or direction words. Fractions, coordinates,
 * versions and dates are built from GeneralNumberText numbers and the caller's locale. An empty
 * result means no row for that field.
 */
#include "metadata/ExifTexts.h"

#include <cmath>
#include <initializer_list>
#include <utility>

namespace {

using TTextTable = std::initializer_list<std::pair<int64_t, const char*>>;

// Used for values no table lists. For example, orientation 9 becomes "<Unrecognised (9)>".
QString Unrecognised(int64_t Value) {
    return QStringLiteral("<Unrecognised (%1)>").arg(Value);
}

// Values listed in NoRow (and an absent field) give no row; unlisted ones are unrecognised.
QString TableText(int64_t Value, TTextTable Table, std::initializer_list<int64_t> NoRow = {-1}) {
    // -1 is checked before NoRow, so an absent field gives no row even when a caller passes a
    // NoRow list that leaves -1 out.
    if (Value == -1)
        return {};
    for (int64_t v : NoRow)
        if (v == Value)
            return {};
    // The table is searched in order and the first matching value wins, so of two entries with the
    // same value only the earlier one is ever shown.
    for (const auto& [v, text] : Table)
        if (v == Value)
            return QString::fromUtf8(text);
    return Unrecognised(Value);
}

} // namespace

// Removes every 't' outside single quotes, the zone letter in Qt time formats, because EXIF times
// are read as local time with no zone. Quote characters toggle the state and are kept.
// simplified() then collapses the space left behind, e.g. "h:mm:ss AP t" becomes "h:mm:ss AP".
QString TimeFormatWithoutZone(QString Format) {
    QString out;
    bool quoted = false;
    for (QChar c : Format) {
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u't')
            continue;
        out.append(c);
    }
    return out.simplified();
}

// Both 0 and an absent tag give no row; 1 to 8 have texts.
QString OrientationText(int64_t Value) {
    return TableText(Value,
                     {{1, "Normal"},
                      {2, "Mirror horizontal"},
                      {3, "Rotate 180°"},
                      {4, "Mirror vertical"},
                      {5, "Mirrow horizontal and rotate 270°"},
                      {6, "Rotate 90°"},
                      {7, "Mirror hotizontal and rotate 90°"},
                      {8, "Rotate 270°"}},
                     {-1, 0});
}

// NoRow is only -1 here, so a stored 0 still gives the row "Undefined".
QString ExposureProgramListText(int64_t Value) {
    return TableText(Value, {{0, "Undefined"},
                             {1, "Manual"},
                             {2, "Normal"},
                             {3, "Aperture priority"},
                             {4, "Shutter priority"},
                             {5, "Creative"},
                             {6, "Action"},
                             {7, "Portrait"},
                             {8, "Landscape"}});
}

// 0 gives no row like an absent tag; only 1 to 3 have texts.
QString FileSourceText(int64_t Value) {
    return TableText(Value,
                     {{1, "Film scanner"}, {2, "Reflection print scanner"}, {3, "Digital camera"}},
                     {-1, 0});
}

// Takes the two mode bits of TExifFlash, so only 0 to 3 arrive from there. 0 and every other value
// give an empty string rather than an unrecognised marker.
QString FlashModeText(int64_t Value) {
    switch (Value) {
    case 1:
        return QStringLiteral("Compulsory fire");
    case 2:
        return QStringLiteral("Compulsory suppression");
    case 3:
        return QStringLiteral("Auto");
    default:
        return {};
    }
}

QString FlashStrobeLightText(int64_t Value) {
    // The two return bits: 0 no detection function, 1 reserved, 2 not detected, 3 detected.
    switch (Value) {
    case 0:
        return QStringLiteral("No detection function");
    case 2:
        return QStringLiteral("Undetected");
    case 3:
        return QStringLiteral("Detected");
    default:
        // The reserved value 1 shows as "<Unrecognised (1)>", while an absent field (-1) gives
        // nothing.
        return Value == -1 ? QString() : Unrecognised(Value);
    }
}

QString GainControlText(int64_t Value) {
    return TableText(Value, {{0, "None"},
                             {1, "Low gain up"},
                             {2, "High gain up"},
                             {3, "Low gain down"},
                             {4, "High gain down"}});
}

// Values missing from the table, such as 5 to 8 or 16, are shown as unrecognised.
QString LightSourceText(int64_t Value) {
    return TableText(Value, {{0, "Unknown"},
                             {1, "Daylight"},
                             {2, "Fluorescent"},
                             {3, "Tungsten"},
                             {4, "Flash"},
                             {9, "Fine weather"},
                             {10, "Cloudy weather"},
                             {11, "Shade"},
                             {12, "Daylight fluorescent"},
                             {13, "DayWhite fluorescent"},
                             {14, "Cool white fluorescent"},
                             {15, "White fluorescent"},
                             {17, "Standard light A"},
                             {18, "Standard light B"},
                             {19, "Standard light C"},
                             {20, "D55"},
                             {21, "D65"},
                             {22, "D75"},
                             {23, "D50"},
                             {24, "ISO studio tungsten"},
                             {255, "Other"}});
}

QString MeteringModeListText(int64_t Value) {
    return TableText(Value, {{0, "Unknown"},
                             {1, "Average"},
                             {2, "Centre weighted average"},
                             {3, "Spot"},
                             {4, "Multiple spot"},
                             {5, "Pattern"},
                             {6, "Partial"}});
}

// Gives exactly the same text as MeteringModeListText.
QString MeteringModeText(int64_t Value) {
    return MeteringModeListText(Value);
}
// Gives exactly the same text as ExposureProgramListText.
QString ExposureProgramText(int64_t Value) {
    return ExposureProgramListText(Value);
}

QString RenderingText(int64_t Value) {
    return TableText(Value, {{0, "Normal"}, {1, "Custom"}});
}

QString SceneCaptureTypeText(int64_t Value) {
    return TableText(Value,
                     {{0, "Standard"}, {1, "Landscape"}, {2, "Portrait"}, {3, "NightScene"}});
}

QString SceneTypeText(int64_t Value) {
    return TableText(Value, {{1, "Directly photographed"}}, {-1, 0});
}

QString SensingMethodText(int64_t Value) {
    return TableText(Value, {{1, "Monochrome"},
                             {2, "One chip"},
                             {3, "Two chip"},
                             {4, "ThreeChip"},
                             {5, "Colour sequential"},
                             {7, "Trilinear"},
                             {8, "Colour sequential linear"}});
}

QString SubjectDistanceRangeText(int64_t Value) {
    return TableText(Value, {{0, "Unknown"}, {1, "Macro"}, {2, "Close"}, {3, "Distant"}});
}

QString WhiteBalanceModeText(int64_t Value) {
    return TableText(Value, {{0, "Auto"}, {1, "Manual"}});
}

QString GPSDifferentialText(int64_t Value) {
    return TableText(Value, {{0, "Without correction"}, {1, "Correction applied"}});
}

// Unlike the table texts this returns lower-case words. A reference of 2 or more gives the
// unrecognised marker.
QString GPSAltitudeRefText(int64_t Value) {
    switch (Value) {
    case -1:
        return {};
    case 0:
        return QStringLiteral("above sea level");
    case 1:
        return QStringLiteral("below sea level");
    default:
        return Unrecognised(Value);
    }
}

// An empty reference falls back to km/h, so a speed without its reference tag still has a unit.
// Any letter other than K, M or N gives an empty string.
QString GPSSpeedUnitText(const QString& Ref) {
    if (Ref.isEmpty() || Ref == u"K")
        return QStringLiteral("km/h");
    if (Ref == u"M")
        return QStringLiteral("mph");
    if (Ref == u"N")
        return QStringLiteral("knots");
    return {};
}

// As with the speed unit, an empty reference means true north.
QString GPSDirectionRefText(const QString& Ref) {
    if (Ref.isEmpty() || Ref == u"T")
        return QStringLiteral("true north");
    if (Ref == u"M")
        return QStringLiteral("magnetic north");
    return {};
}

// Same letters as the speed unit. Empty or K means kilometres.
QString GPSDistanceUnitText(const QString& Ref) {
    if (Ref.isEmpty() || Ref == u"K")
        return QStringLiteral("kilometres");
    if (Ref == u"M")
        return QStringLiteral("miles");
    if (Ref == u"N")
        return QStringLiteral("knots");
    return {};
}

QString GPSStatusText(const QString& Ref) {
    if (Ref == u"A")
        return QStringLiteral("Measurement active/in progress");
    if (Ref == u"V")
        return QStringLiteral("Measurement void/in interop");
    return {};
}

QString GPSMeasureModeText(const QString& Ref) {
    if (Ref == u"2")
        return QStringLiteral("2D");
    if (Ref == u"3")
        return QStringLiteral("3D");
    return {};
}

QString GPSCoordinateDirectionText(const QString& Ref) {
    if (Ref == u"E")
        return QStringLiteral("east");
    if (Ref == u"N")
        return QStringLiteral("north");
    if (Ref == u"S")
        return QStringLiteral("south");
    if (Ref == u"W")
        return QStringLiteral("west");
    return {};
}

// "%.15g" prints up to 15 significant digits and drops trailing zeros. For example, 200/1 prints
// "200" and 1/3 prints "0.333333333333333".
QString GeneralNumberText(double Value) {
    return QString::asprintf("%.15g", Value);
}

QString FractionText(const TExifFraction& Value, const QString& Unit) {
    if (!Value.Valid())
        return {};
    return GeneralNumberText(Value.Quotient()) + u' ' + Unit;
}

QString SignedFractionText(const TExifFraction& Value) {
    if (!Value.Valid())
        return {};
    return GeneralNumberText(Value.Quotient());
}

// Only Missing is checked, so a zero denominator still gives a row with 0 from Quotient. Unit 2
// means inches and 3 means centimetres; any other code leaves the unit word empty. For example,
// 72/1, 72/1 and 2 give "72 x 72 inches".
QString ResolutionText(const TExifFraction& X, const TExifFraction& Y, int64_t Unit) {
    if (X.Missing || Y.Missing)
        return {};
    const QString unit = Unit == 2   ? QStringLiteral("inches")
                         : Unit == 3 ? QStringLiteral("centimetres")
                                     : QString();
    return GeneralNumberText(X.Quotient()) + QStringLiteral(" x ") +
           GeneralNumberText(Y.Quotient()) + u' ' + unit;
}

// All three parts must be valid fractions. For example, 51/1, 30/1, 2650/100 and "N" give "51°, 30
// minutes and 26.5 seconds north". An unknown reference letter leaves the direction word empty.
QString CoordinateText(const TExifCoordinate& Coordinate) {
    if (!Coordinate.Valid())
        return {};
    return GeneralNumberText(Coordinate.Degrees.Quotient()) + QStringLiteral("°, ") +
           GeneralNumberText(Coordinate.Minutes.Quotient()) + QStringLiteral(" minutes and ") +
           GeneralNumberText(Coordinate.Seconds.Quotient()) + QStringLiteral(" seconds ") +
           GPSCoordinateDirectionText(Coordinate.Direction);
}

QString VersionText(const QByteArray& Raw, bool Bytes) {
    if (Raw.isEmpty())
        return {};
    if (Bytes) {
        QStringList parts;
        for (char c : Raw)
            parts << QString::number(uchar(c));
        return parts.join(u'.');
    }
    bool digits = Raw.size() == 4;
    for (char c : Raw)
        digits = digits && c >= '0' && c <= '9';
    if (!digits)
        return QString::fromLatin1(Raw.constData(), qstrnlen(Raw.constData(), Raw.size()));
    return QString::number(Raw.left(2).toInt()) + u'.' + QString::fromLatin1(Raw.mid(2));
}

// The date uses the locale's long date format and the time uses its long time format without the
// zone, joined by " at ".
QString ExifDateText(const QDateTime& Value, const QLocale& Locale) {
    if (!Value.isValid())
        return {};
    return Locale.toString(Value.date(), QLocale::LongFormat) + QStringLiteral(" at ") +
           Locale.toString(Value.time(),
                           TimeFormatWithoutZone(Locale.timeFormat(QLocale::LongFormat)));
}
