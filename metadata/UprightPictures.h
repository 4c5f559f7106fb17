#pragma once
// Pictures for display, turned upright as their files ask: the EXIF orientation tag of JPEG,
// TIFF, PNG and WebP files, and the rotation and mirror that HEIF and JPEG XL files carry in
// their own headers. Comparisons never use these: compare objects stay as stored.

#include "engine/Bitmap32.h"

#include <QString>

#include <cstdint>

// The EXIF orientation (1..8) a JPEG, TIFF, PNG or WebP file asks to be shown in; 1 when it has
// none or an invalid one.
int32_t ExifOrientationOf(const QString& FileName);

// As LoadPicture32 (full size); with Upright the picture and Width x Height are turned as the
// file asks.
bool LoadPicture32Upright(const QString& FileName, TBitmap32& Bitmap, int32_t& Width,
                          int32_t& Height, int32_t& FormatId, bool Upright);
// As LoadPicture32Fit (into a box, keeping the proportions, never enlarged); with Upright the
// turned picture is fitted, and DecodedWidth x DecodedHeight are its turned sides.
bool LoadPicture32FitUpright(const QString& FileName, TBitmap32& Bitmap, int32_t BoxWidth,
                             int32_t BoxHeight, int32_t Filter, int32_t& DecodedWidth,
                             int32_t& DecodedHeight, int32_t& FormatId, bool Upright);
