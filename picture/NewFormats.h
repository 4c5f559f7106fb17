#pragma once
// Today's photo formats the picture library does not read: HEIC/HEIF and AVIF through libheif,
// JPEG XL through libjxl. Both libraries are opened at run time by name (LOOKWISE_HEIF_LIBRARY
// and LOOKWISE_JXL_LIBRARY name other files), so the program runs without them and then simply
// does not read these files. Their format ids continue after the picture library's own.

#include "engine/Bitmap32.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

enum : int32_t {
    fiWEBP = 35, // the picture library's own id; it reads WebP itself
    fiHEIF = 100,
    fiAVIF = 101,
    fiJXL = 102,
};

constexpr bool IsNewFormat(int32_t FormatId) {
    return FormatId == fiHEIF || FormatId == fiAVIF || FormatId == fiJXL;
}

// The format of a file's first bytes: fiHEIF, fiAVIF, fiJXL or -1.
int32_t NewFormatOfBytes(const QByteArray& Head);
// The same for a file; -1 when it cannot be read.
int32_t NewFormatOfFile(const QString& FileName);

// Whether the library of a format opened (it is opened on first use).
bool NewFormatLibraryLoaded(int32_t FormatId);

// Decodes a file of a new format into Bitmap: as stored, or turned upright as the file says
// (HEIF's rotation and mirror properties, JPEG XL's orientation). False when the library is
// missing, the file does not decode, or the picture is larger than MaxNewFormatPixels.
bool DecodeNewFormat(int32_t FormatId, const QString& FileName, TBitmap32& Bitmap,
                     bool Upright = false);
// The stored size from the file's header, without decoding the pixels.
bool NewFormatSize(int32_t FormatId, const QString& FileName, int32_t& Width, int32_t& Height);

// Pictures larger than this are refused before their pixels are decoded.
constexpr int64_t MaxNewFormatPixels = int64_t(1) << 28;
