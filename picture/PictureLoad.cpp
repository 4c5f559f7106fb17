/*
 * Loads pictures for the compare engine and for display, choosing at each call between the picture
 * library, when it is loaded, and Qt's readers. GetFreeImageFileType picks a format id from the
 * content, then the new formats' signatures, then the file name and a few extensions. The
 * library-path loaders decode, recover the stored size of a JPEG the decoder scaled, and convert
 * or resample into a TBitmap32. The Qt path resamples to the same compare size, so compare objects
 * keep one size either way. LumoLoadObject creates the image object and fills it through
 * LumoLoadPicture. PictureSizeRefusal tells ahead of time whether the size limit would refuse a
 * file.
 */
#include "picture/PictureLoad.h"

#include "picture/FreeImageConvert.h"
#include "picture/FreeImageLibrary.h"
#include "picture/NewFormats.h"
#include "picture/PictureFile.h"
#include "picture/PictureSizeLimit.h"
#include "picture/QtPictureLoad.h"
#include "platform/FileNames.h"

#include <QBuffer>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int32_t LoadFlagsJPEGAccurate = JPEG_ACCURATE;

// Puts the hint in the upper 16 bits over JPEG_ACCURATE. Hints outside 1..65535 are dropped, so
// the shift cannot overflow. Example: 800 gives (800 << 16) | JPEG_ACCURATE.
int32_t JPEGFlags(int32_t SizeHint) {
    if (SizeHint > 0 && SizeHint <= 0xFFFF)
        return (SizeHint << 16) | LoadFlagsJPEGAccurate;
    return LoadFlagsJPEGAccurate;
}

// Only JPEG gets load flags; every other format decodes with 0.
int32_t LoadFlagsFor(int32_t FormatId, int32_t SizeHint) {
    return FormatId == fiJPEG ? JPEGFlags(SizeHint) : 0;
}

// The size of a decode: from the JPEG comments when the decoder scaled it down (asked by a size
// hint, or for the size limit), each missing value replaced by the decoded one.
void OriginalSizeOf(FIBITMAP* Dib, bool Hinted, int32_t& Width, int32_t& Height) {
    // Starts from the decoded size. A non-JPEG, or a JPEG whose comments give no size, reports
    // what was decoded.
    const TFreeImageFunctions& fi = FreeImage();
    Width = int32_t(fi.GetWidth(Dib));
    Height = int32_t(fi.GetHeight(Dib));
    if (!Hinted)
        return;
    // -1 marks a value the comments did not give.
    int32_t w = -1, h = -1;
    JPEGOriginalSizeOf(Dib, w, h);
    if (w > 0)
        Width = w;
    if (h > 0)
        Height = h;
}

// Target size of a fitted picture: the smaller of the two ratios, no enlarging, at least one
// pixel each way so extreme proportions still load.
void FitInto(int32_t SourceWidth, int32_t SourceHeight, int32_t& Width, int32_t& Height,
             bool Truncate) {
    // Example: a 200x200 box and a 400x100 source give s = min(0.5, 2.0) = 0.5, so 200x50. A
    // 100x50 source is smaller than the box both ways, so s = 1 and it stays 100x50.
    double s = double(Width) / SourceWidth;
    const double sh = double(Height) / SourceHeight;
    if (s > sh)
        s = sh;
    if (SourceWidth < Width && SourceHeight < Height)
        s = 1.0;
    auto scale = [&](int32_t v) {
        const double d = v * s;
        // Truncate rounds toward zero, so a fitted side does not round up past the box. Otherwise
        // the nearest value is used.
        const double r = Truncate ? std::trunc(d) : std::nearbyint(d);
        return int32_t(std::max(1.0, r));
    };
    Width = scale(SourceWidth);
    Height = scale(SourceHeight);
}

