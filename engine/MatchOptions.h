#pragma once
// The opt-in ways of comparing that find edited copies the plain comparison misses: mirrored
// and rotated copies, grey copies, cropped copies. They act on the search picture, prepared
// once per search, and on each candidate at compare time; the candidates themselves (and so
// picture databases) stay as loaded. With every option off the plain comparison is used.

#include "engine/BitmapTransforms.h"
#include "engine/CropSearch.h"
#include "engine/LumoTypes.h"

#include <cstdint>
#include <vector>

struct TMatchOptions {
    bool Orientations = false;   // the search picture in each of the eight orientations
    bool BrightnessOnly = false; // both pictures as luma
    bool Crops = false;          // parts of the search picture with up to a quarter off each side
    bool Any() const { return Orientations || BrightnessOnly || Crops; }
    bool operator==(const TMatchOptions&) const = default;
};

// One orientation of the search picture: Orientation is how a copy stored this way would be
// turned to show like the search picture (EXIF numbering).
struct TSearchVariant {
    int32_t Orientation = orNormal;
    TBitmap32 Compare;     // at the compare size
    TCropSearch Crops;     // prepared when crops are searched
    TBitmap32 GreyCompare; // the same as luma, with BrightnessOnly
    TCropSearch GreyCrops;
};

// The search picture as the options compare it, plain orientation first.
// With BrightnessOnly a pair is compared on brightness when one of the two is grey or toned like
// sepia (its colour follows its brightness), and in colour otherwise: pictures of about the
// same brightness and different colours stay apart. Brightness tells pictures apart less well
// than colour, so a grey and a colourful picture are compared whole, in each orientation, and
// match only when their brightness also changes alike (LumaAgreement); crops are looked for on
// brightness only when neither has colour.
class TOptionSearchPicture {
public:
    TMatchOptions Options;
    std::vector<TSearchVariant> Variants;
    // The search picture is grey or sepia, so every candidate is compared on brightness.
    bool SearchGreyOrSepia = false;

    // The orientations a search tries: all eight with Orientations, else the plain one.
    static std::vector<int32_t> Orientations(const TMatchOptions& Options);
    // Adds one orientation from the search picture turned that way at the compare size and, for
    // crops, at CropMasterScale times it (grey copies are made here with BrightnessOnly). The
    // plain orientation comes first.
    void AddVariant(int32_t Orientation, const TBitmap32& Compare, const TBitmap32& CropMaster);
    void Clear() {
        Variants.clear();
        SearchGreyOrSepia = false;
    }
    bool Empty() const { return Variants.empty(); }
};

// How closely the brightness of two pictures changes in the same way where the comparison
// accepted them: the cosine of the luma steps to the right and downward neighbours of For's
// pixels and of In's pixels at Position (For's (x, y) on In's (x + Position.X,
// y + Position.Y)), over the pairs of neighbours both within Tolerance of In's pixel or one of
// its neighbours, as the tolerance test accepts them. Near 1 for the same picture at any
// brightness and contrast, whatever an overlay covers; near 0 for unrelated pictures, and 0
// where either is flat.
double LumaAgreement(const TBitmap32& In, const TBitmap32& For, TPoint Position, uint8_t Tolerance);
// A colourful and a grey picture compared on brightness match only when their luma agrees at
// least this much. Brightness alone passes the tolerance test for many unrelated pictures of
// low contrast and about the same brightness; on real photos grey and sepia copies agreed
// above 0.97 (above 0.87 with a watermark), pictures that were no copies below 0.3.
constexpr double MinimumLumaAgreement = 0.6;

// The figures of a match found with the options.
struct TOptionMatch {
    int32_t Orientation = orNormal;
    bool Cropped = false;
    TCropPlacement Crop;
    bool OnBrightness = false; // compared as luma
    int32_t Difference = 0;
    double MatchPercentage = 0;
};

// Compares SearchFor with the prepared search picture: each orientation as a whole, then each
// orientation's crops; the first match wins. Codes and size checks as LumoProcessObjects;
// Matched tells whether it matched. Runs on the calling thread, never throws.
int32_t LumoProcessWithOptions(const TOptionSearchPicture& SearchIn, const TLumoObject& SearchFor,
                               TLumoProcessParameters Parameters, TOptionMatch& Match,
                               bool& Matched) noexcept;
