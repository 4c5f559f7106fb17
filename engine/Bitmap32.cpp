#include "engine/Bitmap32.h"

void TBitmap32::SetSize(int32_t w, int32_t h) {
    if (w <= 0 || h <= 0) {
        w = 0;
        h = 0;
    }
    Width = w;
    Height = h;
    Bits.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0u);
}
