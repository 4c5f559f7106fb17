#pragma once
// The pixel comparison: slides the search-for picture over the small offsets of the search-in
// picture and counts, per placement, the pixels that fail the selected pixel test.

#include "engine/LumoMessages.h"
#include "engine/LumoTypes.h"

#include <cstdint>
#include <vector>

// Largest column and row offset tried, whatever the pictures' sizes.
constexpr int32_t MaxPlacementOffset = 2;

// Messages a comparison posts to a target queue (the collector of the parallel path).
constexpr uint32_t WM_LUMO_PROGRESS = 1025;
constexpr uint32_t WM_LUMO_RESULT = 1026;
constexpr uint32_t WM_LUMO_FINISHED = 1027;

// Compares two picture objects; runs on the calling thread, or on one worker per processor
// when MultiThreadedProcessing is set. Never throws.
int32_t LumoProcessObjects(const TLumoObject& SearchIn, const TLumoObject& SearchFor,
                           TLumoProcessParameters Parameters, TLumoResult& Result,
                           void* User) noexcept;

// The comparison core. SearchLength is carried but not read. With a Target the completion is
// posted there as WM_LUMO_PROGRESS (wParam User, lParam 100); otherwise the status callback,
// if any, is called once with 100.0.
int32_t LumoProcessBitmaps(const TBitmap32& SearchIn, const TBitmap32& SearchFor,
                           TLumoProcessParameters Parameters, TLumoResult& Result, uintptr_t User,
                           TPoint SearchStart, int32_t SearchLength,
                           TLumoMessageQueue* Target) noexcept;

// The instruction-set paths of the tolerance test. The widest one the processor runs is chosen
// once at start; every path gives the same verdicts.
enum class TLumoKernel { SSE2, AVX2, AVX512 };
// The paths this build has and this processor runs, narrowest first.
std::vector<TLumoKernel> LumoAvailableKernels();
TLumoKernel LumoActiveKernel();
const char* LumoKernelName(TLumoKernel Kernel);
// Runs the comparisons from now on on Kernel (tests and benchmarks compare the paths); false,
// and nothing changed, when the processor lacks it.
bool LumoSelectKernel(TLumoKernel Kernel);
