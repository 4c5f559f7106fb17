/*
 * Byte streams for the storage container. Each implementation's Read and Write may move fewer
 * bytes than asked, and the TStream helpers turn any short count into an EStreamError and build
 * little-endian integers on top. TMemoryStream grows a QByteArray, TReadMemoryStream and
 * TMappedFileStream read fixed memory, TVirtualMemoryStream windows a range of a shared source,
 * TDeviceStream wraps a QIODevice, and TBufferedStream puts a 1024-byte buffer in front of another
 * stream. Streams that expose MemoryView let CopyFrom and TVirtualMemoryStream copy straight from
 * memory instead of seeking and reading.
 */
#include "database/StorageStreamStreams.h"

#include <QFile>
#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {
constexpr int64_t kCopyBlock = 1 << 20;
} // namespace

void TStream::ReadBuffer(void* Buffer, int64_t Count) {
    // A negative count fails without calling Read.
    if (Count < 0 || Read(Buffer, Count) != Count)
        throw EStreamError(QStringLiteral("Stream read error"));
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count) {
    if (Count < 0 || Write(Buffer, Count) != Count)
        throw EStreamError(QStringLiteral("Stream write error"));
}

void TStream::Seek(int64_t NewPosition) {
    if (!SetPosition(NewPosition))
        throw EStreamError(QStringLiteral("Stream seek error"));
}

uint8_t TStream::ReadU8() {
    uint8_t b;
    ReadBuffer(&b, 1);
    return b;
}

uint16_t TStream::ReadU16() {
    uint8_t b[2];
    ReadBuffer(b, 2);
    // The bytes 01 02 read as 0x0201.
    return qFromLittleEndian<uint16_t>(b);
}

uint32_t TStream::ReadU32() {
    uint8_t b[4];
    ReadBuffer(b, 4);
    return qFromLittleEndian<uint32_t>(b);
}

int64_t TStream::ReadI64() {
    uint8_t b[8];
    ReadBuffer(b, 8);
    return qFromLittleEndian<int64_t>(b);
}

void TStream::WriteU16(uint16_t Value) {
    uint8_t b[2];
    qToLittleEndian(Value, b);
    WriteBuffer(b, 2);
}

void TStream::WriteU32(uint32_t Value) {
    uint8_t b[4];
    qToLittleEndian(Value, b);
    WriteBuffer(b, 4);
}

void TStream::WriteI64(int64_t Value) {
    uint8_t b[8];
    qToLittleEndian(Value, b);
    WriteBuffer(b, 8);
}

void TStream::CopyFrom(TStream& Source, int64_t Count) {
    if (Count <= 0)
        return;
    // A source with memory is copied in one write after its range is checked. At position 10 of a
    // 15-byte source, a count of 6 throws before anything is written.
    if (const uint8_t* m = Source.MemoryView()) {
        const int64_t pos = Source.Position();
        if (pos < 0 || Count > Source.Size() - pos)
            throw EStreamError(QStringLiteral("Stream read error"));
        WriteBuffer(m + pos, Count);
        Source.Seek(pos + Count);
        return;
    }
    // Otherwise one block of at most 1 MiB is reused. A short read throws part way and leaves the
    // earlier blocks written.
    QByteArray block(int(std::min(Count, kCopyBlock)), Qt::Uninitialized);
    while (Count > 0) {
        const int64_t n = std::min<int64_t>(Count, block.size());
        Source.ReadBuffer(block.data(), n);
        WriteBuffer(block.constData(), n);
        Count -= n;
    }
}

// ---- TMemoryStream

int64_t TMemoryStream::Read(void* Buffer, int64_t Count) {
    // The position may lie beyond the end, since SetPosition allows it, so the bytes left are
    // clamped to 0. Size 10 at position 12 reads nothing, and a negative count also reads nothing.
    const int64_t n = std::clamp<int64_t>(FData.size() - FPosition, 0, std::max<int64_t>(Count, 0));
    if (n > 0)
        std::memcpy(Buffer, FData.constData() + FPosition, size_t(n));
    FPosition += n;
    return n;
}

int64_t TMemoryStream::Write(const void* Buffer, int64_t Count) {
    if (Count <= 0)
        return 0;
    // Writing past the end grows the array to the write's end. Beyond 2^46 bytes nothing is
    // written and 0 is returned, so WriteBuffer throws.
    const int64_t end = FPosition + Count;
    if (end > FData.size()) {
        if (end > (int64_t(1) << 46))
            return 0;
        FData.resize(qsizetype(end));
    }
    std::memcpy(FData.data() + FPosition, Buffer, size_t(Count));
    FPosition = end;
    return Count;
}

bool TMemoryStream::SetPosition(int64_t NewPosition) {
    if (NewPosition < 0)
        return false;
    FPosition = NewPosition;
    return true;
}

void TMemoryStream::SetBytes(QByteArray NewBytes) {
    FData = std::move(NewBytes);
    FPosition = 0;
}

