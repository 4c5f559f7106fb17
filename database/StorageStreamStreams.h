#pragma once
// The byte streams the storage container reads and writes: memory, views of a source range,
// files, a small read/write buffer and a read-only block of the caller's memory.
// Short reads and failed writes of the ...Buffer helpers throw EStreamError.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <stdexcept>

class QIODevice;

class EStreamError : public std::runtime_error {
public:
    explicit EStreamError(const QString& Message)
        : std::runtime_error(Message.toStdString()), Text(Message) {}
    QString Text;
};

class TStream {
public:
    virtual ~TStream() = default;
    // Read and Write return the count actually moved (possibly short).
    virtual int64_t Read(void* Buffer, int64_t Count) = 0;
    virtual int64_t Write(const void* Buffer, int64_t Count) = 0;
    virtual int64_t Position() const = 0;
    virtual bool SetPosition(int64_t Position) = 0;
    virtual int64_t Size() const = 0;
    // The stream's whole content as memory when it has one, else nullptr.
    virtual const uint8_t* MemoryView() const { return nullptr; }

    void ReadBuffer(void* Buffer, int64_t Count);
    void WriteBuffer(const void* Buffer, int64_t Count);
    void Seek(int64_t Position); // throws when the position cannot be set
    int64_t Remaining() const { return Size() - Position(); }

    uint8_t ReadU8();
    uint16_t ReadU16();
    uint32_t ReadU32();
    int64_t ReadI64();
    void WriteU8(uint8_t Value) { WriteBuffer(&Value, 1); }
    void WriteU16(uint16_t Value);
    void WriteU32(uint32_t Value);
    void WriteI64(int64_t Value);

    // Copies Count bytes from Source's position in blocks of 1 MiB; throws on a short copy.
    void CopyFrom(TStream& Source, int64_t Count);
};

// A growable block of memory; the payload of a frame.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(QByteArray Bytes) : FData(std::move(Bytes)) {}

    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    int64_t Position() const override { return FPosition; }
    bool SetPosition(int64_t Position) override;
    int64_t Size() const override { return FData.size(); }
    const uint8_t* MemoryView() const override {
        return reinterpret_cast<const uint8_t*>(FData.constData());
    }

    // The whole content; shares the memory where it can (views of memory sources, own data).
    virtual QByteArray Bytes() const { return FData; }
    virtual void SetBytes(QByteArray Bytes);
    virtual void SetSize(int64_t Size);
    void Clear() { SetBytes({}); }
    virtual bool IsVirtual() const { return false; }

protected:
    QByteArray FData;
    int64_t FPosition = 0;
};

// A read-only view of [StartPosition, StartPosition + StreamSize) of a source, without copying.
// It keeps the source alive, so it stays valid after its container closed the source.
class TVirtualMemoryStream : public TMemoryStream {
public:
    TVirtualMemoryStream(std::shared_ptr<TStream> Source, int64_t StartPosition,
                         int64_t StreamSize);

    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    int64_t Position() const override { return FCurrentPosition; }
    bool SetPosition(int64_t Position) override;
    int64_t Size() const override { return FStreamSize; }
    const uint8_t* MemoryView() const override;
    QByteArray Bytes() const override;
    void SetBytes(QByteArray Bytes) override;
    void SetSize(int64_t Size) override;
    bool IsVirtual() const override { return true; }

    std::shared_ptr<TStream> SourceStream;

private:
    int64_t FStartPosition = 0;
    int64_t FStreamSize = 0;
    int64_t FCurrentPosition = 0;
};

// Reads a block of the caller's memory; the caller keeps it alive.
class TReadMemoryStream : public TStream {
public:
    TReadMemoryStream(const void* Memory, int64_t Size)
        : FMemory(static_cast<const uint8_t*>(Memory)), FSize(Size) {}

    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    int64_t Position() const override { return FPosition; }
    bool SetPosition(int64_t Position) override;
    int64_t Size() const override { return FSize; }
    const uint8_t* MemoryView() const override { return FMemory; }

protected:
    const uint8_t* FMemory;
    int64_t FSize;
    int64_t FPosition = 0;
};

// A stream over an open QIODevice (a file, a save file); optionally owns the device.
class TDeviceStream : public TStream {
public:
    TDeviceStream(QIODevice* Device, bool OwnDevice);
    ~TDeviceStream() override;

    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    int64_t Position() const override;
    bool SetPosition(int64_t Position) override;
    int64_t Size() const override;
    QIODevice* Device() const { return FDevice; }

private:
    QIODevice* FDevice;
    bool FOwnDevice;
};

// A whole file mapped into memory, read-only; the source of an opened container file.
class TMappedFileStream : public TReadMemoryStream {
public:
    // Null when the file cannot be opened or mapped.
    static std::unique_ptr<TMappedFileStream> Open(const QString& FileName);
    ~TMappedFileStream() override;

private:
    TMappedFileStream(std::unique_ptr<class QFile> File, const uint8_t* Memory, int64_t Size);
    std::unique_ptr<class QFile> FFile;
};

// Buffers reads or writes of at most 1024 bytes; larger ones pass straight through.
class TBufferedStream : public TStream {
public:
    explicit TBufferedStream(TStream& Stream);
    ~TBufferedStream() override;

    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    int64_t Position() const override;
    bool SetPosition(int64_t Position) override;
    int64_t Size() const override;
    // Writes pending bytes to the underlying stream; throws when that fails.
    void Flush();

private:
    static constexpr int kBufferSize = 1024;
    TStream& FStream;
    uint8_t FBuffer[kBufferSize];
    int FBufPos = 0;
    int FBufSize = 0;
    int64_t FStreamPos = 0; // position of the underlying stream matching FBuffer[0]
    int64_t FStreamSize = 0;
    bool FWriting = false;
};
