/*
 * Reads picture sizes straight from the leading bytes of a file, without decoding: PNG, GIF, BMP
 * and WebP through the Get…Dimensions probes, and a further set of formats through
 * ProbeClaimedSize. The stream probes expect the device at the start of the file and only read
 * forward, so each call consumes the bytes it looks at. The file-name overloads open the file
 * through ProbeFile and pass it to the matching stream probe. ProbeHeaderDimensions chooses a
 * probe by format id, sending JPEG to GetJPEGOriginalSize and HEIF, AVIF and JPEG XL to
 * NewFormatSize.
 */
#include "picture/HeaderProbes.h"

#include "picture/NewFormats.h"
#include "picture/PictureLoad.h"

#include "platform/FileNames.h"

#include <QFile>
#include <QRegularExpression>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// A short read and a read error (-1) both count as failure, so callers can index the whole buffer
// once this returns true.
bool ReadExactly(QIODevice& Source, void* Buffer, qint64 Size) {
    return Source.read(static_cast<char*>(Buffer), Size) == Size;
}

// The caller must supply at least 4 readable bytes. The same holds for 2 bytes in LittleEndian16
// and 4 bytes in LittleEndian32.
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

// The QFile lives only for this call and is closed when it goes out of scope. If OpenRegularFile
// fails, Width and Height are left as the caller set them.
template <typename TProbe>
bool ProbeFile(const QString& FileName, int32_t& Width, int32_t& Height, TProbe Probe) {
    QFile file;
    if (!OpenRegularFile(file, FileName))
        return false;
    return Probe(file, Width, Height);
}

// The header's first Size bytes (fewer when the file is shorter).
QByteArray Head(QIODevice& Source, qint64 Size) {
    // QIODevice::read returns an empty array on error. Every caller therefore checks the returned
    // size before using BigEndianAt or LittleEndianAt, because those two do no bounds checking of
    // their own.
    return Source.read(Size);
}

// The bytes are copied one by one: read in place, GCC's bounds check at -O2 takes the shared
// byte of an empty array for the data the caller has checked the size of.
template <typename T> T BigEndianAt(const QByteArray& Bytes, qsizetype Offset) {
    uchar b[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i)
        b[i] = uchar(Bytes.at(Offset + qsizetype(i)));
    return qFromBigEndian<T>(b);
}
// The caller must have checked that Offset + sizeof(T) is within Bytes.
template <typename T> T LittleEndianAt(const QByteArray& Bytes, qsizetype Offset) {
    uchar b[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i)
        b[i] = uchar(Bytes.at(Offset + qsizetype(i)));
    return qFromLittleEndian<T>(b);
}

// WBMP's variable-length integers: 7 bits a byte, high bit set on all but the last.
bool WbmpInteger(const QByteArray& Bytes, qsizetype& At, int64_t& Value) {
    // For example, the bytes 0x81 0x00 give (1 << 7) | 0 = 128. Five bytes allow 35 bits, so Value
    // cannot overflow. Running out of data, or finding the high bit still set on the fifth byte,
    // returns false.
    Value = 0;
    for (int i = 0; i < 5 && At < Bytes.size(); ++i) {
        const uint8_t b = uint8_t(Bytes[At++]);
        Value = Value << 7 | (b & 0x7F);
        if (!(b & 0x80))
            return true;
    }
    return false;
}

// The value of "#define <name>_<Suffix> <value>" in an XBM text.
bool XbmDefine(const QByteArray& Text, const char* Suffix, int64_t& Value) {
    // \S* lets any name prefix come before the suffix, and only the first matching define counts.
    // toLongLong fails on a number too big for 64 bits, and then the function returns false.
    const QRegularExpression pattern(
        QStringLiteral("#define\\s+\\S*%1\\s+(\\d+)").arg(QLatin1String(Suffix)));
    const auto m = pattern.match(QString::fromLatin1(Text));
    bool ok = false;
    Value = m.hasMatch() ? m.captured(1).toLongLong(&ok) : 0;
    return ok;
}

