// Feeds arbitrary bytes to the PNG, GIF, BMP and WebP header probes, the claimed-size probes of
// the formats the picture library cannot read header-only, and the new formats' sniffer.

#include "picture/HeaderProbes.h"
#include "picture/NewFormats.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    QByteArray bytes(reinterpret_cast<const char*>(Data), qsizetype(Size));
    using TProbe = bool (*)(QIODevice&, int32_t&, int32_t&);
    for (TProbe probe : {TProbe(GetPNGDimensions), TProbe(GetGIFDimensions),
                         TProbe(GetBMPDimensions), TProbe(GetWebPDimensions)}) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        int32_t w = 0, h = 0;
        probe(buffer, w, h);
    }
    for (int32_t format : {5, 6, 19, 22, 24, 25, 28, 30, 31, 33}) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        int64_t w = 0, h = 0;
        ProbeClaimedSize(buffer, format, w, h);
    }
    NewFormatOfBytes(bytes);
    return 0;
}