void TMemoryStream::SetSize(int64_t NewSize) {
    FData.resize(qsizetype(std::max<int64_t>(NewSize, 0)));
    // Shrinking below the position pulls the position back to the new end.
    FPosition = std::min<int64_t>(FPosition, FData.size());
}

// ---- TVirtualMemoryStream

TVirtualMemoryStream::TVirtualMemoryStream(std::shared_ptr<TStream> Source, int64_t StartPosition,
                                           int64_t StreamSize)
    : SourceStream(std::move(Source)), FStartPosition(StartPosition), FStreamSize(StreamSize) {}

int64_t TVirtualMemoryStream::Read(void* Buffer, int64_t Count) {
    // Reads are bounded by the window, not by the source. A source without memory is seeked, which
    // moves the shared source's own position.
    const int64_t n =
        std::clamp<int64_t>(FStreamSize - FCurrentPosition, 0, std::max<int64_t>(Count, 0));
    if (n <= 0)
        return 0;
    int64_t got = 0;
    if (const uint8_t* m = SourceStream->MemoryView()) {
        std::memcpy(Buffer, m + FStartPosition + FCurrentPosition, size_t(n));
        got = n;
    } else if (SourceStream->SetPosition(FStartPosition + FCurrentPosition)) {
        got = SourceStream->Read(Buffer, n);
    }
    // The position advances only by what was read, so a failed seek leaves it unchanged.
    FCurrentPosition += got;
    return got;
}

int64_t TVirtualMemoryStream::Write(const void*, int64_t) {
    throw EStreamError(QStringLiteral("TVirtualMemoryStream does not support Write()."));
}

bool TVirtualMemoryStream::SetPosition(int64_t NewPosition) {
    if (NewPosition < 0)
        return false;
    FCurrentPosition = NewPosition;
    return true;
}

const uint8_t* TVirtualMemoryStream::MemoryView() const {
    const uint8_t* m = SourceStream->MemoryView();
    return m ? m + FStartPosition : nullptr;
}

QByteArray TVirtualMemoryStream::Bytes() const {
    if (const uint8_t* m = MemoryView())
        return QByteArray::fromRawData(reinterpret_cast<const char*>(m), qsizetype(FStreamSize));
    QByteArray out(qsizetype(FStreamSize), Qt::Uninitialized);
    if (!SourceStream->SetPosition(FStartPosition) ||
        SourceStream->Read(out.data(), FStreamSize) != FStreamSize)
        return {};
    return out;
}

void TVirtualMemoryStream::SetBytes(QByteArray) {
    throw EStreamError(QStringLiteral("TVirtualMemoryStream does not support Write()."));
}

void TVirtualMemoryStream::SetSize(int64_t) {
    throw EStreamError(QStringLiteral("TVirtualMemoryStream does not support Write()."));
}

// ---- TReadMemoryStream

int64_t TReadMemoryStream::Read(void* Buffer, int64_t Count) {
    const int64_t n = std::clamp<int64_t>(FSize - FPosition, 0, std::max<int64_t>(Count, 0));
    if (n > 0)
        std::memcpy(Buffer, FMemory + FPosition, size_t(n));
    FPosition += n;
    return n;
}

int64_t TReadMemoryStream::Write(const void*, int64_t) {
    throw EStreamError(QStringLiteral("TReadMemoryStream does not support Write()."));
}

bool TReadMemoryStream::SetPosition(int64_t NewPosition) {
    if (NewPosition < 0)
        return false;
    FPosition = NewPosition;
    return true;
}

// ---- TDeviceStream

TDeviceStream::TDeviceStream(QIODevice* Device, bool OwnDevice)
    : FDevice(Device), FOwnDevice(OwnDevice) {}

TDeviceStream::~TDeviceStream() {
    if (FOwnDevice)
        delete FDevice;
}

int64_t TDeviceStream::Read(void* Buffer, int64_t Count) {
    if (Count <= 0)
        return 0;
    const int64_t n = FDevice->read(static_cast<char*>(Buffer), Count);
    // A device error (-1) counts as nothing moved, which makes the ...Buffer helpers throw.
    return n < 0 ? 0 : n;
}

int64_t TDeviceStream::Write(const void* Buffer, int64_t Count) {
    if (Count <= 0)
        return 0;
    const int64_t n = FDevice->write(static_cast<const char*>(Buffer), Count);
    return n < 0 ? 0 : n;
}

int64_t TDeviceStream::Position() const {
    return FDevice->pos();
}

bool TDeviceStream::SetPosition(int64_t NewPosition) {
    return NewPosition >= 0 && FDevice->seek(NewPosition);
}

int64_t TDeviceStream::Size() const {
    return FDevice->size();
}

// ---- TMappedFileStream

TMappedFileStream::TMappedFileStream(std::unique_ptr<QFile> File, const uint8_t* Memory,
                                     int64_t Size)
    : TReadMemoryStream(Memory, Size), FFile(std::move(File)) {}