// Qt's readers, used when the picture library is missing. The picture is resampled to the
// compare size like the library's, so compare objects keep one size.
int32_t LoadWithQt(TLumoObject& Obj, const TLumoLoadParameters& Parameters) {
    if (Parameters.Width <= 0 || Parameters.Height <= 0)
        return lrLoadFailed;
    TQtPicture picture;
    // Fast resampled mode passes a hint of four times the larger compare side, as the library path
    // does. Other modes read at full size.
    const int32_t hint =
        Parameters.Mode == lmFastResampled ? 4 * std::max(Parameters.Width, Parameters.Height) : 0;
    if (!QtReadPicture(QString::fromUtf16(Obj.FileName), picture, false, hint))
        return lrLoadFailed;
    QImage image = picture.Image;
    // Scaled to the exact compare size with the aspect ignored, like the library path's resample
    // to Width x Height.
    if (image.width() != Parameters.Width || image.height() != Parameters.Height)
        image = image.scaled(Parameters.Width, Parameters.Height, Qt::IgnoreAspectRatio,
                             Qt::SmoothTransformation);
    Obj.ImageObject->Bitmap = QImageToBitmap32(image);
    return Obj.ImageObject->Bitmap.Empty() ? lrLoadFailed : lrOK;
}

// A full-size display load through Qt's readers.
bool LoadWithQt(const QString& FileName, TBitmap32& Bitmap, int32_t& FormatId, int32_t& Width,
                int32_t& Height, int32_t& BitsPerPixel, int32_t SizeHint) {
    TQtPicture picture;
    if (!QtReadPicture(FileName, picture, false, SizeHint))
        return false;
    FormatId = picture.FormatId;
    Width = picture.Width;
    Height = picture.Height;
    BitsPerPixel = picture.BitsPerPixel;
    Bitmap = QImageToBitmap32(picture.Image);
    return !Bitmap.Empty();
}

} // namespace

// ANI and ICO are refused by extension before any read. Exceptions are swallowed, and the id found
// so far is returned.
int32_t GetFreeImageFileType(const QString& FileName) {
    int32_t id = fiUnknown;
    try {
        const QString ext = QFileInfo(FileName).suffix().toUpper();
        if (ext == QLatin1String("ANI") || ext == QLatin1String("ICO"))
            return fiUnknown;
        // The content of regular files only; the name needs no file.
        if (FreeImageLibraryLoaded()) {
            TPictureFile file(FileName);
            id = file.FileTypeByContent(16);
        } else {
            id = QtFileTypeByContent(FileName);
        }
        if (id == fiUnknown)
            id = NewFormatOfFile(FileName);
        if (id == fiUnknown)
            id = FreeImageLibraryLoaded() ? FreeImageFormatFromFileName(FileName)
                                          : QtFileTypeByName(FileName);
        // A last resort by extension for these formats when the name lookup gives no id.
        if (id == fiUnknown) {
            if (ext == QLatin1String("TGA") || ext == QLatin1String("TARGA"))
                id = fiTARGA;
            else if (ext == QLatin1String("MNG"))
                id = fiMNG;
            else if (ext == QLatin1String("PCD"))
                id = fiPCD;
            else if (ext == QLatin1String("WBMP"))
                id = fiWBMP;
            else if (ext == QLatin1String("CUT"))
                id = fiCUT;
        }
    } catch (...) {
    }
    return id;
}

QString PictureSizeRefusal(const QString& FileName) {
    int64_t width = 0, height = 0;
    bool refused = false;
    const int32_t id = GetFreeImageFileType(FileName);
    // New formats read their size from their own header. They have no reduced decode, so being
    // over the limit means being refused.
    if (IsNewFormat(id)) {
        int32_t w = 0, h = 0;
        refused = NewFormatSize(id, FileName, w, h) && PictureTooLarge(w, h);
        width = w;
        height = h;
    } else if (FreeImageLibraryLoaded()) {
        TPictureFile file(FileName);
        // A JPEG over the limit is refused only when even the 1/8 scale stays above it, matching
        // what TPictureFile::Load does.
        refused = file.ClaimedSize(id, width, height) && PictureTooLarge(width, height) &&
                  (id != fiJPEG || JPEGHintWithinLimit(width, height, 0) == 0);
    } else {
        TQtPicture picture;
        if (QtReadPicture(FileName, picture, true)) {
            width = picture.Width;
            height = picture.Height;
            // The Qt path checks the 1/8 scale directly, with sides rounded up: 10001 gives 1251.
            refused =
                PictureTooLarge(width, height) &&
                (picture.FormatId != fiJPEG || PictureTooLarge((width + 7) / 8, (height + 7) / 8));
        }
    }
    return refused ? PictureTooLargeText(width, height) : QString();
}

