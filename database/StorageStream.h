/*
 * Declares the container model in three layers: a frame list, a frame, and the container root.
 * TStorageStreamFramesBase holds an ordered list of shared frames with path look-up, typed setters
 * and getters, filters, sorts and bulk compression, encryption and CRC settings.
 * TStorageStreamFrame is such a list plus an ID, a typed payload in a memory stream and per-frame
 * flags, so frames nest into a tree. TStorageStream is the root and holds version, whole-stream
 * CRC, crypting object and the load, open and save entry points. Frames reach their list through
 * Parent and the container's settings through Root; the friend reader and writer turn the tree
 * into bytes and back, and in open mode payloads may view SourceStream instead of owning memory.
 */
#pragma once
// The storage container: a tree of named, typed frames in a little-endian file format with a
// sub-format ID, optional CRC-32s, zlib compression and encryption per frame.

#include "database/StorageStreamCrypt.h"
#include "database/StorageStreamStreams.h"
#include "database/StorageStreamTypes.h"

#include <QDateTime>
#include <QIODevice>
#include <QString>

#include <memory>
#include <vector>

using TStorageStreamFrameList = std::vector<std::shared_ptr<TStorageStreamFrame>>;

// A list of frames: the whole container or one frame.
class TStorageStreamFramesBase {
public:
    // Virtual so that frames and containers can be destroyed through a base pointer.
    virtual ~TStorageStreamFramesBase();

    // The grouping context that look-ups in this list are limited to; the container's Clear resets
    // it to 0 and Assign copies it.
    int64_t FGroupingContext = 0;
    // True when Frames holds the same frame objects as another list, so changes to those frames
    // show in both.
    bool FFramesAreReference = false;
    // Shared pointers, so one frame can sit in a filter container and in its owner at the same
    // time.
    TStorageStreamFrameList Frames;
    // The container this list belongs to; a container points at itself, and a list without one is
    // measured with default settings.
    TStorageStream* Root = nullptr;
    // Set on containers built by the FilterBy methods.
    bool IsFilter = false;

    // Appends a frame; an ID containing "->" raises EStorageStreamError and adds nothing.
    TStorageStreamFrame* AddFrame(const QString& FrameID);
    // One ID or several joined by "->"; only frames of this list's grouping context match.
    TStorageStreamFrame* FindFrame(const QString& Path) const;
    int64_t FrameExists(const QString& FrameID) const;
    TStorageStreamFrame* FrameExistsOrAdd(const QString& Path);
    TStorageStreamFrame* FrameAt(int64_t FrameIndex) const;
    bool DeleteFrame(int64_t FrameIndex);
    bool DeleteFrame(const QString& FrameID);
    void DeleteAllFrames();
    // AssignFrames calls this after replacing the list so the clones' Index values fit the new
    // list.
    void ReIndexFrameList();
    int64_t GetGroupingContext() const { return FGroupingContext; }
    void SetGroupingContext(int64_t Context) { FGroupingContext = Context; }
    int64_t FrameTypeCount(TStorageStreamFrameType FrameType) const;

