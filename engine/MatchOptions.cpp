/*
 * Decides whether a candidate picture matches a prepared search picture, trying each stored
 * orientation whole and then, where allowed, each orientation's crops. AddVariant stores one
 * variant per call, and its first call fixes whether the search picture counts as grey or sepia,
 * which picks the colour or brightness copies kept. LumoProcessWithOptions compares on brightness
 * when either picture is grey or sepia under BrightnessOnly, and when only one of them is, it
 * accepts a match only if LumaAgreement shows the same light-and-dark pattern.
 */
#include "engine/MatchOptions.h"

#include "engine/LumoCompare.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

// Without the option only orNormal is tried; with it, every value from orNormal to orRotated270 in
// order.
std::vector<int32_t> TOptionSearchPicture::Orientations(const TMatchOptions& Options) {
    if (!Options.Orientations)
        return {orNormal};
    std::vector<int32_t> all;
    for (int32_t o = orNormal; o <= orRotated270; ++o)
        all.push_back(o);
    return all;
}

void TOptionSearchPicture::AddVariant(int32_t Orientation, const TBitmap32& Compare,
                                      const TBitmap32& CropMaster) {
    // Decided from the first variant only and kept for the later ones, so every variant of one
    // search picture is stored the same way.
    if (Variants.empty())
        SearchGreyOrSepia = Options.BrightnessOnly && GreyOrSepia(ChromaStatisticsOf(Compare));
    TSearchVariant& v = Variants.emplace_back();
    v.Orientation = Orientation;
    // Colour is needed unless every pair is compared on brightness.
    const bool colour = !SearchGreyOrSepia;
    if (colour) {
        v.Compare = Compare;
        if (Options.Crops)
            v.Crops.Prepare(CropMaster, Compare.Width, Compare.Height);
    }
    // Grey crops are prepared only for a grey search picture, in line with LumoProcessWithOptions,
    // which searches crops on brightness only when both pictures are grey.
    if (Options.BrightnessOnly) {
        LuminanceBitmap(Compare, v.GreyCompare);
        if (Options.Crops && SearchGreyOrSepia) {
            TBitmap32 grey;
            LuminanceBitmap(CropMaster, grey);
            v.GreyCrops.Prepare(grey, Compare.Width, Compare.Height);
        }
    }
}

// Returns the cosine between the brightness steps of In and of For over the placement, from -1 to
// 1; for steps a = (2, -4) in In and b = (1, -2) in For, 10 / sqrt(20 x 5) gives 1, as scale does
// not matter.
double LumaAgreement(const TBitmap32& In, const TBitmap32& For, TPoint Position,
                     uint8_t Tolerance) {
    // The luma of For's pixels and of In's pixels under them, and which of For's the tolerance
    // test accepts (In's pixel or one of its neighbours within Tolerance).
    const int32_t w = For.Width, h = For.Height;
    std::vector<int16_t> lumaIn(size_t(w) * size_t(h)), lumaFor(lumaIn.size());
    std::vector<uint8_t> accepted(lumaIn.size());
    for (int32_t y = 0; y < h; ++y) {
        const int32_t iy = y + Position.Y;
        for (int32_t x = 0; x < w; ++x) {
            const int32_t ix = x + Position.X;
            // Pixels outside In stay at zero and unaccepted, so no step touches them.
            if (ix < 0 || ix >= In.Width || iy < 0 || iy >= In.Height)
                continue;
            const size_t k = size_t(y) * size_t(w) + size_t(x);
            lumaIn[k] = Luma(In.Pixel(ix, iy));
            lumaFor[k] = Luma(For.Pixel(x, y));
            for (int32_t ny = std::max(0, iy - 1); ny <= std::min(In.Height - 1, iy + 1); ++ny)
                for (int32_t nx = std::max(0, ix - 1); nx <= std::min(In.Width - 1, ix + 1); ++nx)
                    if (std::abs(Luma(In.Pixel(nx, ny)) - lumaFor[k]) <= Tolerance)
                        accepted[k] = 1;
        }
    }
    // The steps to the right and downward neighbours, where both pixels were accepted.
    double inFor = 0, inIn = 0, forFor = 0;
    auto step = [&](size_t A, size_t B) {
        if (!accepted[A] || !accepted[B])
            return;
        const double a = lumaIn[B] - lumaIn[A], b = lumaFor[B] - lumaFor[A];
        inFor += a * b;
        inIn += a * a;
        forFor += b * b;
    };
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const size_t k = size_t(y) * size_t(w) + size_t(x);
            if (x + 1 < w)
                step(k, k + 1);
            if (y + 1 < h)
                step(k, k + size_t(w));
        }
    // Flat brightness on either side, or no step with both ends accepted, gives 0 rather than a
    // division by zero.
    if (inIn <= 0 || forFor <= 0)
        return 0;
    return inFor / std::sqrt(inIn * forFor);
}

