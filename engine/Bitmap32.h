#pragma once
// The 32-bit bitmap every picture of the engine lives in: rows top-down, each pixel 0xAARRGGBB.
// On little-endian machines the memory layout equals QImage::Format_ARGB32.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

// The pixels of a bitmap: memory of their own, or memory they borrow read-only (the pictures of
// an opened picture database file) and keep alive through a holder. Reading never copies; the
// first change copies borrowed pixels into memory of their own.
//
// Borrowed pixels may start at any byte. InPlace() gives them where they lie, for code that
// reads them with unaligned loads (LoadPixel, memcpy, vector loads); data() and the const
// ScanLine() always give 4-byte aligned pixels, so any code may read through them, and make an
// aligned copy of misaligned borrowed pixels the first time they are asked for (kept with the
// bitmap). operator[] and iteration load in place.
class TBitmap32Pixels {
public:
    // Loads pixels from memory of any alignment.
    class TConstIterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = uint32_t;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = uint32_t;
        explicit TConstIterator(const uint32_t* At = nullptr) : FAt(At) {}
        uint32_t operator*() const {
            uint32_t v;
            std::memcpy(&v, FAt, sizeof v);
            return v;
        }
        TConstIterator& operator++() {
            ++FAt;
            return *this;
        }
        TConstIterator operator++(int) {
            TConstIterator before = *this;
            ++FAt;
            return before;
        }
        bool operator==(const TConstIterator& Other) const { return FAt == Other.FAt; }
        bool operator!=(const TConstIterator& Other) const { return FAt != Other.FAt; }

    private:
        const uint32_t* FAt;
    };

    TBitmap32Pixels() = default;
    TBitmap32Pixels(const TBitmap32Pixels& Other) { *this = Other; }
    TBitmap32Pixels(TBitmap32Pixels&& Other) noexcept { *this = std::move(Other); }
    ~TBitmap32Pixels() { DropAligned(); }
    TBitmap32Pixels& operator=(const TBitmap32Pixels& Other);
    TBitmap32Pixels& operator=(TBitmap32Pixels&& Other) noexcept;

    size_t size() const { return FSize; }
    bool empty() const { return FSize == 0; }
    const uint32_t* InPlace() const { return FData; }
    const uint32_t* data() const;
    uint32_t* data() {
        Own();
        return FOwn.data();
    }
    uint32_t operator[](size_t Index) const {
        uint32_t v;
        std::memcpy(&v, FData + Index, sizeof v);
        return v;
    }
    uint32_t& operator[](size_t Index) {
        Own();
        return FOwn[Index];
    }
    uint32_t* begin() { return data(); }
    uint32_t* end() { return data() + FSize; }
    TConstIterator begin() const { return TConstIterator(FData); }
    TConstIterator end() const { return TConstIterator(FData + FSize); }
    // Count pixels of Value, of memory of their own.
    void assign(size_t Count, uint32_t Value);
    // Count pixels at Pixels, borrowed as long as Holder lives; nothing is copied.
    void Borrow(const void* Pixels, size_t Count, std::shared_ptr<const void> Holder);
    bool Borrowed() const { return FHolder != nullptr; }
    // Whether data() or the const ScanLine() made an aligned copy of misaligned borrowed pixels.
    bool AlignedCopyMade() const { return FAligned.load(std::memory_order_acquire) != nullptr; }

    bool operator==(const TBitmap32Pixels& Other) const {
        return FSize == Other.FSize &&
               (FSize == 0 || std::memcmp(FData, Other.FData, FSize * 4) == 0);
    }
    operator std::vector<uint32_t>() const {
        std::vector<uint32_t> out(FSize);
        if (FSize)
            std::memcpy(out.data(), FData, FSize * 4);
        return out;
    }

private:
    void Own();
    void DropAligned();
    std::vector<uint32_t> FOwn;
    const uint32_t* FData = nullptr;
    size_t FSize = 0;
    std::shared_ptr<const void> FHolder;
    mutable std::atomic<uint32_t*> FAligned{nullptr}; // copy of misaligned borrowed pixels
};

class TBitmap32 {
public:
    int32_t Width = 0;
    int32_t Height = 0;
    TBitmap32Pixels Bits;

    // Resizes to w x h with every pixel 0; a non-positive side gives the empty bitmap.
    void SetSize(int32_t w, int32_t h);
    // Shows w x h pixels stored at Pixels, rows top-down, without copying them; Holder keeps the
    // memory alive. A non-positive side gives the empty bitmap.
    void Borrow(int32_t w, int32_t h, const void* Pixels, std::shared_ptr<const void> Holder);
    void Clear() { SetSize(0, 0); }
    bool Empty() const { return Width <= 0 || Height <= 0; }

    // Changing a row copies borrowed pixels first; reading one never changes the bitmap.
    uint32_t* ScanLine(int32_t y) { return Bits.data() + static_cast<size_t>(y) * Width; }
    const uint32_t* ScanLine(int32_t y) const {
        return Bits.data() + static_cast<size_t>(y) * Width;
    }
    // A row where its pixels lie, without any copy; it may start at any byte when the pixels are
    // borrowed, so it is read with LoadPixel or unaligned vector loads.
    const uint32_t* ScanLineInPlace(int32_t y) const {
        return Bits.InPlace() + static_cast<size_t>(y) * Width;
    }
    uint32_t Pixel(int32_t x, int32_t y) const { return Bits[static_cast<size_t>(y) * Width + x]; }
    void SetPixel(int32_t x, int32_t y, uint32_t c) { ScanLine(y)[x] = c; }
    size_t ByteSize() const { return Bits.size() * sizeof(uint32_t); }
};

// A pixel read from memory of any alignment.
inline uint32_t LoadPixel(const uint32_t* At) {
    uint32_t v;
    std::memcpy(&v, At, sizeof v);
    return v;
}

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
