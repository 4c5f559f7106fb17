/*
 * Writes a container to a byte stream and parses it back. The header holds the magic, a 4-byte ID,
 * major and minor version, 16-bit flags and a 64-bit length of the rest (20 bytes), then an
 * optional stream CRC and an optional global encryption GUID. Each frame holds its ID (UTF-8 with
 * a zero byte, or 16-bit units with a zero unit), an 11-byte size, flags and type, then optional
 * fields in a fixed order, its payload and its children depth-first. The writer computes every
 * size before writing, caching them per frame for the save. The reader checks each field against
 * the declared size and against the limit of the enclosing area before using it.
 */
#include "database/StorageStreamFormat.h"

#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace {

// Written as the first four bytes and compared byte for byte on load.
constexpr char kMagic[4] = {'N', 'V', 'S', 'C'};

// Bits of the container header Flags: UTF-8 frame names, a stream CRC field and a global
// encryption GUID field.
enum : uint16_t {
    hfUTF8Names = 0x0001,
    hfStreamCRC = 0x0002,
    hfGlobalGUID = 0x0004,
};

// Bits of a frame's Flags. Each set bit means an optional field follows the type byte, in the
// order group identifier, encryption, data length, CRC and child area length; writer and reader
// must keep that order.
enum : uint16_t {
    ffDataLength = 0x0001,
    ffChildren = 0x0002,
    ffEncrypted = 0x0004,
    ffCompressed = 0x0008,
    ffGroupIdentity = 0x0010,
    ffCRC = 0x0020,
};

// Passes writes on and keeps the CRC-32 of every byte written.
class TCRCStream : public TStream {
public:
    explicit TCRCStream(TStream& Target) : FTarget(Target) {}
    int64_t Read(void*, int64_t) override { return 0; }
    // Only the n bytes the target accepted enter the CRC. zlib's crc32 takes a uInt length, so
    // long writes are fed in pieces of at most 2^30 bytes.
    int64_t Write(const void* Buffer, int64_t Count) override {
        const int64_t n = FTarget.Write(Buffer, Count);
        const auto* b = static_cast<const Bytef*>(Buffer);
        for (int64_t done = 0; done < n;) {
            const uInt piece = uInt(std::min<int64_t>(n - done, 1 << 30));
            FCRC = crc32(FCRC, b + done, piece);
            done += piece;
        }
        return n;
    }
    int64_t Position() const override { return FTarget.Position(); }
    // The wrapper only passes writes forward: Read returns nothing and repositioning reports
    // failure.
    bool SetPosition(int64_t) override { return false; }
    int64_t Size() const override { return FTarget.Size(); }
    uint32_t CRC() const { return uint32_t(FCRC); }

private:
    TStream& FTarget;
    // crc32(0, nullptr, 0) is zlib's initial CRC value, the seed for the running checksum.
    uLong FCRC = crc32(0, nullptr, 0);
};

struct EFrameWrite {};

} // namespace

bool StorageStreamIDValid(const QString& ID) {
    // Only the two-character pair "\r\n" is rejected, so a lone CR or LF is allowed. Frames with
    // invalid IDs are skipped when writing and end the frame loop when reading.
    return !ID.isEmpty() && !ID.contains(QChar(0)) && !ID.contains(QStringLiteral("\r\n"));
}

QUuid StorageStreamReadGUID(TStream& Stream) {
    uint8_t b[16];
    Stream.ReadBuffer(b, 16);
    // The first three GUID fields are decoded little-endian; the last 8 bytes are taken in stream
    // order.
    return QUuid(qFromLittleEndian<uint32_t>(b), qFromLittleEndian<uint16_t>(b + 4),
                 qFromLittleEndian<uint16_t>(b + 6), b[8], b[9], b[10], b[11], b[12], b[13], b[14],
                 b[15]);
}

void StorageStreamWriteGUID(TStream& Stream, const QUuid& GUID) {
    Stream.WriteU32(GUID.data1);
    Stream.WriteU16(GUID.data2);
    Stream.WriteU16(GUID.data3);
    Stream.WriteBuffer(GUID.data4, 8);
}

