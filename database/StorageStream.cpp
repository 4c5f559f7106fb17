/*
 * Implements the container's entry points: result texts, sub-format ID conversion, and the load,
 * open and save paths, which hand the byte-level work to TStorageStreamReader and
 * TStorageStreamWriter. Every load and open path starts with Clear, so state from an earlier file
 * never mixes with the new one. The open paths keep the source in SourceStream and pass it to the
 * reader as well. Saving refuses an empty container, or one whose frames total zero bytes, before
 * it touches the target. GetStorageStreamSize reads the declared size from the start of a block,
 * so memory loads can bound the block before parsing.
 */
#include "database/StorageStream.h"

#include "database/StorageStreamFormat.h"
#include "platform/AtomicFile.h"

#include <QFile>

#include <cstring>

// Any code outside 0 to 15 falls to the default text, so an unexpected code still yields a
// message.
QString StorageStreamResultText(int32_t Code) {
    switch (Code) {
    case 0:
        return QStringLiteral("Success.");
    case 1:
        return QStringLiteral("Unknown error occured or result is FALSE.");
    case 2:
        return QStringLiteral("Storage Stream is empty.");
    case 3:
        return QStringLiteral("Storage Stream contains only empty frames.");
    case 4:
        return QStringLiteral("Error opening file.");
    case 5:
        return QStringLiteral("Error reading file.");
    case 6:
        return QStringLiteral("Error writing file.");
    case 7:
        return QStringLiteral("Error: corrupt file.");
    case 8:
        return QStringLiteral("Error: not supported Storage Stream version.");
    case 9:
        return QStringLiteral("Error not supported file format.");
    case 10:
        return QStringLiteral("Error: Storage Stream doesn't fit into the file.");
    case 11:
        return QStringLiteral(
            "Error: file is locked. Need exclusive access to write Storage Stream to this file.");
    case 12:
        return QStringLiteral("Error: source and destination files need to be different.");
    case 13:
        return QStringLiteral("Error: CRC mismatch, loading aborted.");
    case 14:
        return QStringLiteral("Not expected Storage Stream sub-format found.");
    case 15:
        return QStringLiteral("Not valid Storage Stream found.");
    default:
        return QStringLiteral("Unknown error occured, try to look-up the HResult error code.");
    }
}

// Takes the four characters of a five-byte literal (the fifth is its terminator) byte for byte.
TSSFID StorageStreamSSFID(const char (&ID)[5]) {
    return {uint8_t(ID[0]), uint8_t(ID[1]), uint8_t(ID[2]), uint8_t(ID[3])};
}

// Pads with spaces and keeps only the low byte of each UTF-16 unit, so "AB" gives 'A', 'B', ' ', '
// ', and any characters past the fourth are ignored.
TSSFID StorageStreamSSFID(const QString& ID) {
    TSSFID out{' ', ' ', ' ', ' '};
    for (int i = 0; i < 4 && i < ID.size(); ++i)
        out[size_t(i)] = uint8_t(ID[i].unicode() & 0xFF);
    return out;
}

// Resets the status and the settings: no CRC is written, the scan is omitted, and loading
// continues on a CRC error.
void TStorageStreamCRC::Clear() {
    FCRCPresent = false;
    FCRCStatus = sscrcsUnknown;
    FCRC32Value = 0;
    WriteCRC = false;
    CRCStatusScan = sscrcssOmit;
    OnCRCError = sscrceaContinueLoading;
}

// Measures with the writer of the owning container so its settings apply; a detached list has no
// Root, so a throwaway container with a blank ID supplies the defaults.
int64_t TStorageStreamFramesBase::FramesTotalSize() const {
    if (Root)
        return TStorageStreamWriter(*Root).FramesLength(*this);
    TStorageStream defaults(QStringLiteral("    "));
    return TStorageStreamWriter(defaults).FramesLength(*this);
}

// Root points at the container itself so the frame-list code reaches it from the top level too;
// the global encryption GUID starts as the default crypting object's.
TStorageStream::TStorageStream(const QString& SubFormatID)
    : ID(StorageStreamSSFID(SubFormatID)), Crypt(std::make_unique<TStorageStreamCryptIndyDES>()) {
    Root = this;
    GlobalEncryptionIDGUID = Crypt->EncryptionIDGUID;
}

TStorageStream::~TStorageStream() = default;

// Only releases the source held for open mode and leaves open mode; frames and their payloads are
// not touched here.
void TStorageStream::Close() {
    SourceStream.reset();
    SourceStreamOwn = false;
    FOpenMode = false;
}

// Resets version, flags, CRC status and frames, but keeps ID, OpenFilterID, Crypt,
// GlobalEncryptionIDGUID, the callbacks and the CRC's scan and error-action settings.
void TStorageStream::Clear() {
    Close();
    Frames.clear();
    FFramesAreReference = false;
    MajorVersion = 3;
    MinorVersion = 0;
    Flags = 0;
    FSourceFileName.clear();
    FGroupingContext = 0;
    FrameNameEncoding = ssfneUnicode;
    CRC.FCRCStatus = sscrcsUnknown;
    CRC.FCRCPresent = false;
    CRC.FCRC32Value = 0;
    CRC.WriteCRC = false;
    GlobalEncryptionID = false;
    Size = 0;
    PositionInStream = 0;
    Loaded = false;
}

