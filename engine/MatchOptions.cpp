#include "engine/MatchOptions.h"

#include "engine/LumoCompare.h"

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
    if (Options.BrightnessOnly) {
        LuminanceBitmap(Compare, v.GreyCompare);
        if (Options.Crops && SearchGreyOrSepia) {
            TBitmap32 grey;
            LuminanceBitmap(CropMaster, grey);
            v.GreyCrops.Prepare(grey, Compare.Width, Compare.Height);
        }
    }
}

int32_t LumoProcessWithOptions(const TOptionSearchPicture& SearchIn, const TLumoObject& SearchFor,
                               TLumoProcessParameters Parameters, TOptionMatch& Match,
                               bool& Matched) noexcept {
    Matched = false;
    try {
        if (SearchIn.Variants.empty() || !SearchFor.ImageObject)
            return lrNoObject;
        const TBitmap32& candidate = SearchFor.ImageObject->Bitmap;
        const bool candidateGreyOrSepia =
            SearchIn.Options.BrightnessOnly && GreyOrSepia(ChromaStatisticsOf(candidate));
        const bool onBrightness = SearchIn.SearchGreyOrSepia || candidateGreyOrSepia;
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
        Parameters.MultipleMatches = false;
        Parameters.MultiThreadedProcessing = LongFalse;

        auto take = [&](const TLumoResult& Result, int32_t Orientation) {
            Matched = true;
            Match.Orientation = Orientation;
            Match.OnBrightness = onBrightness;
            if (Result.MatchCount > 0 && Result.Matches) {
                Match.Difference = Result.Matches[0].Difference;
                Match.MatchPercentage = Result.Matches[0].MatchPercentage;
            }
        };
        for (const TSearchVariant& v : SearchIn.Variants) {
            TLumoResult result;
            const TBitmap32& in = compareOf(v);
            const int32_t code = LumoProcessBitmaps(in, *searchFor, Parameters, result, 0,
                                                    TPoint{0, 0}, in.Height, nullptr);
            if (code != lrOK)
                return code;
            if (result.Success) {
                take(result, v.Orientation);
                Match.Cropped = false;
                Match.Crop = TCropPlacement();
                LumoFreeResult(result);
                return lrOK;
            }
        }
        if (!crops)
            return lrOK;
        for (const TSearchVariant& v : SearchIn.Variants) {
            TLumoResult result;
            TCropPlacement where;
            const TCropSearch& crops = onBrightness ? v.GreyCrops : v.Crops;
            const int32_t code = crops.Find(*searchFor, Parameters, result, where);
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