    // Setters by frame path (missing frames are added) and by index; nullptr on failure.
    TStorageStreamFrame* SetText(const QString& FrameID, const QString& Text);
    TStorageStreamFrame* SetText(int64_t FrameIndex, const QString& Text);
    TStorageStreamFrame* SetTextUTF8(const QString& FrameID, const QString& Text);
    TStorageStreamFrame* SetTextANSI(const QString& FrameID, const QString& Text);
    TStorageStreamFrame* SetTextInformation(const QString& FrameID, const QString& Description,
                                            const QString& Text);
    TStorageStreamFrame* SetTextInformationUTF8(const QString& FrameID, const QString& Description,
                                                const QString& Text);
    TStorageStreamFrame* SetTextInformationLan(const QString& FrameID, TLanguageID Language,
                                               const QString& Description, const QString& Text);
    TStorageStreamFrame* SetTextInformationLanUTF8(const QString& FrameID, TLanguageID Language,
                                                   const QString& Description, const QString& Text);
    TStorageStreamFrame* SetComment(const QString& FrameID, TLanguageID Language,
                                    const QString& Description, const QString& Text);
    TStorageStreamFrame* SetURL(const QString& FrameID, const QString& URL);
    TStorageStreamFrame* SetUserDefinedURLLink(const QString& FrameID, const QString& Description,
                                               const QString& URL);
    TStorageStreamFrame* SetUserDefinedURLLinkUTF8(const QString& FrameID,
                                                   const QString& Description, const QString& URL);
    TStorageStreamFrame* SetDateTime(const QString& FrameID, const QDateTime& Value);
    TStorageStreamFrame* SetTXXX(const QString& FrameID, const QString& Description,
                                 const QString& Text);
    TStorageStreamFrame* SetUFID(const QString& FrameID, const QString& OwnerIdentifier,
                                 const QByteArray& Identifier);
    TStorageStreamFrame* SetBytes(const QString& FrameID, const QByteArray& Bytes);
    TStorageStreamFrame* SetBytes(int64_t FrameIndex, const QByteArray& Bytes);
    TStorageStreamFrame* SetStream(const QString& FrameID, TStream& Stream);
    TStorageStreamFrame* SetGEOB(const QString& FrameID, const TStorageStreamGEOB& Value);
    TStorageStreamFrame* SetGEOBFromFile(const QString& FrameID, const QString& MIMEType,
                                         const QString& FilePath, const QString& Description);
    TStorageStreamFrame* SetInteger8(const QString& FrameID, int8_t Value);
    TStorageStreamFrame* SetIntegerU8(const QString& FrameID, uint8_t Value);
    TStorageStreamFrame* SetInteger16(const QString& FrameID, int16_t Value);
    TStorageStreamFrame* SetIntegerU16(const QString& FrameID, uint16_t Value);
    TStorageStreamFrame* SetInteger32(const QString& FrameID, int32_t Value);
    TStorageStreamFrame* SetInteger32(int64_t FrameIndex, int32_t Value);
    TStorageStreamFrame* SetIntegerU32(const QString& FrameID, uint32_t Value);
    TStorageStreamFrame* SetInteger64(const QString& FrameID, int64_t Value);
    TStorageStreamFrame* SetInteger64(int64_t FrameIndex, int64_t Value);
    TStorageStreamFrame* SetIntegerU64(const QString& FrameID, uint64_t Value);
    TStorageStreamFrame* SetIntegerU64(int64_t FrameIndex, uint64_t Value);
    TStorageStreamFrame* SetFloat32(const QString& FrameID, float Value);
    TStorageStreamFrame* SetFloat64(const QString& FrameID, double Value);
    TStorageStreamFrame* SetFloat64(int64_t FrameIndex, double Value);

    // Getters by frame path and by index; a missing frame gives the empty value.
    QString GetText(const QString& FrameID) const;
    QString GetText(int64_t FrameIndex) const;
    TStorageStreamTextInformation GetTextInformation(const QString& FrameID) const;
    TStorageStreamTextInformation GetComment(const QString& FrameID) const;
    QString GetURL(const QString& FrameID) const;
    TStorageStreamTextInformation GetUserDefinedURLLink(const QString& FrameID) const;
    QDateTime GetDateTime(const QString& FrameID) const;
    TStorageStreamTextInformation GetTXXX(const QString& FrameID) const;
    TStorageStreamUFID GetUFID(const QString& FrameID) const;
    QByteArray GetBytes(const QString& FrameID) const;
    QByteArray GetBytes(int64_t FrameIndex) const;
    TStorageStreamGEOB GetGEOB(const QString& FrameID) const;
    int8_t GetInteger8(const QString& FrameID) const;
    uint8_t GetIntegerU8(const QString& FrameID) const;
    int16_t GetInteger16(const QString& FrameID) const;
    uint16_t GetIntegerU16(const QString& FrameID) const;
    int32_t GetInteger32(const QString& FrameID) const;
    int32_t GetInteger32(int64_t FrameIndex) const;
    uint32_t GetIntegerU32(const QString& FrameID) const;
    int64_t GetInteger64(const QString& FrameID) const;
    int64_t GetInteger64(int64_t FrameIndex) const;
    uint64_t GetIntegerU64(const QString& FrameID) const;
    uint64_t GetIntegerU64(int64_t FrameIndex) const;
    // The path and index getters read through the frame getters below, whose results do not depend
    // on the stored frame type.
    int64_t GetInteger(const QString& FrameID) const;
    uint64_t GetIntegerU(const QString& FrameID) const;
    float GetFloat32(const QString& FrameID) const;
    double GetFloat64(const QString& FrameID) const;
    double GetFloat(const QString& FrameID) const;
    double GetFloat(int64_t FrameIndex) const;