TMappedFileStream::~TMappedFileStream() = default;

std::unique_ptr<TMappedFileStream> TMappedFileStream::Open(const QString& FileName) {
    auto file = std::make_unique<QFile>(FileName);
    if (!file->open(QIODevice::ReadOnly))
        return nullptr;
    const int64_t size = file->size();
    const uint8_t* memory = nullptr;
    // An empty file is not mapped, so its memory and MemoryView stay null and CopyFrom reads it
    // instead.
    if (size > 0) {
        memory = file->map(0, size);
        if (!memory)
            return nullptr;
    }
    // The QFile is kept with the stream because the mapping belongs to it.
    return std::unique_ptr<TMappedFileStream>(new TMappedFileStream(std::move(file), memory, size));
}

// ---- TBufferedStream

TBufferedStream::TBufferedStream(TStream& Stream)
    : FStream(Stream), FStreamPos(Stream.Position()), FStreamSize(Stream.Size()) {}

TBufferedStream::~TBufferedStream() {
    // A throw out of a destructor would end the program, so errors are dropped here; call Flush
    // beforehand to see a failure.
    try {
        Flush();
    } catch (const EStreamError&) {
    }
}

void TBufferedStream::Flush() {
    if (!FWriting || FBufSize == 0)
        return;
    // Reads and direct writes also move the underlying stream, so every flush first seeks to where
    // the buffer belongs.
    FStream.Seek(FStreamPos);
    FStream.WriteBuffer(FBuffer, FBufSize);
    FStreamPos += FBufSize;
    FStreamSize = std::max(FStreamSize, FStreamPos);
    FBufPos = FBufSize = 0;
}

int64_t TBufferedStream::Read(void* Buffer, int64_t Count) {
    if (Count <= 0)
        return 0;
    // Flush empties the buffer, so reading then starts from the underlying stream at FStreamPos.
    if (FWriting) {
        Flush();
        FWriting = false;
    }
    auto* out = static_cast<uint8_t*>(Buffer);
    int64_t done = std::min<int64_t>(Count, FBufSize - FBufPos);
    std::memcpy(out, FBuffer + FBufPos, size_t(done));
    FBufPos += int(done);
    if (done == Count)
        return done;
    // The buffer is used up at this point. With 1024 bytes buffered, FBufPos 1000 and Count 30, 24
    // bytes come from the buffer and FStreamPos moves 1024 on. The other 6 come from a fresh
    // 1024-byte fill, leaving FBufPos 6.
    FStreamPos += FBufSize;
    FBufPos = FBufSize = 0;
    const int64_t rest = Count - done;
    if (!FStream.SetPosition(FStreamPos))
        return done;
    // A remainder over 1024 bytes goes straight into the caller's memory and leaves the buffer
    // empty.
    if (rest > kBufferSize) {
        const int64_t n = FStream.Read(out + done, rest);
        FStreamPos += n;
        return done + n;
    }
    FBufSize = int(FStream.Read(FBuffer, kBufferSize));
    const int64_t n = std::min<int64_t>(rest, FBufSize);
    std::memcpy(out + done, FBuffer, size_t(n));
    FBufPos = int(n);
    return done + n;
}

int64_t TBufferedStream::Write(const void* Buffer, int64_t Count) {
    if (Count <= 0)
        return 0;
    if (!FWriting) {
        // When leaving read mode, the logical position FStreamPos + FBufPos becomes the write
        // start and the read buffer is dropped.
        FStreamPos += FBufPos;
        FBufPos = FBufSize = 0;
        FWriting = true;
    }
    // The write buffer only appends, so FBufPos equals FBufSize while writing. A piece that would
    // overflow the buffer flushes it first.
    if (FBufSize + Count > kBufferSize)
        Flush();
    if (Count > kBufferSize) {
        FStream.Seek(FStreamPos);
        const int64_t n = FStream.Write(Buffer, Count);
        FStreamPos += n;
        FStreamSize = std::max(FStreamSize, FStreamPos);
        return n;
    }
    std::memcpy(FBuffer + FBufSize, Buffer, size_t(Count));
    FBufSize += int(Count);
    FBufPos = FBufSize;
    return Count;
}

int64_t TBufferedStream::Position() const {
    return FStreamPos + FBufPos;
}

bool TBufferedStream::SetPosition(int64_t NewPosition) {
    if (NewPosition < 0)
        return false;
    if (FWriting) {
        Flush();
    } else if (NewPosition >= FStreamPos && NewPosition <= FStreamPos + FBufSize) {
        FBufPos = int(NewPosition - FStreamPos);
        return true;
    }
    FStreamPos = NewPosition;
    FBufPos = FBufSize = 0;
    return true;
}

int64_t TBufferedStream::Size() const {
    // The size is the largest of the size seen, the underlying stream's current size and the end
    // of any pending bytes.
    int64_t size = std::max(FStreamSize, FStream.Size());
    if (FWriting)
        size = std::max(size, FStreamPos + FBufSize);
    return size;
}
