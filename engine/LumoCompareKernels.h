#pragma once
// The tolerance test of one placement, once per instruction set. Every kernel gives the same
// count for the same pictures; only the width of the work differs.

#include "engine/Bitmap32.h"

#include <cstdint>

// Failing pixels of placement (X, Y) under the tolerance test with the full 3 x 3
// neighbourhood, or -1 as soon as the count passes Ceiling. Tolerance holds the four channel
// tolerances packed like a pixel. The caller has checked that the template's rows fit.
using TTolerancePlacementFn = int32_t (*)(const TBitmap32& In, const TBitmap32& For, int32_t X,
                                          int32_t Y, uint32_t Tolerance, int32_t Ceiling);

int32_t TolerancePlacementSSE2(const TBitmap32& In, const TBitmap32& For, int32_t X, int32_t Y,
                               uint32_t Tolerance, int32_t Ceiling);
#if defined(__x86_64__) || defined(__i386__)
int32_t TolerancePlacementAVX2(const TBitmap32& In, const TBitmap32& For, int32_t X, int32_t Y,
                               uint32_t Tolerance, int32_t Ceiling);
int32_t TolerancePlacementAVX512(const TBitmap32& In, const TBitmap32& For, int32_t X, int32_t Y,
                                 uint32_t Tolerance, int32_t Ceiling);
#endif