// Asks the writer for the full written length of this container.
int64_t TStorageStream::CalculateTotalSize() const {
    return TStorageStreamWriter(*this).TotalSize();
}

// InLatestVersionFormat sets major version 3 before the checks, so the change stays even when
// nothing is written.
int32_t TStorageStream::SaveToStream(TStream& Stream, bool InLatestVersionFormat, bool Buffered) {
    if (InLatestVersionFormat)
        MajorVersion = 3;
    if (Frames.empty())
        return ssrEmpty;
    // A container whose frames add up to zero bytes is refused as well as one with no frames.
    if (FramesTotalSize() == 0)
        return ssrOnlyEmptyFrames;
    if (!Buffered)
        return TStorageStreamWriter(*this).SaveDataToStream(Stream);
    TBufferedStream buffered(Stream);
    const int32_t result = TStorageStreamWriter(*this).SaveDataToStream(buffered);
    // A failing Flush only turns a success into ssrErrorWritingFile; an earlier error code from
    // the writer is kept.
    try {
        buffered.Flush();
    } catch (const std::exception&) {
        return result ? result : ssrErrorWritingFile;
    }
    return result;
}

// Repeats the empty checks so that no target file is opened for a container that would be refused.
int32_t TStorageStream::SaveToFile(const QString& FileName, bool InLatestVersionFormat) {
    if (InLatestVersionFormat)
        MajorVersion = 3;
    if (Frames.empty())
        return ssrEmpty;
    if (FramesTotalSize() == 0)
        return ssrOnlyEmptyFrames;
    TAtomicFile file(FileName);
    // A failure to open the target reports ssrUnknownError, not ssrErrorOpeningFile.
    if (!file.Open())
        return ssrUnknownError;
    TDeviceStream device(file.Device(), false);
    const int32_t result = SaveToStream(device, InLatestVersionFormat, true);
    // The source may be the file about to be replaced; views keep what they need alive.
    Close();
    // On any failure the file is cancelled instead of committed; a failed commit maps to
    // ssrErrorWritingFile.
    if (result != ssrSuccess) {
        file.Cancel();
        return result;
    }
    return file.Commit() ? ssrSuccess : ssrErrorWritingFile;
}

// Reads from the stream's current position; with buffering, the caller's stream is afterwards set
// to the buffered stream's position so it ends where reading stopped.
int32_t TStorageStream::LoadFromStream(TStream& Stream, bool Buffered) {
    Clear();
    if (!Buffered)
        return TStorageStreamReader(*this, Stream, nullptr).LoadFromStream();
    TBufferedStream buffered(Stream);
    const int32_t result = TStorageStreamReader(*this, buffered, nullptr).LoadFromStream();
    Stream.SetPosition(buffered.Position());
    return result;
}

int32_t TStorageStream::LoadFromFile(const QString& FileName, bool Buffered) {
    Clear();
    // The QFile is deleted here when opening fails, otherwise it is handed to the stream with the
    // owning flag set.
    auto* file = new QFile(FileName);
    if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        delete file;
        return ssrErrorOpeningFile;
    }
    TDeviceStream stream(file, true);
    const int32_t result = LoadFromStream(stream, Buffered);
    // Only results ordered before ssrErrorOpeningFile record the source file name.
    if (result < ssrErrorOpeningFile)
        FSourceFileName = FileName;
    return result;
}

// A block under 20 bytes or without the magic gives ssrNotValidStorageStream; when the header
// declares more than the block holds, the reader gets only MemorySize bytes.
int32_t TStorageStream::LoadFromMemory(const void* Memory, int64_t MemorySize) {
    Clear();
    const int64_t size = GetStorageStreamSize(Memory, MemorySize);
    if (size <= 0)
        return ssrNotValidStorageStream;
    TReadMemoryStream stream(Memory, size);
    return LoadFromStream(stream, false);
}

// Shared by the open paths: keeps the source in SourceStream and passes it to the reader too; a
// source that is a memory view is never wrapped in a buffer, and any failure clears again, which
// drops the source and leaves open mode.
int32_t TStorageStream::LoadOpened(std::shared_ptr<TStream> Source, bool Buffered) {
    Clear();
    FOpenMode = true;
    SourceStream = Source;
    SourceStreamOwn = true;
    int32_t result;
    if (Buffered && !Source->MemoryView()) {
        TBufferedStream buffered(*Source);
        result = TStorageStreamReader(*this, buffered, Source).LoadFromStream();
    } else {
        result = TStorageStreamReader(*this, *Source, Source).LoadFromStream();
    }
    if (result != ssrSuccess)
        Clear();
    return result;
}

