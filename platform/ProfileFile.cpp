/*
 * Holds a profile as an in-memory list of sections, each a list of key/value entries in file
 * order. The constructor reads and parses the file once, the Read and Write methods work only on
 * that memory, and Save rewrites the whole file. Every lookup, write and erasure matches names
 * through SameName, so they all agree on which section or key is meant. DecodeText chooses the
 * encoding from a byte order mark, otherwise tries UTF-8 and falls back to Latin-1.
 */
#include "platform/ProfileFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

// The one name comparison used everywhere, so Find, FindOrAdd and the key loops never disagree.
bool SameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QByteArray Utf16LeWithBom(const QString& Text) {
    // WriteBom puts the UTF-16LE byte order mark first, which DecodeText recognises on the next
    // read.
    QStringEncoder encode(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    return encode(Text);
}

} // namespace

TProfileFile::TProfileFile(const QString& FileName) : FFileName(FileName) {
    QFile f(FileName);
    // A missing or unreadable file leaves FSections empty; a later Save creates the file.
    if (f.open(QIODevice::ReadOnly))
        Parse(DecodeText(f.readAll()));
}

QString TProfileFile::DecodeText(const QByteArray& Bytes) {
    // The two mark bytes are cut off with mid(2) so they do not become a character of the text.
    if (Bytes.startsWith("\xFF\xFE")) {
        QStringDecoder d(QStringConverter::Utf16LE);
        return d(Bytes.mid(2));
    }
    if (Bytes.startsWith("\xFE\xFF")) {
        QStringDecoder d(QStringConverter::Utf16BE);
        return d(Bytes.mid(2));
    }
    // The UTF-8 mark is dropped before decoding; a single invalid sequence makes the whole body
    // Latin-1, so "caf\xE9" reads as "café", not partly UTF-8.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QByteArray body = Bytes.startsWith("\xEF\xBB\xBF") ? Bytes.mid(3) : Bytes;
    QString text = utf8(body);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(body);
}

void TProfileFile::Parse(const QString& Text) {
    TSection* current = nullptr;
    // Splitting on '\n' alone works for the CRLF lines Save writes, because trimmed removes the
    // '\r'.
    const QStringList lines = Text.split(QChar('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QChar(';')))
            continue;
        if (line.startsWith(QChar('['))) {
            const qsizetype close = line.indexOf(QChar(']'));
            // The name runs up to the first ']', or to the end when there is none: "[ Paths ]"
            // gives "Paths". A repeated header continues the existing section.
            const QString name = (close < 0 ? line.mid(1) : line.mid(1, close - 1)).trimmed();
            current = &FindOrAdd(name);
            continue;
        }
        // Entries before the first section header are dropped.
        if (!current)
            continue;
        // Only the first '=' splits, so "a=b=c" gives key "a" and value "b=c".
        const qsizetype eq = line.indexOf(QChar('='));
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed();
        QString value = line.mid(eq + 1).trimmed();
        // One pair of enclosing quotes is removed: "\"x y\"" gives "x y"; a lone '"' stays.
        if (value.size() >= 2 && value.front() == QChar('"') && value.back() == QChar('"'))
            value = value.mid(1, value.size() - 2);
        bool duplicate = false;
        for (TEntry& e : current->Entries)
            if (SameName(e.Key, key)) {
                duplicate = true; // the first occurrence wins, as with the system profile reader
                break;
            }
        if (!duplicate)
            current->Entries.push_back({key, value});
    }
}

const TProfileFile::TSection* TProfileFile::Find(const QString& Section) const {
    for (const TSection& s : FSections)
        if (SameName(s.Name, Section))
            return &s;
    return nullptr;
}

TProfileFile::TSection& TProfileFile::FindOrAdd(const QString& Section) {
    for (TSection& s : FSections)
        if (SameName(s.Name, Section))
            return s;
    // push_back may move every section, so a pointer or reference from an earlier Find or
    // FindOrAdd must not be used after a new section is added.
    FSections.push_back({Section, {}});
    return FSections.back();
}

bool TProfileFile::SectionExists(const QString& Section) const {
    return Find(Section) != nullptr;
}

bool TProfileFile::ValueExists(const QString& Section, const QString& Key) const {
    if (const TSection* s = Find(Section))
        for (const TEntry& e : s->Entries)
            if (SameName(e.Key, Key))
                return true;
    return false;
}

QStringList TProfileFile::Sections() const {
    QStringList out;
    for (const TSection& s : FSections)
        out << s.Name;
    return out;
}

QStringList TProfileFile::Keys(const QString& Section) const {
    QStringList out;
    if (const TSection* s = Find(Section))
        for (const TEntry& e : s->Entries)
            out << e.Key;
    return out;
}

QString TProfileFile::ReadString(const QString& Section, const QString& Key,
                                 const QString& Default) const {
    if (const TSection* s = Find(Section))
        for (const TEntry& e : s->Entries)
            if (SameName(e.Key, Key))
                return e.Value;
    return Default;
}

int32_t TProfileFile::ReadInteger(const QString& Section, const QString& Key,
                                  int32_t Default) const {
    bool ok = false;
    // A missing key yields an empty string, which fails to parse and gives Default, as do "0x10"
    // and numbers outside int32_t.
    const int32_t v = ReadString(Section, Key, QString()).toInt(&ok, 10);
    return ok ? v : Default;
}

bool TProfileFile::ReadBool(const QString& Section, const QString& Key, bool Default) const {
    bool ok = false;
    // Parsing as a 64-bit number makes "2" true and "0" false; "yes" gives Default.
    const qlonglong v = ReadString(Section, Key, QString()).toLongLong(&ok, 10);
    return ok ? v != 0 : Default;
}

void TProfileFile::WriteString(const QString& Section, const QString& Key, const QString& Value) {
    TSection& s = FindOrAdd(Section);
    for (TEntry& e : s.Entries)
        if (SameName(e.Key, Key)) {
            // An existing key keeps its spelling and position; only its value changes.
            e.Value = Value;
            return;
        }
    s.Entries.push_back({Key, Value});
}

void TProfileFile::WriteInteger(const QString& Section, const QString& Key, int32_t Value) {
    WriteString(Section, Key, QString::number(Value));
}

void TProfileFile::WriteBool(const QString& Section, const QString& Key, bool Value) {
    WriteString(Section, Key, Value ? QStringLiteral("1") : QStringLiteral("0"));
}

// Stopping at the first match suffices because Parse and FindOrAdd never keep two sections with
// the same name.
void TProfileFile::EraseSection(const QString& Section) {
    for (auto it = FSections.begin(); it != FSections.end(); ++it)
        if (SameName(it->Name, Section)) {
            FSections.erase(it);
            return;
        }
}

bool TProfileFile::Save() const {
    QString text;
    for (const TSection& s : FSections) {
        text += QChar('[') + s.Name + QStringLiteral("]\r\n");
        for (const TEntry& e : s.Entries)
            text += e.Key + QChar('=') + e.Value + QStringLiteral("\r\n");
    }
    // Returning before commit discards QSaveFile's temporary file, so the old profile stays as it
    // was.
    QSaveFile f(FFileName);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = Utf16LeWithBom(text);
    if (f.write(bytes) != bytes.size())
        return false;
    return f.commit();
}

bool CreateUnicodeTextFile(const QString& FileName) {
    // NewOnly still makes the open fail if the file appears after this check, so an existing file
    // is never truncated.
    if (QFile::exists(FileName))
        return false;
    QFile f(FileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    return f.write("\xFF\xFE", 2) == 2;
}
