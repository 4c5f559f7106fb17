#pragma once
// A picture file opened for the picture library: a regular file only (a FIFO or folder named
// like a picture is never opened), found by its name's own bytes, read through the library's
// handle functions, and checked against the picture size limit before anything is decoded.

#include "picture/FreeImageLibrary.h"

#include <QString>

#include <cstdint>
#include <cstdio>

class TPictureFile {
public:
    explicit TPictureFile(const QString& FileName);
    ~TPictureFile();
    TPictureFile(const TPictureFile&) = delete;
    TPictureFile& operator=(const TPictureFile&) = delete;

    bool IsOpen() const { return FFile != nullptr; }

    // The library's format id by content (the first Size bytes), or -1.
    int32_t FileTypeByContent(int Size = 16);

    // The size the file claims, without decoding its pixels: header-only when the library can,
    // otherwise from our header probes. False when neither tells.
    bool ClaimedSize(int32_t FormatId, int64_t& Width, int64_t& Height);

    // Decodes the file as FormatId with Flags; nullptr on failure. A picture claiming more
    // pixels than the limit is refused, unless it is a JPEG, which then decodes reduced (the
    // size hint in Flags is lowered as far as needed). Refused tells which happened.
    FIBITMAP* Load(int32_t FormatId, int32_t Flags, bool* Refused = nullptr);

private:
    void Rewind();
    FILE* FFile = nullptr;
};

// The JPEG size hint (the longer side the decoder may scale down to) that brings a picture of
// the claimed size under the limit, combined with the one Flags already asks for; 0 when even
// the smallest scale stays above it.
int32_t JPEGHintWithinLimit(int64_t Width, int64_t Height, int32_t Flags);
