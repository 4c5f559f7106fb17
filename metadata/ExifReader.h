#pragma once
// Reads the EXIF block of a picture file (JPEG APP1, TIFF, PNG eXIf, WebP EXIF) into its five
// sections and gives typed access to the fields the information panes and thumbnails show.
// Every byte is treated as hostile: reads are bounds-checked, each IFD is read at most once, and
// tags only refer into the block, so memory stays proportional to the block.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QFile;

enum class TExifSectionKind : int {
    esMain = 0,      // IFD0
    esDetails = 1,   // the Exif sub-IFD
    esInterop = 2,   // the interoperability sub-IFD
    esGPS = 3,       // the GPS sub-IFD
    esThumbnail = 4, // IFD1
};
constexpr int ExifSectionCount = 5;

// Load problems of a section, as bits.
enum : uint32_t {
    leBadOffset = 1,         // the IFD starts outside the block, or where another IFD was read
    leBadTagCount = 2,       // the IFD's entries run past the end of the block
    leBadTagHeader = 4,      // one or more entries had an unknown type or data outside the block
    leBadThumbnailOffset = 8 // the thumbnail IFD names no image inside the block
};

// TIFF field types.
enum : uint16_t {
    ftByte = 1,
    ftAscii = 2,
    ftWord = 3,
    ftLongWord = 4,
    ftLongWordFraction = 5,
    ftSignedByte = 6,
    ftUndefined = 7,
    ftSignedWord = 8,
    ftSignedLongWord = 9,
    ftSignedLongWordFraction = 10,
    ftSingle = 11,
    ftDouble = 12,
    ftSubDirectory = 13,
};

struct TExifTag {
    uint16_t ID = 0;
    uint16_t DataType = 0;
    uint32_t ElementCount = 0;
    uint32_t DataOffset = 0; // of the first value byte, from the start of the block
    uint32_t DataSize = 0;   // ElementCount x element size; always inside the block
};

struct TExifSection {
    TExifSectionKind Kind = TExifSectionKind::esMain;
    std::vector<TExifTag> Tags;
    uint32_t LoadErrors = 0;
    const TExifTag* Find(uint16_t ID) const;
    bool Empty() const { return Tags.empty() && LoadErrors == 0; }
};

// A numerator/denominator pair; Missing when the tag (or that element) is absent.
struct TExifFraction {
    int64_t Numerator = 0;
    int64_t Denominator = 0;
    bool Missing = true;
    bool Valid() const { return !Missing && Denominator != 0; }
    double Quotient() const { return Valid() ? double(Numerator) / double(Denominator) : 0.0; }
};

// The bits of the flash field (37385).
struct TExifFlash {
    bool FlashPresent = false;    // bit 5 clear: the camera has a flash
    int32_t Mode = 0;             // bits 3-4: 1 compulsory fire, 2 compulsory suppression, 3 auto
    bool Fired = false;           // bit 0
    bool RedEyeReduction = false; // bit 6
    int32_t StrobeLight = 0;      // bits 1-2: 0 no detection function, 2 not detected, 3 detected
};

// A GPS position part: degrees, minutes and seconds, and its reference letter.
struct TExifCoordinate {
    TExifFraction Degrees, Minutes, Seconds;
    QString Direction; // "N", "S", "E", "W" or whatever the file says
    bool Valid() const { return Degrees.Valid() && Minutes.Valid() && Seconds.Valid(); }
};

// Which wrapper the block came from.
enum class TExifContainer { ecNone, ecJPEG, ecTIFF, ecPNG, ecWebP };

enum class TExifFileResult { efrOK, efrNoExif, efrOpenFailed };

class TExifData {
public:
    TExifData();
    ~TExifData();
    TExifData(const TExifData&) = delete;
    TExifData& operator=(const TExifData&) = delete;

    // Finds and reads the EXIF block of a file. efrOpenFailed when the file cannot be opened or
    // is not a regular file; efrNoExif when it has no readable block.
    TExifFileResult LoadFromFile(const QString& FileName);
    // Finds the EXIF block inside the bytes of a whole file and reads it.
    bool LoadFromFileBytes(const QByteArray& Bytes);
    // Reads a block that starts with the TIFF header ("II*\0" or "MM\0*").
    bool LoadFromBlock(const QByteArray& Block);
    void Clear();

