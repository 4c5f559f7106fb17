#pragma once
// The 32-bit bitmap every picture of the engine lives in: rows top-down, each pixel 0xAARRGGBB.
// On little-endian machines the memory layout equals QImage::Format_ARGB32.

#include <cstddef>
#include <cstdint>
#include <vector>

class TBitmap32 {
public:
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<uint32_t> Bits;

    // Resizes to w x h with every pixel 0; a non-positive side gives the empty bitmap.
    void SetSize(int32_t w, int32_t h);
    void Clear() { SetSize(0, 0); }
    bool Empty() const { return Width <= 0 || Height <= 0; }

    uint32_t* ScanLine(int32_t y) { return Bits.data() + static_cast<size_t>(y) * Width; }
    const uint32_t* ScanLine(int32_t y) const {
        return Bits.data() + static_cast<size_t>(y) * Width;
    }
    uint32_t Pixel(int32_t x, int32_t y) const { return ScanLine(y)[x]; }
    void SetPixel(int32_t x, int32_t y, uint32_t c) { ScanLine(y)[x] = c; }
    size_t ByteSize() const { return Bits.size() * sizeof(uint32_t); }
};

constexpr uint32_t Color32(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
    return (uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}
constexpr uint8_t AlphaOf(uint32_t c) {
    return uint8_t(c >> 24);
}
constexpr uint8_t RedOf(uint32_t c) {
    return uint8_t(c >> 16);
}
constexpr uint8_t GreenOf(uint32_t c) {
    return uint8_t(c >> 8);
}
constexpr uint8_t BlueOf(uint32_t c) {
    return uint8_t(c);
}
