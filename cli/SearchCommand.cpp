// lookwise-cli search: one search of the main window, run headless over a location.

#include "cli/CliCommand.h"
#include "cli/CliDataBaseHost.h"
#include "cli/CliOutput.h"
#include "cli/CompareOptions.h"
#include "database/DataBaseCommands.h"
#include "search/SearchSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <exception>
#include <unistd.h>

namespace {

std::atomic<bool> StopRequested{false};

extern "C" void OnInterrupt(int) {
    StopRequested.store(true);
}

struct TSearchOptions {
    QString Picture;
    TSearchLocation Location;
    bool LocationGiven = false;
    QStringList Databases;
    QString SaveDatabase;
    QString DatabaseName;
    bool Quiet = false;
    TOutputFormat Format = ofText;
    TCompareOptions Compare = DefaultCompareOptions();
};

// The terminal stands in for the window: texts go to stderr, matches to stdout, questions are
// answered from the options, and Ctrl+C is the Stop button.
class TCliSearchHost : public TSearchHost {
public:
    TCliSearchHost(const TSearchOptions& Options)
        : FOptions(Options), FTerminal(isatty(STDERR_FILENO) == 1) {}

    TSearchSession* Session = nullptr;
    QStringList Results;
    bool Refused = false; // a warning or error box was shown
    bool Stopped = false;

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

