/*
 * Tests that LumoFreeObject may be called again on a freed object, that DifferenceToleranceFor
 * truncates, and that bitmaps are laid out row by row.
 */
#include "engine/LumoTypes.h"

#include <gtest/gtest.h>

TEST(LumoFreeObject, FreesOnceAndToleratesNil) {
    TLumoObject obj;
    EXPECT_EQ(LumoFreeObject(obj), lrOK);
    EXPECT_EQ(obj.ImageObject, nullptr);

    obj.ImageObject = std::make_unique<TLumoImageObject>();
    obj.ImageObject->Bitmap.SetSize(3, 2);
    EXPECT_EQ(LumoFreeObject(obj), lrOK);
    EXPECT_EQ(obj.ImageObject, nullptr);
    EXPECT_EQ(LumoFreeObject(obj), lrOK); // second call has nothing left to free
}

TEST(DifferenceTolerance, TruncatesTheSliderShare) {
    struct Case {
        int w, h, slider, expected;
    } cases[] = {{50, 50, 150, 375}, {50, 50, 10, 25}, {50, 50, 900, 2250},
                 {7, 3, 333, 6},     {1, 1, 999, 0},   {10000, 10000, 900, 90000000}};
    for (const Case& c : cases)
        EXPECT_EQ(DifferenceToleranceFor(c.w, c.h, c.slider), c.expected)
            << c.w << "x" << c.h << " @" << c.slider;
}

TEST(Bitmap32, LayoutIsRowMajorTopDown) {
    TBitmap32 b;
    b.SetSize(3, 2);
    b.SetPixel(2, 1, Color32(1, 2, 3, 4));
    // Pixel (x, y) sits at y * Width + x, and Color32 packs alpha into the top byte.
    EXPECT_EQ(b.Bits[1 * 3 + 2], 0x01020304u);
    // A zero side empties the bitmap and sets both sides to 0.
    b.SetSize(0, 5);
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(b.Width, 0);
    EXPECT_EQ(b.Height, 0);
}
