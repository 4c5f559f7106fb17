/*
 * Finds the TIFF-format EXIF block inside a JPEG, TIFF, PNG or WebP file and indexes its
 * directories so tags can be read on demand. LoadFromFile maps or reads the file, and
 * FindExifBlock locates the block. LoadFromBlock then walks the main IFD, its Exif, GPS and
 * interoperability sub-IFDs and the following thumbnail IFD, keeping per tag only its type, count
 * and a data offset checked against the block. The typed readers decode values straight from
 * FBlock in the block's byte order. FBlock views FSource, which may view FFile's mapping, so the
 * three are kept and cleared together.
 */
#include "metadata/ExifReader.h"

#include "platform/FileNames.h"

#include <QFile>
#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr uint16_t TagExifIFD = 34665;
constexpr uint16_t TagGPSIFD = 34853;
constexpr uint16_t TagInteropIFD = 40965;
constexpr uint16_t TagStripOffsets = 273;
constexpr uint16_t TagStripByteCounts = 279;
constexpr uint16_t TagThumbnailOffset = 513;
constexpr uint16_t TagThumbnailLength = 514;
constexpr uint16_t TagUserComment = 37510;
constexpr uint16_t TagGPSTimeStamp = 7;
constexpr uint16_t TagGPSDateStamp = 29;

// Files we cannot map are read whole only up to this size.
constexpr qint64 MaxUnmappedFileSize = 256 * 1024 * 1024;

// Bytes per element of each TIFF field type. A result of 0 marks an unknown type, which
// ReadSection rejects.
uint32_t ElementSize(uint16_t DataType) {
    switch (DataType) {
    case ftByte:
    case ftAscii:
    case ftSignedByte:
    case ftUndefined:
        return 1;
    case ftWord:
    case ftSignedWord:
        return 2;
    case ftLongWord:
    case ftSignedLongWord:
    case ftSingle:
    case ftSubDirectory:
        return 4;
    case ftLongWordFraction:
    case ftSignedLongWordFraction:
    case ftDouble:
        return 8;
    default:
        return 0;
    }
}

uint32_t BigEndian32(const uchar* p) {
    return qFromBigEndian<uint32_t>(p);
}
uint32_t LittleEndian32(const uchar* p) {
    return qFromLittleEndian<uint32_t>(p);
}

// UTF-16 text in the given byte order up to its first zero character.
QString Utf16Text(const char* Data, qsizetype Size, bool BigEndian) {
    QStringDecoder decode(BigEndian ? QStringConverter::Utf16BE : QStringConverter::Utf16LE,
                          QStringConverter::Flag::Stateless |
                              QStringConverter::Flag::ConvertInitialBom);
    // An odd trailing byte is dropped so that only whole UTF-16 units are decoded; 7 bytes give 3
    // characters.
    const QString text = decode(QByteArrayView(Data, Size & ~qsizetype(1)));
    const qsizetype end = text.indexOf(QChar(0));
    return end < 0 ? text : text.left(end);
}

bool StartsWith(const uchar* p, size_t Size, const char* Prefix, size_t PrefixSize) {
    return Size >= PrefixSize && std::memcmp(p, Prefix, PrefixSize) == 0;
}

// Some writers put the JPEG "Exif\0\0" marker in front of the TIFF header of PNG and WebP blocks.
void SkipExifMarker(const uchar* Data, uint32_t& Offset, uint32_t& Size) {
    if (StartsWith(Data + Offset, Size, "Exif\0\0", 6)) {
        Offset += 6;
        Size -= 6;
    }
}