    // Look-ups by the description or owner part of a payload among this list's frames.
    TStorageStreamFrame* FindTextInformationFrame(const QString& FrameID,
                                                  const QString& Description) const;
    TStorageStreamFrame* FindTXXXByDescription(const QString& Description) const;
    TStorageStreamFrame* SetTXXXByDescription(const QString& Description, const QString& Text);
    TStorageStreamFrame* FindCommentByDescription(const QString& FrameID,
                                                  const QString& Description) const;
    TStorageStreamFrame* SetCommentByDescription(const QString& FrameID, TLanguageID Language,
                                                 const QString& Description, const QString& Text);
    TStorageStreamFrame* FindUserDefinedURLLinkByDescription(const QString& FrameID,
                                                             const QString& Description) const;
    TStorageStreamFrame* SetUserDefinedURLLinkByDescription(const QString& FrameID,
                                                            const QString& Description,
                                                            const QString& URL);
    TStorageStreamFrame* FindUFIDByOwnerIdentifier(const QString& FrameID,
                                                   const QString& OwnerIdentifier) const;
    TStorageStreamFrame* SetUFIDByOwnerIdentifier(const QString& FrameID,
                                                  const QString& OwnerIdentifier,
                                                  const QByteArray& Identifier);

    // A new container (IsFilter, FFramesAreReference) with the frames of this list whose
    // sub-frame at SubFramePath matches.
    std::unique_ptr<TStorageStream> FilterByString(const QString& SubFramePath,
                                                   const QString& Value,
                                                   bool CaseSensitive = true) const;
    std::unique_ptr<TStorageStream> FilterByStringContains(const QString& SubFramePath,
                                                           const QString& Value,
                                                           bool CaseSensitive = true) const;
    std::unique_ptr<TStorageStream> FilterByInteger(const QString& SubFramePath,
                                                    int64_t Value) const;
    std::unique_ptr<TStorageStream> FilterByIntegerRange(const QString& SubFramePath, int64_t Min,
                                                         int64_t Max) const;
    std::unique_ptr<TStorageStream> FilterByUInteger(const QString& SubFramePath,
                                                     uint64_t Value) const;
    std::unique_ptr<TStorageStream> FilterByUIntegerRange(const QString& SubFramePath, uint64_t Min,
                                                          uint64_t Max) const;
    std::unique_ptr<TStorageStream> FilterByFloat(const QString& SubFramePath, double Value) const;
    std::unique_ptr<TStorageStream> FilterByFloatRange(const QString& SubFramePath, double Min,
                                                       double Max) const;
    std::unique_ptr<TStorageStream> FilterByDate(const QString& SubFramePath,
                                                 const QDateTime& Value) const;
    std::unique_ptr<TStorageStream> FilterByDateRange(const QString& SubFramePath,
                                                      const QDateTime& Min,
                                                      const QDateTime& Max) const;

    // Reorders this list by the value of each frame's sub-frame at SubFramePath (stable).
    void SortByString(const QString& SubFramePath, bool Descending = false);
    void SortByInteger(const QString& SubFramePath, bool Descending = false);
    void SortByIntegerU(const QString& SubFramePath, bool Descending = false);
    void SortByFloat(const QString& SubFramePath, bool Descending = false);
    void SortByDate(const QString& SubFramePath, bool Descending = false);
    // The same for the children of the frame at FramePath; false when it does not exist.
    bool SortFramesByString(const QString& FramePath, const QString& SubFramePath,
                            bool Descending = false);
    bool SortFramesByInteger(const QString& FramePath, const QString& SubFramePath,
                             bool Descending = false);
    bool SortFramesByIntegerU(const QString& FramePath, const QString& SubFramePath,
                              bool Descending = false);
    bool SortFramesByFloat(const QString& FramePath, const QString& SubFramePath,
                           bool Descending = false);
    bool SortFramesByDate(const QString& FramePath, const QString& SubFramePath,
                          bool Descending = false);

