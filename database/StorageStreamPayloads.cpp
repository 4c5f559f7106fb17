// The payload encodings of the frame value types.

#include "database/StorageStream.h"
#include "database/StorageStreamSequential.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cstring>
#include <type_traits>

namespace {

// Writes each UTF-16 code unit as its low byte then its high byte, so a surrogate pair becomes two
// units; with Terminate a zero unit follows. For example "A" gives 41 00 00 00.
void AppendUTF16LE(QByteArray& Out, const QString& Text, bool Terminate = true) {
    for (const QChar c : Text) {
        const char16_t u = c.unicode();
        Out.append(char(u & 0xFF));
        Out.append(char(u >> 8));
    }
    if (Terminate)
        Out.append(2, '\0');
}

// FF FE is the little-endian byte order mark, which ReadString skips under encoding 1 before each
// string.
void AppendBOM(QByteArray& Out) {
    Out.append(char(0xFF));
    Out.append(char(0xFE));
}

// Ends with a single zero byte, the terminator that ReadString looks for in the single-byte
// encodings.
void AppendLatin1(QByteArray& Out, const QString& Text) {
    Out.append(Text.toLatin1());
    Out.append('\0');
}

// A zero character inside Text would end the string early when it is read back, because ReadString
// stops at the first zero byte.
void AppendUTF8(QByteArray& Out, const QString& Text) {
    Out.append(Text.toUtf8());
    Out.append('\0');
}

// Reads one string of an encoding at Pos up to its terminator or the end; Pos moves past it.
QString ReadString(const QByteArray& P, qsizetype& Pos, int Encoding) {
    const auto* b = reinterpret_cast<const uint8_t*>(P.constData());
    const qsizetype n = P.size();
    // Encodings 1 and 2 use two-byte units. Encoding 2 is always big-endian. Encoding 1 is
    // little-endian unless the string starts with FE FF, and either byte order mark is consumed.
    if (Encoding == 1 || Encoding == 2) {
        bool bigEndian = Encoding == 2;
        if (Encoding == 1 && Pos + 1 < n) {
            if (b[Pos] == 0xFF && b[Pos + 1] == 0xFE) {
                Pos += 2;
            } else if (b[Pos] == 0xFE && b[Pos + 1] == 0xFF) {
                bigEndian = true;
                Pos += 2;
            }
        }
        // Units up to a zero unit, taken over whole.
        qsizetype end = Pos;
        // Steps over whole pairs until a pair is zero in both bytes. For example, 41 00 42 00 00
        // 00 read from Pos 0 stops with end at 4, which gives two units, and Pos then moves to 6.
        while (end + 1 < n && (b[end] | b[end + 1]) != 0)
            end += 2;
        QString out((end - Pos) / 2, Qt::Uninitialized);
        if (bigEndian)
            qFromBigEndian<quint16>(b + Pos, out.size(), out.data());
        else
            qFromLittleEndian<quint16>(b + Pos, out.size(), out.data());
        Pos = end + 1 < n ? end + 2 : n; // the zero unit is consumed; an odd last byte is no unit
        return out;
    }
    // Encodings 0 and 3 end at one zero byte. A string with no terminator runs to the payload's
    // end.
    const qsizetype start = Pos;
    while (Pos < n && b[Pos] != 0)
        ++Pos;
    const QByteArray bytes = P.mid(start, Pos - start);
    if (Pos < n)
        ++Pos;
    // ReadEncoding only yields 0 to 3, so every value other than 3 here is decoded as Latin-1.
    return Encoding == 3 ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
}

// An encoding byte; a value above 3 is text of encoding 0 and is not consumed.
int ReadEncoding(const QByteArray& P, qsizetype& Pos) {
    // At or past the end nothing is consumed and the text is taken as encoding 0.
    if (Pos >= P.size())
        return 0;
    const uint8_t e = uint8_t(P[Pos]);
    if (e > 3)
        return 0;
    ++Pos;
    return e;
}

// An encoding byte and every string after it.
QStringList ReadStrings(const QByteArray& P) {
    // Each ReadString call moves pos forward by at least one byte, so the loop ends. A final
    // terminator produces no empty entry. For example, 03 61 62 00 gives one string, and an empty
    // payload gives an empty list.
    QStringList out;
    qsizetype pos = 0;
    const int encoding = ReadEncoding(P, pos);
    while (pos < P.size())
        out.append(ReadString(P, pos, encoding));
    return out;
}

// Encoding byte then one string.
QString ReadPart(const QByteArray& P, qsizetype& Pos) {
    // Each part carries its own encoding byte, so two parts read in turn may differ in encoding.
    const int encoding = ReadEncoding(P, Pos);
    return ReadString(P, Pos, encoding);
}

// The bytes are little-endian whatever the host's byte order. For example, an int16_t of 0x1234
// gives 34 12.
template <class T> QByteArray LittleEndianBytes(T Value) {
    QByteArray out(sizeof(T), Qt::Uninitialized);
    qToLittleEndian(Value, out.data());
    return out;
}

// The first Width bytes of the payload, zero-filled, as little-endian.
uint64_t ReadWidth(const QByteArray& P, int Width) {
    // A payload shorter than Width is padded with zero high bytes, and bytes past Width are
    // ignored. For example, a payload of 34 read at width 2 gives 0x0034. Width must not exceed 8.
    uint8_t b[8] = {};
    std::memcpy(b, P.constData(), size_t(std::min<qsizetype>(P.size(), Width)));
    return qFromLittleEndian<uint64_t>(b);
}

// From is one-based. Text that is not a number, or a value outside Min..Max, yields Default.
int ParseField(const QString& Text, int From, int Length, int Min, int Max, int Default) {
    bool ok = false;
    const int v = Text.mid(From - 1, Length).toInt(&ok);
    return ok && v >= Min && v <= Max ? v : Default;
}

} // namespace