// Walks the JPEG segments from just after the start-of-image marker and stops at the first APP1
// that begins with the Exif signature.
bool FindInJPEG(const uchar* d, size_t n, uint32_t& Offset, uint32_t& Size) {
    size_t pos = 2;
    while (pos < n) {
        if (d[pos] != 0xFF)
            return false;
        while (pos < n && d[pos] == 0xFF)
            ++pos;
        if (pos >= n)
            return false;
        const uchar marker = d[pos++];
        if (marker == 0xD9 || marker == 0xDA) // end of image, start of scan
            return false;
        // Restart markers and this marker carry no length field, so the next marker follows
        // directly.
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01)
            continue;
        if (pos + 2 > n)
            return false;
        const size_t length = qFromBigEndian<uint16_t>(d + pos);
        // The length counts its own two bytes, so a value below 2 is malformed. A segment running
        // past the data ends the search.
        if (length < 2 || pos + length > n)
            return false;
        if (marker == 0xE1 && StartsWith(d + pos + 2, length - 2, "Exif\0", 5) && length >= 8) {
            // The TIFF header starts after the two length bytes and the six-byte signature. For a
            // segment of length 100, the block is 92 bytes long and starts at pos + 8.
            Offset = uint32_t(pos + 8);
            Size = uint32_t(length - 8);
            return true;
        }
        pos += length;
    }
    return false;
}

bool FindInPNG(const uchar* d, size_t n, uint32_t& Offset, uint32_t& Size) {
    // Starts after the eight-byte PNG signature. Each chunk is a 4-byte length, a 4-byte type, the
    // data and a 4-byte CRC.
    size_t pos = 8;
    while (pos + 12 <= n) {
        const size_t length = BigEndian32(d + pos);
        // Rejects a chunk whose data plus CRC would run past the end. The loop condition keeps n -
        // pos - 12 from going below zero.
        if (length > n - pos - 12)
            return false;
        const uchar* type = d + pos + 4;
        if (std::memcmp(type, "eXIf", 4) == 0) {
            Offset = uint32_t(pos + 8);
            Size = uint32_t(length);
            SkipExifMarker(d, Offset, Size);
            return true;
        }
        if (std::memcmp(type, "IEND", 4) == 0)
            return false;
        pos += 12 + length;
    }
    return false;
}

bool FindInWebP(const uchar* d, size_t n, uint32_t& Offset, uint32_t& Size) {
    // Starts after the 12-byte RIFF header. Each chunk is a FourCC, a little-endian size and its
    // data.
    size_t pos = 12;
    while (pos + 8 <= n) {
        const size_t length = LittleEndian32(d + pos + 4);
        if (length > n - pos - 8)
            return false;
        if (std::memcmp(d + pos, "EXIF", 4) == 0) {
            Offset = uint32_t(pos + 8);
            Size = uint32_t(length);
            SkipExifMarker(d, Offset, Size);
            return true;
        }
        // Chunk data is padded to an even size, so a 7-byte chunk advances pos by 8 + 7 + 1 = 16.
        pos += 8 + length + (length & 1);
    }
    return false;
}

// Reads Count decimal digits starting at From. On a missing or non-digit character it clears Ok
// and returns 0. Ok is never set back to true, so a chain of calls fails if any one of them does.
int DigitsValue(const QString& Text, int From, int Count, bool& Ok) {
    int v = 0;
    for (int i = From; i < From + Count; ++i) {
        if (i >= Text.size() || !Text[i].isDigit()) {
            Ok = false;
            return 0;
        }
        v = v * 10 + Text[i].digitValue();
    }
    return v;
}

} // namespace

const TExifTag* TExifSection::Find(uint16_t ID) const {
    for (const TExifTag& t : Tags)
        if (t.ID == ID)
            return &t;
    return nullptr;
}

bool FindExifBlock(const QByteArray& FileBytes, uint32_t& Offset, uint32_t& Size,
                   TExifContainer& Container) {
    const auto* d = reinterpret_cast<const uchar*>(FileBytes.constData());
    // Offsets inside the block are 32-bit; a larger file can only hold a block in its first 4 GB.
    const size_t n =
        std::min<size_t>(size_t(FileBytes.size()), std::numeric_limits<uint32_t>::max());
    // Container is set as soon as a signature is recognised, so it names the format even when no
    // block is found in it.
    Container = TExifContainer::ecNone;
    if (StartsWith(d, n, "\xFF\xD8", 2)) {
        Container = TExifContainer::ecJPEG;
        return FindInJPEG(d, n, Offset, Size);
    }
    // A TIFF file is itself the block: the whole file, or its first 4 GB, read from offset 0.
    if (StartsWith(d, n, "II*\0", 4) || StartsWith(d, n, "MM\0*", 4)) {
        Container = TExifContainer::ecTIFF;
        Offset = 0;
        Size = uint32_t(n);
        return true;
    }
    if (StartsWith(d, n, "\x89PNG\r\n\x1A\n", 8)) {
        Container = TExifContainer::ecPNG;
        return FindInPNG(d, n, Offset, Size);
    }
    if (n >= 12 && StartsWith(d, n, "RIFF", 4) && std::memcmp(d + 8, "WEBP", 4) == 0) {
        Container = TExifContainer::ecWebP;
        return FindInWebP(d, n, Offset, Size);
    }
    return false;
}