    // Over this list's frames and their children.
    bool CompressAllFrames();
    bool DeCompressAllFrames();
    int32_t EncryptAllFrames();
    int32_t DecryptAllFrames();
    void DeflashAllFrames();
    void SetWriteCRC32ForFrames(bool Write);

    // The length the frames of this list take when written, children included.
    int64_t FramesTotalSize() const;

protected:
    // Like AddFrame but with an explicit group rather than this list's grouping context.
    TStorageStreamFrame* AddFrameInGroup(const QString& FrameID, int64_t Group);
    TStorageStreamFramesBase* Self() { return this; }
};

// One frame: an ID, a typed payload and optionally child frames.
class TStorageStreamFrame : public TStorageStreamFramesBase {
public:
    TStorageStreamFrame();
    ~TStorageStreamFrame() override;

    // The group of this frame, which look-ups compare with a list's grouping context.
    int64_t FGroupIdentifier = 0;
    std::shared_ptr<TStream> FSourceGEOBStream; // appended after Stream when written
    // Renumbered by ReIndexFrameList.
    uint64_t Index = 0;
    // Must not contain "->", which separates the steps of a frame path.
    QString ID;
    // Set by the typed setters; the getters ignore it.
    TStorageStreamFrameType FrameType = ssftUnknown;
    int64_t Size = 0;
    // The payload in memory of its own, or a view of the opened source until Deflash or SetPayload
    // replaces it.
    std::unique_ptr<TMemoryStream> Stream;
    uint16_t Flags = 0;
    bool Compressed = false;
    bool Encrypted = false;
    bool GroupingIdentity = false;
    bool DataLengthIndicator = false;
    // EncryptionIDGUID must be the crypting object's GUID for Encrypt and Decrypt, or they raise
    // EStorageStreamError.
    uint8_t EncryptionMethod = 0;
    QUuid EncryptionIDGUID;
    int64_t DataLengthIndicatorValue = 0;
    bool ParentFrame = false;
    bool CRCWrite = false;
    // CRCPresent and CRC32Value describe a stored CRC-32; CRC32Valid is false whenever CRCPresent
    // is false.
    bool CRCPresent = false;
    uint32_t CRC32Value = 0;
    // The list holding this frame; top-level clones from AssignFrames get the container, and Clone
    // itself leaves it null.
    TStorageStreamFramesBase* Parent = nullptr;

    // The payload bytes: Stream, then any FSourceGEOBStream bytes.
    QByteArray Payload() const;
    int64_t PayloadSize() const;
    // Replaces the payload with memory of its own (leaves a view of an opened source).
    void SetPayload(QByteArray Bytes);

