#pragma once
// Reading and writing the container's bytes: header, frame layout and sizes.

#include "database/StorageStream.h"

#include <unordered_map>

// A frame ID can be written: not empty, no character 0, no carriage return + line feed.
bool StorageStreamIDValid(const QString& ID);

class TStorageStreamWriter {
public:
    explicit TStorageStreamWriter(const TStorageStream& Container) : FContainer(Container) {}

    int64_t IDLength(const QString& ID) const;
    // Size field of a frame by the layout rules; ChildArea gets the children's total length.
    int64_t FrameSize(const TStorageStreamFrame& Frame, int64_t* ChildArea = nullptr) const;
    int64_t FramesLength(const TStorageStreamFramesBase& List) const;
    int64_t TotalSize() const; // header included

    // Result codes; the stream position ends after the container.
    int32_t SaveDataToStream(TStream& Stream);

private:
    bool EncryptionGUIDWritten(const TStorageStreamFrame& Frame) const;
    void WriteAllFrames(TStream& Stream, TStorageStreamFramesBase& List);
    const TStorageStream& FContainer;
    // Sizes of one save, so a deep tree is walked once and not once per level.
    mutable std::unordered_map<const TStorageStreamFrame*, std::pair<int64_t, int64_t>> FSizes;
    bool FCacheSizes = false;
};

class TStorageStreamReader {
public:
    // Source: the stream the frames view in open mode (may be null when not opening).
    TStorageStreamReader(TStorageStream& Container, TStream& Stream,
                         std::shared_ptr<TStream> Source)
        : FContainer(Container), FStream(Stream), FSource(std::move(Source)) {}

    int32_t LoadFromStream();

private:
    int32_t LoadDataFromStream();
    bool LoadFrame(TStorageStreamFramesBase& List, int64_t Limit, int Depth);
    bool ReadFrameBody(TStorageStreamFrame& Frame, int64_t Limit, int Depth);
    bool ReadID(int64_t Limit, QString& ID);
    void Progress();
    TStorageStream& FContainer;
    TStream& FStream;
    std::shared_ptr<TStream> FSource;
};

QUuid StorageStreamReadGUID(TStream& Stream);
void StorageStreamWriteGUID(TStream& Stream, const QUuid& GUID);
// CRC-32 of [From, end of stream) in blocks of 102,400 bytes; the position is restored.
uint32_t StorageStreamCRC32(TStream& Stream, int64_t From);