TExifData::TExifData() {
    for (int i = 0; i < ExifSectionCount; ++i)
        FSections[i].Kind = static_cast<TExifSectionKind>(i);
}

TExifData::~TExifData() = default;

void TExifData::Clear() {
    FBlock.clear();
    FSource.clear();
    // FFile is released only after the views that may point into its mapping.
    FFile.reset();
    FLoaded = false;
    FBigEndian = false;
    FContainer = TExifContainer::ecNone;
    for (TExifSection& s : FSections) {
        s.Tags.clear();
        s.LoadErrors = 0;
    }
    FReadIFDs.clear();
}

TExifFileResult TExifData::LoadFromFile(const QString& FileName) {
    Clear();
    // Regular files only, by the name's own bytes: a FIFO named like a picture never blocks.
    auto file = std::make_unique<QFile>();
    if (!OpenRegularFile(*file, FileName))
        return TExifFileResult::efrOpenFailed;
    const qint64 size = file->size();
    if (size <= 0)
        return TExifFileResult::efrNoExif;
    QByteArray bytes;
    // A mapped file is viewed without copying. Otherwise the file is read into memory and closed,
    // since the bytes then own their data.
    if (const uchar* mapped = file->map(0, size)) {
        bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), qsizetype(size));
    } else {
        if (size > MaxUnmappedFileSize)
            return TExifFileResult::efrNoExif;
        bytes = file->readAll();
        file.reset();
    }
    uint32_t offset = 0, blockSize = 0;
    TExifContainer container;
    if (!FindExifBlock(bytes, offset, blockSize, container))
        return TExifFileResult::efrNoExif;
    // The block view below points into FSource, which holds these bytes for the object's lifetime.
    // FFile (null when the file was read whole) keeps a mapping behind them.
    FSource = bytes;
    FFile = std::move(file); // keeps the mapping alive while the block points into it
    if (!LoadFromBlock(QByteArray::fromRawData(FSource.constData() + offset, blockSize))) {
        // Clear also drops the mapping and resets the container, leaving the object as if nothing
        // had been loaded.
        Clear();
        return TExifFileResult::efrNoExif;
    }
    FContainer = container;
    return TExifFileResult::efrOK;
}

// Runs the same search as LoadFromFile on bytes already in memory. The block view points into
// FSource, which holds Bytes for the object's lifetime.
bool TExifData::LoadFromFileBytes(const QByteArray& Bytes) {
    Clear();
    uint32_t offset = 0, size = 0;
    TExifContainer container;
    if (!FindExifBlock(Bytes, offset, size, container))
        return false;
    FSource = Bytes;
    if (!LoadFromBlock(QByteArray::fromRawData(FSource.constData() + offset, size))) {
        Clear();
        return false;
    }
    FContainer = container;
    return true;
}