// The first box of a JPEG-2000 file or superbox payload with this type, as offset and length.
bool FindBox(const QByteArray& Bytes, qsizetype From, qsizetype To, const char* Type,
             qsizetype& Offset, qsizetype& Length) {
    // Each box has a 4-byte big-endian length and a 4-byte type. The length includes that header,
    // so the walk steps from one box start to the next until fewer than 8 bytes remain before To.
    qsizetype at = From;
    while (at + 8 <= To) {
        uint64_t length = BigEndianAt<uint32_t>(Bytes, at);
        qsizetype header = 8;
        // A length of 1 means the real 64-bit length follows the type, which makes the header 16
        // bytes.
        if (length == 1) {
            if (at + 16 > To)
                return false;
            length = BigEndianAt<quint64>(Bytes, at + 8);
            header = 16;
        } else if (length == 0) {
            // A length of 0 means the box runs to the end of the range being searched.
            length = uint64_t(To - at);
        }
        // A length shorter than its own header, or one reaching past To, is clamped to the rest of
        // the range. Each step therefore advances by at least 8 bytes and never passes To.
        if (length < uint64_t(header) || length > uint64_t(To - at))
            length = uint64_t(To - at);
        if (std::memcmp(Bytes.constData() + at + 4, Type, 4) == 0) {
            Offset = at + header;
            Length = qsizetype(length) - header;
            return true;
        }
        // If a box is not the one wanted, its whole length is skipped, including any boxes nested
        // inside it.
        at += qsizetype(length);
    }
    return false;
}

} // namespace

bool GetPNGDimensions(QIODevice& Source, int32_t& Width, int32_t& Height) {
    // The 8-byte signature is followed by the IHDR chunk's length (bytes 8–11) and its type
    // (12–15). The width and height are the first two fields of its data, at bytes 16 and 20.
    static const uint8_t Signature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    uint8_t head[24];
    if (!ReadExactly(Source, head, sizeof head) || std::memcmp(head, Signature, 8) != 0 ||
        std::memcmp(head + 12, "IHDR", 4) != 0)
        return false;
    // The whole 32-bit IHDR values: pictures may be wider than 65535 pixels.
    const uint32_t w = BigEndian32(head + 16);
    const uint32_t h = BigEndian32(head + 20);
    // Sides above INT32_MAX cannot be stored in the int32_t outputs, so the probe rejects them
    // instead of letting them wrap to negative values.
    if (w > uint32_t(std::numeric_limits<int32_t>::max()) ||
        h > uint32_t(std::numeric_limits<int32_t>::max()))
        return false;
    Width = int32_t(w);
    Height = int32_t(h);
    return true;
}

// The GIF header is the 6-byte signature and version, followed by the logical screen descriptor.
// Byte 10 of the descriptor holds the packed flags.
bool GetGIFDimensions(QIODevice& Source, int32_t& Width, int32_t& Height) {
    Width = 0;
    Height = 0;
    uint8_t head[13];
    if (!ReadExactly(Source, head, sizeof head) || std::memcmp(head, "GIF", 3) != 0)
        return false;
    if (head[10] & 0x80) {
        // With the global colour table flag set, the low 3 bits n give 2 << n entries of 3 bytes
        // each. For example, n = 7 gives 256 entries, so 768 bytes are skipped.
        const qint64 table = 3 * (qint64(2) << (head[10] & 7));
        if (Source.skip(table) != table)
            return false;
    }
    // Walk the blocks to the first image descriptor. Extension blocks are skipped whole, so a
    // comma inside their data is not taken for an image separator.
    uint8_t byte = 0;
    // Any byte that is not a separator, an extension introducer or a trailer is skipped one at a
    // time.
    while (ReadExactly(Source, &byte, 1)) {
        if (byte == 0x2C) {
            uint8_t descriptor[10];
            // The separator is byte 0 of the descriptor's 10 bytes.
            descriptor[0] = byte;
            if (!ReadExactly(Source, descriptor + 1, 9))
                return false;
            // The image descriptor holds its left and top offsets at bytes 1 and 3, so the
            // picture's width and height are at bytes 5 and 7.
            Width = LittleEndian16(descriptor + 5);
            Height = LittleEndian16(descriptor + 7);
            return true;
        }
        // A trailer before any image descriptor means the file holds no picture.
        if (byte == 0x3B)
            return false;
        if (byte == 0x21) {
            uint8_t label = 0, length = 0;
            if (!ReadExactly(Source, &label, 1))
                return false;
            // The label is followed by sub-blocks, each starting with a length byte, and a zero
            // length ends the chain. If a read fails inside the chain, the outer loop's next read
            // also fails and the probe returns false.
            while (ReadExactly(Source, &length, 1) && length != 0)
                if (Source.skip(length) != length)
                    return false;
        }
    }
    return false;
}

