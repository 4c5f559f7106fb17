#pragma once
// Where the results list puts its cards: the number of columns for a width, the compact stacking
// of cards of different heights, the scroll ranges, the wheel step, the card under a point, the
// points beside a card where the arrow keys look for its neighbour, and the card height of a
// picture. Pure functions in the list's pixels, so they are tested without painting.

#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

// The list's geometry at one item scale (sizes of 96-DPI pixels times the scale, truncated).
struct TTesselGeometry {
    int32_t CardWidth = 595; // the two layout columns, 260 + 335
    int32_t Column1Left = 260;
    int32_t MarginHorizontal = 8;
    int32_t MarginVertical = 8;
    int32_t SpacingX = 10;
    int32_t SpacingY = 10;
    int32_t IconBox = 256; // the thumbnail's box, square
    int32_t IconY = 21;
    static TTesselGeometry ForScale(double ItemScale);
};

// Cards side by side in a display this wide; at least 1.
int32_t MultiColumnCount(int32_t DisplayWidth, const TTesselGeometry& G);

// Card rectangles in content coordinates (both scroll positions 0): card i in column i mod Count,
// under the cards above it in that column, so the cards of one row need not line up.
std::vector<QRect> LayoutCards(const std::vector<int32_t>& Heights, int32_t Count,
                               const TTesselGeometry& G);
// The rectangle of a card appended after Rects.
QRect NextCardRect(const std::vector<QRect>& Rects, int32_t Height, int32_t Count,
                   const TTesselGeometry& G);
// The content with its margins: the length each scroll bar covers.
QSize ContentExtent(const std::vector<QRect>& Rects, const TTesselGeometry& G);

// A scroll bar over Extent pixels of content with a Page-pixel display: shown only when the
// content does not fit; Maximum is the largest scroll position (0 when hidden).
struct TScrollRange {
    bool Visible = false;
    int32_t Maximum = 0;
};
TScrollRange ScrollRangeFor(int32_t Extent, int32_t Page);
// Pixels one wheel notch scrolls.
int32_t WheelStep(int32_t Page);
// The scroll position after Notches notches (positive: up), never past either end.
int32_t WheelScroll(int32_t Position, int32_t Maximum, int32_t Page, int32_t Notches);

// The card whose rectangle holds Point, -1 for none; cards Usable refuses are skipped.
int32_t CardAt(const std::vector<QRect>& Rects, const QPoint& Point,
               const std::function<bool(int32_t)>& Usable = {});

enum class TTesselDirection { Left, Up, Right, Down };
// Where the arrow keys look for a card's neighbour, in content coordinates: a first point and,
// for Left and Right, a second one tried when nothing lies at the first.
std::pair<QPoint, std::optional<QPoint>> NeighbourPoints(const QRect& Card, TTesselDirection To,
                                                         const TTesselGeometry& G);

// An entry's height in 96-DPI pixels for a picture of this size (from its header): its fitted
// thumbnail plus the texts above it, at least 120; 260 when either side is unknown.
int32_t EntryHeightForPicture(int32_t Width, int32_t Height, double ItemScale);
// A picture's size fitted into a box, proportions kept, never enlarged; at least 1 x 1.
QSize FitIntoBox(int32_t Width, int32_t Height, int32_t BoxWidth, int32_t BoxHeight);
