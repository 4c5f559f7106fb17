/*
 * Implements the orientation, grey, resampling and chroma transforms. ShowOriented walks the
 * target pixels and maps each one back to its stored pixel, and StoreOriented reuses it with the
 * inverse orientation. ResampleRegion is separable: BuildTaps makes normalised tent weights per
 * axis. A horizontal pass then writes float ARGB for just the source rows the vertical taps touch,
 * and a vertical pass combines those rows into the target. ChromaStatisticsOf makes two passes,
 * band means first and then the residual against them, and GreyOrSepia classifies the result with
 * fixed thresholds.
 */
#include "engine/BitmapTransforms.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Only the two quarter turns differ from their inverse; the mirrors, both diagonals and the half
// turn each undo themselves.
int32_t InverseOrientation(int32_t Orientation) {
    if (Orientation == orRotated90)
        return orRotated270;
    if (Orientation == orRotated270)
        return orRotated90;
    return Orientation;
}

TBitmap32 ShowOriented(const TBitmap32& Stored, int32_t Orientation) {
    // The copy shares borrowed pixels through the holder rather than copying them.
    if (!ValidOrientation(Orientation) || Orientation == orNormal || Stored.Empty())
        return Stored;
    const int32_t w = Stored.Width, h = Stored.Height;
    TBitmap32 shown;
    if (OrientationSwapsSides(Orientation))
        shown.SetSize(h, w);
    else
        shown.SetSize(w, h);
    for (int32_t y = 0; y < shown.Height; ++y) {
        uint32_t* row = shown.ScanLine(y);
        for (int32_t x = 0; x < shown.Width; ++x) {
            // Each case maps the shown (x, y) to its stored (sx, sy). For example, with
            // orRotated90 a 4 x 3 stored picture shows as 3 x 4, and shown (0, 0) reads stored (0,
            // 2), the bottom-left pixel, as a clockwise turn needs.
            int32_t sx = x, sy = y;
            switch (Orientation) {
            case orMirrored:
                sx = w - 1 - x;
                break;
            case orRotated180:
                sx = w - 1 - x;
                sy = h - 1 - y;
                break;
            case orFlipped:
                sy = h - 1 - y;
                break;
            case orTransposed:
                sx = y;
                sy = x;
                break;
            case orRotated90:
                sx = y;
                sy = h - 1 - x;
                break;
            case orTransversed:
                sx = w - 1 - y;
                sy = h - 1 - x;
                break;
            case orRotated270:
                sx = w - 1 - y;
                sy = x;
                break;
            default:
                break;
            }
            // Pixel loads in place, so misaligned borrowed pixels get no aligned copy.
            row[x] = Stored.Pixel(sx, sy);
        }
    }
    return shown;
}

TBitmap32 StoreOriented(const TBitmap32& Upright, int32_t Orientation) {
    return ShowOriented(Upright, InverseOrientation(Orientation));
}

void LuminanceBitmap(const TBitmap32& Source, TBitmap32& Grey) {
    Grey.SetSize(Source.Width, Source.Height);
    const size_t n = Source.Bits.size();
    // Read in place: a candidate borrowed from a picture database gets no aligned copy.
    const uint32_t* s = Source.Bits.InPlace();
    // Grey was just sized into memory of its own, so data() copies nothing.
    uint32_t* g = Grey.Bits.data();
    for (size_t i = 0; i < n; ++i) {
        const uint32_t p = LoadPixel(s + i);
        const uint32_t y = Luma(p);
        g[i] = (p & 0xFF000000u) | y << 16 | y << 8 | y;
    }
}

