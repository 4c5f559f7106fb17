/*
 * Turns times and sizes into the texts of the progress display. Now reads a monotonic clock as
 * days, and ElapsedSeconds turns the difference of two such values into whole seconds.
 * DurationText, FileSizeText and AllowedPixelDifferenceText format seconds, bytes and slider
 * positions; the last two use the system locale's decimal point.
 */
#include "search/ProgressTexts.h"

#include <QLocale>

#include <chrono>
#include <cmath>
#include <limits>

TDateTime Now() {
    using namespace std::chrono;
    const auto ms = duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
    // An offset of a day keeps every value far from the zero date.
    return 1.0 + MillisecondsToDays(ms);
}

namespace {
QString TwoDigits(int64_t v) {
    QString s = QString::number(v);
    return s.size() == 1 ? QLatin1Char('0') + s : s;
}

// The number texts are built with '.', which is swapped for the system's decimal point, e.g.
// "1,50" where that point is ','.
QString WithDecimalPoint(QString s) {
    const QString point = QLocale::system().decimalPoint();
    if (point != QLatin1String("."))
        s.replace(QLatin1Char('.'), point);
    return s;
}
} // namespace

QString DurationText(int64_t Seconds) {
    // 90061 seconds gives 1 day, 1 hour, 1 minute and 1 second: "1 day 01:01:01".
    const int64_t days = Seconds / 86400;
    const int64_t hours = (Seconds - days * 86400) / 3600;
    const int64_t minutes = (Seconds - days * 86400 - hours * 3600) / 60;
    const int64_t secs = Seconds - days * 86400 - hours * 3600 - minutes * 60;
    const QString time = TwoDigits(hours) + QLatin1Char(':') + TwoDigits(minutes) +
                         QLatin1Char(':') + TwoDigits(secs);
    if (days == 0)
        return time;
    if (days == 1)
        return QStringLiteral("1 day ") + time;
    return QString::number(days) + QStringLiteral(" days ") + time;
}

int64_t ElapsedSeconds(TDateTime A, TDateTime B) {
    const double d = B - A;
    // The bound keeps the whole days, about 24855 at most, within int32.
    if (!std::isfinite(d) || std::fabs(d) >= double(std::numeric_limits<int32_t>::max()) / 86400.0)
        return 0;
    const int32_t days = static_cast<int32_t>(std::trunc(d));
    // A fraction just under 1 can round to a full day of milliseconds; it is held just below, so
    // the seconds part stays under 86400.
    int32_t ms = static_cast<int32_t>(std::llround(std::fabs(d - std::trunc(d)) * 86400000.0));
    if (ms >= 86400000)
        ms = 86400000 - 1;
    // 1.5 days gives 86400 + 43200000 / 1000 = 129600 seconds.
    return int64_t(days) * 86400 + ms / 1000;
}

QString FileSizeText(int64_t Bytes) {
    if (Bytes < 1024)
        return QString::number(Bytes) + QStringLiteral(" Byte");
    static const char* const units[] = {" KB", " MB", " GB", " TB", " PB", " EB", " ZB", " YB"};
    double value = double(Bytes);
    int unit = 0;
    value /= 1024.0;
    // 1536 bytes gives 1.5 KB; 1572864 bytes gives 1.5 MB after a second division.
    while (unit < 7 && value >= 1024.0) {
        value /= 1024.0;
        ++unit;
    }
    // Four significant digits or two decimals, whichever is coarser, then two decimals shown.
    int decimals = 2;
    // 123.456 keeps one decimal, 123.5, and shows as "123.50"; 1000 or more keeps none.
    if (value >= 1000.0)
        decimals = 0;
    else if (value >= 100.0)
        decimals = 1;
    const double scale = std::pow(10.0, decimals);
    const double rounded = std::round(value * scale) / scale;
    return WithDecimalPoint(QString::number(rounded, 'f', 2)) + QLatin1String(units[unit]);
}

QString AllowedPixelDifferenceText(int32_t Position) {
    // Position / 1000 × 100 is a tenth of the position; 'g' with 15 digits drops the trailing
    // zeros, so 150 gives "15 %".
    return WithDecimalPoint(QString::number(Position / 1000.0 * 100.0, 'g', 15)) +
           QStringLiteral(" %");
}
