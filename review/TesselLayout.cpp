/*
 * Holds the stateless arithmetic behind the card list: sizes scaled from base values, the column
 * count for a width, card placement row by row, content extent and scroll range, wheel steps, hit
 * testing, probe points for arrow-key moves, and entry heights from picture sizes. The callers
 * keep the rectangles and pass them in.
 */
#include "review/TesselLayout.h"

#include <algorithm>
#include <cmath>

namespace {
// Used when the header probe gave no usable width or height.
constexpr int32_t DefaultItemHeight = 260;
// Lower bound for heights computed from picture sizes.
constexpr int32_t MinimumItemHeight = 120;
} // namespace

TTesselGeometry TTesselGeometry::ForScale(double ItemScale) {
    const auto scaled = [ItemScale](int32_t Value) {
        // Truncates toward zero: at scale 1.5 the card width 595 becomes 892 (from 892.5).
        return int32_t(std::trunc(Value * ItemScale));
    };
    TTesselGeometry g;
    g.CardWidth = scaled(595);
    g.Column1Left = scaled(260);
    g.MarginHorizontal = scaled(8);
    g.MarginVertical = scaled(8);
    g.SpacingX = scaled(10);
    g.SpacingY = scaled(10);
    g.IconBox = scaled(256);
    g.IconY = scaled(21);
    return g;
}

int32_t MultiColumnCount(int32_t DisplayWidth, const TTesselGeometry& G) {
    const int32_t room = DisplayWidth - 2 * G.MarginHorizontal;
    if (G.CardWidth <= 0 || room <= 0)
        return 1;
    // Spacing is counted only once two cards fit bare: with a room of 1200 and width 595, 1200/595
    // is 2, but trunc(1200/605) is 1, so one column; a room of 1300 gives 2.
    int32_t count = room / G.CardWidth;
    if (count > 1)
        count = int32_t(std::trunc(double(room) / double(G.CardWidth + G.SpacingX)));
    return std::max(count, 1);
}

QRect NextCardRect(const std::vector<QRect>& Rects, int32_t Height, int32_t Count,
                   const TTesselGeometry& G) {
    const int32_t i = int32_t(Rects.size());
    // The index modulo the column count gives the column: with 2 columns, card 5 goes in column 1.
    const int32_t column = i % std::max(Count, 1);
    const int32_t left = G.MarginHorizontal + column * (G.CardWidth + G.SpacingX);
    // The card above in the same column is Count positions back, so each column stacks by its own
    // heights; the first row starts at MarginVertical.
    const int32_t above = i - Count;
    const int32_t top =
        above >= 0 ? Rects[size_t(above)].bottom() + 1 + G.SpacingY : G.MarginVertical;
    return QRect(left, top, G.CardWidth, Height);
}

std::vector<QRect> LayoutCards(const std::vector<int32_t>& Heights, int32_t Count,
                               const TTesselGeometry& G) {
    std::vector<QRect> rects;
    rects.reserve(Heights.size());
    // Each card is placed against the ones before it, so Heights must be in display order.
    for (int32_t h : Heights)
        rects.push_back(NextCardRect(rects, h, Count, G));
    return rects;
}

QSize ContentExtent(const std::vector<QRect>& Rects, const TTesselGeometry& G) {
    int32_t right = 0, bottom = 0;
    for (const QRect& r : Rects) {
        right = std::max(right, r.right() + 1);
        bottom = std::max(bottom, r.bottom() + 1);
    }
    if (Rects.empty())
        return QSize(0, 0);
    // The right and bottom margins are added beyond the furthest card edges; with no cards the
    // extent is 0x0, without margins.
    return QSize(right + G.MarginHorizontal, bottom + G.MarginVertical);
}

TScrollRange ScrollRangeFor(int32_t Extent, int32_t Page) {
    if (Extent <= Page)
        return {};
    // For content 2000 pixels high in a 600-pixel page the maximum is 1400; content that fits
    // gives no range.
    return {true, Extent - Page};
}

