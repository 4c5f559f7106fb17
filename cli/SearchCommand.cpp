// lookwise-cli search: one search of the main window, run headless over a location.

#include "cli/CliCommand.h"
#include "cli/CliDataBaseHost.h"
#include "cli/CliOutput.h"
#include "cli/CliParser.h"
#include "cli/CompareOptions.h"
#include "database/DataBaseCommands.h"
#include "database/DataBaseOutput.h"
#include "search/SearchSession.h"
#include "search/Settings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>

#include <cstdio>
#include <exception>
#include <optional>
#include <unistd.h>

namespace {

// Everything one search run takes from the command line, filled by ReadSearchOptions on top of the
// Compare and FileTypes defaults that RunSearch copies from the stored settings.
struct TSearchOptions {
    QString Picture;
    TSearchLocation Location;
    bool LocationGiven = false;
    // The --database files in the order given; when any are given, the location kind is DataBases.
    QStringList Databases;
    // When empty, the save question after a folder search is answered No.
    QString SaveDatabase;
    QString DatabaseName;
    bool Quiet = false;
    TOutputFormat Format = ofText;
    TCompareOptions Compare;
    TFileTypeRows FileTypes;
};

// The terminal stands in for the window: texts go to stderr, matches to stdout, questions are
// answered from the options, and Ctrl+C is the Stop button.
class TCliSearchHost : public TSearchHost {
public:
    // Whether stderr is a terminal is decided once here. Only on a terminal does ShowStatus redraw
    // a single live line instead of writing plain lines. Options is held by reference, so it must
    // outlive the host, as the local in RunSearch does.
    TCliSearchHost(const TSearchOptions& Options)
        : FOptions(Options), FTerminal(isatty(STDERR_FILENO) == 1) {}

    // RunSearch sets this right after building the session. Until then ProcessEvents cannot pass a
    // Ctrl+C on.
    TSearchSession* Session = nullptr;
    QStringList Results;
    std::vector<TMatchFigures> Figures; // of Results, one each
    bool Refused = false;               // a warning or error box was shown
    // Makes the stop click happen only once, however often ProcessEvents still sees the interrupt
    // requested.
    bool Stopped = false;

    // Every text is stored so Label() can return it. A changed current-file text prints a new
    // status line, while work left and estimated time only refresh the live line, which ShowStatus
    // throttles.
    void SetLabel(TStatusLabel Label, const QString& Text) override {
        FLabels[int(Label)] = Text;
        if (Label == TStatusLabel::CurrentFileName && Text != FLastStatus) {
            FLastStatus = Text;
            ShowStatus(true);
        } else if (Label == TStatusLabel::WorkLeft || Label == TStatusLabel::EstimatedTime) {
            ShowStatus(false);
        }
    }
    QString Label(TStatusLabel Label) const override { return FLabels[int(Label)]; }
    void SetStatusBarText(const QString&) override {}
    void SetProgress(int32_t Position) override {
        FProgress = Position;
        ShowStatus(false);
    }

    // Errors, warnings and any message IsDataBaseError holds for are tested first, so such a
    // message sent as Information still marks the run refused. They answer Cancel when it is
    // offered, so the asking code backs out. Other questions get fixed answers: stopping is always
    // Yes, saving a new database is Yes only with --save-database, and anything else is No if
    // offered, otherwise Cancel.
    TModalResult MessageBox(TMessageId Id, const QString& Text, TMessageKind Kind,
                            TMessageButtons Buttons) override {
        if (Kind == TMessageKind::Error || Kind == TMessageKind::Warning || IsDataBaseError(Id)) {
            EndLiveLine();
            std::fprintf(stderr, "%s\n", TerminalText(Text).constData());
            Refused = true;
            return (Buttons & mbCancel) ? TModalResult::Cancel : TModalResult::OK;
        }
        if (Kind == TMessageKind::Information) {
            EndLiveLine();
            std::fprintf(stderr, "%s\n", qPrintable(Text));
            return TModalResult::OK;
        }
        if (Id == TMessageId::AbortProcessing)
            return TModalResult::Yes;
        if (Id == TMessageId::SaveNewDataBase)
            return FOptions.SaveDatabase.isEmpty() ? TModalResult::No : TModalResult::Yes;
        return (Buttons & mbNo) ? TModalResult::No : TModalResult::Cancel;
    }

