#pragma once
// Writing a container front to back without a frame tree in memory, for a writer that knows the
// size of every frame before it writes it (a picture database of any size). The bytes are those
// the container itself writes for the same frames.

#include "database/StorageStreamStreams.h"
#include "database/StorageStreamTypes.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

class TStorageStreamSequentialWriter {
public:
    // Writes to Target in pieces of BufferSize bytes; memory stays at that whatever is written.
    explicit TStorageStreamSequentialWriter(TStream& Target, int64_t BufferSize = 1 << 20);

    // The header of a container with UTF-16 frame IDs, no CRC and no global GUID whose frames
    // take FramesLength bytes.
    void WriteHeader(const TSSFID& ID, uint8_t MajorVersion, uint8_t MinorVersion,
                     int64_t FramesLength);
    // The fields of a frame up to its payload. A frame with children (ChildArea >= 0, their
    // total length) is followed by its payload and then by them.
    void WriteFrameStart(const QString& ID, TStorageStreamFrameType Type, int64_t PayloadSize,
                         int64_t ChildArea = -1);
    void WriteBytes(const void* Data, int64_t Count);
    // Passes on what is buffered; throws EStreamError when the target takes less.
    void Flush();

    // The bytes a frame takes in all: ID, fixed fields, payload and children.
    static int64_t FrameLength(const QString& ID, int64_t PayloadSize, int64_t ChildArea = -1);

private:
    TStream& FTarget;
    std::vector<uint8_t> FBuffer;
    size_t FUsed = 0;
};

// The payloads of the setters, for writers that lay out frames themselves.
QByteArray StorageStreamTextPayload(const QString& Text); // as SetText
QByteArray StorageStreamInteger32Payload(int32_t Value);
QByteArray StorageStreamIntegerU64Payload(uint64_t Value);
