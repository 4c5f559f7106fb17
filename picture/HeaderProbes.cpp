#include "picture/HeaderProbes.h"

#include "picture/NewFormats.h"
#include "picture/PictureLoad.h"

#include <QFile>

#include <cstring>
#include <limits>

namespace {

bool ReadExactly(QIODevice& Source, void* Buffer, qint64 Size) {
    return Source.read(static_cast<char*>(Buffer), Size) == Size;
}

uint32_t BigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint16_t LittleEndian16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
int32_t LittleEndian32(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                   uint32_t(p[3]) << 24);
}

template <typename TProbe>
bool ProbeFile(const QString& FileName, int32_t& Width, int32_t& Height, TProbe Probe) {
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return Probe(file, Width, Height);
}

} // namespace

bool GetPNGDimensions(QIODevice& Source, int32_t& Width, int32_t& Height) {
    static const uint8_t Signature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    uint8_t head[24];
    if (!ReadExactly(Source, head, sizeof head) || std::memcmp(head, Signature, 8) != 0 ||
        std::memcmp(head + 12, "IHDR", 4) != 0)
        return false;
    // The whole 32-bit IHDR values: pictures may be wider than 65535 pixels.
    const uint32_t w = BigEndian32(head + 16);
    const uint32_t h = BigEndian32(head + 20);
    if (w > uint32_t(std::numeric_limits<int32_t>::max()) ||
        h > uint32_t(std::numeric_limits<int32_t>::max()))
        return false;
    Width = int32_t(w);
    Height = int32_t(h);
    return true;
}

bool GetGIFDimensions(QIODevice& Source, int32_t& Width, int32_t& Height) {
    Width = 0;
    Height = 0;
    uint8_t head[13];
    if (!ReadExactly(Source, head, sizeof head) || std::memcmp(head, "GIF", 3) != 0)
        return false;
    if (head[10] & 0x80) {
        const qint64 table = 3 * (qint64(2) << (head[10] & 7));
        if (Source.skip(table) != table)
            return false;
    }
    // Walk the blocks to the first image descriptor. Extension blocks are skipped whole, so a
    // comma inside their data is not taken for an image separator.
    uint8_t byte = 0;
    while (ReadExactly(Source, &byte, 1)) {
        if (byte == 0x2C) {
            uint8_t descriptor[10];
            // The separator is byte 0 of the descriptor's 10 bytes.
            descriptor[0] = byte;
            if (!ReadExactly(Source, descriptor + 1, 9))
                return false;
            Width = LittleEndian16(descriptor + 5);
            Height = LittleEndian16(descriptor + 7);
            return true;
        }
        if (byte == 0x3B)
            return false;
        if (byte == 0x21) {
            uint8_t label = 0, length = 0;
            if (!ReadExactly(Source, &label, 1))
                return false;
            while (ReadExactly(Source, &length, 1) && length != 0)
                if (Source.skip(length) != length)
                    return false;
        }
    }
    return false;
}

bool GetBMPDimensions(QIODevice& Source, int32_t& Width, int32_t& Height) {
    uint8_t fileHeader[14];
    if (!ReadExactly(Source, fileHeader, sizeof fileHeader) || LittleEndian16(fileHeader) != 0x4D42)
        return false;
    uint8_t info[40];
    const qint64 got = Source.read(reinterpret_cast<char*>(info), sizeof info);
    if (got < 12)
        return false;
    int32_t w, h;
    if (LittleEndian32(info) == 12) {
        // OS/2 1.x core header: 16-bit sizes.
        w = LittleEndian16(info + 4);
        h = LittleEndian16(info + 6);
    } else {
        if (got < 16)
            return false;
        w = LittleEndian32(info + 4);
        h = LittleEndian32(info + 8);
        // Bottom-up pictures store a negative height; the most negative value has no size.
        if (h == std::numeric_limits<int32_t>::min())
            return false;
        if (h < 0)
            h = -h;
    }
    Width = w;
    Height = h;
    return true;
}

bool GetWebPDimensions(QIODevice& Source, int32_t& Width, int32_t& Height) {
    uint8_t head[30];
    if (!ReadExactly(Source, head, sizeof head) || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WEBP", 4) != 0)
        return false;
    const uint8_t* data = head + 20;
    if (std::memcmp(head + 12, "VP8 ", 4) == 0) {
        // A key frame: three tag bytes, the start code, then 14-bit sides.
        if (data[3] != 0x9D || data[4] != 0x01 || data[5] != 0x2A)
            return false;
        Width = LittleEndian16(data + 6) & 0x3FFF;
        Height = LittleEndian16(data + 8) & 0x3FFF;
    } else if (std::memcmp(head + 12, "VP8L", 4) == 0) {
        // The signature byte, then the sides less one in 14 bits each.
        if (data[0] != 0x2F)
            return false;
        const uint32_t bits = uint32_t(LittleEndian32(data + 1));
        Width = int32_t(bits & 0x3FFF) + 1;
        Height = int32_t((bits >> 14) & 0x3FFF) + 1;
    } else if (std::memcmp(head + 12, "VP8X", 4) == 0) {
        // Flags, then the canvas sides less one in 24 bits each.
        Width = int32_t(data[4] | data[5] << 8 | data[6] << 16) + 1;
        Height = int32_t(data[7] | data[8] << 8 | data[9] << 16) + 1;
    } else {
        return false;
    }
    return true;
}

bool GetPNGDimensions(const QString& FileName, int32_t& Width, int32_t& Height) {
    return ProbeFile(FileName, Width, Height, [](QIODevice& d, int32_t& w, int32_t& h) {
        return GetPNGDimensions(d, w, h);
    });
}

bool GetGIFDimensions(const QString& FileName, int32_t& Width, int32_t& Height) {
    Width = 0;
    Height = 0;
    return ProbeFile(FileName, Width, Height, [](QIODevice& d, int32_t& w, int32_t& h) {
        return GetGIFDimensions(d, w, h);
    });
}

bool GetBMPDimensions(const QString& FileName, int32_t& Width, int32_t& Height) {
    return ProbeFile(FileName, Width, Height, [](QIODevice& d, int32_t& w, int32_t& h) {
        return GetBMPDimensions(d, w, h);
    });
}

bool GetWebPDimensions(const QString& FileName, int32_t& Width, int32_t& Height) {
    return ProbeFile(FileName, Width, Height, [](QIODevice& d, int32_t& w, int32_t& h) {
        return GetWebPDimensions(d, w, h);
    });
}

void ProbeHeaderDimensions(const QString& FileName, int32_t FormatId, int32_t& Width,
                           int32_t& Height) {
    Width = 0;
    Height = 0;
    switch (FormatId) {
    case fiJPEG:
        if (!GetJPEGOriginalSize(FileName, Width, Height)) {
            Width = -1;
            Height = -1;
        }
        break;
    case fiPNG:
        GetPNGDimensions(FileName, Width, Height);
        break;
    case fiGIF:
        GetGIFDimensions(FileName, Width, Height);
        break;
    case fiBMP:
        GetBMPDimensions(FileName, Width, Height);
        break;
    case fiWEBP:
        GetWebPDimensions(FileName, Width, Height);
        break;
    case fiHEIF:
    case fiAVIF:
    case fiJXL:
        if (!NewFormatSize(FormatId, FileName, Width, Height))
            Width = Height = 0;
        break;
    default:
        break;
    }
}