// If SetPayload throws, the result is null and FrameType keeps its old value. Otherwise the frame
// itself is returned, so callers can test the result or chain calls.
TStorageStreamFrame* TStorageStreamFrame::Store(QByteArray Bytes, TStorageStreamFrameType Type) {
    try {
        SetPayload(std::move(Bytes));
    } catch (const std::exception&) {
        return nullptr;
    }
    FrameType = Type;
    return this;
}

// When a source stream is attached, its whole content is appended after the stored bytes and is
// read from position 0 on each call. The buffer is detached before writing into it. A short read
// drops everything that was appended.
QByteArray TStorageStreamFrame::Payload() const {
    QByteArray out = Stream->Bytes();
    if (FSourceGEOBStream) {
        const int64_t extra = FSourceGEOBStream->Size();
        if (extra > 0 && FSourceGEOBStream->SetPosition(0)) {
            out.detach();
            const qsizetype head = out.size();
            out.resize(head + qsizetype(extra));
            if (FSourceGEOBStream->Read(out.data() + head, extra) != extra)
                out.truncate(head);
        }
    }
    return out;
}

// Adds the two sizes without reading either stream.
int64_t TStorageStreamFrame::PayloadSize() const {
    return Stream->Size() + (FSourceGEOBStream ? FSourceGEOBStream->Size() : 0);
}

// A virtual stream is first replaced by a memory stream. The attached source stream and the
// compression, encryption and length flags are then cleared, since the new bytes are taken to be
// plain.
void TStorageStreamFrame::SetPayload(QByteArray Bytes) {
    if (Stream->IsVirtual())
        Stream = std::make_unique<TMemoryStream>();
    Stream->SetBytes(std::move(Bytes));
    FSourceGEOBStream.reset();
    Compressed = Encrypted = DataLengthIndicator = false;
    DataLengthIndicatorValue = 0;
}

// ---- setters

TStorageStreamFrame* TStorageStreamFrame::SetText(const QString& Text) {
    return Store(StorageStreamTextPayload(Text), ssftText);
}

TStorageStreamFrame* TStorageStreamFrame::SetTextUTF8(const QString& Text) {
    // For example, "ab" is stored as 03 61 62 00.
    QByteArray p("\x03", 1);
    AppendUTF8(p, Text);
    return Store(p, ssftText);
}