int32_t LumoProcessWithOptions(const TOptionSearchPicture& SearchIn, const TLumoObject& SearchFor,
                               TLumoProcessParameters Parameters, TOptionMatch& Match,
                               bool& Matched) noexcept {
    // Cleared first, so the error returns leave it false.
    Matched = false;
    try {
        if (SearchIn.Variants.empty() || !SearchFor.ImageObject)
            return lrNoObject;
        const TBitmap32& candidate = SearchFor.ImageObject->Bitmap;
        const bool candidateGreyOrSepia =
            SearchIn.Options.BrightnessOnly && GreyOrSepia(ChromaStatisticsOf(candidate));
        const bool onBrightness = SearchIn.SearchGreyOrSepia || candidateGreyOrSepia;
        // A colourful picture and a grey one: brightness alone must show the same pattern.
        const bool structureChecked =
            onBrightness && SearchIn.SearchGreyOrSepia != candidateGreyOrSepia;
        // The brightness tolerance is the tightest colour one: R 10, G 6 and B 8 give 6.
        const uint8_t lumaTolerance = std::min(
            {Parameters.ARGBRTolerance, Parameters.ARGBGTolerance, Parameters.ARGBBTolerance});
        // Brightness alone tells pictures apart less well than colour: a colourful picture and a
        // grey one are compared whole (in each orientation), and crops are looked for on
        // brightness only when neither has colour.
        const bool crops = SearchIn.Options.Crops &&
                           (!onBrightness || (SearchIn.SearchGreyOrSepia && candidateGreyOrSepia));
        auto compareOf = [&](const TSearchVariant& v) -> const TBitmap32& {
            return onBrightness ? v.GreyCompare : v.Compare;
        };
        if (candidate.Empty() || compareOf(SearchIn.Variants.front()).Empty())
            return lrBadDimensions;
        // Every variant must hold the candidate; a smaller one ends the whole call with
        // lrBadDimensions rather than skipping that orientation.
        for (const TSearchVariant& v : SearchIn.Variants)
            if (compareOf(v).Width < candidate.Width || compareOf(v).Height < candidate.Height)
                return lrBadDimensions;

        // Each thread keeps its grey candidate buffer from one comparison to the next.
        thread_local TBitmap32 grey;
        const TBitmap32* searchFor = &candidate;
        if (onBrightness) {
            LuminanceBitmap(candidate, grey);
            searchFor = &grey;
        }
        // A copy of the caller's parameters; only the first match is read below.
        Parameters.MultipleMatches = false;
        Parameters.MultiThreadedProcessing = LongFalse;

        auto take = [&](const TLumoResult& Result, int32_t Orientation) {
            Matched = true;
            Match.Orientation = Orientation;
            Match.OnBrightness = onBrightness;
            // Without a match record, Difference and MatchPercentage keep what Match held before.
            if (Result.MatchCount > 0 && Result.Matches) {
                Match.Difference = Result.Matches[0].Difference;
                Match.MatchPercentage = Result.Matches[0].MatchPercentage;
            }
        };
        for (const TSearchVariant& v : SearchIn.Variants) {
            TLumoResult result;
            const TBitmap32& in = compareOf(v);
            // No target and user 0: the status callback, if set, is told 100 once per orientation.
            const int32_t code = LumoProcessBitmaps(in, *searchFor, Parameters, result, 0,
                                                    TPoint{0, 0}, in.Height, nullptr);
            if (code != lrOK)
                return code;
            // A success whose first placement fails the brightness-pattern test is dropped and the
            // next orientation tried.
            if (result.Success && structureChecked &&
                !(result.MatchCount > 0 && result.Matches &&
                  LumaAgreement(in, *searchFor, result.Matches[0].Position, lumaTolerance) >=
                      MinimumLumaAgreement)) {
                LumoFreeResult(result);
                continue;
            }
            if (result.Success) {
                take(result, v.Orientation);
                Match.Cropped = false;
                Match.Crop = TCropPlacement();
                LumoFreeResult(result);
                return lrOK;
            }
        }
        // A whole-picture match in any orientation takes precedence over crops.
        if (!crops)
            return lrOK;
        // One TCropCandidate object goes to the Find of every orientation.
        TCropCandidate shrunk;
        for (const TSearchVariant& v : SearchIn.Variants) {
            TLumoResult result;
            TCropPlacement where;
            const TCropSearch& crops = onBrightness ? v.GreyCrops : v.Crops;
            const int32_t code = crops.Find(*searchFor, Parameters, result, where, shrunk);
            // A candidate of another size than the compare size has no crops to look at.
            if (code == lrBadDimensions)
                return lrOK;
            if (code != lrOK)
                return code;
            if (result.Success) {
                take(result, v.Orientation);
                Match.Cropped = true;
                Match.Crop = where;
                LumoFreeResult(result);
                return lrOK;
            }
        }
        return lrOK;
    } catch (...) {
        return lrException;
    }
}