    bool SelectLocation(TSearchLocation& Location) override {
        Location = FOptions.Location;
        return true;
    }

    int32_t ResultCount() const override { return int32_t(Results.size()); }
    // FListed is a set kept beside Results, so this check does not scan the list.
    bool ResultListed(const QString& FileName) const override { return FListed.contains(FileName); }
    // AddResult appends a default figure first, which is then overwritten, keeping Figures one to
    // one with Results.
    void AddMatch(const QString& FileName, const TMatchFigures& Match) override {
        AddResult(FileName);
        Figures.back() = Match;
    }
    // In text format each match goes to stdout at once, after any live line is wiped so the name
    // starts its own line. JSON is written only at the end of RunSearch.
    void AddResult(const QString& FileName) override {
        Results.append(FileName);
        Figures.emplace_back();
        FListed.insert(FileName);
        if (FOptions.Format == ofText) {
            EndLiveLine();
            std::printf("%s\n", TerminalText(FileName).constData());
            std::fflush(stdout);
        }
    }
    void ClearResults() override {
        Results.clear();
        Figures.clear();
        FListed.clear();
    }

    // This is where Ctrl+C reaches the session. The first time an interrupt is seen with a session
    // set, the Stop button is clicked.
    void ProcessEvents() override {
        QCoreApplication::processEvents();
        if (TCliInterrupt::Requested() && !Stopped && Session) {
            Stopped = true;
            Session->ToolButtonStopClick();
        }
    }

    // The carriage return goes to the line start and ESC [K erases to its end. Any other stderr
    // text must call this first, or it would be written onto the live line.
    void EndLiveLine() {
        if (FLiveLine) {
            std::fprintf(stderr, "\r\033[K");
            FLiveLine = false;
        }
    }

private:
    // Status texts as plain lines; on a terminal one live line with work left, remaining time
    // and percentage.
    void ShowStatus(bool StatusChanged) {
        if (FOptions.Quiet)
            return;
        QString status = FLabels[int(TStatusLabel::CurrentFileName)];
        status.replace(QStringLiteral("&&"), QStringLiteral("&"));
        // When stderr is not a terminal, only changes of the current-file text are written, each
        // as its own line, and progress figures are dropped.
        if (!FTerminal) {
            if (StatusChanged)
                std::fprintf(stderr, "%s\n", TerminalText(status).constData());
            return;
        }
        // Refreshes caused only by progress or counters are limited to one per 100 ms; a changed
        // status text always draws.
        if (!StatusChanged && FLiveTimer.isValid() && FLiveTimer.elapsed() < 100)
            return;
        FLiveTimer.start();
        // Only texts starting with Stage or Comparing get the live line with figures. Any other
        // status ends the live line and is printed as a plain line, so it stays on screen.
        const bool working = status.startsWith(QLatin1String("Stage")) ||
                             status.startsWith(QLatin1String("Comparing"));
        if (!working) {
            EndLiveLine();
            std::fprintf(stderr, "%s\n", TerminalText(status).constData());
            return;
        }
        // Example: status Comparing, work left 120, remaining 00:01:05 and progress 40 draw as
        // "Comparing | work left 120 | remaining 00:01:05 | 40%", cut to at most 160 characters.
        QString line = QStringLiteral("%1 | work left %2 | remaining %3 | %4%")
                           .arg(status, FLabels[int(TStatusLabel::WorkLeft)],
                                FLabels[int(TStatusLabel::EstimatedTime)])
                           .arg(FProgress);
        std::fprintf(stderr, "\r\033[K%s", TerminalText(line.left(160)).constData());
        std::fflush(stderr);
        FLiveLine = true;
    }

