/*
 * Builds the details list shown in the information panes from the media-information report of a
 * file, and flattens it back to text. When the report is too short, a picture probe adds its own
 * group. Rows refer to their group by index, so AddGroup must come before the rows that belong to
 * it. Clear resets that index, so a refilled list starts fresh.
 */
#include "metadata/DetailsList.h"

#include "metadata/MediaInfoLibrary.h"
#include "picture/NewFormats.h"
#include "picture/PictureFileTypes.h"
#include "picture/PictureLoad.h"

namespace {

// Fewer report lines than this mean the library is missing or knows nothing about the file.
constexpr qsizetype MinimalReportLines = 5;
constexpr int32_t InfoJPEGSizeHint = 120;

} // namespace

void TDetailsList::Clear() {
    Groups.clear();
    Rows.clear();
    // Back to -1, so rows added before the next AddGroup belong to no group; GetDetialsList never
    // prints those rows.
    GroupCounter = -1;
}

void TDetailsList::AddGroup(const QString& Header) {
    Groups.push_back(Header);
    ++GroupCounter;
}

void TDetailsList::AddRow(const QString& Caption, const QString& Value) {
    Rows.push_back({Caption, Value, GroupCounter});
}

void AddMediaInformationLines(const QStringList& Lines, TDetailsList& List) {
    for (const QString& line : Lines) {
        const qsizetype colon = line.indexOf(u':');
        // A colon at position 0 gives an empty name, so ": x" becomes a group header rather than a
        // row. "Width : 640" becomes the row ("Width", "640").
        const QString name = colon < 0 ? QString() : line.left(colon);
        if (!name.isEmpty())
            List.AddRow(name.trimmed(), line.mid(colon + 1).trimmed());
        else if (!line.trimmed().isEmpty())
            List.AddGroup(line.trimmed());
    }
}

void FillDetailsList(const QString& FileName, TDetailsList& List, bool Complete) {
    List.Clear();
    const QStringList lines = ReadMediaInformation(FileName, Complete);
    AddMediaInformationLines(lines, List);
    // A report of five or more lines is taken as complete. A shorter one keeps its rows and gets
    // the "Image" group added after them.
    if (lines.size() >= MinimalReportLines)
        return;
    int32_t format = -1, bits = 0, width = 0, height = 0;
    if (!GetPictureInfo(FileName, format, bits, width, height, InfoJPEGSizeHint))
        return;
    List.AddGroup(QStringLiteral("Image"));
    List.AddRow(QStringLiteral("Format"), GetFileTypeString(format));
    List.AddRow(QStringLiteral("Width"), QString::number(width) + QStringLiteral(" pixels"));
    List.AddRow(QStringLiteral("Height"), QString::number(height) + QStringLiteral(" pixels"));
    List.AddRow(QStringLiteral("Bit depth"), QString::number(bits) + QStringLiteral(" bits"));
    List.AddRow(QStringLiteral("Compression mode"), CompressionModeText(format));
}

void GetDetialsList(QStringList& Lines, const TDetailsList& List) {
    // Each group scans every row, which keeps the rows of a group in list order at the cost of
    // groups times rows steps.
    for (int32_t g = 0; g < int32_t(List.Groups.size()); ++g) {
        Lines << List.Groups[g];
        for (const TDetailsRow& r : List.Rows)
            if (r.Group == g)
                Lines << r.Caption + QStringLiteral(": ") + r.Value;
        Lines << QString();
    }
}

QString CompressionModeText(int32_t FormatId) {
    switch (FormatId) {
    case 0:
    case 1:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
    case 19:
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26:
    case 27:
    case 28:
    case 32:
    case 33:
    case 34:
        return QStringLiteral("Lossless");
    case 2:
    case 3:
    case 9:
    case 29:
    case 30:
    case 31:
    case fiHEIF:
    case fiAVIF:
        return QStringLiteral("Lossy");
    default:
        return QStringLiteral("Unknown");
    }
}
