#pragma once
// Display texts of EXIF values: the tables of enumerated fields and the value formats shared by
// the EXIF list and the thumbnail summary. -1 means that a field is absent.

#include "metadata/ExifReader.h"

#include <QLocale>
#include <QString>

#include <cstdint>

// Enumerated fields. An empty text means "no row"; values a table does not list give
// "<Unrecognised (%d)>".
QString OrientationText(int64_t Value);
QString ExposureProgramListText(int64_t Value); // -1 no row
QString FileSourceText(int64_t Value);
QString FlashModeText(int64_t Value);        // the mode bits (3-4) of the flash field
QString FlashStrobeLightText(int64_t Value); // the return bits (1-2) of the flash field
QString GainControlText(int64_t Value);
QString LightSourceText(int64_t Value);
QString MeteringModeListText(int64_t Value);
QString RenderingText(int64_t Value);
QString SceneCaptureTypeText(int64_t Value);
QString SceneTypeText(int64_t Value);
QString SensingMethodText(int64_t Value);
QString SubjectDistanceRangeText(int64_t Value);
QString WhiteBalanceModeText(int64_t Value);
QString GPSDifferentialText(int64_t Value);

// The thumbnail summary's versions: an absent value (-1) gives an empty text.
QString MeteringModeText(int64_t Value);
QString ExposureProgramText(int64_t Value);

// GPS reference texts from the raw tag values (letters, or the altitude byte; -1 absent).
QString GPSAltitudeRefText(int64_t Value);
QString GPSSpeedUnitText(const QString& Ref);
QString GPSDirectionRefText(const QString& Ref);
QString GPSDistanceUnitText(const QString& Ref);
QString GPSStatusText(const QString& Ref);      // empty: no row
QString GPSMeasureModeText(const QString& Ref); // empty: no row
QString GPSCoordinateDirectionText(const QString& Ref);

// Value formats. An empty result means "no row".
// "%g %s": numerator / denominator, a blank, the unit; empty when the denominator is 0.
QString FractionText(const TExifFraction& Value, const QString& Unit = QString());
// "%g": the signed quotient; empty when the denominator is 0.
QString SignedFractionText(const TExifFraction& Value);
// "%g x %g %s" with "inches" for unit 2 and "centimetres" for 3; empty when either is missing.
QString ResolutionText(const TExifFraction& X, const TExifFraction& Y, int64_t Unit);
// Degrees, minutes and seconds with the direction; empty unless all three are valid.
QString CoordinateText(const TExifCoordinate& Coordinate);
// A version of four digit characters ("0230") as "2.30", of bytes (2,3,0,0) as "2.3.0.0".
QString VersionText(const QByteArray& Raw, bool Bytes);
// A long time format without its time-zone field: EXIF times carry no zone, and file times are
// shown as local times.
QString TimeFormatWithoutZone(QString Format);
// The long date, "at" and the long time of Locale; empty for an invalid date-time.
QString ExifDateText(const QDateTime& Value, const QLocale& Locale = QLocale());
// The "%g" of numbers: up to 15 significant digits.
QString GeneralNumberText(double Value);
