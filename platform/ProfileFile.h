#pragma once
// Profile (INI) files: sections in brackets, one "Key=Value" per line. Written as UTF-16LE with a
// byte order mark so paths with any characters survive; UTF-16, UTF-8 and ANSI files are read.
// Section and key names are matched without regard to ASCII case and are never escaped.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class TProfileFile {
public:
    // Reads FileName if it exists; a missing or unreadable file gives an empty profile.
    explicit TProfileFile(const QString& FileName);

    const QString& FileName() const { return FFileName; }

    bool SectionExists(const QString& Section) const;
    bool ValueExists(const QString& Section, const QString& Key) const;
    QStringList Sections() const;
    QStringList Keys(const QString& Section) const;

    QString ReadString(const QString& Section, const QString& Key, const QString& Default) const;
    // Decimal integer; a value that does not parse gives the default.
    int32_t ReadInteger(const QString& Section, const QString& Key, int32_t Default) const;
    // True for any non-zero number, false for zero; anything else gives the default.
    bool ReadBool(const QString& Section, const QString& Key, bool Default) const;

    void WriteString(const QString& Section, const QString& Key, const QString& Value);
    void WriteInteger(const QString& Section, const QString& Key, int32_t Value);
    void WriteBool(const QString& Section, const QString& Key, bool Value);
    void EraseSection(const QString& Section);
    void Clear() { FSections.clear(); }

    // Writes the whole profile atomically (temporary file, then rename); false on failure.
    bool Save() const;

    // Decodes profile text from raw file bytes: UTF-16 with a byte order mark, UTF-8 (with or
    // without one), otherwise Latin-1 (the Western ANSI code page, less its 0x80-0x9F extras).
    static QString DecodeText(const QByteArray& Bytes);

private:
    struct TEntry {
        QString Key;
        QString Value;
    };
    struct TSection {
        QString Name;
        std::vector<TEntry> Entries;
    };
    void Parse(const QString& Text);
    const TSection* Find(const QString& Section) const;
    TSection& FindOrAdd(const QString& Section);

    QString FFileName;
    std::vector<TSection> FSections;
};

// Creates an empty UTF-16 text file (byte order mark only) when none exists; true when created.
bool CreateUnicodeTextFile(const QString& FileName);
