#include "engine/CropSearch.h"

#include "engine/BitmapTransforms.h"
#include "engine/LumoCompare.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The largest stretch of a crop: both sides of an axis cut by MaxCropPerSide.
constexpr double MaxScale = 1.0 / (1.0 - 2.0 * MaxCropPerSide);
constexpr int32_t CoarseSide = 12;
constexpr int32_t MiddleSide = 25;
constexpr size_t CoarseFits = 4;
constexpr size_t MiddleFits = 2;
// A fit whose mean channel difference exceeds this share of the mean tolerance is not followed.
constexpr double CoarseReject = 1.0;
constexpr double MiddleReject = 0.8;

// Scales from 1 to MaxScale, about one pixel apart at a side of Side pixels.
std::vector<double> ScaleGrid(int32_t Side) {
    std::vector<double> scales{1.0};
    const double ratio = 1.0 + 1.0 / std::max(1, Side);
    while (scales.back() < MaxScale)
        scales.push_back(std::min(MaxScale, scales.back() * ratio));
    return scales;
}

// The placements along one axis of a Small side inside a Big side that cut at most
// MaxCropPerSide (and a pixel) from either end.
void PlacementRange(int32_t Big, int32_t Small, int32_t& Low, int32_t& High) {
    const double cut = MaxCropPerSide * Big + 1.0;
    High = std::min(Big - Small, int32_t(std::floor(cut)));
    Low = std::max(0, int32_t(std::ceil(Big - Small - cut)));
}

// A candidate fit in fractions of the search picture; Score is the mean channel difference.
struct TFit {
    double Score = 0;
    double Left = 0, Top = 0, Width = 1, Height = 1;
};

// Keeps the Count best fits that are not within a pixel (at a side of Side pixels) of a better one.
class TBestFits {
public:
    TBestFits(size_t Count, int32_t SideX, int32_t SideY)
        : FCount(Count), FNearX(1.0 / SideX), FNearY(1.0 / SideY) {}
    void Offer(const TFit& Fit) {
        if (FFits.size() == FCount && Fit.Score >= FFits.back().Score)
            return;
        for (const TFit& f : FFits)
            if (f.Score <= Fit.Score && Near(f, Fit))
                return;
        std::erase_if(FFits, [&](const TFit& f) { return Near(f, Fit); });
        FFits.insert(
            std::upper_bound(FFits.begin(), FFits.end(), Fit,
                             [](const TFit& a, const TFit& b) { return a.Score < b.Score; }),
            Fit);
        if (FFits.size() > FCount)
            FFits.pop_back();
    }
    const std::vector<TFit>& Fits() const { return FFits; }
    // Offer drops a fit of this score or more.
    double Bound() const {
        return FFits.size() == FCount ? FFits.back().Score : std::numeric_limits<double>::max();
    }

private:
    bool Near(const TFit& a, const TFit& b) const {
        return std::abs(a.Left - b.Left) <= FNearX && std::abs(a.Top - b.Top) <= FNearY &&
               std::abs(a.Width - b.Width) <= FNearX && std::abs(a.Height - b.Height) <= FNearY;
    }
    size_t FCount;
    double FNearX, FNearY;
    std::vector<TFit> FFits;
};

double MeanDifference(uint32_t Sum, const TBitmap32& Small) {
    return double(Sum) / (3.0 * Small.Width * Small.Height);
}

void BuildLevel(TCropSearch::TLevel& Level, const TBitmap32& Master, int32_t Width,
                int32_t Height) {
    // Draw from a shrunk master at two to four times the level's largest pictures.
    TBitmap32 shrunk;
    const TBitmap32* from = &Master;
    const double fit = std::min(double(Master.Width) / (2 * MaxScale * Width),
                                double(Master.Height) / (2 * MaxScale * Height));
    if (fit >= 2) {
        ResampleRegion(Master, 0, 0, Master.Width, Master.Height,
                       int32_t(std::lround(Master.Width / std::floor(fit))),
                       int32_t(std::lround(Master.Height / std::floor(fit))), shrunk);
        from = &shrunk;
    }
    Level.Width = Width;
    Level.Height = Height;
    Level.ScalesX = ScaleGrid(Width);
    Level.ScalesY = ScaleGrid(Height);
    Level.Pictures.clear();
    Level.Pictures.reserve(Level.ScalesX.size() * Level.ScalesY.size());
    for (double sy : Level.ScalesY)
        for (double sx : Level.ScalesX) {
            TBitmap32& p = Level.Pictures.emplace_back();
            ResampleRegion(*from, 0, 0, from->Width, from->Height, int32_t(std::lround(Width * sx)),
                           int32_t(std::lround(Height * sy)), p);
        }
}

