#pragma once
// The options shared by the commands that load and compare pictures as the search does:
// --size WxH, --difference N, --tolerance N, --alpha/--red/--green/--blue N, --resampler 0..5,
// --multiple and --fast-jpeg, the compare options --orientations, --brightness-only and
// --crops; and --types, the file types of a folder walk. Their defaults come from the settings;
// what the command line gives wins.

#include "engine/LumoTypes.h"
#include "engine/MatchOptions.h"
#include "search/PictureFileFilter.h"

#include <QString>

class TCliParser;
struct TSettings;

struct TCompareOptions {
    TLumoLoadParameters LoadParameters;       // Mode 1, 50 x 50, bilinear
    TLumoProcessParameters ProcessParameters; // ctARGBTolerance, 35 each, 375 pixels
    int32_t DifferenceSlider = 150;           // "Allowed pixel difference", tenths of a percent
    TMatchOptions MatchOptions;               // all off
};

// The search's defaults of a first start.
TCompareOptions DefaultCompareOptions();
// The compare options the window would search with under these settings.
TCompareOptions CompareOptionsFromSettings(const TSettings& Settings);

void AddCompareOptions(TCliParser& Parser);
// Applies the compare options given on the command line over Options. False with Error set for
// a bad value; Options then holds no partial result.
bool ReadCompareOptions(const TCliParser& Parser, TCompareOptions& Options, QString& Error);

void AddFileTypesOption(TCliParser& Parser);
// With --types, checks exactly the rows of the listed extensions ("jpg,PNG,.tif"); false with
// Error for an extension that is not in the file type list.
bool ReadFileTypes(const TCliParser& Parser, TFileTypeRows& Rows, QString& Error);
