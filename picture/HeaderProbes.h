#pragma once
// Cheap picture sizes read from the first bytes of a file, so a results entry has its size before
// anything is decoded. Each probe leaves Width and Height untouched when the check fails (the GIF
// probe zeroes them first) and returns whether it found a size.

#include <QIODevice>
#include <QString>

#include <cstdint>

bool GetPNGDimensions(QIODevice& Source, int32_t& Width, int32_t& Height);
bool GetGIFDimensions(QIODevice& Source, int32_t& Width, int32_t& Height);
bool GetBMPDimensions(QIODevice& Source, int32_t& Width, int32_t& Height);
// WebP: the lossy, lossless and extended headers.
bool GetWebPDimensions(QIODevice& Source, int32_t& Width, int32_t& Height);

bool GetPNGDimensions(const QString& FileName, int32_t& Width, int32_t& Height);
bool GetGIFDimensions(const QString& FileName, int32_t& Width, int32_t& Height);
bool GetBMPDimensions(const QString& FileName, int32_t& Width, int32_t& Height);
bool GetWebPDimensions(const QString& FileName, int32_t& Width, int32_t& Height);

// The probe of a format id, into Width and Height: 0 x 0 for formats without a probe or when
// the probe fails, -1 for a JPEG size the reduced decode does not tell. HEIF, AVIF and JPEG XL
// sizes come from their libraries' header readers.
void ProbeHeaderDimensions(const QString& FileName, int32_t FormatId, int32_t& Width,
                           int32_t& Height);

// The size a file of a format the picture library cannot read header-only claims, from its
// header (GIF, DDS, SGI, WBMP, XBM, IFF, PICT, JPEG-2000 codestream and file, MNG); false when
// the format has no such probe or the header does not tell.
bool ProbeClaimedSize(QIODevice& Source, int32_t FormatId, int64_t& Width, int64_t& Height);
