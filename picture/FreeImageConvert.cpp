/*
 * Moves pixels between FreeImage bitmaps and TBitmap32, loads files through FreeImage or the
 * new-format decoders, and rescales them. DibToBitmap32 first brings any pixel type to 32 bits
 * through ConvertTo32, then copies the rows, turning FreeImage's bottom-up row order upside down;
 * Bitmap32ToDib does the reverse. TFreeImageDib owns every intermediate bitmap, so each one is
 * unloaded on every return path. RescaleDibInto tries a direct rescale and falls back to a round
 * trip through TBitmap32.
 */
#include "picture/FreeImageConvert.h"

#include "picture/NewFormats.h"
#include "picture/PictureFile.h"
#include "picture/PictureSizeLimit.h"
#include "platform/FileNames.h"

#include <cstring>

// The row copies move bytes unchanged, which only keeps colours right when FreeImage's byte order
// matches; otherwise the build stops here.
static_assert(FI_RGBA_BLUE == 0 && FI_RGBA_GREEN == 1 && FI_RGBA_RED == 2 && FI_RGBA_ALPHA == 3,
              "32-bit FreeImage pixels must be laid out as our 0xAARRGGBB values");

void TFreeImageDib::Reset(FIBITMAP* Dib) {
    // After an unload the bound pointers are null, so the bitmap is then dropped without a call.
    if (FDib && FreeImageLibraryLoaded())
        FreeImage().Unload(FDib);
    FDib = Dib;
}

namespace {

// A new 32-bit standard bitmap for Dib, or nullptr. Opaque tells whether the source had no alpha
// of its own, so the caller forces alpha 255 (palette transparency included).
FIBITMAP* ConvertTo32(FIBITMAP* Dib, bool& Opaque) {
    const TFreeImageFunctions& fi = FreeImage();
    Opaque = true;
    switch (fi.GetImageType(Dib)) {
    case FIT_BITMAP:
        // A 32-bit FIT_BITMAP carries its own alpha; shallower bitmaps are marked opaque.
        Opaque = fi.GetBPP(Dib) != 32;
        return fi.ConvertTo32Bits(Dib);
    case FIT_RGB16:
        return fi.ConvertTo32Bits(Dib);
    case FIT_RGBA16:
        Opaque = false;
        return fi.ConvertTo32Bits(Dib);
    case FIT_UINT16: {
        // 16-bit grey: keep the high byte, as for 16-bit colour.
        TFreeImageDib grey(fi.ConvertTo8Bits(Dib));
        return grey ? fi.ConvertTo32Bits(grey.Get()) : nullptr;
    }
    case FIT_FLOAT:
    case FIT_RGBF:
    case FIT_RGBAF: {
        // Float pictures are tone-mapped to 8 bits; if that fails, they fall through to the
        // standard conversion below.
        TFreeImageDib mapped(fi.ToneMapping(Dib, FITMO_DRAGO03, 0, 0));
        if (mapped)
            return fi.ConvertTo32Bits(mapped.Get());
        break;
    }
    default:
        break;
    }
    // Other pixel types, and failed tone maps, go through ConvertToStandardType with scaling on;
    // Opaque stays true for them.
    TFreeImageDib standard(fi.ConvertToStandardType(Dib, TRUE));
    return standard ? fi.ConvertTo32Bits(standard.Get()) : nullptr;
}

} // namespace

bool DibToBitmap32(FIBITMAP* Dib, TBitmap32& Bitmap) {
    if (!Dib)
        return false;
    const TFreeImageFunctions& fi = FreeImage();
    TFreeImageDib converted;
    FIBITMAP* source = Dib;
    bool opaque = false;
    // A 32-bit standard bitmap is read directly, and opaque stays false, so its alpha is kept.
    if (fi.GetImageType(Dib) != FIT_BITMAP || fi.GetBPP(Dib) != 32) {
        converted.Reset(ConvertTo32(Dib, opaque));
        if (!converted)
            return false;
        source = converted.Get();
    }
    const int32_t w = int32_t(fi.GetWidth(source));
    const int32_t h = int32_t(fi.GetHeight(source));
    const BYTE* bits = fi.GetBits(source);
    // These checks run before SetSize, so Bitmap stays untouched on failure.
    if (w <= 0 || h <= 0 || !bits)
        return false;
    const size_t pitch = fi.GetPitch(source);
    Bitmap.SetSize(w, h);
    // The library's rows run bottom-up.
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(Bitmap.ScanLine(h - 1 - y), bits + size_t(y) * pitch, size_t(w) * 4);
    // The OR sets alpha to 255 and leaves the colour bytes as they are.
    if (opaque)
        for (uint32_t& p : Bitmap.Bits)
            p |= 0xFF000000u;
    return true;
}

