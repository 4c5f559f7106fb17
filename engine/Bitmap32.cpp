/*
 * Implements the pixel store's switching between owned and borrowed memory. Pixels live either in
 * FOwn or behind FHolder, and FData always points at whichever is in use. Every operation here
 * that changes which memory is used first drops the aligned copy, because that copy mirrors
 * borrowed memory that is about to go. The const data() builds the copy lazily and publishes it
 * with a compare-and-swap, so concurrent readers all end up with one pointer. TBitmap32's SetSize
 * and Borrow turn the sides into a pixel count and fall back to the empty bitmap when a side is
 * not positive.
 */
#include "engine/Bitmap32.h"

const uint32_t* TBitmap32Pixels::data() const {
    // Owned pixels sit in a vector and are already aligned; borrowed pixels whose address is a
    // multiple of 4 are returned where they lie.
    if (!FHolder || reinterpret_cast<uintptr_t>(FData) % alignof(uint32_t) == 0)
        return FData;
    uint32_t* aligned = FAligned.load(std::memory_order_acquire);
    if (aligned)
        return aligned;
    auto* copy = new uint32_t[FSize];
    std::memcpy(copy, FData, FSize * 4);
    // Two readers at once: the first copy stays, the other is dropped.
    if (FAligned.compare_exchange_strong(aligned, copy, std::memory_order_acq_rel))
        return copy;
    // On failure, compare_exchange_strong has loaded the other reader's stored copy into aligned,
    // so that copy is returned and this one freed.
    delete[] copy;
    return aligned;
}

void TBitmap32Pixels::DropAligned() {
    delete[] FAligned.exchange(nullptr);
}

TBitmap32Pixels& TBitmap32Pixels::operator=(const TBitmap32Pixels& Other) {
    if (this == &Other)
        return *this;
    DropAligned();
    FHolder = Other.FHolder;
    if (FHolder) {
        FOwn.clear();
        // shrink_to_fit releases the owned buffer, which borrowed pixels do not use.
        FOwn.shrink_to_fit();
        FData = Other.FData;
    } else {
        FOwn = Other.FOwn;
        FData = FOwn.data();
    }
    FSize = Other.FSize;
    return *this;
}

TBitmap32Pixels& TBitmap32Pixels::operator=(TBitmap32Pixels&& Other) noexcept {
    if (this == &Other)
        return *this;
    DropAligned();
    // The aligned copy mirrors the borrowed memory that moves along with FHolder, so it is taken
    // over rather than rebuilt.
    FAligned.store(Other.FAligned.exchange(nullptr));
    FOwn = std::move(Other.FOwn);
    FHolder = std::move(Other.FHolder);
    FData = FHolder ? Other.FData : FOwn.data();
    FSize = Other.FSize;
    Other.FOwn.clear();
    Other.FHolder.reset();
    // Other is left as an empty owned store.
    Other.FData = Other.FOwn.data();
    Other.FSize = 0;
    return *this;
}

void TBitmap32Pixels::assign(size_t Count, uint32_t Value) {
    DropAligned();
    FHolder.reset();
    FOwn.assign(Count, Value);
    FData = FOwn.data();
    FSize = Count;
}

void TBitmap32Pixels::Borrow(const void* Pixels, size_t Count, std::shared_ptr<const void> Holder) {
    // Without a holder nothing keeps the memory alive, so the result is an empty owned store
    // instead.
    if (Count == 0 || !Holder) {
        assign(0, 0);
        return;
    }
    DropAligned();
    FOwn.clear();
    FOwn.shrink_to_fit();
    FHolder = std::move(Holder);
    FData = static_cast<const uint32_t*>(Pixels);
    FSize = Count;
}

// The holder is released only after the memcpy, so the borrowed memory stays alive while it is
// copied.
void TBitmap32Pixels::Own() {
    if (!FHolder)
        return;
    DropAligned();
    FOwn.resize(FSize);
    if (FSize)
        std::memcpy(FOwn.data(), FData, FSize * 4);
    FHolder.reset();
    FData = FOwn.data();
}

void TBitmap32::SetSize(int32_t w, int32_t h) {
    if (w <= 0 || h <= 0) {
        w = 0;
        h = 0;
    }
    Width = w;
    Height = h;
    // The count is multiplied in size_t, so sides such as 50000 x 50000 (2.5e9 pixels) do not
    // overflow int32.
    Bits.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0u);
}

void TBitmap32::Borrow(int32_t w, int32_t h, const void* Pixels,
                       std::shared_ptr<const void> Holder) {
    if (w <= 0 || h <= 0 || !Holder) {
        SetSize(0, 0);
        return;
    }
    Width = w;
    Height = h;
    Bits.Borrow(Pixels, static_cast<size_t>(w) * static_cast<size_t>(h), std::move(Holder));
}