// Slides Small over the pictures of Level whose scales lie within Spread (a ratio) of Around's,
// at the placements within Reach pixels of Around's (every placement when Around is null).
// Fits scoring above Reject are not followed, so they are not offered.
void SearchLevel(const TCropSearch::TLevel& Level, const TBitmap32& Small, const TFit* Around,
                 double Spread, int32_t Reach, double Reject, TBestFits& Best) {
    const double channels = 3.0 * Small.Width * Small.Height;
    for (size_t j = 0; j < Level.ScalesY.size(); ++j) {
        if (Around && std::abs(std::log(Level.ScalesY[j] * Around->Height)) > std::log(Spread))
            continue;
        for (size_t i = 0; i < Level.ScalesX.size(); ++i) {
            if (Around && std::abs(std::log(Level.ScalesX[i] * Around->Width)) > std::log(Spread))
                continue;
            const TBitmap32& big = Level.Picture(i, j);
            int32_t x0, x1, y0, y1;
            PlacementRange(big.Width, Small.Width, x0, x1);
            PlacementRange(big.Height, Small.Height, y0, y1);
            if (Around) {
                const int32_t px = int32_t(std::lround(Around->Left * big.Width));
                const int32_t py = int32_t(std::lround(Around->Top * big.Height));
                x0 = std::max(x0, px - Reach);
                x1 = std::min(x1, px + Reach);
                y0 = std::max(y0, py - Reach);
                y1 = std::min(y1, py + Reach);
            }
            for (int32_t y = y0; y <= y1; ++y)
                for (int32_t x = x0; x <= x1; ++x) {
                    // Most placements fit badly: their sum stops early, once it is surely past
                    // what would be dropped (a unit above it keeps rounding on the safe side).
                    const double limit = std::min(Reject, Best.Bound()) * channels + 1;
                    const uint32_t sum = SumOfDifferences(
                        big, x, y, Small, limit >= UINT32_MAX ? UINT32_MAX : uint32_t(limit));
                    if (sum > limit)
                        continue;
                    TFit f;
                    f.Score = MeanDifference(sum, Small);
                    f.Left = double(x) / big.Width;
                    f.Top = double(y) / big.Height;
                    f.Width = double(Small.Width) / big.Width;
                    f.Height = double(Small.Height) / big.Height;
                    Best.Offer(f);
                }
        }
    }
}

void CopyWindow(const TBitmap32& Source, int32_t X, int32_t Y, int32_t Width, int32_t Height,
                TBitmap32& Window) {
    Window.SetSize(Width, Height);
    for (int32_t r = 0; r < Height; ++r)
        std::copy_n(Source.ScanLine(Y + r) + X, Width, Window.ScanLine(r));
}

} // namespace

uint32_t SumOfDifferences(const TBitmap32& Big, int32_t X, int32_t Y, const TBitmap32& Small,
                          uint32_t Limit) {
    uint32_t sum = 0;
    const int32_t w = Small.Width;
    if (Small.Height <= 0)
        return 0;
    // Byte and unaligned loads: pixels borrowed from a picture database are read in place.
    const uint32_t* bigRow = Big.ScanLineInPlace(Y) + X;
    const uint32_t* smallRow = Small.ScanLineInPlace(0);
    for (int32_t r = 0; r < Small.Height && sum <= Limit;
         ++r, bigRow += Big.Width, smallRow += Small.Width) {
        const uint8_t* a = reinterpret_cast<const uint8_t*>(bigRow);
        const uint8_t* b = reinterpret_cast<const uint8_t*>(smallRow);
        int32_t k = 0;
#if defined(__SSE2__)
        __m128i acc = _mm_setzero_si128();
        for (; k + 16 <= w * 4; k += 16)
            acc = _mm_add_epi64(
                acc, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + k)),
                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k))));
        sum +=
            uint32_t(_mm_cvtsi128_si32(acc)) + uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(acc, 8)));
#endif
        for (; k < w * 4; ++k)
            sum += uint32_t(std::abs(int(a[k]) - int(b[k])));
    }
    return sum;
}

void TCropSearch::Prepare(const TBitmap32& Master, int32_t Width, int32_t Height) {
    FMaster = Master;
    FWidth = Width;
    FHeight = Height;
    FCoarse = TLevel();
    FMiddle = TLevel();
    if (Master.Empty() || Width < 2 || Height < 2) {
        FMaster.Clear();
        return;
    }
    // Each level draws from a picture two to four times its size, which averages enough and
    // keeps the filters short.
    BuildLevel(FCoarse, FMaster, std::min(CoarseSide, Width), std::min(CoarseSide, Height));
    BuildLevel(FMiddle, FMaster, std::min(MiddleSide, std::max(FCoarse.Width, Width / 2)),
               std::min(MiddleSide, std::max(FCoarse.Height, Height / 2)));
}