// Reads from From to the end of the stream, so the result covers everything after that point, not
// a fixed length. Each read is at most 102,400 bytes, which always fits the uInt that crc32 takes.
uint32_t StorageStreamCRC32(TStream& Stream, int64_t From) {
    const int64_t saved = Stream.Position();
    uLong crc = crc32(0, nullptr, 0);
    Stream.Seek(From);
    QByteArray block(102400, Qt::Uninitialized);
    for (;;) {
        const int64_t n = Stream.Read(block.data(), block.size());
        if (n <= 0)
            break;
        crc = crc32(crc, reinterpret_cast<const Bytef*>(block.constData()), uInt(n));
    }
    Stream.Seek(saved);
    return uint32_t(crc);
}

// ---- writing

int64_t TStorageStreamWriter::IDLength(const QString& ID) const {
    // Worked example: "ab" is 2 + 1 = 3 bytes in UTF-8 but 2*2 + 2 = 6 bytes as 16-bit units; "é"
    // takes 3 bytes in UTF-8 because it needs two bytes there.
    return FContainer.FrameNameEncoding == ssfneUTF8 ? ID.toUtf8().size() + 1
                                                     : 2 * int64_t(ID.size()) + 2;
}

bool TStorageStreamWriter::EncryptionGUIDWritten(const TStorageStreamFrame& Frame) const {
    // A frame's own GUID is written only for method 255 in version 2 or later, and only when it
    // differs from the header GUID or there is none. Otherwise WriteAllFrames writes method byte
    // 0, which the reader turns back into 255 with the header GUID.
    return Frame.Encrypted && FContainer.MajorVersion >= 2 && Frame.EncryptionMethod == 255 &&
           !(FContainer.GlobalEncryptionID &&
             Frame.EncryptionIDGUID == FContainer.GlobalEncryptionIDGUID);
}

// Each written frame counts its ID bytes, the 11 header bytes (8 size, 2 flags, 1 type) and its
// size field. For example, a UTF-8 ID "TIT2" with a 10-byte payload and no options takes 5 + 11 +
// 10 = 26 bytes.
int64_t TStorageStreamWriter::FramesLength(const TStorageStreamFramesBase& List) const {
    int64_t total = 0;
    for (const auto& f : List.Frames)
        if (StorageStreamIDValid(f->ID))
            total += IDLength(f->ID) + 11 + FrameSize(*f);
    return total;
}

// The returned size covers everything after the 11-byte header: optional fields, payload and
// children. For example, a 10-byte payload with a group identity and a CRC gives 10 + 8 + 4 = 22.
int64_t TStorageStreamWriter::FrameSize(const TStorageStreamFrame& Frame,
                                        int64_t* ChildArea) const {
    if (FCacheSizes) {
        const auto it = FSizes.find(&Frame);
        if (it != FSizes.end()) {
            if (ChildArea)
                *ChildArea = it->second.second;
            return it->second.first;
        }
    }
    int64_t size = Frame.PayloadSize();
    if (Frame.GroupingIdentity)
        size += 8;
    if (Frame.Encrypted)
        size += 1 + (EncryptionGUIDWritten(Frame) ? 16 : 0);
    // A compressed frame always gets the data length field, because WriteAllFrames turns
    // DataLengthIndicator on for it; the size must count the field even before that flag is set.
    if (Frame.DataLengthIndicator || Frame.Compressed)
        size += 8;
    if (Frame.CRCWrite)
        size += 4;
    const int64_t children = FramesLength(Frame);
    bool parent = false;
    // A frame counts as a parent only when at least one child has a valid ID. Invalid children are
    // never written, so a frame whose children are all invalid is written as a leaf with no child
    // area.
    for (const auto& c : Frame.Frames)
        parent = parent || StorageStreamIDValid(c->ID);
    if (parent)
        size += 8 + children;
    if (ChildArea)
        *ChildArea = parent ? children : -1;
    // The cache is keyed by frame address and filled only while FCacheSizes is on.
    // SaveDataToStream turns it on before TotalSize, so the sizes computed for the header are
    // reused by the FrameSize calls made during writing.
    if (FCacheSizes)
        FSizes.emplace(&Frame, std::make_pair(size, parent ? children : -1));
    return size;
}

int64_t TStorageStreamWriter::TotalSize() const {
    // 20 is the fixed header: 4 magic, 4 ID, 2 version bytes, 2 flags and 8 length.
    int64_t size = 20 + FramesLength(FContainer);
    if (FContainer.CRC.WriteCRC)
        size += 4;
    if (FContainer.MajorVersion >= 2 && FContainer.GlobalEncryptionID)
        size += 16;
    return size;
}