    using TStorageStreamFramesBase::GetBytes;
    using TStorageStreamFramesBase::GetComment;
    using TStorageStreamFramesBase::GetDateTime;
    using TStorageStreamFramesBase::GetFloat;
    using TStorageStreamFramesBase::GetFloat32;
    using TStorageStreamFramesBase::GetFloat64;
    using TStorageStreamFramesBase::GetGEOB;
    using TStorageStreamFramesBase::GetInteger;
    using TStorageStreamFramesBase::GetInteger16;
    using TStorageStreamFramesBase::GetInteger32;
    using TStorageStreamFramesBase::GetInteger64;
    using TStorageStreamFramesBase::GetInteger8;
    using TStorageStreamFramesBase::GetIntegerU;
    using TStorageStreamFramesBase::GetIntegerU16;
    using TStorageStreamFramesBase::GetIntegerU32;
    using TStorageStreamFramesBase::GetIntegerU64;
    using TStorageStreamFramesBase::GetIntegerU8;
    using TStorageStreamFramesBase::GetText;
    using TStorageStreamFramesBase::GetTextInformation;
    using TStorageStreamFramesBase::GetTXXX;
    using TStorageStreamFramesBase::GetUFID;
    using TStorageStreamFramesBase::GetURL;
    using TStorageStreamFramesBase::GetUserDefinedURLLink;
    using TStorageStreamFramesBase::SetBytes;
    using TStorageStreamFramesBase::SetComment;
    using TStorageStreamFramesBase::SetDateTime;
    using TStorageStreamFramesBase::SetFloat32;
    using TStorageStreamFramesBase::SetFloat64;
    using TStorageStreamFramesBase::SetGEOB;
    using TStorageStreamFramesBase::SetGEOBFromFile;
    using TStorageStreamFramesBase::SetInteger16;
    using TStorageStreamFramesBase::SetInteger32;
    using TStorageStreamFramesBase::SetInteger64;
    using TStorageStreamFramesBase::SetInteger8;
    using TStorageStreamFramesBase::SetIntegerU16;
    using TStorageStreamFramesBase::SetIntegerU32;
    using TStorageStreamFramesBase::SetIntegerU64;
    using TStorageStreamFramesBase::SetIntegerU8;
    using TStorageStreamFramesBase::SetStream;
    using TStorageStreamFramesBase::SetText;
    using TStorageStreamFramesBase::SetTextANSI;
    using TStorageStreamFramesBase::SetTextInformation;
    using TStorageStreamFramesBase::SetTextInformationLan;
    using TStorageStreamFramesBase::SetTextInformationLanUTF8;
    using TStorageStreamFramesBase::SetTextInformationUTF8;
    using TStorageStreamFramesBase::SetTextUTF8;
    using TStorageStreamFramesBase::SetTXXX;
    using TStorageStreamFramesBase::SetUFID;
    using TStorageStreamFramesBase::SetURL;
    using TStorageStreamFramesBase::SetUserDefinedURLLink;
    using TStorageStreamFramesBase::SetUserDefinedURLLinkUTF8;

    // Setters: replace the payload and set the type; return this frame, or nullptr when the
    // payload could not be written.
    TStorageStreamFrame* SetText(const QString& Text);
    TStorageStreamFrame* SetTextUTF8(const QString& Text);
    TStorageStreamFrame* SetTextANSI(const QString& Text);
    TStorageStreamFrame* SetTextInformation(const QString& Description, const QString& Text);
    TStorageStreamFrame* SetTextInformationUTF8(const QString& Description, const QString& Text);
    TStorageStreamFrame* SetTextInformationLan(TLanguageID Language, const QString& Description,
                                               const QString& Text);
    TStorageStreamFrame* SetTextInformationLanUTF8(TLanguageID Language, const QString& Description,
                                                   const QString& Text);
    TStorageStreamFrame* SetComment(TLanguageID Language, const QString& Description,
                                    const QString& Text);
    TStorageStreamFrame* SetURL(const QString& URL);
    TStorageStreamFrame* SetUserDefinedURLLink(const QString& Description, const QString& URL);
    TStorageStreamFrame* SetUserDefinedURLLinkUTF8(const QString& Description, const QString& URL);
    TStorageStreamFrame* SetDateTime(const QDateTime& Value);
    TStorageStreamFrame* SetTXXX(const QString& Description, const QString& Text);
    TStorageStreamFrame* SetUFID(const QString& OwnerIdentifier, const QByteArray& Identifier);
    TStorageStreamFrame* SetBytes(const QByteArray& Bytes);
    TStorageStreamFrame* SetStream(TStream& Source); // the whole source stream
    TStorageStreamFrame* SetGEOB(const TStorageStreamGEOB& Value);
    TStorageStreamFrame* SetGEOBFromFile(const QString& MIMEType, const QString& FilePath,
                                         const QString& Description);
    TStorageStreamFrame* SetGEOBStream(const QString& MIMEType, const QString& FileName,
                                       const QString& Description, std::shared_ptr<TStream> Object);
    TStorageStreamFrame* SetInteger8(int8_t Value);
    TStorageStreamFrame* SetIntegerU8(uint8_t Value);
    TStorageStreamFrame* SetInteger16(int16_t Value);
    TStorageStreamFrame* SetIntegerU16(uint16_t Value);
    TStorageStreamFrame* SetInteger32(int32_t Value);
    TStorageStreamFrame* SetIntegerU32(uint32_t Value);
    TStorageStreamFrame* SetInteger64(int64_t Value);
    TStorageStreamFrame* SetIntegerU64(uint64_t Value);
    TStorageStreamFrame* SetFloat32(float Value);
    TStorageStreamFrame* SetFloat64(double Value);