namespace {

// The source pixels and weights of one target pixel along one axis.
struct TTaps {
    int32_t First = 0; // index into the weight list
    int32_t Count = 0;
    int32_t Start = 0; // first source pixel (clamped pixels are repeated edge pixels)
};

// A target pixel's footprint is centred at Origin + (i + 0.5) * step. Source pixels whose centres
// lie within radius get weight 1 - distance / radius, and the weights are divided by their sum.
// Example: Span 10 and Out 5 give step 2 and radius 2. Target 0 is centred at 1, so c = 0 and 1
// get 0.75 and c = -1 and 2 get 0.25, normalised to 0.375 and 0.125.
void BuildTaps(double Origin, double Span, int32_t Out, int32_t SourceSize,
               std::vector<TTaps>& Taps, std::vector<float>& Weights,
               std::vector<int32_t>& Indices) {
    const double step = Span / Out;
    // With radius at least 1, the nearest source centre is at most half a pixel away and gets
    // weight of at least 0.5, so sum is never zero. When shrinking, radius equals step, so every
    // covered source pixel counts.
    const double radius = std::max(1.0, step);
    Taps.assign(size_t(Out), TTaps());
    Weights.clear();
    Indices.clear();
    for (int32_t i = 0; i < Out; ++i) {
        const double centre = Origin + (i + 0.5) * step;
        const int32_t lo = int32_t(std::floor(centre - radius - 0.5));
        const int32_t hi = int32_t(std::ceil(centre + radius - 0.5));
        TTaps& t = Taps[size_t(i)];
        t.First = int32_t(Weights.size());
        double sum = 0;
        for (int32_t c = lo; c <= hi; ++c) {
            const double w = 1.0 - std::abs(c + 0.5 - centre) / radius;
            if (w <= 0)
                continue;
            Weights.push_back(float(w));
            // Clamping repeats the edge pixel past the border, so one source index may appear more
            // than once in a tap list.
            Indices.push_back(std::clamp(c, 0, SourceSize - 1));
            sum += w;
        }
        t.Count = int32_t(Weights.size()) - t.First;
        for (int32_t k = t.First; k < t.First + t.Count; ++k)
            Weights[size_t(k)] = float(Weights[size_t(k)] / sum);
    }
}

} // namespace

void ResampleRegion(const TBitmap32& Source, double Left, double Top, double Width, double Height,
                    int32_t OutWidth, int32_t OutHeight, TBitmap32& Target) {
    if (Source.Empty() || OutWidth <= 0 || OutHeight <= 0 || !(Width > 0) || !(Height > 0)) {
        Target.Clear();
        return;
    }
    std::vector<TTaps> columns, rows;
    std::vector<float> columnWeights, rowWeights;
    std::vector<int32_t> columnIndices, rowIndices;
    BuildTaps(Left, Width, OutWidth, Source.Width, columns, columnWeights, columnIndices);
    BuildTaps(Top, Height, OutHeight, Source.Height, rows, rowWeights, rowIndices);

    // The horizontal pass over the source rows the vertical taps use, four floats a pixel.
    const auto [lowRow, highRow] = std::minmax_element(rowIndices.begin(), rowIndices.end());
    const int32_t firstRow = *lowRow, rowCount = *highRow - *lowRow + 1;
    std::vector<float> across(size_t(rowCount) * size_t(OutWidth) * 4);
    for (int32_t r = 0; r < rowCount; ++r) {
        // Rows are read in place with LoadPixel, so misaligned borrowed pixels get no aligned
        // copy.
        const uint32_t* src = Source.ScanLineInPlace(firstRow + r);
        float* out = across.data() + size_t(r) * size_t(OutWidth) * 4;
        for (int32_t i = 0; i < OutWidth; ++i) {
            const TTaps& t = columns[size_t(i)];
            float a = 0, red = 0, g = 0, b = 0;
            for (int32_t k = t.First; k < t.First + t.Count; ++k) {
                const uint32_t p = LoadPixel(src + columnIndices[size_t(k)]);
                const float w = columnWeights[size_t(k)];
                a += w * float(p >> 24);
                red += w * float((p >> 16) & 0xFF);
                g += w * float((p >> 8) & 0xFF);
                b += w * float(p & 0xFF);
            }
            out[4 * i] = a;
            out[4 * i + 1] = red;
            out[4 * i + 2] = g;
            out[4 * i + 3] = b;
        }
    }

    Target.SetSize(OutWidth, OutHeight);
    // Rounds each channel to the nearest integer and clamps it to 0..255.
    auto channel = [](float v) { return uint32_t(std::clamp(int(v + 0.5f), 0, 255)); };
    for (int32_t j = 0; j < OutHeight; ++j) {
        const TTaps& t = rows[size_t(j)];
        uint32_t* dst = Target.ScanLine(j);
        for (int32_t i = 0; i < OutWidth; ++i) {
            float a = 0, red = 0, g = 0, b = 0;
            for (int32_t k = t.First; k < t.First + t.Count; ++k) {
                const float* p =
                    across.data() +
                    (size_t(rowIndices[size_t(k)] - firstRow) * size_t(OutWidth) + size_t(i)) * 4;
                const float w = rowWeights[size_t(k)];
                a += w * p[0];
                red += w * p[1];
                g += w * p[2];
                b += w * p[3];
            }
            dst[i] = channel(a) << 24 | channel(red) << 16 | channel(g) << 8 | channel(b);
        }
    }
}