bool GetBMPDimensions(QIODevice& Source, int32_t& Width, int32_t& Height) {
    uint8_t fileHeader[14];
    // "BM" read as a little-endian 16-bit value is 0x4D42.
    if (!ReadExactly(Source, fileHeader, sizeof fileHeader) || LittleEndian16(fileHeader) != 0x4D42)
        return false;
    uint8_t info[40];
    // The info header's size varies, so up to 40 bytes are taken and got records how many actually
    // arrived. The first 4 bytes give the header's size, and the checks below make sure the fields
    // they use were read.
    const qint64 got = Source.read(reinterpret_cast<char*>(info), sizeof info);
    if (got < 12)
        return false;
    int32_t w, h;
    // Any other header size is read with the 32-bit layout of the Windows headers. Widths are
    // passed through unchanged, including negative ones.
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
        // For example, a stored height of -480 gives 480.
        if (h < 0)
            h = -h;
    }
    Width = w;
    Height = h;
    return true;
}

bool GetWebPDimensions(QIODevice& Source, int32_t& Width, int32_t& Height) {
    // A 30-byte head holds the RIFF header, the "WEBP" form type and the first chunk's type and
    // length. It also holds just enough of that chunk's payload, from byte 20, for every variant
    // handled below.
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
        // VP8L packs its fields into bits, so one 32-bit read covers both 14-bit sides. For
        // example, a low field of 639 gives a width of 640.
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

// All four file-name overloads leave Width and Height unchanged when the file cannot be opened.
// The GIF one is the only one that zeroes them first.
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

// Both outputs are zeroed first, so a failed probe or an unknown id leaves 0 x 0. The only
// exception is a JPEG whose size is unknown, which gets -1 x -1.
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
        // The values are reset on failure so that the 0 x 0 rule holds whatever the new-format
        // reader left behind.
        if (!NewFormatSize(FormatId, FileName, Width, Height))
            Width = Height = 0;
        break;
    default:
        break;
    }
}