void TStorageStreamWriter::WriteAllFrames(TStream& Stream, TStorageStreamFramesBase& List) {
    // The writer holds the container as const, but a save updates progress state and the frames'
    // layout fields.
    auto& root = const_cast<TStorageStream&>(FContainer);
    for (const auto& fp : List.Frames) {
        TStorageStreamFrame& f = *fp;
        if (!StorageStreamIDValid(f.ID))
            continue;
        if (FContainer.FrameNameEncoding == ssfneUTF8) {
            const QByteArray utf8 = f.ID.toUtf8();
            Stream.WriteBuffer(utf8.constData(), utf8.size());
            Stream.WriteU8(0);
        } else {
            // Each unit is written low byte first, and the buffer's zero initialisation supplies
            // the two-byte terminator.
            QByteArray units(f.ID.size() * 2 + 2, '\0');
            for (qsizetype i = 0; i < f.ID.size(); ++i) {
                units[2 * i] = char(f.ID[i].unicode() & 0xFF);
                units[2 * i + 1] = char(f.ID[i].unicode() >> 8);
            }
            Stream.WriteBuffer(units.constData(), units.size());
        }
        int64_t childArea = -1;
        const int64_t size = FrameSize(f, &childArea);
        // Whether a frame is a parent is taken from the layout computed by FrameSize, not from the
        // stored flag, so the flag always agrees with the child area that is written.
        f.ParentFrame = childArea >= 0;
        if (f.Compressed)
            f.DataLengthIndicator = true;
        const uint16_t flags =
            (f.DataLengthIndicator ? ffDataLength : 0) | (f.ParentFrame ? ffChildren : 0) |
            (f.Encrypted ? ffEncrypted : 0) | (f.Compressed ? ffCompressed : 0) |
            (f.GroupingIdentity ? ffGroupIdentity : 0) | (f.CRCWrite ? ffCRC : 0);
        f.Flags = flags;
        // The fields are written in the exact order that ReadFrameBody takes them apart.
        Stream.WriteI64(size);
        Stream.WriteU16(flags);
        Stream.WriteU8(f.FrameType);
        if (f.GroupingIdentity)
            Stream.WriteI64(f.FGroupIdentifier);
        if (f.Encrypted) {
            const bool guid = EncryptionGUIDWritten(f);
            const bool global =
                f.Encrypted && FContainer.MajorVersion >= 2 && f.EncryptionMethod == 255 && !guid;
            // Method byte 0 tells the reader to use the header's global GUID for this frame.
            Stream.WriteU8(global ? 0 : f.EncryptionMethod);
            if (guid)
                StorageStreamWriteGUID(Stream, f.EncryptionIDGUID);
        }
        if (f.DataLengthIndicator)
            Stream.WriteI64(f.DataLengthIndicatorValue);
        if (f.CRCWrite) {
            // The stored CRC32Value is refreshed from the current content at save time, not taken
            // from a value read earlier.
            f.CRC32Value = f.CalculateCRC32();
            Stream.WriteU32(f.CRC32Value);
        }
        if (f.ParentFrame)
            Stream.WriteI64(childArea);
        // The payload is copied from offset 0, whatever position the frame's stream was left at.
        f.Stream->Seek(0);
        Stream.CopyFrom(*f.Stream, f.Stream->Size());
        if (f.FSourceGEOBStream) {
            f.FSourceGEOBStream->Seek(0);
            Stream.CopyFrom(*f.FSourceGEOBStream, f.FSourceGEOBStream->Size());
        }
        // The percentage is relative to root.Size computed before writing; the Size > 0 check
        // avoids a division by zero.
        if (root.FOnProgress && root.Size > 0)
            root.FOnProgress(&root, ssptSave,
                             double(Stream.Position() - root.PositionInStream) / root.Size * 100);
        // Children follow their parent's payload depth-first, filling the child area whose length
        // was written above.
        if (f.ParentFrame)
            WriteAllFrames(Stream, f);
    }
}