    // Getters read the payload whatever the frame's type; unreadable gives the empty value.
    QString GetText() const;
    TStorageStreamTextInformation GetTextInformation() const;
    // Comments share the text-information payload layout, so this is the same read.
    TStorageStreamTextInformation GetComment() const { return GetTextInformation(); }
    // URLs are stored as plain text, so this is GetText.
    QString GetURL() const { return GetText(); }
    TStorageStreamTextInformation GetUserDefinedURLLink() const;
    QDateTime GetDateTime() const;
    TStorageStreamTextInformation GetTXXX() const;
    TStorageStreamUFID GetUFID() const;
    // Includes any FSourceGEOBStream bytes, since Payload appends them after Stream.
    QByteArray GetBytes() const { return Payload(); }
    bool GetStream(TStream& Target) const;
    TStorageStreamGEOB GetGEOB() const;
    int8_t GetInteger8() const;
    uint8_t GetIntegerU8() const;
    int16_t GetInteger16() const;
    uint16_t GetIntegerU16() const;
    int32_t GetInteger32() const;
    uint32_t GetIntegerU32() const;
    int64_t GetInteger64() const;
    uint64_t GetIntegerU64() const;
    int64_t GetInteger() const;
    uint64_t GetIntegerU() const;
    float GetFloat32() const;
    double GetFloat64() const;
    double GetFloat() const;

    // zlib (level 9) over the payload; false and the payload unchanged on failure.
    bool Compress();
    bool DeCompress();
    // Const, so the frame keeps its compressed payload; the result goes only to Target.
    bool DeCompressToStream(TStream& Target) const;
    // With the container's crypting object; 0 on success, else the cipher's code and the
    // payload unchanged. Raise EStorageStreamError without a crypting object or on a GUID
    // that is not the crypting object's.
    int32_t Encrypt();
    int32_t Decrypt();
    int32_t EncryptFromStream(TStream& Source); // the whole source becomes the payload
    // Const as well: the frame keeps its encrypted payload and Target gets the plain bytes.
    int32_t DecryptToStream(TStream& Target) const;
    // Copies a payload viewed in an opened source into memory of its own.
    void Deflash();
    uint32_t CalculateCRC32() const;
    // True only when a CRC-32 is present and the payload as it is now still hashes to it.
    bool CRC32Valid() const { return CRCPresent && CalculateCRC32() == CRC32Value; }

    // A deep copy (payload, flags, children); the copy has no parent.
    std::shared_ptr<TStorageStreamFrame> Clone() const;

private:
    // Common step of the setters: replaces the payload with Bytes and sets FrameType.
    TStorageStreamFrame* Store(QByteArray Bytes, TStorageStreamFrameType Type);
};

// Whole-stream CRC settings and status.
class TStorageStreamCRC {
public:
    // Whole-stream CRC status from the last load; TStorageStream::Clear resets these three and
    // WriteCRC.
    bool FCRCPresent = false;
    TStorageStreamCRCStatus FCRCStatus = sscrcsUnknown;
    uint32_t FCRC32Value = 0;
    bool WriteCRC = false;
    // The scan and error-action settings survive TStorageStream::Clear; only
    // TStorageStreamCRC::Clear resets them, to omitting the scan and continuing to load.
    TStorageStreamCRCStatusScan CRCStatusScan = sscrcssOmit;
    TStorageStreamCRCErrorAction OnCRCError = sscrceaContinueLoading;
    void Clear();
};

// The whole container.
class TStorageStream : public TStorageStreamFramesBase {
public:
    // ID: the sub-format ID; the low byte of each of its first four characters is stored.
    explicit TStorageStream(const QString& ID);
    ~TStorageStream() override;
    // Not copyable; Assign copies settings and frames and leaves the crypting object, source and
    // callbacks behind.
    TStorageStream(const TStorageStream&) = delete;
    TStorageStream& operator=(const TStorageStream&) = delete;