TStorageStreamFrame* TStorageStreamFrame::SetTextANSI(const QString& Text) {
    QByteArray p(1, '\0');
    AppendLatin1(p, Text);
    return Store(p, ssftText);
}

TStorageStreamFrame* TStorageStreamFrame::SetTextInformation(const QString& Description,
                                                             const QString& Text) {
    // Both strings get their own encoding byte because GetTextInformation reads each one with
    // ReadPart. Without a BOM, encoding 1 reads back as little-endian.
    QByteArray p("\x01", 1);
    AppendUTF16LE(p, Description);
    p.append('\x01');
    AppendUTF16LE(p, Text);
    return Store(p, ssftTextWithDescription);
}

TStorageStreamFrame* TStorageStreamFrame::SetTextInformationUTF8(const QString& Description,
                                                                 const QString& Text) {
    QByteArray p("\x03", 1);
    AppendUTF8(p, Description);
    p.append('\x03');
    AppendUTF8(p, Text);
    return Store(p, ssftTextWithDescription);
}

TStorageStreamFrame* TStorageStreamFrame::SetTextInformationLan(TLanguageID Language,
                                                                const QString& Description,
                                                                const QString& Text) {
    // The three language bytes come first. GetTextInformation skips them only when FrameType is
    // ssftTextWithDescriptionAndLangugageID.
    QByteArray p(reinterpret_cast<const char*>(Language.data()), 3);
    p.append('\x01');
    AppendUTF16LE(p, Description);
    p.append('\x01');
    AppendUTF16LE(p, Text);
    return Store(p, ssftTextWithDescriptionAndLangugageID);
}

TStorageStreamFrame* TStorageStreamFrame::SetTextInformationLanUTF8(TLanguageID Language,
                                                                    const QString& Description,
                                                                    const QString& Text) {
    QByteArray p(reinterpret_cast<const char*>(Language.data()), 3);
    p.append('\x03');
    AppendUTF8(p, Description);
    p.append('\x03');
    AppendUTF8(p, Text);
    return Store(p, ssftTextWithDescriptionAndLangugageID);
}

TStorageStreamFrame* TStorageStreamFrame::SetComment(TLanguageID Language,
                                                     const QString& Description,
                                                     const QString& Text) {
    // Uses the same layout and frame type as SetTextInformationLan.
    return SetTextInformationLan(Language, Description, Text);
}

TStorageStreamFrame* TStorageStreamFrame::SetURL(const QString& URL) {
    // Builds the text payload, then stores those same bytes again under ssftURL. If building the
    // text fails, the result is null.
    return SetText(URL) ? Store(Stream->Bytes(), ssftURL) : nullptr;
}

TStorageStreamFrame* TStorageStreamFrame::SetUserDefinedURLLink(const QString& Description,
                                                                const QString& URL) {
    // The two-byte form repeats the encoding byte before the URL, which is what
    // GetUserDefinedURLLink expects.
    QByteArray p("\x01", 1);
    AppendUTF16LE(p, Description);
    p.append('\x01');
    AppendUTF16LE(p, URL);
    return Store(p, ssftUserDefinedURL);
}

TStorageStreamFrame* TStorageStreamFrame::SetUserDefinedURLLinkUTF8(const QString& Description,
                                                                    const QString& URL) {
    // The UTF-8 form has no second encoding byte, matching the single-byte branch of
    // GetUserDefinedURLLink.
    QByteArray p("\x03", 1);
    AppendUTF8(p, Description);
    AppendUTF8(p, URL);
    return Store(p, ssftUserDefinedURL);
}

TStorageStreamFrame* TStorageStreamFrame::SetDateTime(const QDateTime& Value) {
    const QDate d = Value.date();
    const QTime t = Value.time();
    // Fixed widths put the fields at the positions GetDateTime parses: 1, 6, 9, 12, 15, 18 and 21.
    // The values are taken as Value holds them, whatever its time spec, while GetDateTime reads
    // them back as UTC.
    const QString text =
        QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d.%03d", d.year(), d.month(), d.day(),
                          t.hour(), t.minute(), t.second(), t.msec());
    QByteArray p(1, '\0');
    AppendLatin1(p, text);
    return Store(p, ssftDateTime);
}

