// lookwise-cli exif FILE and details FILE: what the information panes show, as text or JSON.

#include "cli/CliCommand.h"
#include "cli/CliOutput.h"
#include "cli/CliParser.h"
#include "metadata/DetailsList.h"
#include "metadata/ExifList.h"
#include "picture/FreeImageLibrary.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <optional>

namespace {

// The parsed file argument, and whether --format json was chosen.
struct TFileArguments {
    QString FileName;
    bool Json = false;
};

// FILE [--format text|json]; empty to go on, otherwise the exit code after help or a usage
// error was printed.
std::optional<int> ParseFileArguments(TCliParser& Parser, const QStringList& Arguments,
                                      TFileArguments& Out) {
    // The caller's parser gets FILE and --format added here. A caller adds any options of its own
    // before calling, as RunDetails does with --complete.
    Parser.AddPositional("FILE", "The picture file.");
    AddFormatOption(Parser);
    if (const auto exit = Parser.Parse(Arguments))
        return exit;
    TOutputFormat format = ofText;
    QString error;
    if (!ReadFormat(Parser, format, error))
        return UsageError(error);
    if (Parser.Positional().size() != 1)
        return UsageError(Parser.HelpText().section(QLatin1Char('\n'), 0, 0));
    Out.FileName = Parser.Positional().first();
    Out.Json = format == ofJson;
    return std::nullopt;
}

void PrintJson(const QJsonObject& Object) {
    std::fputs(QJsonDocument(Object).toJson(QJsonDocument::Indented).constData(), stdout);
}

void PrintLine(const QString& Line) {
    std::printf("%s\n", TerminalText(Line).constData());
}

// The message goes to stderr; the callers then exit with 1.
bool FileExists(const QString& FileName) {
    if (QFileInfo(FileName).isFile())
        return true;
    std::fprintf(stderr, "File not found: %s\n", TerminalText(FileName).constData());
    return false;
}

int RunExif(const QStringList& Arguments) {
    TCliParser parser("exif", "FILE [options]",
                      "The EXIF list of the information panes: the tags of a picture file, "
                      "grouped by directory.");
    TFileArguments args;
    if (const auto exit = ParseFileArguments(parser, Arguments, args))
        return *exit;
    if (!FileExists(args.FileName))
        return 1;
    const TExifListRows rows = ExifListRowsForFile(args.FileName);
    if (args.Json) {
        QJsonArray list;
        for (const TExifListRow& r : rows) {
            // Heading rows carry no "value" key, and neither do rows whose value is empty.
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
    TCliParser parser("details", "FILE [options]",
                      "The details list of the information panes: file data, picture data and "
                      "the media information report of a file.");
    parser.AddOption("complete", "The complete media information report.");
    TFileArguments args;
    if (const auto exit = ParseFileArguments(parser, Arguments, args))
        return *exit;
    const bool complete = parser.IsSet("complete");
    if (!FileExists(args.FileName))
        return 1;
    LoadFreeImageLibrary(); // the picture probe stands in for a missing or silent MediaInfo
    TDetailsList list;
    FillDetailsList(args.FileName, list, complete);
    if (args.Json) {
        QJsonArray groups;
        // Rows are grouped by index: group g gets every row whose Group equals g. A row whose
        // Group matches no index is left out of the JSON.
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
    // The text output takes its lines from GetDetialsList, not from the rows directly.
    GetDetialsList(lines, list);
    for (const QString& line : lines)
        PrintLine(line);
    return 0;
}

const TCliCommandRegistration ExifRegistration("exif", "the EXIF list of a picture file", RunExif);
const TCliCommandRegistration DetailsRegistration("details", "the details list of a file",
                                                  RunDetails);

} // namespace