int32_t TStorageStreamWriter::SaveDataToStream(TStream& Stream) {
    auto& c = const_cast<TStorageStream&>(FContainer);
    // Version 4 and later is refused before any byte is written.
    if (c.MajorVersion >= 4)
        return ssrNotSupportedVersion;
    try {
        c.PositionInStream = Stream.Position();
        Stream.WriteBuffer(kMagic, 4);
        Stream.WriteBuffer(c.ID.data(), 4);
        Stream.WriteU8(c.MajorVersion);
        Stream.WriteU8(c.MinorVersion);
        // Turned on before TotalSize so every frame size is computed once and reused while
        // writing.
        FCacheSizes = true;
        c.Size = TotalSize();
        const bool global = c.MajorVersion >= 2 && c.GlobalEncryptionID;
        c.Flags = (c.FrameNameEncoding == ssfneUTF8 ? hfUTF8Names : 0) |
                  (c.CRC.WriteCRC ? hfStreamCRC : 0) | (global ? hfGlobalGUID : 0);
        Stream.WriteU16(c.Flags);
        // The length field holds only the bytes after the 20-byte header; for example, a Size of
        // 146 is stored as 126.
        Stream.WriteI64(c.Size - 20);
        if (c.CRC.WriteCRC) {
            // A zero placeholder is written here and patched once the frames are written and their
            // CRC is known.
            c.FWriteCRCPosition = Stream.Position();
            Stream.WriteU32(0);
        }
        if (global)
            StorageStreamWriteGUID(Stream, c.GlobalEncryptionIDGUID);
    } catch (const std::exception&) {
        return ssrErrorWritingFile;
    }
    try {
        if (c.CRC.WriteCRC) {
            // The CRC covers only the frame bytes written through the wrapper, not the header; the
            // reader checks the same range from its position after the header.
            TCRCStream crcStream(Stream);
            WriteAllFrames(crcStream, c);
            const int64_t end = Stream.Position();
            c.CRC.FCRC32Value = crcStream.CRC();
            c.CRC.FCRCPresent = true;
            try {
                Stream.Seek(c.FWriteCRCPosition);
                Stream.WriteU32(c.CRC.FCRC32Value);
                Stream.Seek(end);
            } catch (const std::exception&) {
                // A failure while patching the CRC is reported apart from a plain write failure;
                // the frames are already written at this point.
                return ssrUnknownError;
            }
        } else {
            WriteAllFrames(Stream, c);
        }
    } catch (const std::exception&) {
        return ssrErrorWritingFile;
    }
    return ssrSuccess;
}

// ---- reading

int32_t TStorageStreamReader::LoadFromStream() {
    TStorageStream& c = FContainer;
    c.Loaded = false;
    c.FFileSize = FStream.Size();
    const int64_t start = FStream.Position();
    uint8_t head[8];
    // On a mismatch the stream goes back to where it started, so the caller can try other formats
    // from the same position.
    if (FStream.Read(head, 4) != 4 || std::memcmp(head, kMagic, 4) != 0) {
        FStream.SetPosition(start);
        return ssrNotValidStorageStream;
    }
    // A filter ID of four spaces accepts any container ID; any other value requires the four bytes
    // after the magic to equal it.
    if (c.OpenFilterID != TSSFID{' ', ' ', ' ', ' '}) {
        if (FStream.Read(head + 4, 4) != 4 || std::memcmp(head + 4, c.OpenFilterID.data(), 4)) {
            FStream.SetPosition(start);
            return ssrUnexpectedSubFormat;
        }
    }
    // The stream is rewound because LoadDataFromStream reads and checks the magic again.
    if (!FStream.SetPosition(start))
        return ssrNotValidStorageStream;
    return LoadDataFromStream();
}