int32_t WheelStep(int32_t Page) {
    // One notch scrolls a twelfth of the page: 50 pixels for a page of 600.
    return std::max(Page, 0) / 12;
}

int32_t WheelScroll(int32_t Position, int32_t Maximum, int32_t Page, int32_t Notches) {
    // Positive notches move toward the top; the 64-bit product cannot overflow, and the result is
    // clamped, e.g. position 100 with 3 notches on a 600 page gives -50, clamped to 0.
    const int64_t target = int64_t(Position) - int64_t(Notches) * WheelStep(Page);
    return int32_t(std::clamp<int64_t>(target, 0, std::max(Maximum, 0)));
}

int32_t CardAt(const std::vector<QRect>& Rects, const QPoint& Point,
               const std::function<bool(int32_t)>& Usable) {
    // The lowest index whose rectangle contains the point wins; a null Usable accepts every card,
    // and -1 means no card.
    for (size_t i = 0; i < Rects.size(); ++i)
        if (Rects[i].contains(Point) && (!Usable || Usable(int32_t(i))))
            return int32_t(i);
    return -1;
}

std::pair<QPoint, std::optional<QPoint>> NeighbourPoints(const QRect& Card, TTesselDirection To,
                                                         const TTesselGeometry& G) {
    const int32_t left = Card.left(), top = Card.top();
    switch (To) {
    case TTesselDirection::Down:
        // Probe points sit 4 pixels inside where the neighbouring card would start; sideways moves
        // add an optional second point SpacingY lower.
        return {QPoint(left + 4, top + Card.height() + G.SpacingY + 4), std::nullopt};
    case TTesselDirection::Up:
        return {QPoint(left + 4, top - G.SpacingY - 4), std::nullopt};
    case TTesselDirection::Right: {
        const int32_t x = left + G.CardWidth + G.SpacingX + 4;
        return {QPoint(x, top), QPoint(x, top + G.SpacingY)};
    }
    case TTesselDirection::Left: {
        const int32_t x = left - G.SpacingX - 4;
        return {QPoint(x, top), QPoint(x, top + G.SpacingY)};
    }
    }
    return {QPoint(), std::nullopt};
}

int32_t EntryHeightForPicture(int32_t Width, int32_t Height, double ItemScale) {
    // A failed probe (-1) or a side the probe could not read (0) says nothing about the height.
    if (Width <= 0 || Height <= 0)
        return DefaultItemHeight;
    constexpr int32_t box = 256, iconY = 21;
    // The picture is fitted into the unscaled 256 box: 1024x768 gives min(0.25, 0.333) = 0.25, so
    // 192 + 42 + 4 = 238.
    double scale = std::min(double(box) / Width, double(box) / Height);
    const int32_t scaledBox = int32_t(std::trunc(box * ItemScale));
    // Pictures smaller than the scaled box on both sides keep their own size: 100x80 gives 80 + 46
    // = 126, while 40x30 gives 76, raised to 120.
    if (Width < scaledBox && Height < scaledBox)
        scale = 1.0;
    const int64_t height = std::llrint(Height * scale) + 2 * iconY + 4;
    return int32_t(std::max<int64_t>(height, MinimumItemHeight));
}

QSize FitIntoBox(int32_t Width, int32_t Height, int32_t BoxWidth, int32_t BoxHeight) {
    if (Width <= 0 || Height <= 0)
        return QSize(1, 1);
    // Pictures that already fit keep their size and are never enlarged.
    if (Width <= BoxWidth && Height <= BoxHeight)
        return QSize(Width, Height);
    // For 800x600 into 256x256 the scale is 0.32, giving 256x192; the max with 1 keeps very thin
    // pictures at least one pixel wide or high.
    const double scale = std::min(double(BoxWidth) / Width, double(BoxHeight) / Height);
    return QSize(std::max(1, int(std::trunc(Width * scale))),
                 std::max(1, int(std::trunc(Height * scale))));
}
