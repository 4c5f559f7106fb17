/*
 * Lays out a container front to back through a buffer of its own: WriteHeader, then for each frame
 * WriteFrameStart, its payload through WriteBytes and then its children. FrameLength gives each
 * frame's full length, so FramesLength and ChildArea are known before anything is written.
 * WriteBytes gathers bytes in FBuffer and hands them to the target only when it is full. The
 * caller must therefore call Flush after the last frame, because no destructor passes on what is
 * still buffered.
 */
#include "database/StorageStreamSequential.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

// A BufferSize below 64 becomes 64, so a size of 0 still gives a 64-byte buffer.
TStorageStreamSequentialWriter::TStorageStreamSequentialWriter(TStream& Target, int64_t BufferSize)
    : FTarget(Target), FBuffer(size_t(BufferSize > 64 ? BufferSize : 64)) {}

void TStorageStreamSequentialWriter::Flush() {
    if (FUsed > 0)
        FTarget.WriteBuffer(FBuffer.data(), int64_t(FUsed));
    FUsed = 0;
}

void TStorageStreamSequentialWriter::WriteBytes(const void* Data, int64_t Count) {
    const auto* from = static_cast<const uint8_t*>(Data);
    while (Count > 0) {
        if (FUsed == FBuffer.size())
            Flush();
        // Large pieces go straight through once the buffer is empty.
        if (FUsed == 0 && size_t(Count) >= FBuffer.size()) {
            // With a 64-byte buffer, 100 bytes written while it is empty go out in one call. After
            // 10 buffered bytes, the same write fills 54, flushes, and buffers the last 46.
            FTarget.WriteBuffer(from, Count);
            return;
        }
        const size_t n = std::min(FBuffer.size() - FUsed, size_t(Count));
        std::memcpy(FBuffer.data() + FUsed, from, n);
        FUsed += n;
        from += n;
        Count -= int64_t(n);
    }
}

void TStorageStreamSequentialWriter::WriteHeader(const TSSFID& ID, uint8_t MajorVersion,
                                                 uint8_t MinorVersion, int64_t FramesLength) {
    uint8_t head[20] = {'N', 'V', 'S', 'C', ID[0], ID[1], ID[2], ID[3], MajorVersion, MinorVersion};
    // Flags 0 mean UTF-16 names, no whole-stream CRC and no GUID, so the frames begin right after
    // these 20 bytes.
    qToLittleEndian<uint16_t>(0, head + 10);
    qToLittleEndian<int64_t>(FramesLength, head + 12);
    WriteBytes(head, sizeof head);
}

void TStorageStreamSequentialWriter::WriteFrameStart(const QString& ID,
                                                     TStorageStreamFrameType Type,
                                                     int64_t PayloadSize, int64_t ChildArea) {
    const qsizetype n = ID.size();
    uint8_t small[256];
    QByteArray large;
    uint8_t* units = small;
    if (size_t(n) * 2 + 2 > sizeof small) {
        large.resize(2 * n + 2);
        units = reinterpret_cast<uint8_t*>(large.data());
    }
    qToLittleEndian<uint16_t>(ID.utf16(), n, units);
    units[2 * n] = units[2 * n + 1] = 0;
    WriteBytes(units, 2 * n + 2);
    const bool parent = ChildArea >= 0;
    uint8_t fields[19];
    // The size counts every byte after the 11 fixed ones, and flag 0x0002 marks children. With a
    // payload of 10 and children of 40 the size is 58, and 19 bytes are written instead of 11.
    qToLittleEndian<int64_t>(PayloadSize + (parent ? 8 + ChildArea : 0), fields);
    qToLittleEndian<uint16_t>(parent ? 0x0002 : 0, fields + 8);
    fields[10] = uint8_t(Type);
    if (parent)
        qToLittleEndian<int64_t>(ChildArea, fields + 11);
    WriteBytes(fields, parent ? 19 : 11);
}

int64_t TStorageStreamSequentialWriter::FrameLength(const QString& ID, int64_t PayloadSize,
                                                    int64_t ChildArea) {
    return 2 * int64_t(ID.size()) + 2 + 11 + PayloadSize + (ChildArea >= 0 ? 8 + ChildArea : 0);
}

QByteArray StorageStreamTextPayload(const QString& Text) {
    // The payload is a byte 1, the UTF-16 little-endian byte order mark FF FE, the units and a
    // zero unit, so "Hi" gives 9 bytes.
    QByteArray p(3 + 2 * Text.size() + 2, Qt::Uninitialized);
    p[0] = '\x01';
    p[1] = char(0xFF);
    p[2] = char(0xFE);
    qToLittleEndian<uint16_t>(Text.utf16(), Text.size(), p.data() + 3);
    p[p.size() - 2] = p[p.size() - 1] = '\0';
    return p;
}

QByteArray StorageStreamInteger32Payload(int32_t Value) {
    QByteArray p(4, Qt::Uninitialized);
    qToLittleEndian<int32_t>(Value, p.data());
    return p;
}

QByteArray StorageStreamIntegerU64Payload(uint64_t Value) {
    QByteArray p(8, Qt::Uninitialized);
    qToLittleEndian<uint64_t>(Value, p.data());
    return p;
}