int32_t TStorageStreamReader::LoadDataFromStream() {
    TStorageStream& c = FContainer;
    try {
        // Recorded so that progress can be measured relative to the start of the container within
        // the stream.
        c.PositionInStream = FStream.Position();
        uint8_t magic[4];
        FStream.ReadBuffer(magic, 4);
        if (std::memcmp(magic, kMagic, 4) != 0)
            return ssrNotValidStorageStream;
        FStream.ReadBuffer(c.ID.data(), 4);
        c.MajorVersion = FStream.ReadU8();
        c.MinorVersion = FStream.ReadU8();
        if (c.MajorVersion >= 4)
            return ssrNotSupportedVersion;
        c.Flags = FStream.ReadU16();
        c.FrameNameEncoding = (c.Flags & hfUTF8Names) ? ssfneUTF8 : ssfneUnicode;
        const bool streamCRC = c.Flags & hfStreamCRC;
        const bool global = c.MajorVersion >= 2 && (c.Flags & hfGlobalGUID);
        const int64_t count = FStream.ReadI64();
        // The stored count excludes the 20-byte header, so a count of 100 gives Size 120. A
        // negative or overflowing count gives 0, which also turns progress reports off.
        c.Size = count >= 0 && count <= INT64_MAX - 20 ? count + 20 : 0; // 0: not known
        if (streamCRC) {
            c.CRC.FCRCPresent = true;
            c.CRC.FCRC32Value = FStream.ReadU32();
        }
        if (global) {
            c.GlobalEncryptionID = true;
            c.GlobalEncryptionIDGUID = StorageStreamReadGUID(FStream);
        }
        // A CRC is checked only when the caller asked for validation and the header has one. A
        // mismatch stops the load only when OnCRCError says to abort; otherwise the status is
        // recorded and loading goes on.
        if (c.CRC.CRCStatusScan == sscrcssValidate && streamCRC) {
            const uint32_t crc = StorageStreamCRC32(FStream, FStream.Position());
            c.CRC.FCRCStatus = crc == c.CRC.FCRC32Value ? sscrcsValid : sscrcsInvalid;
            if (c.CRC.FCRCStatus == sscrcsInvalid && c.CRC.OnCRCError == sscrceaAbortLoading)
                return ssrCRCMismatch;
        }
    } catch (const std::exception&) {
        return ssrNotValidStorageStream;
    }
    const int64_t limit = FStream.Size();
    // Top-level frames are read until the end of the stream or the first frame that fails. The
    // failing frame is dropped, and the load still reports success with the frames read before it.
    while (FStream.Position() < limit && LoadFrame(c, limit, 0)) {
    }
    c.Loaded = true;
    return ssrSuccess;
}

// Returns false when Limit is reached before the terminator; the 16-bit branch needs two whole
// bytes per unit. An immediate terminator yields an empty ID, which the caller then rejects.
bool TStorageStreamReader::ReadID(int64_t Limit, QString& ID) {
    ID.clear();
    if (FContainer.FrameNameEncoding == ssfneUTF8) {
        QByteArray bytes;
        while (FStream.Position() < Limit) {
            const uint8_t b = FStream.ReadU8();
            if (b == 0) {
                ID = QString::fromUtf8(bytes);
                return true;
            }
            bytes.append(char(b));
        }
        return false;
    }
    while (FStream.Position() + 2 <= Limit) {
        const uint16_t u = FStream.ReadU16();
        if (u == 0)
            return true;
        ID.append(QChar(u));
    }
    return false;
}

void TStorageStreamReader::Progress() {
    TStorageStream& c = FContainer;
    if (c.FOnProgress && c.Size > 0)
        c.FOnProgress(&c, ssptLoad, double(FStream.Position() - c.PositionInStream) / c.Size * 100);
}

// The frame is added to List before its body is read, so its Index matches its slot and its
// children can be attached to it during the read. Any failure removes it again. Depth beyond
// kMaxLoadDepth stops the read at that point.
bool TStorageStreamReader::LoadFrame(TStorageStreamFramesBase& List, int64_t Limit, int Depth) {
    bool pushed = false;
    try {
        QString id;
        if (!ReadID(Limit, id) || !StorageStreamIDValid(id) ||
            Depth > TStorageStream::kMaxLoadDepth)
            return false;
        auto frame = std::make_shared<TStorageStreamFrame>();
        frame->ID = id;
        frame->Parent = &List;
        frame->Root = &FContainer;
        frame->Index = List.Frames.size();
        // Capacity grows by 1024 frames at a time.
        if (List.Frames.size() == List.Frames.capacity())
            List.Frames.reserve(List.Frames.size() + 1024);
        List.Frames.push_back(frame);
        pushed = true;
        // A frame that cannot be read completely is not kept: no half-read values.
        if (!ReadFrameBody(*frame, Limit, Depth)) {
            List.Frames.pop_back();
            return false;
        }
        // Cleared before Progress, so an exception from the progress callback cannot remove a
        // frame that was read completely.
        pushed = false;
        Progress();
        return true;
    } catch (const std::exception&) {
        if (pushed)
            List.Frames.pop_back();
        return false;
    }
}

