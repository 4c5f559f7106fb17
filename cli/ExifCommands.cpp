// lookwise-cli exif FILE and details FILE: what the information panes show, as text or JSON.

#include "cli/CliCommand.h"
#include "metadata/DetailsList.h"
#include "metadata/ExifList.h"
#include "picture/FreeImageLibrary.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

struct TFileArguments {
    QString FileName;
    bool Json = false;
};

// FILE [--format text|json]; false (after printing why) on a usage error.
bool ParseFileArguments(const QStringList& Arguments, const char* Usage, TFileArguments& Out) {
    for (int i = 0; i < Arguments.size(); ++i) {
        const QString& a = Arguments[i];
        if (a == "--format" && i + 1 < Arguments.size()) {
            const QString format = Arguments[++i];
            if (format != "json" && format != "text") {
                std::fprintf(stderr, "Unknown format: %s\n", qPrintable(format));
                return false;
            }
            Out.Json = format == "json";
        } else if (a.startsWith("--") || !Out.FileName.isEmpty()) {
            std::fprintf(stderr, "Usage: lookwise-cli %s\n", Usage);
            return false;
        } else {
            Out.FileName = a;
        }
    }
    if (Out.FileName.isEmpty()) {
        std::fprintf(stderr, "Usage: lookwise-cli %s\n", Usage);
        return false;
    }
    return true;
}

void PrintJson(const QJsonObject& Object) {
    std::fputs(QJsonDocument(Object).toJson(QJsonDocument::Indented).constData(), stdout);
}

void PrintLine(const QString& Line) {
    std::printf("%s\n", Line.toUtf8().constData());
}

bool FileExists(const QString& FileName) {
    if (QFileInfo(FileName).isFile())
        return true;
    std::fprintf(stderr, "File not found: %s\n", qPrintable(FileName));
    return false;
}

constexpr const char* ExifUsage = "exif FILE [--format text|json]";
constexpr const char* DetailsUsage = "details FILE [--format text|json] [--complete]";

int RunExif(const QStringList& Arguments) {
    TFileArguments args;
    if (!ParseFileArguments(Arguments, ExifUsage, args))
        return 2;
    if (!FileExists(args.FileName))
        return 1;
    const TExifListRows rows = ExifListRowsForFile(args.FileName);
    if (args.Json) {
        QJsonArray list;
        for (const TExifListRow& r : rows) {
            QJsonObject row{{"caption", r.Caption}, {"heading", r.Heading}};
            if (!r.Heading && !r.Value.isEmpty())
                row["value"] = r.Value;
            list.append(row);
        }
        PrintJson({{"file", args.FileName}, {"rows", list}});
        return 0;
    }
    for (const TExifListRow& r : rows)
        PrintLine(r.Value.isEmpty() ? r.Caption : r.Caption + QStringLiteral(": ") + r.Value);
    return 0;
}

int RunDetails(const QStringList& Arguments) {
    QStringList rest = Arguments;
    const bool complete = rest.removeAll("--complete") > 0;
    TFileArguments args;
    if (!ParseFileArguments(rest, DetailsUsage, args))
        return 2;
    if (!FileExists(args.FileName))
        return 1;
    LoadFreeImageLibrary(); // the picture probe stands in for a missing or silent MediaInfo
    TDetailsList list;
    FillDetailsList(args.FileName, list, complete);
    if (args.Json) {
        QJsonArray groups;
        for (int g = 0; g < int(list.Groups.size()); ++g) {
            QJsonArray rows;
            for (const TDetailsRow& r : list.Rows)
                if (r.Group == g)
                    rows.append(QJsonObject{{"name", r.Caption}, {"value", r.Value}});
            groups.append(QJsonObject{{"name", list.Groups[g]}, {"rows", rows}});
        }
        PrintJson({{"file", args.FileName}, {"groups", groups}});
        return 0;
    }
    QStringList lines;
    GetDetialsList(lines, list);
    for (const QString& line : lines)
        PrintLine(line);
    return 0;
}

const TCliCommandRegistration ExifRegistration("exif", ExifUsage, RunExif);
const TCliCommandRegistration DetailsRegistration("details", DetailsUsage, RunDetails);

} // namespace