    TModalResult MessageBox(TMessageId Id, const QString& Text, TMessageKind Kind,
                            TMessageButtons Buttons) override {
        if (Kind == TMessageKind::Error || Kind == TMessageKind::Warning || IsDataBaseError(Id)) {
            EndLiveLine();
            std::fprintf(stderr, "%s\n", qPrintable(Text));
            Refused = true;
            return (Buttons & mbCancel) ? TModalResult::Cancel : TModalResult::OK;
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
    bool ResultListed(const QString& FileName) const override { return FListed.contains(FileName); }
    void AddResult(const QString& FileName) override {
        Results.append(FileName);
        FListed.insert(FileName);
        if (FOptions.Format == ofText) {
            EndLiveLine();
            std::printf("%s\n", qPrintable(FileName));
            std::fflush(stdout);
        }
    }
    void ClearResults() override {
        Results.clear();
        FListed.clear();
    }

    void ProcessEvents() override {
        QCoreApplication::processEvents();
        if (StopRequested.load() && !Stopped && Session) {
            Stopped = true;
            Session->ToolButtonStopClick();
        }
    }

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
        if (!FTerminal) {
            if (StatusChanged)
                std::fprintf(stderr, "%s\n", qPrintable(status));
            return;
        }
        if (!StatusChanged && FLiveTimer.isValid() && FLiveTimer.elapsed() < 100)
            return;
        FLiveTimer.start();
        const bool working = status.startsWith(QLatin1String("Stage")) ||
                             status.startsWith(QLatin1String("Comparing"));
        if (!working) {
            EndLiveLine();
            std::fprintf(stderr, "%s\n", qPrintable(status));
            return;
        }
        QString line = QStringLiteral("%1 | work left %2 | remaining %3 | %4%")
                           .arg(status, FLabels[int(TStatusLabel::WorkLeft)],
                                FLabels[int(TStatusLabel::EstimatedTime)])
                           .arg(FProgress);
        std::fprintf(stderr, "\r\033[K%s", qPrintable(line.left(160)));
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

// Takes "--name VALUE" style options; false with Error when the value is missing.
bool TakeValue(QStringList& Args, qsizetype i, QString& Value, QString& Error) {
    if (i + 1 >= Args.size()) {
        Error = QStringLiteral("Missing value for %1").arg(Args[i]);
        return false;
    }
    Value = Args[i + 1];
    Args.remove(i, 2);
    return true;
}

bool ParseSearchOptions(QStringList Args, TSearchOptions& Options, QString& Error) {
    if (!TakeOutputFormat(Args, Options.Format, Error) ||
        !ParseCompareOptions(Args, Options.Compare, Error))
        return false;
    int locations = 0;
    auto location = [&](TSearchLocationKind Kind) {
        Options.Location.Kind = Kind;
        ++locations;
    };
    qsizetype i = 0;
    while (i < Args.size()) {
        const QString a = Args[i];
        QString value;
        if (a == QLatin1String("--picture")) {
            if (!TakeValue(Args, i, value, Error))
                return false;
            Options.Picture = value;
        } else if (a == QLatin1String("--folder")) {
            if (!TakeValue(Args, i, value, Error))
                return false;
            location(TSearchLocationKind::Folder);
            Options.Location.Folder = QFileInfo(value).absoluteFilePath();
        } else if (a == QLatin1String("--database")) {
            if (!TakeValue(Args, i, value, Error))
                return false;
            if (Options.Databases.isEmpty())
                location(TSearchLocationKind::DataBases);
            Options.Databases.append(value);
        } else if (a == QLatin1String("--save-database")) {
            if (!TakeValue(Args, i, Options.SaveDatabase, Error))
                return false;
        } else if (a == QLatin1String("--name")) {
            if (!TakeValue(Args, i, Options.DatabaseName, Error))
                return false;
        } else if (a == QLatin1String("--my-pictures") || a == QLatin1String("--my-documents") ||
                   a == QLatin1String("--whole-computer") || a == QLatin1String("--debug") ||
                   a == QLatin1String("--quiet")) {
            if (a == QLatin1String("--my-pictures"))
                location(TSearchLocationKind::MyPictures);
            else if (a == QLatin1String("--my-documents"))
                location(TSearchLocationKind::MyDocuments);
            else if (a == QLatin1String("--whole-computer"))
                location(TSearchLocationKind::WholeComputer);
            else if (a == QLatin1String("--debug"))
                Options.Location.DebugMode = true;
            else
                Options.Quiet = true;
            Args.removeAt(i);
        } else {
            Error = a.startsWith(QLatin1String("-"))
                        ? QStringLiteral("Unknown option: %1").arg(a)
                        : QStringLiteral("Unexpected argument: %1").arg(a);
            return false;
        }
    }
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

int RunSearch(const QStringList& Arguments) {
    TSearchOptions options;
    QString error;
    if (!ParseSearchOptions(Arguments, options, error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    WarnWithoutFreeImage();

    TCliSearchHost host(options);
    TSearchSession session(host);
    host.Session = &session;
    // The databases of the run stand in for the window's database list: each --database is a
    // checked row, and --save-database answers the save question after a folder search.
    TCliDataBaseDialogs dialogs;
    if (!options.SaveDatabase.isEmpty())
        dialogs.SaveFileName = QFileInfo(options.SaveDatabase).absoluteFilePath();
    dialogs.DataBaseName = options.DatabaseName;
    TDataBaseCommands databases(session, host, dialogs);
    session.DatabaseList = &databases;
    for (const QString& file : options.Databases) {
        if (!QFileInfo(file).isFile()) {
            std::fprintf(stderr, "File not found: %s\n", qPrintable(file));
            return 1;
        }
        if (!databases.AddPictureDataBaseToList(QFileInfo(file).absoluteFilePath(), true))
            return 1;
    }
    const size_t listedBefore = databases.Rows.size();
    session.EditPictureFileName = QFileInfo(options.Picture).absoluteFilePath();
    session.SpinEditResampleX = options.Compare.LoadParameters.Width;
    session.SpinEditResampleY = options.Compare.LoadParameters.Height;
    session.Resampler = options.Compare.LoadParameters.Resampler;
    session.LoadMode = options.Compare.LoadParameters.Mode;
    session.TrackBarDefference = options.Compare.DifferenceSlider;
    session.TrackBar1 = options.Compare.ProcessParameters.ARGBATolerance;
    session.TrackBar2 = options.Compare.ProcessParameters.ARGBRTolerance;
    session.TrackBar3 = options.Compare.ProcessParameters.ARGBGTolerance;
    session.TrackBar4 = options.Compare.ProcessParameters.ARGBBTolerance;

    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    struct sigaction previous {};
    sigaction(SIGINT, &action, &previous);

    QElapsedTimer timer;
    timer.start();
    try {
        session.ToolButtonFindClick();
    } catch (const std::exception& e) {
        host.EndLiveLine();
        std::fprintf(stderr, "%s\n", e.what());
        host.Refused = true;
    }
    const double seconds = timer.elapsed() / 1000.0;
    sigaction(SIGINT, &previous, nullptr);
    host.EndLiveLine();

    const bool aborted = session.AbortProcessing;
    // A saved database joins the list of the configuration folder, as it would at exit.
    if (databases.Rows.size() > listedBefore && !databases.ListFileName.isEmpty()) {
        std::vector<TDataBaseListFileEntry> list = ReadDataBaseListFile(databases.ListFileName);
        list.push_back({databases.Rows.back()->DataBase->FileName, false});
        if (!WriteDataBaseListFile(databases.ListFileName, list)) {
            std::fprintf(stderr, "The picture database list could not be written: %s\n",
                         qPrintable(databases.ListFileName));
            host.Refused = true;
        }
    }
    // A database search hands the borrowed pictures back when it ends; count them from there.
    int64_t pictures = session.SessionFileNames.size();
    int64_t failed = 0;
    auto countFailed = [&failed](const TPictureObjects& Objects) {
        for (const TLumoObject& o : Objects)
            if (!o.ImageObject || o.ImageObject->Bitmap.Empty())
                ++failed;
    };
    if (options.Databases.isEmpty()) {
        countFailed(session.SessionPictureObjects);
    } else {
        pictures = 0;
        for (const auto& row : databases.Rows) {
            pictures += qsizetype(row->DataBase->PictureObjects.size());
            countFailed(row->DataBase->PictureObjects);
        }
    }
    if (options.Format == ofJson) {
        QString json = QStringLiteral("{\"matches\": [");
        for (qsizetype i = 0; i < host.Results.size(); ++i)
            json += (i ? QStringLiteral(", ") : QString()) + QStringLiteral("{\"file\": ") +
                    JsonString(host.Results[i]) + QLatin1Char('}');
        json += QStringLiteral("], \"pictures\": %1, \"failed\": %2, \"seconds\": %3, "
                               "\"aborted\": %4}")
                    .arg(pictures)
                    .arg(failed)
                    .arg(JsonNumber(seconds))
                    .arg(aborted ? "true" : "false");
        std::printf("%s\n", qPrintable(json));
    }
    std::fflush(stdout);
    if (aborted)
        return 130;
    return host.Refused ? 1 : 0;
}

const TCliCommandRegistration Registration(
    "search",
    "search --picture FILE (--folder DIR | --my-pictures | --my-documents | --whole-computer |\n"
    "         --database FILE.lkwdb...) [compare options] [--debug] [--format text|json] "
    "[--quiet]\n"
    "         [--save-database FILE.lkwdb [--name NAME]]\n"
    "      find the pictures of a location that look like the search picture",
    RunSearch);

} // namespace
