#pragma once
// The compare options shared by the commands that load and compare pictures as the search does:
// --size WxH, --difference N, --tolerance N, --alpha/--red/--green/--blue N, --resampler 0..5,
// --multiple and --fast-jpeg.

#include "engine/LumoTypes.h"

#include <QString>
#include <QStringList>

struct TCompareOptions {
    TLumoLoadParameters LoadParameters;       // Mode 1, 50 x 50, bilinear
    TLumoProcessParameters ProcessParameters; // ctARGBTolerance, 35 each, 375 pixels
    int32_t DifferenceSlider = 150;           // "Allowed pixel difference", tenths of a percent
};

// The search's defaults.
TCompareOptions DefaultCompareOptions();

// Takes the compare options out of Arguments (leaving everything else in order) into Options.
// False with Error set for a bad or missing value; Options then holds no partial result.
bool ParseCompareOptions(QStringList& Arguments, TCompareOptions& Options, QString& Error);

// Help text of the options, one per line, indented by two spaces.
extern const char* const CompareOptionsHelp;