// The memory stream is built on the block itself, unlike LoadFromMemory, whose stream lives only
// during the call.
int32_t TStorageStream::OpenFromMemory(const void* Memory, int64_t MemorySize) {
    const int64_t size = GetStorageStreamSize(Memory, MemorySize);
    if (size <= 0) {
        Clear();
        return ssrNotValidStorageStream;
    }
    return LoadOpened(std::make_shared<TReadMemoryStream>(Memory, size), false);
}

// Read-only opens try TMappedFileStream first and fall back to an unbuffered QFile when it gives
// nothing; other modes always use QFile in the given mode.
int32_t TStorageStream::OpenFile(const QString& FileName, bool Buffered, QIODevice::OpenMode Mode) {
    Clear();
    std::shared_ptr<TStream> source;
    if (Mode == QIODevice::ReadOnly)
        source = TMappedFileStream::Open(FileName);
    if (!source) {
        auto* file = new QFile(FileName);
        if (!file->open(Mode | QIODevice::Unbuffered)) {
            delete file;
            return ssrErrorOpeningFile;
        }
        source = std::make_shared<TDeviceStream>(file, true);
    }
    const int32_t result = LoadOpened(std::move(source), Buffered);
    if (result < ssrErrorOpeningFile)
        FSourceFileName = FileName;
    return result;
}

// A null stream clears the container and reports ssrNotValidStorageStream.
int32_t TStorageStream::OpenStream(std::shared_ptr<TStream> Stream, bool Buffered) {
    if (!Stream) {
        Clear();
        return ssrNotValidStorageStream;
    }
    return LoadOpened(std::move(Stream), Buffered);
}

// A declared size that fits is returned as is, otherwise the smaller of it and MemorySize: 100
// declared in a 60-byte block gives 60, and a 0 from an unreadable header stays 0.
int64_t TStorageStream::GetStorageStreamSize(const void* Memory, int64_t MemorySize) {
    if (!Memory || MemorySize < 20)
        return 0;
    TReadMemoryStream stream(Memory, MemorySize);
    const int64_t size = GetStorageStreamSize(stream);
    return size >= 20 && size <= MemorySize ? size : std::min<int64_t>(size, MemorySize);
}

// Checks the magic "NVSC" and reads the 64-bit count 12 bytes past the start position, giving
// count + 20; a different magic, a negative or overflowing count, or a read exception gives 0, and
// the position is restored in every case.
int64_t TStorageStream::GetStorageStreamSize(TStream& Stream) {
    const int64_t saved = Stream.Position();
    int64_t size = 0;
    try {
        char magic[4];
        Stream.ReadBuffer(magic, 4);
        if (std::memcmp(magic, "NVSC", 4) == 0) {
            Stream.Seek(saved + 12);
            const int64_t count = Stream.ReadI64();
            size = count >= 0 && count <= INT64_MAX - 20 ? count + 20 : 0;
        }
    } catch (const std::exception&) {
        size = 0;
    }
    Stream.SetPosition(saved);
    return size;
}

void TStorageStream::Assign(const TStorageStream& Source) {
    // Self-assignment returns early because Clear would drop the very frames to be copied.
    if (&Source == this)
        return;
    // The crypting object, the source and the callbacks are not taken from Source.
    Clear();
    ID = Source.ID;
    OpenFilterID = Source.OpenFilterID;
    MajorVersion = Source.MajorVersion;
    MinorVersion = Source.MinorVersion;
    Flags = Source.Flags;
    FrameNameEncoding = Source.FrameNameEncoding;
    CRC = Source.CRC;
    GlobalEncryptionID = Source.GlobalEncryptionID;
    GlobalEncryptionIDGUID = Source.GlobalEncryptionIDGUID;
    FGroupingContext = Source.FGroupingContext;
    AssignFrames(Source);
}

namespace {
// Recursively points every nested frame at the new container, so clones stop referring to the
// container they came from.
void SetRoot(TStorageStreamFramesBase& List, TStorageStream* Root) {
    for (const auto& f : List.Frames) {
        f->Root = Root;
        SetRoot(*f, Root);
    }
}
} // namespace

// Clones into a separate list before replacing Frames, so Source may be this container or one of
// its frames; each clone gets this container as parent and root, and Index values are renumbered.
void TStorageStream::AssignFrames(const TStorageStreamFramesBase& Source) {
    TStorageStreamFrameList copies;
    copies.reserve(Source.Frames.size());
    for (const auto& f : Source.Frames) {
        auto c = f->Clone();
        c->Parent = this;
        copies.push_back(std::move(c));
    }
    Frames = std::move(copies);
    FFramesAreReference = false;
    SetRoot(*this, this);
    ReIndexFrameList();
}

// Shares the frame objects with Source; their Parent and Root keep pointing at their owner.
void TStorageStream::AssignFramesByReference(const TStorageStreamFramesBase& Source) {
    Frames = Source.Frames;
    FFramesAreReference = true;
}

// GlobalEncryptionIDGUID is left as it was and does not follow the new object's GUID.
void TStorageStream::AssignCryptingClass(std::unique_ptr<TStorageStreamCryptBase> CryptingClass) {
    Crypt = std::move(CryptingClass);
}