int32_t LumoLoadObject(TLumoObject& Obj, const TLumoLoadParameters& Parameters,
                       bool SkipLoading) noexcept {
    int32_t result = lrOK;
    try {
        // The image object is made even when loading is skipped or fails, so callers find one
        // unless allocation threw.
        Obj.ImageObject = std::make_unique<TLumoImageObject>();
    } catch (...) {
        Obj.ImageObject.reset();
        return lrFailed;
    }
    if (SkipLoading)
        result = lrLoadFailed;
    else if (LumoLoadPicture(Obj, Parameters, false) != lrOK)
        result = lrLoadFailed;
    // ProcessedDimensions are set only after a successful load.
    if (result == lrOK) {
        Obj.ProcessedDimensions.Width = Obj.ImageObject->Bitmap.Width;
        Obj.ProcessedDimensions.Height = Obj.ImageObject->Bitmap.Height;
    }
    return result;
}

int32_t LumoLoadPicture(TLumoObject& Obj, const TLumoLoadParameters& Parameters,
                        bool SkipLoading) noexcept {
    // Skipping reports success without touching the object. LumoLoadObject handles its own skip
    // and always calls this with false.
    if (SkipLoading)
        return lrOK;
    try {
        if (!Obj.ImageObject || !Obj.FileName)
            return lrLoadFailed;
        const QString fileName = QString::fromUtf16(Obj.FileName);
        // Only regular files: a FIFO or device would block the decoder for good.
        if (!IsRegularFile(fileName))
            return lrLoadFailed;
        if (!FreeImageLibraryLoaded()) {
            // The Qt path gives no stored size, so the original size is reset to its default.
            Obj.OriginalDimensions = TLumoDimensions();
            return LoadWithQt(Obj, Parameters);
        }
        // Only the two resampled modes load, and every other mode fails. Example: fast resampled
        // at 160x120 passes a JPEG hint of 4 * 160 = 640.
        int32_t hint = 0;
        if (Parameters.Mode == lmFastResampled)
            hint = 4 * std::max(Parameters.Width, Parameters.Height);
        else if (Parameters.Mode != lmResampled)
            return lrLoadFailed;
        int32_t formatId = fiUnknown;
        if (!LoadPicture32Resampled(fileName, Obj.ImageObject->Bitmap, Parameters.Width,
                                    Parameters.Height, Parameters.Resampler,
                                    Obj.OriginalDimensions.Width, Obj.OriginalDimensions.Height,
                                    false, formatId, hint))
            return lrLoadFailed;
        return lrOK;
    } catch (...) {
        return lrException;
    }
}

bool LoadPicture32Resampled(const QString& FileName, TBitmap32& Bitmap, int32_t Width,
                            int32_t Height, int32_t Filter, int32_t& DecodedWidth,
                            int32_t& DecodedHeight, bool KeepAspect, int32_t& FormatId,
                            int32_t JPEGSizeHint) {
    if (!FreeImageLibraryLoaded())
        return false;
    try {
        FormatId = GetFreeImageFileType(FileName);
        // The hint reaches only JPEG decodes. DecodedWidth and DecodedHeight get the stored size,
        // which OriginalSizeOf recovers when a JPEG was scaled.
        const int32_t hint = FormatId == fiJPEG ? JPEGSizeHint : 0;
        TFreeImageDib dib(FreeImageLoad(FormatId, FileName, LoadFlagsFor(FormatId, hint)));
        if (!dib)
            return false;
        OriginalSizeOf(dib.Get(), FormatId == fiJPEG, DecodedWidth, DecodedHeight);
        // KeepAspect shrinks Width and Height to the stored proportions, with nearest rounding,
        // before resampling.
        if (KeepAspect)
            FitInto(DecodedWidth, DecodedHeight, Width, Height, false);
        if (!RescaleDibInto(dib.Get(), Width, Height, Filter, Bitmap))
            return false;
        return !Bitmap.Empty();
    } catch (...) {
        return false;
    }
}