TChromaStatistics ChromaStatisticsOf(const TBitmap32& Bitmap) {
    // Chroma in 1/256 steps, summed per brightness band of 16 levels.
    constexpr int Bands = 16;
    int64_t sumBlue[Bands] = {}, sumRed[Bands] = {}, count[Bands] = {};
    // Chroma is kept as integers scaled by 256. For example, pure red gives Blue = -43 * 255 =
    // -10965 and Red = 128 * 255 = 32640; dividing by 256 later gives about -42.8 and 127.5.
    auto chroma = [](uint32_t p, int& Blue, int& Red) {
        const int r = RedOf(p), g = GreenOf(p), b = BlueOf(p);
        Blue = -43 * r - 85 * g + 128 * b;
        Red = 128 * r - 107 * g - 21 * b;
    };
    auto counted = [](uint32_t p) {
        const int y = Luma(p);
        // Luma below 16 or above 239 marks a nearly black or nearly white pixel, which is left
        // out.
        return y >= 16 && y <= 239;
    };
    TChromaStatistics s;
    for (uint32_t p : Bitmap.Bits) {
        if (!counted(p))
            continue;
        int blue, red;
        chroma(p, blue, red);
        // Luma 0..255 divided by 16 gives bands 0..15; pure red, with luma 77, falls in band 4.
        const int k = Luma(p) / Bands;
        sumBlue[k] += blue;
        sumRed[k] += red;
        ++count[k];
        ++s.Counted;
    }
    if (s.Counted == 0)
        return s;
    int64_t allBlue = 0, allRed = 0;
    for (int k = 0; k < Bands; ++k) {
        allBlue += sumBlue[k];
        allRed += sumRed[k];
    }
    s.MeanBlue = double(allBlue) / s.Counted / 256.0;
    s.MeanRed = double(allRed) / s.Counted / 256.0;
    // A band without counted pixels keeps mean 0, and no pixel reaches it in the second pass.
    double meanBlue[Bands] = {}, meanRed[Bands] = {};
    for (int k = 0; k < Bands; ++k)
        if (count[k] > 0) {
            meanBlue[k] = double(sumBlue[k]) / count[k];
            meanRed[k] = double(sumRed[k]) / count[k];
        }
    double residual = 0;
    for (uint32_t p : Bitmap.Bits) {
        if (!counted(p))
            continue;
        int blue, red;
        chroma(p, blue, red);
        const int k = Luma(p) / Bands;
        // Sums the absolute deviation of both chroma components from the band's mean, still scaled
        // by 256.
        residual += std::abs(blue - meanBlue[k]) + std::abs(red - meanRed[k]);
    }
    s.Residual = residual / s.Counted / 256.0;
    return s;
}

bool GreyOrSepia(const TChromaStatistics& Statistics) {
    // Too few coloured pixels to tell: black and white pictures count as grey.
    if (Statistics.Counted < 64)
        return true;
    // A residual over 6 means the colour does not follow brightness, so the picture counts as
    // coloured whatever its mean.
    if (Statistics.Residual > 6.0)
        return false;
    const bool neutral =
        std::abs(Statistics.MeanBlue) <= 3.0 && std::abs(Statistics.MeanRed) <= 3.0;
    // Sepia needs blue chroma well below zero and red well above. For example, means of -10 and 9
    // pass this test, while a MeanBlue of -5 fails both this test and the neutral one.
    const bool warm = Statistics.MeanBlue <= -8.0 && Statistics.MeanRed >= 8.0;
    return neutral || warm;
}