    // Set by LoadFromFile and OpenFile only for results ordered before ssrErrorOpeningFile; Clear
    // empties it.
    QString FSourceFileName;
    int64_t FFileSize = 0;
    // True from an open path until Close or Clear, and set back to false when the open fails.
    bool FOpenMode = false;
    TStorageStreamProgressEvent FOnProgress;
    TStorageStreamFrameCRC32ErrorEvent FOnFrameCRC32ErrorEvent;
    int64_t FWriteCRCPosition = 0;
    // The sub-format ID; Clear keeps it and Assign copies it.
    TSSFID ID{};
    // Starts as four spaces; Clear keeps it and Assign copies it.
    TSSFID OpenFilterID{' ', ' ', ' ', ' '};
    bool Loaded = false;
    // Clear resets the version to 3.0, and saving with InLatestVersionFormat sets the major
    // version to 3.
    uint8_t MajorVersion = 3;
    uint8_t MinorVersion = 0;
    uint16_t Flags = 0;
    int64_t PositionInStream = 0;
    int64_t Size = 0;
    // Held only in open mode and released by Close; SourceStreamOwn is set alongside it by the
    // open paths.
    std::shared_ptr<TStream> SourceStream;
    bool SourceStreamOwn = false;
    TStorageStreamFrameNameEncoding FrameNameEncoding = ssfneUnicode;
    TStorageStreamCRC CRC;
    // The constructor creates the default crypting object; AssignCryptingClass replaces it, while
    // Clear and Assign keep it.
    std::unique_ptr<TStorageStreamCryptBase> Crypt;
    bool GlobalEncryptionID = false;
    // Starts as the default crypting object's GUID; Clear keeps it and AssignCryptingClass does
    // not update it.
    QUuid GlobalEncryptionIDGUID;

    // Files are written to a temporary file beside the target that then replaces it.
    int32_t SaveToFile(const QString& FileName, bool InLatestVersionFormat);
    // Returns ssrEmpty without frames and ssrOnlyEmptyFrames when their total is zero, before
    // anything is written.
    int32_t SaveToStream(TStream& Stream, bool InLatestVersionFormat, bool Buffered);
    int32_t LoadFromFile(const QString& FileName, bool Buffered);
    // Clears first but does not clear again after a failure, unlike the open paths.
    int32_t LoadFromStream(TStream& Stream, bool Buffered = false);
    // The block holds MemorySize readable bytes; the container is at its start.
    int32_t LoadFromMemory(const void* Memory, int64_t MemorySize);
    // Open mode: payloads stay in the source and frames view them.
    int32_t OpenFromMemory(const void* Memory, int64_t MemorySize);
    // Read-only mode tries TMappedFileStream first; other modes open the file with QFile in the
    // given mode.
    int32_t OpenFile(const QString& FileName, bool Buffered,
                     QIODevice::OpenMode Mode = QIODevice::ReadOnly);
    // The stream is shared with the container for as long as it stays open; a null stream is
    // refused.
    int32_t OpenStream(std::shared_ptr<TStream> Stream, bool Buffered = false);
    void Close();

    // The size a container declares at the start of the block or stream; 0 when no container
    // header can be read there.
    static int64_t GetStorageStreamSize(const void* Memory, int64_t MemorySize);
    static int64_t GetStorageStreamSize(TStream& Stream);
    int64_t CalculateTotalSize() const;

    void Clear();
    void Assign(const TStorageStream& Source);
    void AssignFrames(const TStorageStreamFramesBase& Source);
    // The frames stay shared with Source; their Parent and Root are not changed.
    void AssignFramesByReference(const TStorageStreamFramesBase& Source);
    void AssignCryptingClass(std::unique_ptr<TStorageStreamCryptBase> CryptingClass);

    // The callbacks are kept by Clear and not copied by Assign.
    void SetOnProgress(TStorageStreamProgressEvent Event) { FOnProgress = std::move(Event); }
    void SetOnFrameCRC32Error(TStorageStreamFrameCRC32ErrorEvent Event) {
        FOnFrameCRC32ErrorEvent = std::move(Event);
    }

    // The deepest frame nesting a load accepts; deeper frames end the reading.
    static constexpr int kMaxLoadDepth = 512;

private:
    // Friends so the reader and writer can reach private members.
    friend class TStorageStreamReader;
    friend class TStorageStreamWriter;
    // Common path of OpenFromMemory, OpenFile and OpenStream; on failure it clears, dropping the
    // source and leaving open mode.
    int32_t LoadOpened(std::shared_ptr<TStream> Source, bool Buffered);
};
