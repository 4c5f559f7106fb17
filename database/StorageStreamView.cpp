/*
 * Parses a container that lies whole in memory (FData, FSize) without copying anything. ReadHeader
 * checks the magic, an optional sub-format filter and the version, and finds where the frames
 * begin; ReadFrames then walks them with ReadFrame. ReadFrame records the offsets of a frame's ID,
 * payload and children in a TStorageStreamFrameSpan and tells the visitor on entering and leaving.
 * It then recurses into the children with the visitor that Enter returned. The accessors decode
 * IDs and payloads from such spans, and TStorageStreamNames matches IDs against a fixed list of
 * ASCII names.
 */
#include "database/StorageStreamView.h"

#include <QtEndian>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>

namespace {

enum : uint16_t {
    ffDataLength = 0x0001,
    ffChildren = 0x0002,
    ffEncrypted = 0x0004,
    ffGroupIdentity = 0x0010,
    ffCRC = 0x0020,
};

} // namespace

int64_t TStorageStreamView::I64(int64_t At) const {
    return qFromLittleEndian<int64_t>(FData + At);
}

int32_t TStorageStreamView::ReadHeader(const TSSFID* Filter) {
    // The checks run in this order, so a short or foreign file reports not valid before a wrong
    // sub-format, and a wrong sub-format before an unsupported version.
    if (FSize < 4 || std::memcmp(FData, "NVSC", 4) != 0)
        return ssrNotValidStorageStream;
    if (Filter && (FSize < 8 || std::memcmp(FData + 4, Filter->data(), 4) != 0))
        return ssrUnexpectedSubFormat;
    if (FSize < 10)
        return ssrNotValidStorageStream;
    MajorVersion = FData[8];
    MinorVersion = FData[9];
    if (MajorVersion >= 4)
        return ssrNotSupportedVersion;
    if (FSize < 20)
        return ssrNotValidStorageStream;
    const uint16_t flags = qFromLittleEndian<uint16_t>(FData + 10);
    UTF8Names = flags & 0x0001;
    // Frames start after 20 fixed bytes, plus 4 for a CRC and 16 for a GUID from major version 2
    // on. Flags 0x0006 at version 2 give 40.
    int64_t pos = 20;
    if (flags & 0x0002)
        pos += 4; // whole-stream CRC, not checked by a load
    if (MajorVersion >= 2 && (flags & 0x0004))
        pos += 16; // global encryption GUID
    if (pos > FSize)
        return ssrNotValidStorageStream;
    FFramesStart = pos;
    return ssrSuccess;
}

void TStorageStreamView::ReadFrames(TStorageStreamVisitor& Visitor) {
    int64_t pos = FFramesStart;
    // The first frame that fails to read ends the walk, and the bytes after it are skipped.
    while (pos < FSize && ReadFrame(pos, FSize, 0, &Visitor)) {
    }
}

bool TStorageStreamView::ReadID(int64_t& Pos, int64_t Limit, TStorageStreamFrameSpan& Frame) const {
    Frame.IDOffset = Pos;
    if (UTF8Names) {
        while (Pos < Limit) {
            if (FData[Pos++] == 0) {
                // The length leaves out the zero byte, and Pos ends past it.
                Frame.IDLength = Pos - 1 - Frame.IDOffset;
                return true;
            }
        }
        return false;
    }
#if defined(__SSE2__)
    // Eight units at a time: most IDs end within the first sixteen bytes.
    const __m128i zero = _mm_setzero_si128();
    // Pos stays an even distance from IDOffset, so each 16-bit lane is one unit and the mask has
    // two bits per zero unit. For "AB" (41 00 42 00 00 00 ...) the first set bit is 4, so IDLength
    // is 4 and Pos moves 6 on.
    while (Pos + 16 <= Limit) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(FData + Pos));
        const unsigned ends = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(units, zero)));
        if (ends) {
            const int at = __builtin_ctz(ends); // the low byte of the first zero unit
            Frame.IDLength = Pos + at - Frame.IDOffset;
            Pos += at + 2;
            return true;
        }
        Pos += 16;
    }