TStorageStreamFrame* TStorageStreamFrame::SetTXXX(const QString& Description, const QString& Text) {
    // ReadStrings uses one encoding for the whole payload, and ReadString drops the BOM at the
    // start of each string, so GetTXXX gets both strings without it.
    QByteArray p("\x01", 1);
    AppendBOM(p);
    AppendUTF16LE(p, Description);
    AppendBOM(p);
    AppendUTF16LE(p, Text);
    return Store(p, ssftUnknown);
}

TStorageStreamFrame* TStorageStreamFrame::SetUFID(const QString& OwnerIdentifier,
                                                  const QByteArray& Identifier) {
    QByteArray p;
    // Only the low byte of each code unit is kept. GetUFID reads this part back as Latin-1 and
    // takes everything after the first zero byte as Identifier.
    for (const QChar c : OwnerIdentifier)
        p.append(char(c.unicode() & 0xFF));
    p.append('\0');
    p.append(Identifier);
    return Store(p, ssftTextUFID);
}

TStorageStreamFrame* TStorageStreamFrame::SetBytes(const QByteArray& Bytes) {
    return Store(Bytes, ssftBinary);
}

TStorageStreamFrame* TStorageStreamFrame::SetStream(TStream& Source) {
    // Reads the whole source from position 0. Any exception leaves the frame unchanged and returns
    // null.
    QByteArray bytes;
    try {
        const int64_t size = Source.Size();
        Source.Seek(0);
        bytes.resize(qsizetype(size));
        Source.ReadBuffer(bytes.data(), size);
    } catch (const std::exception&) {
        return nullptr;
    }
    return Store(bytes, ssftBinary);
}

static QByteArray GEOBHead(const QString& MIMEType, const QString& FileName,
                           const QString& Description) {
    // The MIME type is always Latin-1, since GetGEOB reads it with encoding 0. The file name and
    // description follow as terminated UTF-16LE under encoding byte 1.
    QByteArray p("\x01", 1);
    AppendLatin1(p, MIMEType);
    AppendUTF16LE(p, FileName);
    AppendUTF16LE(p, Description);
    return p;
}

TStorageStreamFrame* TStorageStreamFrame::SetGEOB(const TStorageStreamGEOB& Value) {
    return Store(GEOBHead(Value.MIMEType, Value.FileName, Value.Description) + Value.Object,
                 ssftBinaryGEOB);
}

TStorageStreamFrame* TStorageStreamFrame::SetGEOBStream(const QString& MIMEType,
                                                        const QString& FileName,
                                                        const QString& Description,
                                                        std::shared_ptr<TStream> Object) {
    // Store clears FSourceGEOBStream through SetPayload, so the object must be attached after it.
    // Only the head is stored, and Payload appends the object's content each time it is read.
    if (!Store(GEOBHead(MIMEType, FileName, Description), ssftBinaryGEOB))
        return nullptr;
    FSourceGEOBStream = std::move(Object);
    return this;
}

TStorageStreamFrame* TStorageStreamFrame::SetGEOBFromFile(const QString& MIMEType,
                                                          const QString& FilePath,
                                                          const QString& Description) {
    // The file is deleted here only when it fails to open. Only the name part of FilePath goes
    // into the payload.
    auto* file = new QFile(FilePath);
    if (!file->open(QIODevice::ReadOnly)) {
        delete file;
        return nullptr;
    }
    return SetGEOBStream(MIMEType, QFileInfo(FilePath).fileName(), Description,
                         std::make_shared<TDeviceStream>(file, true));
}

