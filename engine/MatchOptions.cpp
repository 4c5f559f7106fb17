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
    TSearchVariant& v = Variants.emplace_back();
    v.Orientation = Orientation;
    if (Options.BrightnessOnly)
        LuminanceBitmap(Compare, v.Compare);
    else
        v.Compare = Compare;
    if (!Options.Crops)
        return;
    if (Options.BrightnessOnly) {
        TBitmap32 grey;
        LuminanceBitmap(CropMaster, grey);
        v.Crops.Prepare(grey, Compare.Width, Compare.Height);
    } else {
        v.Crops.Prepare(CropMaster, Compare.Width, Compare.Height);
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
        if (candidate.Empty() || SearchIn.Variants.front().Compare.Empty())
            return lrBadDimensions;
        for (const TSearchVariant& v : SearchIn.Variants)
            if (v.Compare.Width < candidate.Width || v.Compare.Height < candidate.Height)
                return lrBadDimensions;

        // Each thread keeps its grey candidate buffer from one comparison to the next.
        thread_local TBitmap32 grey;
        const TBitmap32* searchFor = &candidate;
        if (SearchIn.Options.BrightnessOnly) {
            LuminanceBitmap(candidate, grey);
            searchFor = &grey;
        }
        Parameters.MultipleMatches = false;
        Parameters.MultiThreadedProcessing = LongFalse;

        auto take = [&](const TLumoResult& Result, int32_t Orientation) {
            Matched = true;
            Match.Orientation = Orientation;
            if (Result.MatchCount > 0 && Result.Matches) {
                Match.Difference = Result.Matches[0].Difference;
                Match.MatchPercentage = Result.Matches[0].MatchPercentage;
            }
        };
        for (const TSearchVariant& v : SearchIn.Variants) {
            TLumoResult result;
            const int32_t code = LumoProcessBitmaps(v.Compare, *searchFor, Parameters, result, 0,
                                                    TPoint{0, 0}, v.Compare.Height, nullptr);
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
        if (!SearchIn.Options.Crops)
            return lrOK;
        for (const TSearchVariant& v : SearchIn.Variants) {
            TLumoResult result;
            TCropPlacement where;
            const int32_t code = v.Crops.Find(*searchFor, Parameters, result, where);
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