    // True when no block with a valid header was read.
    bool Empty() const { return !FLoaded; }
    bool BigEndian() const { return FBigEndian; }
    TExifContainer Container() const { return FContainer; }
    const QByteArray& Block() const { return FBlock; }
    const TExifSection& Section(TExifSectionKind Kind) const {
        return FSections[static_cast<int>(Kind)];
    }

    // Typed access. A tag of an unexpected type reads as absent.
    // ASCII (also BYTE/UNDEFINED) text up to the first NUL, trailing blanks removed.
    QString Text(TExifSectionKind Kind, uint16_t ID) const;
    // A Windows text field: UTF-16LE in a BYTE array, up to the first NUL.
    QString WindowsText(uint16_t ID) const;
    // The user comment (37510) when its character-code prefix is "ASCII" or "UNICODE".
    QString UserComment() const;
    // Unsigned or signed integer of element Index; nullopt when absent.
    std::optional<int64_t> Integer(TExifSectionKind Kind, uint16_t ID, uint32_t Index = 0) const;
    // An enumerated value: the integer, or -1 when absent. Values out of range are kept.
    int64_t Enumerated(TExifSectionKind Kind, uint16_t ID) const;
    // All integer elements (ISO ratings, subject location, version bytes).
    std::vector<int64_t> Integers(TExifSectionKind Kind, uint16_t ID) const;
    // Unsigned (RATIONAL) or signed (SRATIONAL) fraction of element Index.
    TExifFraction Fraction(TExifSectionKind Kind, uint16_t ID, uint32_t Index = 0) const;
    // Raw value bytes (versions, file source, scene type); empty when absent.
    QByteArray Bytes(TExifSectionKind Kind, uint16_t ID) const;
    // An "YYYY:MM:DD HH:MM:SS" date with the sub-seconds of SubSecID (0 for none), as local
    // time; invalid when absent or not a date.
    QDateTime DateTime(TExifSectionKind Kind, uint16_t ID, uint16_t SubSecID = 0) const;
    // The flash field; nullopt when absent.
    std::optional<TExifFlash> Flash() const;
    // The subject location (41492, x and y); nullopt unless both are there.
    std::optional<std::pair<int64_t, int64_t>> SubjectLocation() const;
    // A GPS coordinate from its value tag and its reference tag.
    TExifCoordinate GPSCoordinate(uint16_t ID, uint16_t RefID) const;
    // GPSDateStamp with GPSTimeStamp; invalid when either is absent or out of range.
    QDateTime GPSDateTime() const;
    // The thumbnail image bytes (JPEG or first strip); empty when there is none.
    QByteArray ThumbnailImage() const;

private:
    uint16_t Read16(uint32_t Offset) const;
    uint32_t Read32(uint32_t Offset) const;
    std::optional<int64_t> IntegerOf(const TExifTag& Tag, uint32_t Index) const;
    void ReadSection(TExifSectionKind Kind, uint32_t Offset, uint32_t* NextIFD);
    std::optional<uint32_t> SubIFDOffset(TExifSectionKind Kind, uint16_t ID) const;
    bool ThumbnailLocation(uint32_t& Offset, uint32_t& Size) const;

    QByteArray FSource; // the bytes the block lies in: an owned copy or FFile's mapping
    QByteArray FBlock;  // raw view into FSource
    std::unique_ptr<QFile> FFile;
    bool FLoaded = false;
    bool FBigEndian = false;
    TExifContainer FContainer = TExifContainer::ecNone;
    std::array<TExifSection, ExifSectionCount> FSections;
    std::vector<uint32_t> FReadIFDs;
};

// Where the EXIF block lies inside the bytes of a whole file; false when there is none.
bool FindExifBlock(const QByteArray& FileBytes, uint32_t& Offset, uint32_t& Size,
                   TExifContainer& Container);