// Each integer setter stores exactly sizeof(V) little-endian bytes, which is the payload size that
// GetInteger and GetIntegerU switch on.
TStorageStreamFrame* TStorageStreamFrame::SetInteger8(int8_t V) {
    return Store(LittleEndianBytes(V), ssftInteger8);
}
TStorageStreamFrame* TStorageStreamFrame::SetIntegerU8(uint8_t V) {
    return Store(LittleEndianBytes(V), ssftIntegerU8);
}
TStorageStreamFrame* TStorageStreamFrame::SetInteger16(int16_t V) {
    return Store(LittleEndianBytes(V), ssftInteger16);
}
TStorageStreamFrame* TStorageStreamFrame::SetIntegerU16(uint16_t V) {
    return Store(LittleEndianBytes(V), ssftIntegerU16);
}
TStorageStreamFrame* TStorageStreamFrame::SetInteger32(int32_t V) {
    return Store(LittleEndianBytes(V), ssftInteger32);
}
TStorageStreamFrame* TStorageStreamFrame::SetIntegerU32(uint32_t V) {
    return Store(LittleEndianBytes(V), ssftIntegerU32);
}
TStorageStreamFrame* TStorageStreamFrame::SetInteger64(int64_t V) {
    return Store(LittleEndianBytes(V), ssftInteger64);
}
TStorageStreamFrame* TStorageStreamFrame::SetIntegerU64(uint64_t V) {
    return Store(LittleEndianBytes(V), ssftIntegerU64);
}
TStorageStreamFrame* TStorageStreamFrame::SetFloat32(float V) {
    // The bit pattern is stored. Both widths share ssftFloat, and GetFloat tells them apart by
    // payload size.
    uint32_t u;
    std::memcpy(&u, &V, 4);
    return Store(LittleEndianBytes(u), ssftFloat);
}
TStorageStreamFrame* TStorageStreamFrame::SetFloat64(double V) {
    uint64_t u;
    std::memcpy(&u, &V, 8);
    return Store(LittleEndianBytes(u), ssftFloat);
}

// ---- getters

QString StorageStreamText(const uint8_t* Data, qsizetype Size) {
    // Wraps Data without copying, so Data must outlive the call. Strings are joined with CR LF.
    return ReadStrings(QByteArray::fromRawData(reinterpret_cast<const char*>(Data), Size))
        .join(QStringLiteral("\r\n"));
}

QString TStorageStreamFrame::GetText() const {
    return ReadStrings(Payload()).join(QStringLiteral("\r\n"));
}

// A language-tagged payload shorter than three bytes returns empty fields.
TStorageStreamTextInformation TStorageStreamFrame::GetTextInformation() const {
    TStorageStreamTextInformation out;
    const QByteArray p = Payload();
    qsizetype pos = 0;
    if (FrameType == ssftTextWithDescriptionAndLangugageID) {
        if (p.size() < 3)
            return out;
        std::memcpy(out.Language.data(), p.constData(), 3);
        pos = 3;
    }
    out.Description = ReadPart(p, pos);
    out.Text = ReadPart(p, pos);
    return out;
}

TStorageStreamTextInformation TStorageStreamFrame::GetUserDefinedURLLink() const {
    TStorageStreamTextInformation out;
    const QByteArray p = Payload();
    qsizetype pos = 0;
    // One encoding byte governs the description, and the form of the rest depends on it.
    const int encoding = ReadEncoding(p, pos);
    out.Description = ReadString(p, pos, encoding);
    // The two-byte forms repeat the encoding byte before the URL; the single-byte forms do not.
    out.Text = encoding == 1 || encoding == 2 ? ReadPart(p, pos) : ReadString(p, pos, encoding);
    return out;
}

QDateTime TStorageStreamFrame::GetDateTime() const {
    const QString t = GetText();
    const int year = ParseField(t, 1, 4, 1, 9999, 2000);
    const int month = ParseField(t, 6, 2, 1, 12, 1);
    // A day past the month's length becomes 1. For example, month 2 with day 31 fails the check,
    // because daysInMonth is at most 29, and gives day 1.
    int day = ParseField(t, 9, 2, 1, 31, 1);
    if (day > QDate(year, month, 1).daysInMonth())
        day = 1;
    const int hour = ParseField(t, 12, 2, 0, 23, 0);
    const int minute = ParseField(t, 15, 2, 0, 59, 0);
    const int second = ParseField(t, 18, 2, 0, 59, 0);
    const int msec = ParseField(t, 21, 3, 0, 999, 0);
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, msec), Qt::UTC);
}