int32_t TCropSearch::Find(const TBitmap32& Candidate, const TLumoProcessParameters& Parameters,
                          TLumoResult& Result, TCropPlacement& Where,
                          TCropCandidate& Shrunk) const {
    Result.Success = LongFalse;
    Result.MatchCount = 0;
    if (!Prepared() || Candidate.Width != FWidth || Candidate.Height != FHeight)
        return lrBadDimensions;
    const double tolerance =
        (Parameters.ARGBRTolerance + Parameters.ARGBGTolerance + Parameters.ARGBBTolerance) / 3.0;

    auto shrink = [&](TBitmap32& Small, const TLevel& Level) {
        if (Small.Width != Level.Width || Small.Height != Level.Height)
            ResampleRegion(Candidate, 0, 0, FWidth, FHeight, Level.Width, Level.Height, Small);
        return std::cref(Small);
    };

    // Coarse: every scale and placement.
    TBestFits coarse(CoarseFits, FCoarse.Width, FCoarse.Height);
    SearchLevel(FCoarse, shrink(Shrunk.Coarse, FCoarse), nullptr, 1.0, 0, CoarseReject * tolerance,
                coarse);
    if (coarse.Fits().empty() || coarse.Fits().front().Score > CoarseReject * tolerance)
        return lrOK;

    // Middle: around each coarse fit, a coarse step of scale and a few pixels of placement.
    const TBitmap32& small = shrink(Shrunk.Middle, FMiddle);
    TBestFits middle(MiddleFits, FMiddle.Width, FMiddle.Height);
    const double coarseStep = 1.0 + 1.0 / std::min(FCoarse.Width, FCoarse.Height);
    for (const TFit& f : coarse.Fits())
        if (f.Score <= CoarseReject * tolerance)
            SearchLevel(FMiddle, small, &f, coarseStep * 1.0001, 3, MiddleReject * tolerance,
                        middle);
    if (middle.Fits().empty() || middle.Fits().front().Score > MiddleReject * tolerance)
        return lrOK;

    // Fine: the search picture drawn at the compare scale around each middle fit, a middle step
    // of scale either way and two pixels of placement; the engine judges the best of each.
    const double fineStep = 1.0 + 1.0 / std::max(FWidth, FHeight);
    const int32_t margin = 2;
    TBitmap32 window, best, judged;
    for (const TFit& f : middle.Fits()) {
        if (f.Score > MiddleReject * tolerance)
            continue;
        double bestScore = -1;
        int32_t bestX = 0, bestY = 0;
        TCropPlacement bestWhere;
        for (int sy = -1; sy <= 1; ++sy)
            for (int sx = -1; sx <= 1; ++sx) {
                // The whole search picture at this scale would be PictureWidth x PictureHeight.
                const double pictureWidth = FWidth / f.Width * std::pow(fineStep, sx);
                const double pictureHeight = FHeight / f.Height * std::pow(fineStep, sy);
                const double x0 = std::floor(f.Left * pictureWidth) - margin;
                const double y0 = std::floor(f.Top * pictureHeight) - margin;
                const double toMasterX = FMaster.Width / pictureWidth;
                const double toMasterY = FMaster.Height / pictureHeight;
                ResampleRegion(FMaster, x0 * toMasterX, y0 * toMasterY,
                               (FWidth + 2 * margin) * toMasterX,
                               (FHeight + 2 * margin) * toMasterY, FWidth + 2 * margin,
                               FHeight + 2 * margin, window);
                double windowScore = -1;
                int32_t windowX = 0, windowY = 0;
                for (int32_t y = 0; y <= 2 * margin; ++y)
                    for (int32_t x = 0; x <= 2 * margin; ++x) {
                        const double score =
                            MeanDifference(SumOfDifferences(window, x, y, Candidate), Candidate);
                        if (windowScore < 0 || score < windowScore) {
                            windowScore = score;
                            windowX = x;
                            windowY = y;
                        }
                    }
                if (bestScore >= 0 && windowScore >= bestScore)
                    continue;
                bestScore = windowScore;
                bestX = windowX;
                bestY = windowY;
                std::swap(best, window);
                bestWhere.Left = (x0 + windowX) / pictureWidth;
                bestWhere.Top = (y0 + windowY) / pictureHeight;
                bestWhere.Width = FWidth / pictureWidth;
                bestWhere.Height = FHeight / pictureHeight;
                bestWhere.MeanDifference = windowScore;
            }
        // The engine's placements try a pixel either way around the best placement.
        const int32_t jx = std::clamp(bestX - 1, 0, 2 * margin - 2);
        const int32_t jy = std::clamp(bestY - 1, 0, 2 * margin - 2);
        CopyWindow(best, jx, jy, FWidth + 2, FHeight + 2, judged);
        TLumoProcessParameters p = Parameters;
        p.MultipleMatches = false;
        p.StatusCallback = nullptr;
        const int32_t code = LumoProcessBitmaps(judged, Candidate, p, Result, 0, TPoint{0, 0},
                                                judged.Height, nullptr);
        if (code != lrOK)
            return code;
        if (Result.Success) {
            Where = bestWhere;
            return lrOK;
        }
    }
    return lrOK;
}
