#pragma once
// The interface scale. "Scaling" in the configuration file is 0 (follow the screen) or an
// interface DPI; it must reach Qt before the application object exists, as its scale factor for
// every window on every screen. Qt then lays out in device-independent pixels, which are the
// 96-DPI pixels the configuration stores sizes in.

#include <QString>

#include <cstdint>

// Reads "Scaling" of the configuration file (0 for automatic, also for values out of range) and,
// when it names a DPI, tells Qt to scale by DPI / 96 regardless of the screen. Returns the value
// read. Call before the QApplication is made.
int32_t ApplyConfiguredScaling(const QString& ConfigFileName);