TStorageStreamTextInformation TStorageStreamFrame::GetTXXX() const {
    TStorageStreamTextInformation out;
    // Strings after the first two are ignored.
    const QStringList parts = ReadStrings(Payload());
    if (!parts.isEmpty())
        out.Description = parts[0];
    if (parts.size() > 1)
        out.Text = parts[1];
    return out;
}

TStorageStreamUFID TStorageStreamFrame::GetUFID() const {
    TStorageStreamUFID out;
    const QByteArray p = Payload();
    qsizetype pos = 0;
    // The owner is read as Latin-1 up to its zero byte.
    out.OwnerIdentifier = ReadString(p, pos, 0);
    out.Identifier = p.mid(pos);
    return out;
}

// The payload includes any attached source stream's content. An exception from either side gives
// false.
bool TStorageStreamFrame::GetStream(TStream& Target) const {
    try {
        const QByteArray p = Payload();
        Target.WriteBuffer(p.constData(), p.size());
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

TStorageStreamGEOB TStorageStreamFrame::GetGEOB() const {
    TStorageStreamGEOB out;
    const QByteArray p = Payload();
    qsizetype pos = 0;
    // The MIME type is always read as encoding 0, and only the file name and description follow
    // the stored encoding.
    const int encoding = ReadEncoding(p, pos);
    out.MIMEType = ReadString(p, pos, 0);
    out.FileName = ReadString(p, pos, encoding);
    out.Description = ReadString(p, pos, encoding);
    out.Object = p.mid(pos);
    return out;
}

// The typed getters read the payload's first bytes whatever its size, and missing bytes read as
// zero.
int8_t TStorageStreamFrame::GetInteger8() const {
    return int8_t(ReadWidth(Payload(), 1));
}
uint8_t TStorageStreamFrame::GetIntegerU8() const {
    return uint8_t(ReadWidth(Payload(), 1));
}
int16_t TStorageStreamFrame::GetInteger16() const {
    return int16_t(ReadWidth(Payload(), 2));
}
uint16_t TStorageStreamFrame::GetIntegerU16() const {
    return uint16_t(ReadWidth(Payload(), 2));
}
int32_t TStorageStreamFrame::GetInteger32() const {
    return int32_t(ReadWidth(Payload(), 4));
}
uint32_t TStorageStreamFrame::GetIntegerU32() const {
    return uint32_t(ReadWidth(Payload(), 4));
}
int64_t TStorageStreamFrame::GetInteger64() const {
    return int64_t(ReadWidth(Payload(), 8));
}
uint64_t TStorageStreamFrame::GetIntegerU64() const {
    return ReadWidth(Payload(), 8);
}

// Sign-extends by payload size, so a one-byte FF gives -1. Sizes other than 1, 2, 4 and 8 give 0.
int64_t TStorageStreamFrame::GetInteger() const {
    const QByteArray p = Payload();
    switch (p.size()) {
    case 1:
        return int8_t(ReadWidth(p, 1));
    case 2:
        return int16_t(ReadWidth(p, 2));
    case 4:
        return int32_t(ReadWidth(p, 4));
    case 8:
        return int64_t(ReadWidth(p, 8));
    default:
        return 0;
    }
}

// Zero-extends, so a one-byte FF gives 255. Other sizes give 0.
uint64_t TStorageStreamFrame::GetIntegerU() const {
    const QByteArray p = Payload();
    const qsizetype n = p.size();
    return n == 1 || n == 2 || n == 4 || n == 8 ? ReadWidth(p, int(n)) : 0;
}

float TStorageStreamFrame::GetFloat32() const {
    const uint32_t u = uint32_t(ReadWidth(Payload(), 4));
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

double TStorageStreamFrame::GetFloat64() const {
    const uint64_t u = ReadWidth(Payload(), 8);
    double f;
    std::memcpy(&f, &u, 8);
    return f;
}

double TStorageStreamFrame::GetFloat() const {
    // Chooses the width without reading the payload, which is then read once by the chosen getter.
    // Other sizes give 0.0.
    const qsizetype n = PayloadSize();
    return n == 4 ? double(GetFloat32()) : n == 8 ? GetFloat64() : 0.0;
}