bool LoadPicture32(const QString& FileName, TBitmap32& Bitmap, int32_t& Width, int32_t& Height,
                   int32_t& FormatId, int32_t SizeHint) {
    if (!FreeImageLibraryLoaded()) {
        int32_t bits = 0;
        return LoadWithQt(FileName, Bitmap, FormatId, Width, Height, bits, SizeHint);
    }
    try {
        FormatId = GetFreeImageFileType(FileName);
        const int32_t hint = FormatId == fiJPEG ? SizeHint : 0;
        TFreeImageDib dib(FreeImageLoad(FormatId, FileName, LoadFlagsFor(FormatId, hint)));
        if (!dib)
            return false;
        // The bitmap keeps the decoded size, while Width and Height report the stored size. For a
        // hinted JPEG they can be larger than the bitmap.
        OriginalSizeOf(dib.Get(), FormatId == fiJPEG, Width, Height);
        return DibToBitmap32(dib.Get(), Bitmap) && !Bitmap.Empty();
    } catch (...) {
        return false;
    }
}

bool LoadPicture32Info(const QString& FileName, TBitmap32& Bitmap, int32_t& FormatId,
                       int32_t& Width, int32_t& Height, int32_t& BitsPerPixel, int32_t SizeHint) {
    if (!FreeImageLibraryLoaded())
        return LoadWithQt(FileName, Bitmap, FormatId, Width, Height, BitsPerPixel, SizeHint);
    try {
        FormatId = GetFreeImageFileType(FileName);
        const int32_t hint = FormatId == fiJPEG ? SizeHint : 0;
        TFreeImageDib dib(FreeImageLoad(FormatId, FileName, LoadFlagsFor(FormatId, hint)));
        if (!dib)
            return false;
        OriginalSizeOf(dib.Get(), FormatId == fiJPEG, Width, Height);
        // Bits per pixel are those of the decode, before conversion to 32 bits.
        BitsPerPixel = int32_t(FreeImage().GetBPP(dib.Get()));
        return DibToBitmap32(dib.Get(), Bitmap) && !Bitmap.Empty();
    } catch (...) {
        return false;
    }
}

bool LoadPicture32Fit(const QString& FileName, TBitmap32& Bitmap, int32_t BoxWidth,
                      int32_t BoxHeight, int32_t Filter, int32_t& DecodedWidth,
                      int32_t& DecodedHeight, int32_t& FormatId, bool KeepAspect) {
    if (!FreeImageLibraryLoaded()) {
        TQtPicture picture;
        if (!QtReadPicture(FileName, picture))
            return false;
        FormatId = picture.FormatId;
        DecodedWidth = picture.Width;
        DecodedHeight = picture.Height;
        int32_t w = BoxWidth, h = BoxHeight;
        // Here FitInto takes the decoded image's own size, and rounds down to stay within the box.
        if (KeepAspect)
            FitInto(picture.Image.width(), picture.Image.height(), w, h, true);
        // Without KeepAspect the box is used as it is, so nonpositive sides fail here.
        if (w <= 0 || h <= 0)
            return false;
        const QImage fitted =
            picture.Image.size() == QSize(w, h)
                ? picture.Image
                : picture.Image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        Bitmap = QImageToBitmap32(fitted);
        return !Bitmap.Empty();
    }
    try {
        FormatId = GetFreeImageFileType(FileName);
        // No size hint, so fitting starts from the full decode.
        TFreeImageDib dib(FreeImageLoad(FormatId, FileName, LoadFlagsFor(FormatId, 0)));
        if (!dib)
            return false;
        OriginalSizeOf(dib.Get(), FormatId == fiJPEG, DecodedWidth, DecodedHeight);
        int32_t w = BoxWidth, h = BoxHeight;
        if (KeepAspect)
            FitInto(DecodedWidth, DecodedHeight, w, h, true);
        return RescaleDibInto(dib.Get(), w, h, Filter, Bitmap) && !Bitmap.Empty();
    } catch (...) {
        return false;
    }
}