// Sets the byte order from the header, then reads the sections in dependency order. It fails only
// when the header is unrecognised or shorter than 8 bytes. Damaged directories are recorded in
// LoadErrors instead.
bool TExifData::LoadFromBlock(const QByteArray& Block) {
    // Keeps FSource (the owner of a raw view) but forgets any earlier result.
    for (TExifSection& s : FSections) {
        s.Tags.clear();
        s.LoadErrors = 0;
    }
    FReadIFDs.clear();
    FLoaded = false;
    FBlock = Block;
    const auto* d = reinterpret_cast<const uchar*>(FBlock.constData());
    const size_t n = size_t(FBlock.size());
    if (StartsWith(d, n, "II*\0", 4))
        FBigEndian = false;
    else if (StartsWith(d, n, "MM\0*", 4))
        FBigEndian = true;
    else
        return false;
    // The first IFD offset sits at bytes 4 to 7, so a block shorter than 8 bytes has none.
    if (n < 8)
        return false;
    FLoaded = true;

    uint32_t nextIFD = 0;
    // The main IFD's trailing next-IFD offset is captured here; it leads to the thumbnail IFD,
    // which is read last.
    ReadSection(TExifSectionKind::esMain, Read32(4), &nextIFD);
    if (auto off = SubIFDOffset(TExifSectionKind::esMain, TagExifIFD))
        ReadSection(TExifSectionKind::esDetails, *off, nullptr);
    // The interop pointer lives in the Exif sub-IFD, so this read must follow the Details read. A
    // missing pointer tag leaves the section empty with no error.
    if (auto off = SubIFDOffset(TExifSectionKind::esDetails, TagInteropIFD))
        ReadSection(TExifSectionKind::esInterop, *off, nullptr);
    if (auto off = SubIFDOffset(TExifSectionKind::esMain, TagGPSIFD))
        ReadSection(TExifSectionKind::esGPS, *off, nullptr);
    if (nextIFD != 0) {
        ReadSection(TExifSectionKind::esThumbnail, nextIFD, nullptr);
        uint32_t offset = 0, size = 0;
        // A thumbnail IFD without a usable offset and length inside the block is flagged, not
        // dropped.
        if (!ThumbnailLocation(offset, size))
            FSections[int(TExifSectionKind::esThumbnail)].LoadErrors |= leBadThumbnailOffset;
    }
    return true;
}

// Out-of-range reads return 0 instead of failing, and Read32 does the same. Offsets computed from
// damaged data therefore read zeros.
uint16_t TExifData::Read16(uint32_t Offset) const {
    if (size_t(Offset) + 2 > size_t(FBlock.size()))
        return 0;
    const auto* p = reinterpret_cast<const uchar*>(FBlock.constData()) + Offset;
    return FBigEndian ? qFromBigEndian<uint16_t>(p) : qFromLittleEndian<uint16_t>(p);
}

uint32_t TExifData::Read32(uint32_t Offset) const {
    if (size_t(Offset) + 4 > size_t(FBlock.size()))
        return 0;
    const auto* p = reinterpret_cast<const uchar*>(FBlock.constData()) + Offset;
    return FBigEndian ? BigEndian32(p) : LittleEndian32(p);
}

// Reads the 12-byte entries of one IFD into Kind's section. A tag is kept only when its type is
// known and its data lies wholly inside the block. The value readers therefore need no further
// bounds checks on DataOffset and DataSize.
void TExifData::ReadSection(TExifSectionKind Kind, uint32_t Offset, uint32_t* NextIFD) {
    TExifSection& section = FSections[int(Kind)];
    const size_t n = size_t(FBlock.size());
    // An IFD inside the header, past the end, or read before (a loop) is not read.
    if (Offset < 8 || size_t(Offset) + 2 > n ||
        std::find(FReadIFDs.begin(), FReadIFDs.end(), Offset) != FReadIFDs.end()) {
        // Offsets below 8 include the 0 that SubIFDOffset returns for an unusable pointer. Each
        // offset read is remembered, so a second section pointing at the same IFD also gets this
        // flag.
        section.LoadErrors |= leBadOffset;
        return;
    }
    FReadIFDs.push_back(Offset);
    const size_t declared = Read16(Offset);
    // The number of entries that fit between the count and the end of the block. With a 100-byte
    // block and Offset 8, (100 - 8 - 2) / 12 = 7.
    const size_t fitting = (n - Offset - 2) / 12;
    size_t count = declared;
    if (declared > fitting) {
        section.LoadErrors |= leBadTagCount;
        count = fitting;
    }
    section.Tags.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t entry = uint32_t(Offset + 2 + i * 12);
        TExifTag tag;
        tag.ID = Read16(entry);
        tag.DataType = Read16(entry + 2);
        tag.ElementCount = Read32(entry + 4);
        // Computed in 64 bits so that a count near 2^32 times 8 cannot wrap.
        const uint64_t size = uint64_t(tag.ElementCount) * ElementSize(tag.DataType);
        // A value of four bytes or less sits in the entry's own value field; a larger one is at
        // the offset stored there.
        const uint64_t offset = size <= 4 ? entry + 8 : Read32(entry + 8);
        if (ElementSize(tag.DataType) == 0 || offset + size > n) {
            section.LoadErrors |= leBadTagHeader;
            continue;
        }
        tag.DataOffset = uint32_t(offset);
        tag.DataSize = uint32_t(size);
        section.Tags.push_back(tag);
    }
    if (NextIFD) {
        // The next-IFD pointer follows the declared entries. When the count was clamped its
        // position is unknown, so the chain ends with 0.
        const size_t next = Offset + 2 + declared * 12;
        *NextIFD = declared <= fitting && next + 4 <= n ? Read32(uint32_t(next)) : 0;
    }
}

