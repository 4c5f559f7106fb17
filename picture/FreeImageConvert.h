#pragma once
// Moving pixels between FreeImage bitmaps and our 32-bit bitmaps. Callers hold the library
// loaded (FreeImageLibraryLoaded()).

#include "engine/Bitmap32.h"
#include "picture/FreeImageLibrary.h"

#include <QString>

#include <cstdint>

// Owns one FreeImage bitmap and unloads it on destruction.
class TFreeImageDib {
public:
    explicit TFreeImageDib(FIBITMAP* Dib = nullptr) : FDib(Dib) {}
    ~TFreeImageDib() { Reset(); }
    TFreeImageDib(const TFreeImageDib&) = delete;
    TFreeImageDib& operator=(const TFreeImageDib&) = delete;

    FIBITMAP* Get() const { return FDib; }
    explicit operator bool() const { return FDib != nullptr; }
    void Reset(FIBITMAP* Dib = nullptr);

private:
    FIBITMAP* FDib;
};

// Copies any decoded picture into Bitmap. A 32-bit picture keeps its alpha; shallower ones get
// the same colours with alpha 255; 16-bit-per-channel ones are reduced to 8 bits (keeping alpha);
// float ones are tone-mapped. False, with Bitmap untouched, when the library cannot convert it.
bool DibToBitmap32(FIBITMAP* Dib, TBitmap32& Bitmap);

// A new 32-bit FreeImage bitmap with the pixels of Bitmap, or nullptr.
FIBITMAP* Bitmap32ToDib(const TBitmap32& Bitmap);

// Rescales a decoded picture with a FreeImage filter and copies it into Bitmap; pixel types the
// rescaler does not take go through 32 bits first.
bool RescaleDibInto(FIBITMAP* Dib, int32_t Width, int32_t Height, int32_t Filter,
                    TBitmap32& Bitmap);

// The UTF-8 (file-system encoded) path FreeImage takes.
QByteArray FreeImagePath(const QString& FileName);

// Decodes a file with the library; nullptr on failure, also for anything but a regular file and
// for a picture above the size limit (a JPEG above it decodes reduced).
FIBITMAP* FreeImageLoad(int32_t FormatId, const QString& FileName, int32_t Flags);

// The size stored by a JPEG decode with a size hint in its comments, -1 for a missing value.
void JPEGOriginalSizeOf(FIBITMAP* Dib, int32_t& Width, int32_t& Height);
