#pragma once
// Turning picture files into 32-bit bitmaps: compare objects of exactly the compare size, and
// full-size or boxed pictures for display. Every function may run on several threads at once.
// Without the picture library, compare objects come from Qt's image readers.

#include "engine/Bitmap32.h"
#include "engine/LumoTypes.h"

#include <QImage>
#include <QString>

#include <cstdint>

// TLumoLoadParameters::Mode values.
enum : int32_t {
    lmResampled = 1,     // decode at full size, then resample to Width x Height
    lmFastResampled = 2, // as 1, but a JPEG is first decoded at a reduced size (DCT scaling)
};

// Format ids of the picture library that the loaders treat specially.
enum : int32_t {
    fiUnknown = -1,
    fiBMP = 0,
    fiJPEG = 2,
    fiMNG = 6,
    fiPCD = 9,
    fiPNG = 13,
    fiTARGA = 17,
    fiWBMP = 19,
    fiCUT = 21,
    fiGIF = 25,
};

// The library's format id of a file, by content first, then by extension; -1 when unknown, when
// the library is missing, and always for ".ICO" and ".ANI".
int32_t GetFreeImageFileType(const QString& FileName);

// Why loading this file is refused for the size its header claims (a decompression bomb),
// or empty. See PictureSizeLimit.h.
QString PictureSizeRefusal(const QString& FileName);

// Creates Obj's image object and loads it (lrOK, lrFailed, lrLoadFailed). Obj.FileName is set,
// the other fields are zero. With SkipLoading the object stays empty and the result is
// lrLoadFailed.
int32_t LumoLoadObject(TLumoObject& Obj, const TLumoLoadParameters& Parameters,
                       bool SkipLoading = false) noexcept;
// The inner step of LumoLoadObject; needs the image object (lrOK, lrException, lrLoadFailed).
int32_t LumoLoadPicture(TLumoObject& Obj, const TLumoLoadParameters& Parameters,
                        bool SkipLoading = false) noexcept;

// The loader of compare objects: Width x Height exactly (or the picture fitted into that box,
// never enlarged, with KeepAspect). DecodedWidth/Height get the picture's own size. A
// JPEGSizeHint > 0 lets the JPEG decoder scale down to no less than that longer side first.
bool LoadPicture32Resampled(const QString& FileName, TBitmap32& Bitmap, int32_t Width,
                            int32_t Height, int32_t Filter, int32_t& DecodedWidth,
                            int32_t& DecodedHeight, bool KeepAspect, int32_t& FormatId,
                            int32_t JPEGSizeHint = 0);

// The display loaders below read with Qt's readers when the picture library is missing.

// Full size. With a SizeHint a JPEG decodes reduced and Width/Height still tell its true size.
bool LoadPicture32(const QString& FileName, TBitmap32& Bitmap, int32_t& Width, int32_t& Height,
                   int32_t& FormatId, int32_t SizeHint = 0);
// Full size, with the decoded picture's bits per pixel.
bool LoadPicture32Info(const QString& FileName, TBitmap32& Bitmap, int32_t& FormatId,
                       int32_t& Width, int32_t& Height, int32_t& BitsPerPixel,
                       int32_t SizeHint = 0);
// Fitted into a BoxWidth x BoxHeight box keeping the proportions, never enlarged (thumbnails).
bool LoadPicture32Fit(const QString& FileName, TBitmap32& Bitmap, int32_t BoxWidth,
                      int32_t BoxHeight, int32_t Filter, int32_t& DecodedWidth,
                      int32_t& DecodedHeight, int32_t& FormatId, bool KeepAspect = true);
// A picture file held in memory, at full size.
bool LoadPicture32FromMemory(const void* Data, size_t Size, TBitmap32& Bitmap);

// A JPEG's size from a reduced 32-pixel decode (a small one decodes whole).
bool GetJPEGOriginalSize(const QString& FileName, int32_t& Width, int32_t& Height);
// Format id, bits per pixel and size of a picture; with a SizeHint a JPEG decodes reduced.
bool GetPictureInfo(const QString& FileName, int32_t& FormatId, int32_t& BitsPerPixel,
                    int32_t& Width, int32_t& Height, int32_t SizeHint = 0);

// Saves a picture with the library (format id, its save flags); JPEG and GIF, or Force24Bits,
// go through 24 bits, GIF then through a 256-colour palette. False when nothing was saved.
bool SaveBitmapHandleToFile(const TBitmap32& Bitmap, const QString& FileName, int32_t FormatId,
                            int32_t Flags, bool Force24Bits);
bool SaveBitmapHandleToFile(const QImage& Image, const QString& FileName, int32_t FormatId,
                            int32_t Flags, bool Force24Bits);

// The picture in a QImage (Format_ARGB32) and back; both copy.
QImage Bitmap32ToQImage(const TBitmap32& Bitmap);
TBitmap32 QImageToBitmap32(const QImage& Image);
