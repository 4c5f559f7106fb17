/*
 * Loads pictures for display turned upright, as their files ask. With Upright false, each loader
 * hands straight to LoadPicture32 or LoadPicture32Fit. Otherwise, new formats are decoded by
 * DecodeNewFormat with its last argument true, and the result is used as it comes back, without
 * ShowOriented. All other files load as stored and are then turned by ShowOriented with the
 * orientation from ExifOrientationOf, with their sides swapped when the orientation swaps them.
 * FitBitmap shrinks new-format pictures, because they bypass LoadPicture32Fit.
 */
#include "metadata/UprightPictures.h"

#include "engine/BitmapTransforms.h"
#include "metadata/ExifReader.h"
#include "picture/FreeImageConvert.h"
#include "picture/NewFormats.h"
#include "picture/PictureLoad.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr uint16_t OrientationTag = 274;

// A decoded picture fitted into a box as the thumbnail loader fits it.
bool FitBitmap(const TBitmap32& Source, int32_t BoxWidth, int32_t BoxHeight, int32_t Filter,
               TBitmap32& Bitmap) {
    // The smaller of the two box ratios makes both sides fit, e.g. 4000x3000 into a 200x200 box
    // gives s = min(0.05, 0.0667) = 0.05, so the result is 200x150.
    double s = std::min(double(BoxWidth) / Source.Width, double(BoxHeight) / Source.Height);
    // A picture smaller than the box in both sides keeps scale 1, so it is never enlarged.
    if (Source.Width < BoxWidth && Source.Height < BoxHeight)
        s = 1.0;
    // trunc rounds down, and the max keeps a very thin side at one pixel, e.g. 10000x1 into
    // 100x100 gives trunc(0.01) = 0, which becomes 1.
    const int32_t w = std::max(1, int32_t(std::trunc(Source.Width * s)));
    const int32_t h = std::max(1, int32_t(std::trunc(Source.Height * s)));
    // An unchanged size is copied as it is and needs no FreeImage.
    if (w == Source.Width && h == Source.Height) {
        Bitmap = Source;
        return true;
    }
    // Rescaling needs FreeImage; without the library, a picture that must shrink fails to fit.
    if (!FreeImageLibraryLoaded())
        return false;
    TFreeImageDib dib(Bitmap32ToDib(Source));
    if (!dib)
        return false;
    TFreeImageDib scaled(FreeImage().Rescale(dib.Get(), w, h, FREE_IMAGE_FILTER(Filter)));
    return scaled && DibToBitmap32(scaled.Get(), Bitmap);
}

} // namespace

int32_t ExifOrientationOf(const QString& FileName) {
    TExifData exif;
    // Any load result other than efrOK gives orNormal, the value 1.
    if (exif.LoadFromFile(FileName) != TExifFileResult::efrOK)
        return orNormal;
    const int64_t value = exif.Enumerated(TExifSectionKind::esMain, OrientationTag);
    // The value is narrowed to int32 first; anything ValidOrientation rejects falls back to
    // orNormal.
    return ValidOrientation(int32_t(value)) ? int32_t(value) : orNormal;
}

bool LoadPicture32Upright(const QString& FileName, TBitmap32& Bitmap, int32_t& Width,
                          int32_t& Height, int32_t& FormatId, bool Upright) {
    if (!Upright)
        return LoadPicture32(FileName, Bitmap, Width, Height, FormatId);
    FormatId = GetFreeImageFileType(FileName);
    if (IsNewFormat(FormatId)) {
        // Width and Height are taken from the decoded bitmap, so they are its sides as decoded.
        if (!DecodeNewFormat(FormatId, FileName, Bitmap, true))
            return false;
        Width = Bitmap.Width;
        Height = Bitmap.Height;
        return true;
    }
    if (!LoadPicture32(FileName, Bitmap, Width, Height, FormatId))
        return false;
    // The orientation is read from the file a second time, after the pixels have loaded.
    const int32_t orientation = ExifOrientationOf(FileName);
    Bitmap = ShowOriented(Bitmap, orientation);
    // When the orientation swaps sides, a stored 4000x3000 picture is reported as 3000x4000.
    if (OrientationSwapsSides(orientation))
        std::swap(Width, Height);
    return true;
}

bool LoadPicture32FitUpright(const QString& FileName, TBitmap32& Bitmap, int32_t BoxWidth,
                             int32_t BoxHeight, int32_t Filter, int32_t& DecodedWidth,
                             int32_t& DecodedHeight, int32_t& FormatId, bool Upright) {
    if (!Upright)
        return LoadPicture32Fit(FileName, Bitmap, BoxWidth, BoxHeight, Filter, DecodedWidth,
                                DecodedHeight, FormatId);
    FormatId = GetFreeImageFileType(FileName);
    if (IsNewFormat(FormatId)) {
        TBitmap32 full;
        if (!DecodeNewFormat(FormatId, FileName, full, true))
            return false;
        DecodedWidth = full.Width;
        DecodedHeight = full.Height;
        return FitBitmap(full, BoxWidth, BoxHeight, Filter, Bitmap) && !Bitmap.Empty();
    }
    // The stored picture goes into the box with turned sides, then turns into the box.
    const int32_t orientation = ExifOrientationOf(FileName);
    const bool swap = OrientationSwapsSides(orientation);
    // With swapped sides, a 200x100 box is passed as 100x200, e.g. a stored 4000x3000 picture fits
    // as 100x75, then turns to 75x100, which fits the real box.
    if (!LoadPicture32Fit(FileName, Bitmap, swap ? BoxHeight : BoxWidth,
                          swap ? BoxWidth : BoxHeight, Filter, DecodedWidth, DecodedHeight,
                          FormatId))
        return false;
    Bitmap = ShowOriented(Bitmap, orientation);
    // The loader reports the stored sides, so they are swapped to match the turned picture.
    if (swap)
        std::swap(DecodedWidth, DecodedHeight);
    return true;
}
