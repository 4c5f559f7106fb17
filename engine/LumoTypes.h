#pragma once
// The plain records through which the whole program hands pictures to the comparison engine
// and gets answers back. Field order and widths are fixed: picture databases store them.

#include "engine/Bitmap32.h"

#include <cstdint>
#include <memory>

using LongBool = int32_t; // 0 false, nonzero true; the engine writes -1 for true
constexpr LongBool LongTrue = -1;
constexpr LongBool LongFalse = 0;

// Engine result codes.
enum : int32_t {
    lrOK = 0,
    lrException = 1,
    lrFailed = 2,
    lrLoadFailed = 3,
    lrNoObject = 4,
    lrBadDimensions = 5,
};

// Values of TLumoProcessParameters::CompareType.
enum : int32_t {
    ctExact = 0,
    ctARGBTolerance = 1,
    ctARGBAlphaTolerance = 3,
};

struct TPoint {
    int32_t X = 0;
    int32_t Y = 0;
};

struct TLumoDimensions {
    int32_t Width = 0;
    int32_t Height = 0;
};

class TLumoImageObject {
public:
    TBitmap32 Bitmap;
};

// A picture of the engine. The record owns its image object, so it moves and is never
// copied; code that only reads a picture it does not hold takes a reference or a pointer.
struct TLumoObject {
    const char16_t* FileName = nullptr;     // borrowed from a file-name list; never owned
    uint64_t FileLastModifiedTFileTime = 0; // FILETIME: 100 ns units since 1601-01-01 UTC
    std::unique_ptr<TLumoImageObject> ImageObject;
    TLumoDimensions OriginalDimensions;
    TLumoDimensions ProcessedDimensions;
    void* User = nullptr;
};

struct TLumoLoadParameters {
    int32_t Mode = 1;
    int32_t Width = 50;
    int32_t Height = 50;
    int32_t Resampler = 2;
};

using TLumoStatusCallback = void (*)(double Progress, int32_t StatusType, void* User);

struct TLumoProcessParameters {
    int32_t CompareType = 0;
    uint8_t ARGBATolerance = 0;
    uint8_t ARGBRTolerance = 0;
    uint8_t ARGBGTolerance = 0;
    uint8_t ARGBBTolerance = 0;
    double AHSLATolerance = 0;
    double AHSLHTolerance = 0;
    double AHSLSTolerance = 0;
    double AHSLLTolerance = 0;
    int32_t DifferenceTolerance = 0;
    bool StretchCompare = false;
    TLumoDimensions MinimalStretchSize;
    TLumoDimensions MaximalStretchSize;
    int32_t StretchResampler = 0;
    bool MultipleMatches = false;
    LongBool MultiThreadedProcessing = LongFalse;
    TLumoStatusCallback StatusCallback = nullptr;
};

struct TLumoResultMatches {
    TPoint Position;
    TLumoDimensions Dimensions;
    int32_t Difference = 0;
    double MatchPercentage = 0;
};
using PLumoResultMatches = TLumoResultMatches*;

struct TLumoResult {
    LongBool Success = LongFalse;
    int32_t MatchCount = 0;
    PLumoResultMatches Matches = nullptr; // zero-filled block owned until LumoFreeResult
};

// Destroys the image object (with its bitmap) and clears the field; nil is fine.
int32_t LumoFreeObject(TLumoObject& Obj) noexcept;
// Releases the match block of a successful comparison; the field keeps its value.
LongBool LumoFreeResult(TLumoResult& Result) noexcept;

// The ceiling of failing pixels for an X x Y compare size and an "Allowed pixel difference"
// slider position in tenths of a percent.
int32_t DifferenceToleranceFor(int32_t Width, int32_t Height, int32_t SliderPosition);
