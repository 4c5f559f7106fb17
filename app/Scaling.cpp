#include "app/Scaling.h"

#include "search/Settings.h"

#include <QByteArray>

int32_t ApplyConfiguredScaling(const QString& ConfigFileName) {
    const int32_t dpi = ReadScalingSetting(ConfigFileName);
    if (dpi > 0) {
        // The chosen scale replaces the one Qt would take from the screen.
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
        qputenv("QT_SCALE_FACTOR", QByteArray::number(double(dpi) / 96.0, 'g', 6));
    }
    return dpi;
}
