#pragma once
// The largest picture the loaders decode, so that a small file claiming a huge size (a
// decompression bomb: a 138-byte TIFF claiming 60000 x 60000 pixels) is refused from its header
// before any pixels are allocated. JPEGs above the limit decode at a reduced size instead. The
// limit holds for the whole process and every loader; set it once at start-up.

#include <QString>

#include <cstdint>

// 0 restores the automatic limit.
void SetMaximumPicturePixels(int64_t Pixels);
int64_t MaximumPicturePixels();
// An eighth of the memory shared by one load worker per processor, at 8 bytes a pixel (the
// decoded picture and one conversion), and at least 64 megapixels.
int64_t AutomaticMaximumPicturePixels();

// Whether a claimed size is above the limit.
bool PictureTooLarge(int64_t Width, int64_t Height);
// The text that says why a picture of this claimed size is refused.
QString PictureTooLargeText(int64_t Width, int64_t Height);
