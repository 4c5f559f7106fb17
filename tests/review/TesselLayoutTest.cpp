// Where the results list puts its cards, without painting anything.

#include "review/TesselLayout.h"

#include <gtest/gtest.h>

TEST(TesselLayout, ColumnCountForDisplayWidths) {
    struct TCase {
        double Scale;
        int32_t Width;
        int32_t Columns;
    };
    // A card is 595 wide with 8 of margin on each side and 10 between cards.
    const TCase cases[] = {
        {1.0, 100, 1},  // narrower than one card: still one column
        {1.0, 611, 1},  // exactly one card with its margins
        {1.0, 1210, 1}, // two cards fit only without the spacing between them
        {1.0, 1226, 2}, // two cards and one spacing
        {1.0, 1831, 3}, {1.0, 1830, 2}, {2.0, 1226, 1},
        {2.0, 2451, 1}, {2.0, 2452, 2}, {1.5, 1838, 2}, // card 892, spacing 15, margins 12
        {1.5, 1837, 1},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(MultiColumnCount(c.Width, TTesselGeometry::ForScale(c.Scale)), c.Columns)
            << c.Scale << " " << c.Width;
}

TEST(TesselLayout, CompactStackingPutsEachCardUnderTheOneAboveInItsColumn) {
    const TTesselGeometry g = TTesselGeometry::ForScale(1.0);
    const std::vector<QRect> rects = LayoutCards({100, 200, 150, 50, 120}, 2, g);
    const std::vector<QRect> expected = {
        QRect(8, 8, 595, 100),    QRect(613, 8, 595, 200), QRect(8, 118, 595, 150),
        QRect(613, 218, 595, 50), QRect(8, 278, 595, 120),
    };
    EXPECT_EQ(rects, expected);
    // One more card continues the second column.
    EXPECT_EQ(NextCardRect(rects, 70, 2, g), QRect(613, 278, 595, 70));
    // Content: the lowest card's bottom and the right card's edge, plus the margins.
    EXPECT_EQ(ContentExtent(rects, g), QSize(1208 + 8, 398 + 8));
    EXPECT_EQ(ContentExtent({}, g), QSize(0, 0));

    // Scaled spacing and margins.
    const std::vector<QRect> doubled =
        LayoutCards({200, 200, 100}, 2, TTesselGeometry::ForScale(2.0));
    EXPECT_EQ(doubled[1], QRect(16 + 1190 + 20, 16, 1190, 200));
    EXPECT_EQ(doubled[2], QRect(16, 16 + 200 + 20, 1190, 100));
}

TEST(TesselLayout, ScrollRangeAndWheel) {
    EXPECT_FALSE(ScrollRangeFor(600, 600).Visible);
    EXPECT_EQ(ScrollRangeFor(600, 600).Maximum, 0);
    EXPECT_TRUE(ScrollRangeFor(601, 600).Visible);
    EXPECT_EQ(ScrollRangeFor(1600, 600).Maximum, 1000);

    EXPECT_EQ(WheelStep(600), 50);
    EXPECT_EQ(WheelStep(611), 50);
    EXPECT_EQ(WheelScroll(0, 1000, 600, -1), 50);     // a notch towards the user scrolls down
    EXPECT_EQ(WheelScroll(100, 1000, 600, 1), 50);    // away from the user scrolls up
    EXPECT_EQ(WheelScroll(980, 1000, 600, -1), 1000); // never past the end
    EXPECT_EQ(WheelScroll(20, 1000, 600, 1), 0);
    EXPECT_EQ(WheelScroll(0, 1000, 600, -3), 150);
}

TEST(TesselLayout, CardUnderAPointAndTheArrowKeysNeighbourPoints) {
    const TTesselGeometry g = TTesselGeometry::ForScale(1.0);
    const std::vector<QRect> rects = LayoutCards({100, 200, 150, 50, 120}, 2, g);
    EXPECT_EQ(CardAt(rects, QPoint(8, 8)), 0);
    EXPECT_EQ(CardAt(rects, QPoint(700, 250)), 3);
    EXPECT_EQ(CardAt(rects, QPoint(700, 215)), -1); // in the spacing
    EXPECT_EQ(CardAt(rects, QPoint(4, 50)), -1);    // in the margin
    EXPECT_EQ(CardAt(rects, QPoint(8, 8), [](int32_t I) { return I != 0; }), -1);

    const auto neighbour = [&](const std::vector<QRect>& Rects, int32_t From, TTesselDirection To) {
        const auto [first, second] = NeighbourPoints(Rects[size_t(From)], To, g);
        int32_t i = CardAt(Rects, first);
        if (i < 0 && second)
            i = CardAt(Rects, *second);
        return i;
    };
    const auto at = [&](int32_t From, TTesselDirection To) { return neighbour(rects, From, To); };
    EXPECT_EQ(at(0, TTesselDirection::Down), 2);
    EXPECT_EQ(at(2, TTesselDirection::Up), 0);
    EXPECT_EQ(at(0, TTesselDirection::Up), -1);
    EXPECT_EQ(at(0, TTesselDirection::Right), 1);
    EXPECT_EQ(at(2, TTesselDirection::Right), 1); // card 1 reaches down beside card 2
    EXPECT_EQ(at(3, TTesselDirection::Left), 2);
    // Beside card 2's top lies the spacing under card 1; a little lower lies card 3.
    const std::vector<QRect> gap = LayoutCards({100, 105, 150, 50}, 2, g);
    EXPECT_EQ(neighbour(gap, 2, TTesselDirection::Right), 3);
    EXPECT_EQ(at(1, TTesselDirection::Right), -1);
    EXPECT_EQ(at(4, TTesselDirection::Down), -1);
}

TEST(TesselLayout, EntryHeightFromTheProbedPictureSize) {
    struct TCase {
        int32_t Width, Height;
        double Scale;
        int32_t Expected;
    };
    const TCase cases[] = {
        {400, 300, 1.0, 192 + 46}, // fitted into 256 x 256
        {300, 400, 1.0, 256 + 46},
        {100, 50, 1.0, 120},       // not enlarged: 50 + 46, raised to the minimum
        {255, 200, 1.0, 200 + 46}, // smaller than the box: kept
        {4000, 3000, 1.0, 238},
        {400, 300, 2.0, 300 + 46}, // fits the scaled box: kept
        {-1, -1, 1.0, 260},        // the JPEG probe found no size
        {0, 0, 1.0, 260},          // no probe for the format
        {0, 500, 1.0, 260},        // a side the probe could not read says nothing
        {-400, 300, 1.0, 260},     // a negative BMP width from the file
        {500, 0, 1.0, 260},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(EntryHeightForPicture(c.Width, c.Height, c.Scale), c.Expected)
            << c.Width << " x " << c.Height << " at " << c.Scale;

    EXPECT_EQ(FitIntoBox(400, 300, 256, 256), QSize(256, 192));
    EXPECT_EQ(FitIntoBox(100, 50, 256, 256), QSize(100, 50));
    EXPECT_EQ(FitIntoBox(10000, 10, 256, 256), QSize(256, 1));
    EXPECT_EQ(FitIntoBox(800, 600, 512, 512), QSize(512, 384));
}