bool LoadPicture32FromMemory(const void* Data, size_t Size, TBitmap32& Bitmap) {
    // Lengths beyond 32 bits are refused, since the library takes a DWORD length.
    if (!Data || Size == 0 || Size > 0xFFFFFFFFu)
        return false;
    if (!FreeImageLibraryLoaded()) {
        // fromRawData does not copy, so Data must stay valid while the reader runs.
        QByteArray bytes = QByteArray::fromRawData(static_cast<const char*>(Data), qsizetype(Size));
        QBuffer buffer(&bytes);
        TQtPicture picture;
        if (!buffer.open(QIODevice::ReadOnly) || !QtReadPicture(buffer, picture))
            return false;
        Bitmap = QImageToBitmap32(picture.Image);
        return !Bitmap.Empty();
    }
    try {
        const TFreeImageFunctions& fi = FreeImage();
        // The library only reads the block; its signature is not const.
        FIMEMORY* memory = fi.OpenMemory(static_cast<BYTE*>(const_cast<void*>(Data)), DWORD(Size));
        if (!memory)
            return false;
        const FREE_IMAGE_FORMAT id = fi.GetFileTypeFromMemory(memory, 0);
        // An unknown format skips decoding and leaves dib empty, so the call returns false.
        TFreeImageDib dib(id == FIF_UNKNOWN
                              ? nullptr
                              : fi.LoadFromMemory(id, memory, LoadFlagsFor(int32_t(id), 0)));
        fi.CloseMemory(memory);
        return dib && DibToBitmap32(dib.Get(), Bitmap) && !Bitmap.Empty();
    } catch (...) {
        return false;
    }
}

bool GetJPEGOriginalSize(const QString& FileName, int32_t& Width, int32_t& Height) {
    if (!FreeImageLibraryLoaded()) {
        TQtPicture picture;
        if (!QtReadPicture(FileName, picture, true) || picture.FormatId != fiJPEG)
            return false;
        Width = picture.Width;
        Height = picture.Height;
        return true;
    }
    try {
        // A 32-pixel hint with no other flags keeps this decode small, since only the stored size
        // is wanted.
        TFreeImageDib dib(FreeImageLoad(fiJPEG, FileName, 32 << 16));
        if (!dib)
            return false;
        // The decoder only writes the comments when it scaled; a JPEG at most 32 pixels each
        // way decodes at its own size, which is then the answer.
        OriginalSizeOf(dib.Get(), true, Width, Height);
        return true;
    } catch (...) {
        return false;
    }
}

bool GetPictureInfo(const QString& FileName, int32_t& FormatId, int32_t& BitsPerPixel,
                    int32_t& Width, int32_t& Height, int32_t SizeHint) {
    if (!FreeImageLibraryLoaded()) {
        TQtPicture picture;
        if (!QtReadPicture(FileName, picture, true))
            return false;
        FormatId = picture.FormatId;
        BitsPerPixel = picture.BitsPerPixel;
        Width = picture.Width;
        Height = picture.Height;
        return true;
    }
    try {
        FormatId = GetFreeImageFileType(FileName);
        // The JPEG hint keeps this decode small, while OriginalSizeOf still reports the stored
        // size.
        const int32_t hint = FormatId == fiJPEG ? SizeHint : 0;
        TFreeImageDib dib(FreeImageLoad(FormatId, FileName, LoadFlagsFor(FormatId, hint)));
        if (!dib)
            return false;
        BitsPerPixel = int32_t(FreeImage().GetBPP(dib.Get()));
        OriginalSizeOf(dib.Get(), FormatId == fiJPEG, Width, Height);
        return true;
    } catch (...) {
        return false;
    }
}

QImage Bitmap32ToQImage(const TBitmap32& Bitmap) {
    if (Bitmap.Empty())
        return QImage();
    // Both are ARGB32 with 4 bytes per pixel. Rows are copied one by one, Width * 4 bytes each, so
    // each side keeps its own row stride.
    QImage image(Bitmap.Width, Bitmap.Height, QImage::Format_ARGB32);
    // A failed allocation gives a null image, which is returned as it is.
    if (image.isNull())
        return image;
    for (int32_t y = 0; y < Bitmap.Height; ++y)
        std::memcpy(image.scanLine(y), Bitmap.ScanLine(y), size_t(Bitmap.Width) * 4);
    return image;
}

TBitmap32 QImageToBitmap32(const QImage& Image) {
    TBitmap32 bitmap;
    if (Image.isNull())
        return bitmap;
    // Other formats are converted first, so each source row matches the bitmap's 4-byte pixels.
    const QImage argb = Image.format() == QImage::Format_ARGB32
                            ? Image
                            : Image.convertToFormat(QImage::Format_ARGB32);
    bitmap.SetSize(argb.width(), argb.height());
    for (int32_t y = 0; y < bitmap.Height; ++y)
        std::memcpy(bitmap.ScanLine(y), argb.constScanLine(y), size_t(bitmap.Width) * 4);
    return bitmap;
}
