/*
 * Releases engine records and converts the difference slider to a pixel ceiling.
 */
#include "engine/LumoTypes.h"

#include <cmath>
#include <cstdlib>

int32_t LumoFreeObject(TLumoObject& Obj) noexcept {
    Obj.ImageObject.reset();
    return lrOK;
}

LongBool LumoFreeResult(TLumoResult& Result) noexcept {
    if (Result.Matches)
        std::free(Result.Matches);
    return LongTrue;
}

// A 50 x 50 size at slider 20 gives trunc(2500 x 0.020) = 50 pixels.
int32_t DifferenceToleranceFor(int32_t Width, int32_t Height, int32_t SliderPosition) {
    return static_cast<int32_t>(
        std::trunc(double(Width) * double(Height) * (double(SliderPosition) / 1000.0)));
}