// Sizes are int64_t here because several formats store unsigned 32-bit sides. The switch mixes
// named ids with plain numbers, each marked with its format. Every branch reads only from the
// device's current position.
bool ProbeClaimedSize(QIODevice& Source, int32_t FormatId, int64_t& Width, int64_t& Height) {
    Width = Height = 0;
    switch (FormatId) {
    case fiGIF: {
        int32_t w = 0, h = 0;
        if (!GetGIFDimensions(Source, w, h))
            return false;
        Width = w;
        Height = h;
        return true;
    }
    // Bytes 4–11 hold the header's size and flags, which this probe does not use.
    case 24: { // DDS: "DDS " and the surface description, height before width
        const QByteArray h = Head(Source, 20);
        if (h.size() < 20 || !h.startsWith("DDS "))
            return false;
        Height = LittleEndianAt<uint32_t>(h, 12);
        Width = LittleEndianAt<uint32_t>(h, 16);
        return true;
    }
    // An SGI file starts with the big-endian magic 474. Its x and y sizes follow at bytes 6 and 8,
    // after the storage, bytes-per-channel and dimension fields.
    case 28: { // SGI
        const QByteArray h = Head(Source, 12);
        if (h.size() < 12 || BigEndianAt<uint16_t>(h, 0) != 474)
            return false;
        Width = BigEndianAt<uint16_t>(h, 6);
        Height = BigEndianAt<uint16_t>(h, 8);
        return true;
    }
    case fiWBMP: {
        const QByteArray h = Head(Source, 64);
        qsizetype at = 0;
        int64_t type = 0;
        // The first integer is the type field, and at least one byte must follow it for the fixed
        // header.
        if (!WbmpInteger(h, at, type) || at >= h.size())
            return false;
        // Extension headers follow the fixed header byte while its high bit is set.
        bool more = uint8_t(h[at++]) & 0x80;
        while (more && at < h.size())
            more = uint8_t(h[at++]) & 0x80;
        // Width must succeed before Height is read, because both advance the shared position at.
        return WbmpInteger(h, at, Width) && WbmpInteger(h, at, Height);
    }
    case 22: { // XBM
        const QByteArray h = Head(Source, 4096);
        // The header's define lines usually sit at the top of the text, so 4096 bytes are
        // searched. Width is written even when the height define is missing.
        return XbmDefine(h, "_width", Width) && XbmDefine(h, "_height", Height);
    }
    case 5: { // IFF: the bitmap header chunk of the form
        const QByteArray h = Head(Source, 4096);
        if (h.size() < 12 || !h.startsWith("FORM"))
            return false;
        // Chunks start after the FORM id, its length and the 4-byte form type. Each chunk has a
        // 4-byte id, then a big-endian length, then its data. The loop needs 12 bytes so that the
        // two 16-bit BMHD sides can be read.
        for (qsizetype at = 12; at + 12 <= h.size();) {
            const uint32_t length = BigEndianAt<uint32_t>(h, at + 4);
            if (std::memcmp(h.constData() + at, "BMHD", 4) == 0) {
                Width = BigEndianAt<uint16_t>(h, at + 8);
                Height = BigEndianAt<uint16_t>(h, at + 10);
                return true;
            }
            // A length larger than the whole buffer cannot be skipped inside the head, so the walk
            // gives up.
            if (length > uint32_t(h.size()))
                return false;
            // Odd-length chunks are followed by one pad byte. For example, a chunk of length 5
            // advances the walk by 8 + 5 + 1 = 14.
            at += 8 + qsizetype(length) + (length & 1);
        }
        return false;
    }
    case 33: { // PICT: the picture frame, after a 512-byte header or at the start
        const QByteArray h = Head(Source, 512 + 10);
        // The offset 512 is tried first, for files that carry a 512-byte preamble. A frame that is
        // empty or inverted at one offset moves the probe on to the next.
        for (qsizetype at : {qsizetype(512), qsizetype(0)}) {
            if (h.size() < at + 10)
                continue;
            const int64_t top = BigEndianAt<int16_t>(h, at + 2);
            const int64_t left = BigEndianAt<int16_t>(h, at + 4);
            const int64_t bottom = BigEndianAt<int16_t>(h, at + 6);
            const int64_t right = BigEndianAt<int16_t>(h, at + 8);
            // For example, top 0, left 0, bottom 480 and right 640 give a 640 x 480 picture.
            if (bottom > top && right > left) {
                Width = right - left;
                Height = bottom - top;
                return true;
            }
        }
        return false;
    }
    case 30: { // JPEG-2000 codestream: the SIZ segment follows the start marker
        const QByteArray h = Head(Source, 24);
        if (h.size() < 24 || BigEndianAt<uint16_t>(h, 0) != 0xFF4F ||
            BigEndianAt<uint16_t>(h, 2) != 0xFF51)
            return false;
        // SIZ holds its length and capabilities at bytes 4–7, then the reference grid's sides,
        // then the image offsets. For example, a grid width of 1024 with an x offset of 24 gives a
        // width of 1000. An offset that reaches past the grid gives a non-positive side, and the
        // probe fails.
        Width = int64_t(BigEndianAt<uint32_t>(h, 8)) - BigEndianAt<uint32_t>(h, 16);
        Height = int64_t(BigEndianAt<uint32_t>(h, 12)) - BigEndianAt<uint32_t>(h, 20);
        return Width > 0 && Height > 0;
    }
    case 31: { // JPEG-2000 file: the image header box of the header superbox
        const QByteArray h = Head(Source, 4096);
        qsizetype at = 0, length = 0, inner = 0, innerLength = 0;
        // The image header box is searched for only inside the payload of the jp2h superbox. It
        // needs at least 8 bytes for the two 32-bit sides.
        if (!FindBox(h, 0, h.size(), "jp2h", at, length) ||
            !FindBox(h, at, at + length, "ihdr", inner, innerLength) || innerLength < 8)
            return false;
        // ihdr stores the height before the width.
        Height = BigEndianAt<uint32_t>(h, inner);
        Width = BigEndianAt<uint32_t>(h, inner + 4);
        return true;
    }
    case fiMNG: { // the frame size, or an embedded picture's when that is larger
        const QByteArray h = Head(Source, 8192);
        // MNG's signature starts with one byte before "MNG", and its chunks begin after the 8-byte
        // signature.
        if (h.size() < 24 || std::memcmp(h.constData() + 1, "MNG", 3) != 0)
            return false;
        bool found = false;
        // Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, which together
        // give the step of 12 + length. The loop needs 16 bytes so that two 32-bit sides can be
        // read.
        for (qsizetype at = 8; at + 16 <= h.size();) {
            const uint32_t length = BigEndianAt<uint32_t>(h, at);
            const char* type = h.constData() + at + 4;
            if (std::memcmp(type, "MHDR", 4) == 0 || std::memcmp(type, "IHDR", 4) == 0 ||
                std::memcmp(type, "JHDR", 4) == 0) {
                // The MHDR frame size and a following IHDR or JHDR size are merged side by side,
                // taking the larger value for each.
                Width = std::max<int64_t>(Width, BigEndianAt<uint32_t>(h, at + 8));
                Height = std::max<int64_t>(Height, BigEndianAt<uint32_t>(h, at + 12));
                found = true;
                // The walk stops at the first embedded picture header. Only a frame header (MHDR)
                // lets it carry on to look for one.
                if (type[0] != 'M')
                    break;
            }
            if (length > uint32_t(h.size()))
                break;
            at += 12 + qsizetype(length);
        }
        return found;
    }
    default:
        return false;
    }
}