FIBITMAP* Bitmap32ToDib(const TBitmap32& Bitmap) {
    if (Bitmap.Empty())
        return nullptr;
    const TFreeImageFunctions& fi = FreeImage();
    FIBITMAP* dib = fi.Allocate(Bitmap.Width, Bitmap.Height, 32, FI_RGBA_RED_MASK,
                                FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK);
    if (!dib)
        return nullptr;
    BYTE* bits = fi.GetBits(dib);
    const size_t pitch = fi.GetPitch(dib);
    // Row y goes to library row Height-1-y, the mirror of DibToBitmap32, so a round trip keeps the
    // picture upright.
    for (int32_t y = 0; y < Bitmap.Height; ++y)
        std::memcpy(bits + size_t(Bitmap.Height - 1 - y) * pitch, Bitmap.ScanLine(y),
                    size_t(Bitmap.Width) * 4);
    return dib;
}

QByteArray FreeImagePath(const QString& FileName) {
    return EncodeFileName(FileName);
}

FIBITMAP* FreeImageLoad(int32_t FormatId, const QString& FileName, int32_t Flags) {
    // A negative FormatId is an unknown format and loads nothing.
    if (FormatId < 0)
        return nullptr;
    if (IsNewFormat(FormatId)) {
        int32_t width = 0, height = 0;
        // The size limit applies only when NewFormatSize can read the size; otherwise decoding
        // goes ahead.
        if (NewFormatSize(FormatId, FileName, width, height) && PictureTooLarge(width, height))
            return nullptr;
        TBitmap32 decoded;
        // The caller owns the returned bitmap and must unload it.
        return DecodeNewFormat(FormatId, FileName, decoded) ? Bitmap32ToDib(decoded) : nullptr;
    }
    TPictureFile file(FileName);
    return file.Load(FormatId, Flags);
}

void JPEGOriginalSizeOf(FIBITMAP* Dib, int32_t& Width, int32_t& Height) {
    const TFreeImageFunctions& fi = FreeImage();
    // strnlen keeps the read within the tag length; e.g. " 1024 " trims to 1024, while an empty or
    // non-numeric value gives -1.
    auto value = [&](const char* Key) -> int32_t {
        FITAG* tag = nullptr;
        if (!fi.GetMetadata(FIMD_COMMENTS, Dib, Key, &tag) || !tag)
            return -1;
        const char* text = static_cast<const char*>(fi.GetTagValue(tag));
        const DWORD length = fi.GetTagLength(tag);
        if (!text || length == 0)
            return -1;
        bool ok = false;
        const int32_t v = QByteArray(text, int(strnlen(text, length))).trimmed().toInt(&ok);
        return ok ? v : -1;
    };
    Width = value("OriginalJPEGWidth");
    Height = value("OriginalJPEGHeight");
}

bool RescaleDibInto(FIBITMAP* Dib, int32_t Width, int32_t Height, int32_t Filter,
                    TBitmap32& Bitmap) {
    const TFreeImageFunctions& fi = FreeImage();
    // Non-positive target sizes are refused before the library is called.
    if (Width <= 0 || Height <= 0)
        return false;
    TFreeImageDib scaled(fi.Rescale(Dib, Width, Height, FREE_IMAGE_FILTER(Filter)));
    if (!scaled) {
        // Pixel types the rescaler does not take go through 32 bits first.
        TBitmap32 full;
        if (!DibToBitmap32(Dib, full))
            return false;
        TFreeImageDib standard(Bitmap32ToDib(full));
        if (!standard)
            return false;
        scaled.Reset(fi.Rescale(standard.Get(), Width, Height, FREE_IMAGE_FILTER(Filter)));
        if (!scaled)
            return false;
    }
    return DibToBitmap32(scaled.Get(), Bitmap);
}
