#include "TestSupport.h"
#include "engine/LumoCompare.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Pixel memory starting at an odd byte, as a bitmap inside a database file does, whose
// release a test can watch.
struct TBorrowedMemory {
    std::vector<uint8_t> Bytes;
    bool* Released;
    ~TBorrowedMemory() { *Released = true; }
    const uint8_t* At() const { return Bytes.data() + 3; }
};

std::shared_ptr<TBorrowedMemory> Borrowable(const TBitmap32& From, bool& Released) {
    auto memory = std::make_shared<TBorrowedMemory>();
    memory->Released = &Released;
    memory->Bytes.resize(From.ByteSize() + 3);
    std::memcpy(memory->Bytes.data() + 3, From.ScanLine(0), From.ByteSize());
    return memory;
}

} // namespace

TEST(Bitmap32, BorrowedPixelsAreReadInPlaceAndCopiedOnlyToChange) {
    std::mt19937 rng(11);
    const TBitmap32 source = RandomBitmap(7, 5, rng);
    bool released = false;
    auto memory = Borrowable(source, released);

    TBitmap32 view;
    view.Borrow(7, 5, memory->At(), memory);
    const TBitmap32& reader = view;
    EXPECT_TRUE(view.Bits.Borrowed());
    EXPECT_EQ(static_cast<const void*>(reader.ScanLineInPlace(0)), memory->At());
    EXPECT_EQ(reader.Bits, source.Bits);
    EXPECT_EQ(reader.Pixel(6, 4), source.Pixel(6, 4));
    EXPECT_EQ(std::vector<uint32_t>(reader.Bits.begin(), reader.Bits.end()),
              std::vector<uint32_t>(source.Bits));
    // Code that reads rows through plain pointers gets aligned pixels, copied once.
    const uint32_t* aligned = reader.ScanLine(0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 4, 0u);
    EXPECT_EQ(std::memcmp(aligned, source.ScanLine(0), source.ByteSize()), 0);
    EXPECT_EQ(reader.ScanLine(4), aligned + 4 * 7);
    EXPECT_TRUE(view.Bits.Borrowed());

    // A copy shares the borrowed pixels; a change copies them first and leaves the file alone.
    TBitmap32 copy = view;
    EXPECT_EQ(static_cast<const void*>(copy.ScanLineInPlace(0)), memory->At());
    copy.SetPixel(0, 0, 0x12345678u);
    EXPECT_FALSE(copy.Bits.Borrowed());
    EXPECT_EQ(copy.Pixel(0, 0), 0x12345678u);
    EXPECT_EQ(copy.Pixel(6, 4), source.Pixel(6, 4));
    EXPECT_EQ(reader.Pixel(0, 0), source.Pixel(0, 0));

    // The memory lives while a bitmap borrows it, and not longer.
    memory.reset();
    EXPECT_FALSE(released);
    EXPECT_EQ(reader.Bits, source.Bits);
    TBitmap32 moved = std::move(view);
    EXPECT_FALSE(released);
    moved.Clear();
    EXPECT_TRUE(released);
    EXPECT_TRUE(moved.Empty());
}

// The comparison reads candidates straight from a file's bytes, at any alignment, on every
// instruction-set path, with the verdicts of the same pixels in memory of their own.
TEST(Bitmap32, BorrowedCandidatesCompareLikeOwnedOnes) {
    std::mt19937 rng(12);
    const TLumoKernel chosen = LumoActiveKernel();
    for (TLumoKernel kernel : LumoAvailableKernels()) {
        ASSERT_TRUE(LumoSelectKernel(kernel));
        for (int round = 0; round < 200; ++round) {
            const int w = 1 + int(rng() % 40), h = 1 + int(rng() % 40);
            TLumoObject in, owned, borrowed;
            in.ImageObject = std::make_unique<TLumoImageObject>();
            in.ImageObject->Bitmap = RandomBitmap(w, h, rng);
            owned.ImageObject = std::make_unique<TLumoImageObject>();
            owned.ImageObject->Bitmap = in.ImageObject->Bitmap;
            for (uint32_t& p : owned.ImageObject->Bitmap.Bits)
                if (rng() % 3 == 0)
                    p ^= 0x00202020u;
            bool released = false;
            auto memory = Borrowable(owned.ImageObject->Bitmap, released);
            borrowed.ImageObject = std::make_unique<TLumoImageObject>();
            borrowed.ImageObject->Bitmap.Borrow(w, h, memory->At(), memory);

            TLumoProcessParameters p;
            p.CompareType = round % 3 == 0   ? ctExact
                            : round % 3 == 1 ? ctARGBTolerance
                                             : ctARGBAlphaTolerance;
            p.ARGBATolerance = p.ARGBRTolerance = p.ARGBGTolerance = p.ARGBBTolerance = 20;
            p.DifferenceTolerance = int32_t(rng() % unsigned(w * h + 1));
            p.MultipleMatches = true;
            TLumoResult a, b;
            ASSERT_EQ(LumoProcessObjects(in, owned, p, a, nullptr), lrOK);
            ASSERT_EQ(LumoProcessObjects(in, borrowed, p, b, nullptr), lrOK);
            ASSERT_EQ(a.Success, b.Success) << LumoKernelName(kernel) << " round " << round;
            if (a.Success) {
                ASSERT_EQ(a.MatchCount, b.MatchCount);
                for (int k = 0; k < a.MatchCount; ++k)
                    EXPECT_EQ(a.Matches[k].Difference, b.Matches[k].Difference);
                LumoFreeResult(a);
                LumoFreeResult(b);
            }
            EXPECT_TRUE(borrowed.ImageObject->Bitmap.Bits.Borrowed()); // nothing was copied
            LumoFreeObject(in);
            LumoFreeObject(owned);
            LumoFreeObject(borrowed);
        }
    }
    LumoSelectKernel(chosen);
}