std::optional<uint32_t> TExifData::SubIFDOffset(TExifSectionKind Kind, uint16_t ID) const {
    const TExifTag* tag = Section(Kind).Find(ID);
    if (!tag)
        return std::nullopt;
    // Integer reads element 0, so a pointer stored as a rational or another non-integer type gives
    // no value.
    const auto value = Integer(Kind, ID);
    // A pointer of an unusable type still names a sub-IFD: report it as a bad offset.
    return value && *value >= 0 && *value <= std::numeric_limits<uint32_t>::max() ? uint32_t(*value)
                                                                                  : 0u;
}

// Offsets are relative to the block. The JPEG thumbnail offset and length tags are tried first,
// then the first strip's offset and byte count. Each pair must be positive and must end inside the
// block.
bool TExifData::ThumbnailLocation(uint32_t& Offset, uint32_t& Size) const {
    const auto fits = [this](std::optional<int64_t> off, std::optional<int64_t> len) {
        return off && len && *off > 0 && *len > 0 && *off + *len <= FBlock.size();
    };
    constexpr auto k = TExifSectionKind::esThumbnail;
    auto off = Integer(k, TagThumbnailOffset);
    auto len = Integer(k, TagThumbnailLength);
    if (!fits(off, len)) {
        off = Integer(k, TagStripOffsets);
        len = Integer(k, TagStripByteCounts);
        if (!fits(off, len))
            return false;
    }
    Offset = uint32_t(*off);
    Size = uint32_t(*len);
    return true;
}

QByteArray TExifData::ThumbnailImage() const {
    uint32_t offset = 0, size = 0;
    if (Empty() || !ThumbnailLocation(offset, size))
        return {};
    return FBlock.mid(offset, size);
}

QByteArray TExifData::Bytes(TExifSectionKind Kind, uint16_t ID) const {
    const TExifTag* tag = Section(Kind).Find(ID);
    if (!tag)
        return {};
    // DataOffset and DataSize were checked against the block in ReadSection, so this copy stays
    // within FBlock.
    return QByteArray(FBlock.constData() + tag->DataOffset, tag->DataSize);
}

// Accepts ASCII, byte and undefined types. The text ends at the first zero byte or at DataSize, is
// decoded as UTF-8 and has trailing whitespace removed.
QString TExifData::Text(TExifSectionKind Kind, uint16_t ID) const {
    const TExifTag* tag = Section(Kind).Find(ID);
    if (!tag ||
        (tag->DataType != ftAscii && tag->DataType != ftByte && tag->DataType != ftUndefined))
        return {};
    const char* p = FBlock.constData() + tag->DataOffset;
    const size_t length = strnlen(p, tag->DataSize);
    QString s = QString::fromUtf8(p, qsizetype(length));
    while (!s.isEmpty() && s.back().isSpace())
        s.chop(1);
    return s;
}

QString TExifData::WindowsText(uint16_t ID) const {
    const TExifTag* tag = Section(TExifSectionKind::esMain).Find(ID);
    if (!tag || (tag->DataType != ftByte && tag->DataType != ftUndefined))
        return {};
    // Decoded as little-endian UTF-16 whatever the block's byte order. Only tags of the main IFD
    // are looked up.
    return Utf16Text(FBlock.constData() + tag->DataOffset, qsizetype(tag->DataSize), false);
}

