#pragma once
// Helpers of the EXIF tests: pictures made with ImageMagick, fields written and read back with
// exiftool, and a small writer of hand-made (often broken) EXIF blocks.

#include "TestSupport.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// Runs a tool and returns its standard output; Ok is false when it failed.
inline QByteArray RunTool(const QString& Program, const QStringList& Arguments,
                          bool* Ok = nullptr) {
    QProcess p;
    p.start(Program, Arguments);
    const bool done =
        p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (Ok)
        *Ok = done;
    return p.readAllStandardOutput();
}

// A small picture of the type of Path's extension (ImageMagick); BigEndian chooses a TIFF's order.
inline bool MakePicture(const QString& Path, const QString& Size = "64x48",
                        bool BigEndian = false) {
    bool ok = false;
    QStringList args{"-size", Size, "gradient:red-blue"};
    if (Path.endsWith(".tif"))
        args << "-define" << (BigEndian ? "tiff:endian=msb" : "tiff:endian=lsb");
    RunTool("convert", args << Path, &ok);
    return ok;
}

// exiftool -overwrite_original with the given assignments.
inline bool WriteTags(const QString& Path, const QStringList& Assignments) {
    bool ok = false;
    RunTool("exiftool", QStringList{"-q", "-overwrite_original"} << Assignments << Path, &ok);
    return ok;
}

// What exiftool reports: "Group:Name" -> {"id": tag number, "val": numeric value}.
inline QJsonObject ExiftoolTags(const QString& Path) {
    const QByteArray out = RunTool("exiftool", {"-j", "-n", "-G1", "-D", Path});
    return QJsonDocument::fromJson(out).array().at(0).toObject();
}

// A hand-made EXIF block: TIFF header, then whatever the test appends.
class TTestBlock {
public:
    struct TEntry {
        uint16_t ID;
        uint16_t Type;
        uint32_t Count;
        uint32_t Value; // inline value (left-aligned for short types) or data offset
    };

    explicit TTestBlock(bool BigEndian) : Big(BigEndian) {
        Data = BigEndian ? QByteArray("MM\0*", 4) : QByteArray("II*\0", 4);
        Append32(8);
    }
    uint32_t Size() const { return uint32_t(Data.size()); }
    void Patch16(uint32_t At, uint16_t V) {
        for (int i = 0; i < 2; ++i)
            Data[At + i] = char(Big ? V >> (8 * (1 - i)) : V >> (8 * i));
    }
    void Patch32(uint32_t At, uint32_t V) {
        for (int i = 0; i < 4; ++i)
            Data[At + i] = char(Big ? V >> (8 * (3 - i)) : V >> (8 * i));
    }
    uint32_t Append16(uint16_t V) {
        Data.append(2, '\0');
        Patch16(Size() - 2, V);
        return Size() - 2;
    }
    uint32_t Append32(uint32_t V) {
        Data.append(4, '\0');
        Patch32(Size() - 4, V);
        return Size() - 4;
    }
    uint32_t AppendBytes(const QByteArray& Bytes) {
        const uint32_t at = Size();
        Data.append(Bytes);
        if (Data.size() & 1)
            Data.append('\0');
        return at;
    }
    // A SHORT value placed in an entry's value field.
    uint32_t Short(uint16_t V) const { return Big ? uint32_t(V) << 16 : V; }
    // Writes an IFD and returns its offset.
    uint32_t AppendIFD(const std::vector<TEntry>& Entries, uint32_t Next = 0) {
        const uint32_t at = Append16(uint16_t(Entries.size()));
        for (const TEntry& e : Entries) {
            Append16(e.ID);
            Append16(e.Type);
            Append32(e.Count);
            Append32(e.Value);
        }
        Append32(Next);
        return at;
    }
    void SetFirstIFD(uint32_t Offset) { Patch32(4, Offset); }

    bool Big;
    QByteArray Data;
};