bool TStorageStreamReader::ReadFrameBody(TStorageStreamFrame& f, int64_t Limit, int Depth) {
    const TStorageStream& c = FContainer;
    // 11 bytes is the smallest possible frame header: 8 size, 2 flags, 1 type.
    if (Limit - FStream.Position() < 11)
        return false;
    int64_t size = FStream.ReadI64();
    f.Flags = FStream.ReadU16();
    f.FrameType = TStorageStreamFrameType(FStream.ReadU8());
    f.Size = size;
    // No single frame can declare more bytes than the whole file.
    if (size < 0 || size > c.FFileSize)
        return false;
    int64_t avail = Limit - FStream.Position();
    // take consumes n bytes from both the frame's declared size and the bytes left before Limit,
    // and fails if either goes negative. For example, a size of 5 with a group identity fails at
    // take(8), giving -3.
    auto take = [&size, &avail](int64_t n) {
        size -= n;
        avail -= n;
        return size >= 0 && avail >= 0;
    };
    f.DataLengthIndicator = f.Flags & ffDataLength;
    f.ParentFrame = f.Flags & ffChildren;
    f.Encrypted = f.Flags & ffEncrypted;
    f.Compressed = f.Flags & ffCompressed;
    f.GroupingIdentity = f.Flags & ffGroupIdentity;
    f.CRCPresent = f.Flags & ffCRC;
    if (f.GroupingIdentity) {
        if (!take(8))
            return false;
        f.FGroupIdentifier = FStream.ReadI64();
    }
    if (f.Encrypted) {
        if (!take(1))
            return false;
        f.EncryptionMethod = FStream.ReadU8();
        if (c.MajorVersion >= 2 && f.EncryptionMethod == 255) {
            if (!take(16))
                return false;
            f.EncryptionIDGUID = StorageStreamReadGUID(FStream);
        } else if (f.EncryptionMethod == 0 && c.GlobalEncryptionID) {
            f.EncryptionIDGUID = c.GlobalEncryptionIDGUID;
            f.EncryptionMethod = 255;
        }
    }
    if (f.DataLengthIndicator) {
        if (!take(8))
            return false;
        f.DataLengthIndicatorValue = FStream.ReadI64();
    }
    if (f.CRCPresent) {
        if (!take(4))
            return false;
        f.CRC32Value = FStream.ReadU32();
        f.CRCWrite = true;
    }
    int64_t childArea = 0;
    if (f.ParentFrame) {
        if (!take(8))
            return false;
        childArea = FStream.ReadI64();
        // The child area must fit in what remains of the size, and the payload is the rest. For
        // example, 40 remaining bytes with a 30-byte child area leave a 10-byte payload.
        if (childArea < 0 || childArea > size)
            return false;
        size -= childArea;
    }
    f.Size = size;
    // Checked before any payload is read, so a truncated stream never yields a short payload.
    if (size > avail)
        return false;
    if (size > 0) {
        // In open mode the payload stays a view into the source at this offset and the stream only
        // skips over it; without a source the bytes are copied into memory.
        if (FSource) {
            f.Stream = std::make_unique<TVirtualMemoryStream>(FSource, FStream.Position(), size);
            FStream.Seek(FStream.Position() + size);
        } else {
            QByteArray payload(qsizetype(size), Qt::Uninitialized);
            FStream.ReadBuffer(payload.data(), size);
            f.Stream->SetBytes(std::move(payload));
        }
    }
    // A frame CRC mismatch is only reported through the callback, and the frame is still kept.
    if (f.CRCPresent && FContainer.FOnFrameCRC32ErrorEvent && f.CalculateCRC32() != f.CRC32Value)
        FContainer.FOnFrameCRC32ErrorEvent(&FContainer, &f);
    if (f.ParentFrame) {
        const int64_t end = FStream.Position() + childArea;
        // The children's limit never goes past the enclosing limit, even when the declared child
        // area claims more bytes.
        const int64_t childLimit = std::min(end, Limit);
        while (FStream.Position() < childLimit && LoadFrame(f, childLimit, Depth + 1)) {
        }
        // Children that do not fill their area exactly leave the rest unreadable.
        if (FStream.Position() != end)
            return false;
    }
    return true;
}