    const TSearchOptions& FOptions;
    const bool FTerminal;
    QString FLabels[5];
    QString FLastStatus;
    int32_t FProgress = 0;
    QSet<QString> FListed;
    bool FLiveLine = false;
    QElapsedTimer FLiveTimer;
};

void AddSearchOptions(TCliParser& Parser) {
    Parser.AddOption("picture", "The search picture.", "FILE");
    Parser.AddOption("folder", "Search this folder and its subfolders.", "DIR");
    Parser.AddOption("my-pictures", "Search the Pictures folder.");
    Parser.AddOption("my-documents", "Search the Documents folder.");
    Parser.AddOption("whole-computer", "Search every fixed drive.");
    Parser.AddOption("database",
                     "Search the pictures of this picture database; give it again for more.",
                     "FILE.lkwdb");
    AddCompareOptions(Parser);
    AddFileTypesOption(Parser);
    Parser.AddOption("debug", "Load with one worker, naming each picture in the crash file.");
    AddFormatOption(Parser);
    Parser.AddOption("quiet", "Print no status lines.");
    Parser.AddOption("save-database",
                     "Save the loaded pictures of a folder search as a picture "
                     "database and add it to the list.",
                     "FILE.lkwdb");
    Parser.AddOption("name", "The name of the saved picture database.", "NAME");
}

// Checks run in a fixed order, and the first failure sets Error and returns false: shared option
// groups, then stray positional arguments, then the location rules. Values are read before the
// rules are checked, so Options may be partly filled on failure.
bool ReadSearchOptions(const TCliParser& Parser, TSearchOptions& Options, QString& Error) {
    if (!ReadFormat(Parser, Options.Format, Error) ||
        !ReadCompareOptions(Parser, Options.Compare, Error) ||
        !ReadFileTypes(Parser, Options.FileTypes, Error))
        return false;
    if (!Parser.Positional().isEmpty()) {
        Error = QStringLiteral("Unexpected argument: %1").arg(Parser.Positional().first());
        return false;
    }
    int locations = 0;
    // Each occurrence of the name is counted, so a repeated --folder counts twice. The kind set
    // last in the call order below wins, though more than one location is rejected anyway.
    auto location = [&](const char* Option, TSearchLocationKind Kind) {
        const int given = int(Parser.Parser().optionNames().count(QLatin1String(Option)));
        if (given > 0)
            Options.Location.Kind = Kind;
        locations += given;
    };
    location("my-pictures", TSearchLocationKind::MyPictures);
    location("my-documents", TSearchLocationKind::MyDocuments);
    location("whole-computer", TSearchLocationKind::WholeComputer);
    location("folder", TSearchLocationKind::Folder);
    if (Parser.IsSet("folder"))
        Options.Location.Folder = QFileInfo(Parser.Value("folder")).absoluteFilePath();
    Options.Databases = Parser.Values("database");
    // All --database files together count as one location. Example: --database a.lkwdb --database
    // b.lkwdb is one location, while --folder x --my-pictures is two and fails.
    if (!Options.Databases.isEmpty()) {
        Options.Location.Kind = TSearchLocationKind::DataBases;
        ++locations;
    }
    Options.Picture = Parser.Value("picture");
    Options.SaveDatabase = Parser.Value("save-database");
    Options.DatabaseName = Parser.Value("name");
    Options.Location.DebugMode = Parser.IsSet("debug");
    Options.Quiet = Parser.IsSet("quiet");
    if (Options.Picture.isEmpty()) {
        Error = QStringLiteral("search needs --picture FILE");
        return false;
    }
    if (locations != 1) {
        Error = QStringLiteral("search needs exactly one location: --folder DIR, --my-pictures, "
                               "--my-documents, --whole-computer or --database FILE");
        return false;
    }
    if (!Options.DatabaseName.isEmpty() && Options.SaveDatabase.isEmpty()) {
        Error = QStringLiteral("--name goes with --save-database FILE");
        return false;
    }
    if (!Options.SaveDatabase.isEmpty() && !Options.Databases.isEmpty()) {
        Error = QStringLiteral("--save-database goes with a search that loads picture files, "
                               "not with --database");
        return false;
    }
    return true;
}

// Runs one search end to end: parse and check, wire a host, a session and a database list
// together, copy the compare options into the session, click Find, then report. Exits with 130
// when aborted, 1 when a message was refused or a file check failed, and 0 otherwise.
int RunSearch(const QStringList& Arguments) {
    TCliParser parser("search",
                      "--picture FILE (--folder DIR | --my-pictures | --my-documents |\n"
                      "         --whole-computer | --database FILE.lkwdb...) [options]",
                      "Find the pictures of a location that look like the search picture. The "
                      "compare options and file types of the settings are the defaults.");
    AddSearchOptions(parser);
    if (const auto exit = parser.Parse(Arguments))
        return *exit;
    const TSettings settings = StoredSettings();
    TSearchOptions options;
    options.Compare = CompareOptionsFromSettings(settings);
    options.FileTypes = settings.FileTypes;
    QString error;
    if (!ReadSearchOptions(parser, options, error))
        return UsageError(error);
    // The folder and the save target are checked before any loading, so a long search cannot end
    // in an unusable location or an unwritable save.
    if (options.Location.Kind == TSearchLocationKind::Folder &&
        !QFileInfo(options.Location.Folder).isDir()) {
        std::fprintf(stderr, "Folder not found: %s\n", qPrintable(options.Location.Folder));
        return 1;
    }
    if (!options.SaveDatabase.isEmpty()) {
        const QString problem =
            DataBaseOutputProblem(QFileInfo(options.SaveDatabase).absoluteFilePath());
        if (!problem.isEmpty()) {
            std::fprintf(stderr, "Error while saving picture database: %s\n", qPrintable(problem));
            return 1;
        }
    }
    PrepareToLoadPictures();

    // The host is built before the session that takes it, and its Session pointer is set
    // afterwards for ProcessEvents.
    TCliSearchHost host(options);
    TSearchSession session(host);
    host.Session = &session;
    // The databases of the run stand in for the window's database list: each --database is a
    // checked row, and --save-database answers the save question after a folder search.
    TCliDataBaseDialogs dialogs;
    if (!options.SaveDatabase.isEmpty())
        dialogs.SaveFileName = QFileInfo(options.SaveDatabase).absoluteFilePath();
    dialogs.DataBaseName = options.DatabaseName;
    // The database commands become the session's list. As a local here, they outlive the search.
    TDataBaseCommands databases(session, host, dialogs);
    session.DatabaseList = &databases;
    // Each file is checked here to print a clear message, since AddPictureDataBaseToList returns
    // false silently for a missing file. A failed read returns 1 after its message has gone
    // through MessageBox.
    for (const QString& file : options.Databases) {
        if (!QFileInfo(file).isFile()) {
            std::fprintf(stderr, "File not found: %s\n", TerminalText(file).constData());
            return 1;
        }
        if (!databases.AddPictureDataBaseToList(QFileInfo(file).absoluteFilePath(), true))
            return 1;
    }
    // Any row added after this point can only come from the search itself, such as a database it
    // saved.
    const size_t listedBefore = databases.Rows.size();
    session.EditPictureFileName = QFileInfo(options.Picture).absoluteFilePath();
    // The compare options go through the same setters and fields the window's controls use.
    session.SpinEditResampleXChange(options.Compare.LoadParameters.Width,
                                    options.Compare.LoadParameters.Height);
    session.ResamplerChange(options.Compare.LoadParameters.Resampler);
    session.LoadMode = options.Compare.LoadParameters.Mode;
    session.MatchOptions = options.Compare.MatchOptions;
    session.TrackBarDefference = options.Compare.DifferenceSlider;
    session.TrackBar1 = options.Compare.ProcessParameters.ARGBATolerance;
    session.TrackBar2 = options.Compare.ProcessParameters.ARGBRTolerance;
    session.TrackBar3 = options.Compare.ProcessParameters.ARGBGTolerance;
    session.TrackBar4 = options.Compare.ProcessParameters.ARGBBTolerance;
    session.FileTypes = options.FileTypes;

    // Built just before Find and reset right after it, so the interrupt is watched only while the
    // search runs.
    std::optional<TCliInterrupt> interrupt(std::in_place);

    QElapsedTimer timer;
    timer.start();
    // An exception from the search is handled like an error box: it is printed, and the run counts
    // as refused.
    try {
        session.ToolButtonFindClick();
    } catch (const std::exception& e) {
        host.EndLiveLine();
        std::fprintf(stderr, "%s\n", e.what());
        host.Refused = true;
    }
    const double seconds = timer.elapsed() / 1000.0;
    interrupt.reset();
    host.EndLiveLine();

    const bool aborted = session.AbortProcessing();
    // A saved database joins the list of the configuration folder, as it would at exit.
    if (databases.Rows.size() > listedBefore && !databases.ListFileName.isEmpty()) {
        std::vector<TDataBaseListFileEntry> list = ReadDataBaseListFile(databases.ListFileName);
        // The last row is taken as the newly saved database and is listed unchecked.
        list.push_back({databases.Rows.back()->DataBase->FileName, false});
        if (!WriteDataBaseListFile(databases.ListFileName, list)) {
            std::fprintf(stderr, "The picture database list could not be written: %s\n",
                         TerminalText(databases.ListFileName).constData());
            host.Refused = true;
        }
    }
    // A database search hands the borrowed pictures back when it ends; count them from there.
    int64_t pictures = session.SessionFileNames().size();
    int64_t failed = 0;
    // A picture counts as failed when it has no image object or its bitmap is empty.
    auto countFailed = [&failed](const TPictureObjects& Objects) {
        for (const TLumoObject& o : Objects)
            if (!o.ImageObject || o.ImageObject->Bitmap.Empty())
                ++failed;
    };
    // A folder search counts the session's pictures. A database search counts every row, since all
    // rows here came from --database.
    if (options.Databases.isEmpty()) {
        countFailed(session.SessionPictureObjects());
    } else {
        pictures = 0;
        for (const auto& row : databases.Rows) {
            pictures += qsizetype(row->DataBase->PictureObjects.size());
            countFailed(row->DataBase->PictureObjects);
        }
    }
    // A single object is printed at the end, holding each match with its figures (Figures[i]
    // belongs to Results[i]) and then the totals.
    if (options.Format == ofJson) {
        QString json = QStringLiteral("{\"matches\": [");
        for (qsizetype i = 0; i < host.Results.size(); ++i) {
            const TMatchFigures& f = host.Figures[size_t(i)];
            json += (i ? QStringLiteral(", ") : QString()) + QStringLiteral("{\"file\": ") +
                    JsonString(host.Results[i]) +
                    QStringLiteral(", \"difference\": %1, \"matchPercentage\": %2, "
                                   "\"orientation\": %3, \"cropped\": %4}")
                        .arg(f.Difference)
                        .arg(JsonNumber(f.MatchPercentage))
                        .arg(f.Orientation)
                        .arg(f.Cropped ? "true" : "false");
        }
        json += QStringLiteral("], \"pictures\": %1, \"failed\": %2, \"seconds\": %3, "
                               "\"aborted\": %4}")
                    .arg(pictures)
                    .arg(failed)
                    .arg(JsonNumber(seconds))
                    .arg(aborted ? "true" : "false");
        std::printf("%s\n", TerminalText(json).constData());
    }
    std::fflush(stdout);
    // 130 is the status shells report for a process ended by Ctrl+C.
    if (aborted)
        return 130;
    return host.Refused ? 1 : 0;
}

// Built at namespace scope, before main runs, pairing the command name and summary with RunSearch.
const TCliCommandRegistration
    Registration("search", "find the pictures of a location that look like the search picture",
                 RunSearch);

} // namespace
