#pragma once
// Reading a container in place from memory (a mapped file) without building its frame tree, for
// readers of containers too large to hold as frames: a picture database of a million pictures
// has nine million frames. Every rule of the container's own reader holds, so a reader built on
// this sees exactly the frames a load would keep: a frame that cannot be read completely, with
// all its children, is dropped and ends the reading of its list.

#include "database/StorageStreamTypes.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <vector>

// One frame as it lies in the memory; offsets count from the container's first byte.
struct TStorageStreamFrameSpan {
    int64_t IDOffset = 0; // the ID's bytes (UTF-16LE units or UTF-8), without the terminator
    int64_t IDLength = 0;
    int64_t Group = 0; // group identity; 0 without one
    uint16_t Flags = 0;
    TStorageStreamFrameType Type = ssftUnknown;
    int64_t PayloadOffset = 0;
    int64_t PayloadSize = 0;
    int64_t ChildrenOffset = 0;
    int64_t ChildrenSize = -1; // -1 for a frame without children
};

// Told about the frames as they are read, depth first.
class TStorageStreamVisitor {
public:
    virtual ~TStorageStreamVisitor() = default;
    // The frame's own fields and payload are there; the visitor for its children, or nullptr
    // to only check them.
    virtual TStorageStreamVisitor* Enter(const TStorageStreamFrameSpan& Frame, int Depth) = 0;
    // The frame was read completely, children included, and is kept; or it is dropped, with its
    // children, and its list ends here.
    virtual void Leave(const TStorageStreamFrameSpan& Frame, int Depth, bool Kept) = 0;
};

class TStorageStreamView {
public:
    TStorageStreamView(const uint8_t* Data, int64_t Size) : FData(Data), FSize(Size) {}

    // The header, as a load with the sub-format filter Filter (nullptr for any) reads it: the
    // load's result code, 0 when the frames can be read.
    int32_t ReadHeader(const TSSFID* Filter);
    uint8_t MajorVersion = 0;
    uint8_t MinorVersion = 0;
    bool UTF8Names = false;

    // The top-level frames and everything below them, as a load reads them.
    void ReadFrames(TStorageStreamVisitor& Visitor);

    // Whether a frame's ID is Name (plain ASCII).
    bool IDIs(const TStorageStreamFrameSpan& Frame, const char* Name, int64_t NameLength) const;
    // The ID as text.
    QString ID(const TStorageStreamFrameSpan& Frame) const;
    const uint8_t* Bytes(int64_t Offset) const { return FData + Offset; }
    // The getters of the container on a frame's payload.
    const uint8_t* Payload(const TStorageStreamFrameSpan& Frame) const {
        return FData + Frame.PayloadOffset;
    }
    int32_t Integer32(const TStorageStreamFrameSpan& Frame) const;
    uint64_t IntegerU64(const TStorageStreamFrameSpan& Frame) const;
    QString Text(const TStorageStreamFrameSpan& Frame) const;

    // The deepest frame nesting read, as the container's load.
    static constexpr int MaxDepth = 512;

private:
    bool ReadFrame(int64_t& Pos, int64_t Limit, int Depth, TStorageStreamVisitor* Visitor);
    bool ReadID(int64_t& Pos, int64_t Limit, TStorageStreamFrameSpan& Frame) const;
    bool IDValid(const TStorageStreamFrameSpan& Frame) const;
    int64_t I64(int64_t At) const;
    const uint8_t* FData;
    int64_t FSize;
    int64_t FFramesStart = 0;
};

// A few plain ASCII frame names, looked up by a frame's ID bytes.
class TStorageStreamNames {
public:
    TStorageStreamNames(std::initializer_list<const char*> Names);
    // The index of the frame's ID among the names, or -1.
    int Find(const TStorageStreamView& View, const TStorageStreamFrameSpan& Frame) const;

private:
    std::vector<QByteArray> FUnits; // each name as UTF-16LE
    std::vector<const char*> FNames;
};

// The text of a text payload, as the container's GetText reads it.
QString StorageStreamText(const uint8_t* Data, qsizetype Size);