#endif
    // The last bytes, fewer than 16, are checked a unit at a time, and an odd trailing byte is
    // never read.
    while (Pos + 2 <= Limit) {
        const bool zero = (FData[Pos] | FData[Pos + 1]) == 0;
        Pos += 2;
        if (zero) {
            Frame.IDLength = Pos - 2 - Frame.IDOffset;
            return true;
        }
    }
    return false;
}

bool TStorageStreamView::IDValid(const TStorageStreamFrameSpan& Frame) const {
    if (UTF8Names) {
        const QString id = ID(Frame);
        return !id.isEmpty() && !id.contains(QChar(0)) && !id.contains(QStringLiteral("\r\n"));
    }
    if (Frame.IDLength == 0)
        return false;
    const uint8_t* u = FData + Frame.IDOffset;
    const uint8_t* end = u + Frame.IDLength;
    // A carriage return unit followed by a line feed unit; carriage returns are rare.
    for (const uint8_t* cr = u;
         (cr = static_cast<const uint8_t*>(std::memchr(cr, '\r', size_t(end - cr)))) != nullptr;
         ++cr) {
        // Only a carriage return at an even offset starts a unit, so the unit 0x0D0A (bytes 0A 0D)
        // does not count.
        if ((cr - u) % 2 == 0 && cr + 3 < end && cr[1] == 0 && cr[2] == '\n' && cr[3] == 0)
            return false;
    }
    return true;
}

QString TStorageStreamView::ID(const TStorageStreamFrameSpan& Frame) const {
    const uint8_t* at = FData + Frame.IDOffset;
    if (UTF8Names)
        return QString::fromUtf8(reinterpret_cast<const char*>(at), qsizetype(Frame.IDLength));
    QString id(qsizetype(Frame.IDLength / 2), Qt::Uninitialized);
    qFromLittleEndian<quint16>(at, id.size(), id.data());
    return id;
}

bool TStorageStreamView::IDIs(const TStorageStreamFrameSpan& Frame, const char* Name,
                              int64_t NameLength) const {
    if (UTF8Names)
        return ID(Frame) == QLatin1String(Name, qsizetype(NameLength));
    // Name is ASCII with each character one unit with a zero high byte, so "ID" matches only the
    // bytes 49 00 44 00.
    if (Frame.IDLength != 2 * NameLength)
        return false;
    const uint8_t* u = FData + Frame.IDOffset;
    for (int64_t k = 0; k < NameLength; ++k)
        if (u[2 * k] != uint8_t(Name[k]) || u[2 * k + 1] != 0)
            return false;
    return true;
}

