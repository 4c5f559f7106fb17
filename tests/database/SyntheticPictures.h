#pragma once
// Picture records made up for the database tests, without decoding anything.

#include "engine/LumoTypes.h"

#include <cstdint>
#include <memory>

// A record holding a W x H bitmap whose pixels follow Seed.
inline TLumoObject SyntheticObject(int32_t W, int32_t H, uint32_t Seed) {
    TLumoObject o;
    o.ImageObject = std::make_unique<TLumoImageObject>();
    o.ImageObject->Bitmap.SetSize(W, H);
    for (size_t k = 0; k < o.ImageObject->Bitmap.Bits.size(); ++k)
        o.ImageObject->Bitmap.Bits[k] = uint32_t(k * 2654435761u) ^ Seed;
    o.OriginalDimensions = {W * 8, H * 6};
    o.ProcessedDimensions = {W, H};
    o.FileLastModifiedTFileTime = 0x01DA0000ABCDEF12ull + Seed;
    return o;
}
