#pragma once
// Transforms of 32-bit bitmaps behind the compare options and upright display: the eight
// orientations (numbered as the EXIF orientation tag), luminance, and resampling a region.

#include "engine/Bitmap32.h"

#include <cstdint>

// EXIF orientation values: how a picture stored this way is turned to show it upright.
enum : int32_t {
    orNormal = 1,
    orMirrored = 2, // mirror left to right
    orRotated180 = 3,
    orFlipped = 4,     // mirror top to bottom
    orTransposed = 5,  // mirror along the top-left to bottom-right diagonal
    orRotated90 = 6,   // turn 90 degrees clockwise to show
    orTransversed = 7, // mirror along the other diagonal
    orRotated270 = 8,  // turn 90 degrees anticlockwise to show
};
constexpr int32_t OrientationCount = 8;

// True for 1..8.
constexpr bool ValidOrientation(int32_t Orientation) {
    return Orientation >= orNormal && Orientation <= orRotated270;
}
// The orientations that swap width and height.
constexpr bool OrientationSwapsSides(int32_t Orientation) {
    return Orientation >= orTransposed && Orientation <= orRotated270;
}
// The orientation that undoes Orientation.
int32_t InverseOrientation(int32_t Orientation);

// The picture as it shows when stored with Orientation; an invalid value copies it unchanged.
TBitmap32 ShowOriented(const TBitmap32& Stored, int32_t Orientation);
// The pixels a file would store to show Upright with Orientation (the inverse of ShowOriented).
TBitmap32 StoreOriented(const TBitmap32& Upright, int32_t Orientation);

// Grey by luma (0.299 R + 0.587 G + 0.114 B on the stored values): red, green and blue all
// become the luma, alpha stays. A difference of luma is never larger than the largest channel
// difference, so two pixels within a tolerance stay within it.
void LuminanceBitmap(const TBitmap32& Source, TBitmap32& Grey);
constexpr uint8_t Luma(uint32_t Pixel) {
    return uint8_t((77u * ((Pixel >> 16) & 0xFF) + 150u * ((Pixel >> 8) & 0xFF) +
                    29u * (Pixel & 0xFF) + 128u) >>
                   8);
}

// Resamples the region of Source that starts at (Left, Top) and spans Width x Height source
// pixels (fractions allowed) into Target of OutWidth x OutHeight, with a tent filter as wide as
// a target pixel, so shrinking averages like the picture library's bilinear filter. The region
// may reach past the edges; the edge pixels are repeated there.
void ResampleRegion(const TBitmap32& Source, double Left, double Top, double Width, double Height,
                    int32_t OutWidth, int32_t OutHeight, TBitmap32& Target);

// How much colour a picture has, from its pixels that are neither nearly black nor nearly
// white: the mean blue and red chroma (Cb and Cr less 128, on the 0..255 scale), and how far the
// chroma strays from the mean chroma of the pixels of about the same brightness. In a grey or
// toned (sepia) picture the colour follows the brightness, so that residual is small.
struct TChromaStatistics {
    double MeanBlue = 0;
    double MeanRed = 0;
    double Residual = 0;
    int32_t Counted = 0;
};
TChromaStatistics ChromaStatisticsOf(const TBitmap32& Bitmap);

// Grey, or toned in warm browns as sepia prints are: colour that follows brightness, with a
// neutral or warm mean.
bool GreyOrSepia(const TChromaStatistics& Statistics);