QString TExifData::UserComment() const {
    const QByteArray raw = Bytes(TExifSectionKind::esDetails, TagUserComment);
    // The first eight bytes name the character code, so a shorter value has no text. Codes other
    // than ASCII and UNICODE give an empty string.
    if (raw.size() < 8)
        return {};
    const QByteArray body = raw.mid(8);
    QString s;
    if (raw.startsWith("ASCII")) {
        s = QString::fromUtf8(body.constData(), qsizetype(strnlen(body.constData(), body.size())));
    } else if (raw.startsWith("UNICODE")) {
        // The EXIF byte order, unless the text carries its own mark.
        bool big = FBigEndian;
        int start = 0;
        if (body.startsWith("\xFE\xFF") || body.startsWith("\xFF\xFE")) {
            // A leading FE FF means big endian and FF FE little endian; the mark itself is
            // skipped.
            big = body.startsWith("\xFE");
            start = 2;
        }
        s = Utf16Text(body.constData() + start, body.size() - start, big);
    }
    while (!s.isEmpty() && s.back().isSpace())
        s.chop(1);
    return s;
}

std::optional<int64_t> TExifData::Integer(TExifSectionKind Kind, uint16_t ID,
                                          uint32_t Index) const {
    const TExifTag* tag = Section(Kind).Find(ID);
    return tag ? IntegerOf(*tag, Index) : std::nullopt;
}

std::optional<int64_t> TExifData::IntegerOf(const TExifTag& Tag, uint32_t Index) const {
    if (Index >= Tag.ElementCount)
        return std::nullopt;
    const uint32_t at = Tag.DataOffset + Index * ElementSize(Tag.DataType);
    const auto byte = [this](uint32_t o) { return uchar(FBlock.at(o)); };
    switch (Tag.DataType) {
    case ftByte:
    case ftUndefined:
        return byte(at);
    case ftSignedByte:
        return int8_t(byte(at));
    case ftWord:
        return Read16(at);
    case ftSignedWord:
        return int16_t(Read16(at));
    case ftLongWord:
    case ftSubDirectory:
        return Read32(at);
    case ftSignedLongWord:
        return int32_t(Read32(at));
    default:
        return std::nullopt;
    }
}

// -1 stands for a missing or non-integer tag, so callers can tell it apart from a stored 0.
int64_t TExifData::Enumerated(TExifSectionKind Kind, uint16_t ID) const {
    return Integer(Kind, ID).value_or(-1);
}

std::vector<int64_t> TExifData::Integers(TExifSectionKind Kind, uint16_t ID) const {
    std::vector<int64_t> values;
    const TExifTag* tag = Section(Kind).Find(ID);
    if (!tag)
        return values;
    for (uint32_t i = 0; i < tag->ElementCount; ++i) {
        const auto v = IntegerOf(*tag, i);
        // Stops at the first element that gives no integer, so a tag of a non-integer type yields
        // an empty vector.
        if (!v)
            break;
        values.push_back(*v);
    }
    return values;
}

TExifFraction TExifData::Fraction(TExifSectionKind Kind, uint16_t ID, uint32_t Index) const {
    TExifFraction f;
    const TExifTag* tag = Section(Kind).Find(ID);
    if (!tag || Index >= tag->ElementCount)
        return f;
    // Each rational is two 32-bit values, 8 bytes, which matches ElementSize for both fraction
    // types.
    const uint32_t at = tag->DataOffset + Index * 8;
    if (tag->DataType == ftLongWordFraction) {
        f.Numerator = Read32(at);
        f.Denominator = Read32(at + 4);
    } else if (tag->DataType == ftSignedLongWordFraction) {
        f.Numerator = int32_t(Read32(at));
        f.Denominator = int32_t(Read32(at + 4));
    } else {
        return f;
    }
    f.Missing = false;
    return f;
}