// One frame and its children at Pos, in the container reader's steps, leaving Pos where that
// reader leaves its stream.
bool TStorageStreamView::ReadFrame(int64_t& Pos, int64_t Limit, int Depth,
                                   TStorageStreamVisitor* Visitor) {
    TStorageStreamFrameSpan f;
    if (!ReadID(Pos, Limit, f) || !IDValid(f) || Depth > MaxDepth)
        return false;
    // The fixed fields are an 8-byte size counting every byte after them, 2 bytes of flags and a
    // type byte.
    if (Limit - Pos < 11)
        return false;
    int64_t size = I64(Pos);
    f.Flags = qFromLittleEndian<uint16_t>(FData + Pos + 8);
    f.Type = TStorageStreamFrameType(FData[Pos + 10]);
    Pos += 11;
    // A size beyond the whole file is rejected before any field is taken.
    if (size < 0 || size > FSize)
        return false;
    int64_t avail = Limit - Pos;
    // Each optional field uses up both the size left and the bytes before Limit, and going below
    // zero on either fails the frame.
    auto take = [&size, &avail](int64_t n) {
        size -= n;
        avail -= n;
        return size >= 0 && avail >= 0;
    };
    if (f.Flags & ffGroupIdentity) {
        if (!take(8))
            return false;
        f.Group = I64(Pos);
        Pos += 8;
    }
    if (f.Flags & ffEncrypted) {
        if (!take(1))
            return false;
        const uint8_t method = FData[Pos++];
        // Method 255 carries 16 more bytes only from major version 2 on.
        if (MajorVersion >= 2 && method == 255) {
            if (!take(16))
                return false;
            Pos += 16;
        }
    }
    // The optional fields come in this fixed order; the data length and CRC are skipped, not read.
    if (f.Flags & ffDataLength) {
        if (!take(8))
            return false;
        Pos += 8;
    }
    if (f.Flags & ffCRC) {
        if (!take(4))
            return false;
        Pos += 4;
    }
    int64_t childArea = 0;
    const bool parent = f.Flags & ffChildren;
    if (parent) {
        if (!take(8))
            return false;
        childArea = I64(Pos);
        Pos += 8;
        if (childArea < 0 || childArea > size)
            return false;
        // What is left of size after the child area is the payload: size 58 with a child area of
        // 40 leaves 10.
        size -= childArea;
    }
    if (size > avail)
        return false;
    // The frame's last bytes and the next frame lie a whole payload away (a picture of a
    // database entry): asked for now, they arrive while this frame's own children are read.
    if (parent && size + childArea > 1024) {
        const uintptr_t end =
            reinterpret_cast<uintptr_t>(FData + Pos) + uintptr_t(size + childArea);
        for (uintptr_t at = end - 256; at <= end; at += 64)
            __builtin_prefetch(reinterpret_cast<const void*>(at));
    }
    f.PayloadOffset = Pos;
    f.PayloadSize = size;
    Pos += size;
    if (parent) {
        f.ChildrenOffset = Pos;
        f.ChildrenSize = childArea;
    }
    // Enter may return null. The children are then still walked to find where they end, but no
    // visitor hears of them.
    TStorageStreamVisitor* children = Visitor ? Visitor->Enter(f, Depth) : nullptr;
    bool kept = true;
    if (parent) {
        const int64_t end = Pos + childArea;
        // A child area reaching past Limit is cut at Limit, so Pos cannot reach end and the frame
        // fails.
        const int64_t childLimit = std::min(end, Limit);
        while (Pos < childLimit && ReadFrame(Pos, childLimit, Depth + 1, children)) {
        }
        // Children that do not fill their area exactly leave the rest unreadable.
        kept = Pos == end;
    }
    if (Visitor)
        Visitor->Leave(f, Depth, kept);
    // A failure here stops the parent's loop over its siblings and, at the top level, ReadFrames.
    return kept;
}

int32_t TStorageStreamView::Integer32(const TStorageStreamFrameSpan& Frame) const {
    uint8_t b[4] = {};
    // A payload shorter than 4 bytes fills the low bytes and leaves the rest zero: 01 02 gives
    // 0x0201, and an empty payload gives 0.
    std::memcpy(b, Payload(Frame), size_t(std::min<int64_t>(Frame.PayloadSize, 4)));
    return qFromLittleEndian<int32_t>(b);
}

uint64_t TStorageStreamView::IntegerU64(const TStorageStreamFrameSpan& Frame) const {
    uint8_t b[8] = {};
    std::memcpy(b, Payload(Frame), size_t(std::min<int64_t>(Frame.PayloadSize, 8)));
    return qFromLittleEndian<uint64_t>(b);
}

QString TStorageStreamView::Text(const TStorageStreamFrameSpan& Frame) const {
    return StorageStreamText(Payload(Frame), qsizetype(Frame.PayloadSize));
}

// Each ASCII name is stored as UTF-16 little-endian units without a terminator, the same bytes as
// an ID in a UTF-16 container, so Find can compare with memcmp.
TStorageStreamNames::TStorageStreamNames(std::initializer_list<const char*> Names) : FNames(Names) {
    for (const char* name : Names) {
        QByteArray units;
        for (const char* c = name; *c; ++c) {
            units.append(*c);
            units.append('\0');
        }
        FUnits.push_back(units);
    }
}

// Returns the index of the first matching name, or -1 when none matches; with duplicate names the
// earlier one wins.
int TStorageStreamNames::Find(const TStorageStreamView& View,
                              const TStorageStreamFrameSpan& Frame) const {
    if (View.UTF8Names) {
        for (size_t k = 0; k < FNames.size(); ++k)
            if (View.IDIs(Frame, FNames[k], int64_t(std::strlen(FNames[k]))))
                return int(k);
        return -1;
    }
    const uint8_t* id = View.Bytes(Frame.IDOffset);
    for (size_t k = 0; k < FUnits.size(); ++k)
        if (FUnits[k].size() == Frame.IDLength &&
            std::memcmp(FUnits[k].constData(), id, size_t(Frame.IDLength)) == 0)
            return int(k);
    return -1;
}
