/*
 * Decodes a search picture once, through the picture library when it is loaded or else through
 * Qt's readers, and hands Fill a resampler bound to that decode. Fill walks the orientations the
 * options ask for. For each one it resamples to the compare size, and to the crop master size when
 * crops are on, with the sides swapped first for turns that swap them. It then turns the result
 * with StoreOriented and adds it as a variant. The plain orientation reuses the caller's Normal
 * object when it is given.
 */
#include "picture/OptionSearchPicture.h"

#include "picture/FreeImageConvert.h"
#include "picture/PictureLoad.h"

#include <QImageReader>

#include <functional>
#include <map>
#include <utility>

namespace {

// Resamples the decoded picture to a size, as the compare objects are resampled.
using TResampler = std::function<bool(int32_t Width, int32_t Height, TBitmap32& Bitmap)>;

// Dib is captured as a raw pointer. The resampler is used only inside the Fill call, while the
// caller's dib still holds the decode. An empty result counts as a failure.
TResampler FreeImageResampler(FIBITMAP* Dib, int32_t Filter) {
    return [Dib, Filter](int32_t Width, int32_t Height, TBitmap32& Bitmap) {
        return RescaleDibInto(Dib, Width, Height, Filter, Bitmap) && !Bitmap.Empty();
    };
}

bool Fill(const TResampler& Resample, const TLumoLoadParameters& Parameters,
          const TBitmap32& Normal, TOptionSearchPicture& Picture) {
    const int32_t w = Parameters.Width, h = Parameters.Height;
    // The resampled picture before turning, by its size: at most two sizes each.
    std::map<std::pair<int32_t, int32_t>, TBitmap32> resampled;
    auto unturned = [&](int32_t Width, int32_t Height, int32_t Orientation) -> const TBitmap32* {
        if (OrientationSwapsSides(Orientation))
            std::swap(Width, Height);
        // try_emplace resamples each size at most once. A failed resample leaves an empty entry,
        // so later requests for that size return nullptr without trying again. Example: a 200x100
        // compare size with the plain orientation and one side-swapping turn resamples 200x100 and
        // 100x200.
        auto [it, added] = resampled.try_emplace({Width, Height});
        if (added && !Resample(Width, Height, it->second))
            it->second.Clear();
        return it->second.Empty() ? nullptr : &it->second;
    };
    Picture.Clear();
    const int32_t scale = CropMasterScale;
    // A missing resample at any orientation makes the whole fill return false.
    for (int32_t o : TOptionSearchPicture::Orientations(Picture.Options)) {
        TBitmap32 compare;
        // Without a Normal object, the plain orientation is resampled like the others.
        if (o == orNormal && !Normal.Empty()) {
            compare = Normal;
        } else {
            const TBitmap32* b = unturned(w, h, o);
            if (!b)
                return false;
            compare = StoreOriented(*b, o);
        }
        TBitmap32 master;
        if (Picture.Options.Crops) {
            // The crop master is resampled at CropMasterScale times the compare sides, also
            // swapped before turning.
            const TBitmap32* b = unturned(w * scale, h * scale, o);
            if (!b)
                return false;
            master = StoreOriented(*b, o);
        }
        Picture.AddVariant(o, compare, master);
    }
    return !Picture.Empty();
}

} // namespace

// Nonpositive compare sizes are refused before any decode. JPEGs decode with JPEG_ACCURATE and no
// size hint, so resampling starts from the full-size pixels.
bool LoadOptionSearchPicture(const QString& FileName, const TLumoLoadParameters& Parameters,
                             const TBitmap32& Normal, TOptionSearchPicture& Picture) {
    Picture.Clear();
    if (Parameters.Width <= 0 || Parameters.Height <= 0)
        return false;
    try {
        if (FreeImageLibraryLoaded()) {
            const int32_t id = GetFreeImageFileType(FileName);
            TFreeImageDib dib(FreeImageLoad(id, FileName, id == fiJPEG ? JPEG_ACCURATE : 0));
            if (!dib)
                return false;
            return Fill(FreeImageResampler(dib.Get(), Parameters.Resampler), Parameters, Normal,
                        Picture);
        }
        // Qt's readers stand in for the library, resampling as the compare objects do then.
        QImageReader reader(FileName);
        // Auto-transform is off, so the pixels stay as stored and every turn comes from Fill's
        // orientations, as on the library path.
        reader.setAutoTransform(false);
        const QImage image = reader.read().convertToFormat(QImage::Format_ARGB32);
        if (image.isNull())
            return false;
        // Captures image by reference, which lives until Fill returns. A picture already at the
        // asked size is converted without scaling.
        const TResampler resample = [&image](int32_t Width, int32_t Height, TBitmap32& Bitmap) {
            Bitmap = QImageToBitmap32(
                image.size() == QSize(Width, Height)
                    ? image
                    : image.scaled(Width, Height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            return !Bitmap.Empty();
        };
        return Fill(resample, Parameters, Normal, Picture);
    } catch (...) {
        // Any exception leaves Picture empty.
        Picture.Clear();
        return false;
    }
}