QDateTime TExifData::DateTime(TExifSectionKind Kind, uint16_t ID, uint16_t SubSecID) const {
    const QString text = Text(Kind, ID);
    // Expects text like "YYYY:MM:DD HH:MM:SS" of at least 19 characters. Only the digit positions
    // are checked, not the separators.
    bool ok = text.size() >= 19;
    const int year = DigitsValue(text, 0, 4, ok), month = DigitsValue(text, 5, 2, ok),
              day = DigitsValue(text, 8, 2, ok), hour = DigitsValue(text, 11, 2, ok),
              minute = DigitsValue(text, 14, 2, ok), second = DigitsValue(text, 17, 2, ok);
    const QDate date(year, month, day);
    if (!ok || !date.isValid() || hour > 23 || minute > 59 || second > 59)
        return {};
    int ms = 0;
    if (SubSecID != 0) {
        // "5" is half a second, "123" 123 ms; digits past the third are below our resolution.
        const QString sub = Text(TExifSectionKind::esDetails, SubSecID);
        int digits = 0;
        for (QChar c : sub) {
            if (!c.isDigit() || digits == 3)
                break;
            ms = ms * 10 + c.digitValue();
            ++digits;
        }
        // Pads fewer than three digits out to milliseconds: "5" reads as 5, then becomes 50, then
        // 500. With no digits, ms stays 0.
        for (; digits > 0 && digits < 3; ++digits)
            ms *= 10;
    }
    return QDateTime(date, QTime(hour, minute, second, ms));
}

// The date stamp supplies the date. The three rationals of the time stamp give hours, minutes and
// seconds, and any missing part counts as zero. The result is in UTC.
QDateTime TExifData::GPSDateTime() const {
    constexpr auto k = TExifSectionKind::esGPS;
    const QString text = Text(k, TagGPSDateStamp);
    bool ok = text.size() >= 10;
    const QDate date(DigitsValue(text, 0, 4, ok), DigitsValue(text, 5, 2, ok),
                     DigitsValue(text, 8, 2, ok));
    if (!ok || !date.isValid())
        return {};
    double parts[3] = {0, 0, 0};
    for (uint32_t i = 0; i < 3; ++i) {
        const TExifFraction f = Fraction(k, TagGPSTimeStamp, i);
        if (f.Missing)
            break;
        parts[i] = f.Quotient();
    }
    const double seconds = parts[0] * 3600 + parts[1] * 60 + parts[2];
    if (!(seconds >= 0 && seconds < 86400))
        return {};
    // Rounds to the nearest millisecond. The modulo wraps a value that rounds up to 86400000 back
    // to midnight of the same date.
    return QDateTime(date, QTime(0, 0).addMSecs(int(seconds * 1000 + 0.5) % 86400000), Qt::UTC);
}

std::optional<TExifFlash> TExifData::Flash() const {
    const auto value = Integer(TExifSectionKind::esDetails, 37385);
    if (!value)
        return std::nullopt;
    const int64_t v = *value;
    TExifFlash f;
    // Bit 0 gives Fired, bits 1 and 2 the strobe light, bits 3 and 4 the mode, and bit 6 red-eye
    // reduction. FlashPresent is true when bit 5 is clear.
    f.FlashPresent = (v & 0x20) == 0;
    f.Mode = int32_t((v >> 3) & 3);
    f.Fired = (v & 1) != 0;
    f.RedEyeReduction = (v & 0x40) != 0;
    f.StrobeLight = int32_t((v >> 1) & 3);
    return f;
}

std::optional<std::pair<int64_t, int64_t>> TExifData::SubjectLocation() const {
    const auto x = Integer(TExifSectionKind::esDetails, 41492, 0);
    const auto y = Integer(TExifSectionKind::esDetails, 41492, 1);
    if (!x || !y)
        return std::nullopt;
    return std::pair(*x, *y);
}

// Elements 0, 1 and 2 of the value tag plus the reference text. A rational that is absent stays
// Missing for the formatter.
TExifCoordinate TExifData::GPSCoordinate(uint16_t ID, uint16_t RefID) const {
    constexpr auto k = TExifSectionKind::esGPS;
    return {Fraction(k, ID, 0), Fraction(k, ID, 1), Fraction(k, ID, 2), Text(k, RefID)};
}
