#include "search/SearchSession.h"

#include "picture/PictureLoad.h"
#include "platform/FileInfo.h"
#include "platform/SpecialFolders.h"
#include "platform/SystemInfo.h"
#include "search/DebugLoadCrashFile.h"
#include "search/FilesProcess.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <thread>

namespace {
constexpr double ThrottleMs = 50.0;

struct TFlagGuard {
    bool& Flag;
    explicit TFlagGuard(bool& f) : Flag(f) { Flag = true; }
    ~TFlagGuard() { Flag = false; }
};
} // namespace

TSearchSession::TSearchSession(TSearchHost& Host) : Host(Host) {
    DebugLoadCrashFileName = ::DebugLoadCrashFileName();
    FileTypes = DefaultFileTypeRows();
}

TSearchSession::~TSearchSession() {
    TerminateLoadThreads();
    TerminateCompareThreads();
    if (SessionOwnsPictures)
        for (TLumoObject& o : SessionPictureObjects)
            LumoFreeObject(o);
    LumoFreeObject(SearchPictureObject);
}

void TSearchSession::Wait15ms() {
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
}

bool TSearchSession::ThrottleDue() {
    const TDateTime now = Now();
    if (now - LastUIUpdate < MillisecondsToDays(ThrottleMs))
        return false;
    LastUIUpdate = now;
    return true;
}

// ---- Start ----------------------------------------------------------------------------------

void TSearchSession::ToolButtonFindClick() {
    if (FRunning)
        return;
    if (!QFileInfo(EditPictureFileName).isFile()) {
        Host.MessageBox(TMessageId::SearchPictureNotFound,
                        QStringLiteral("Search for picture not found: ") + EditPictureFileName,
                        TMessageKind::Error, mbCancel);
        return;
    }
    TFlagGuard running(FRunning);
    // Messages left over from an aborted search belong to no one now.
    while (Messages.Take()) {
    }

    UseLoadedPictures = false;
    if (PicturesLoaded) {
        if (DatabaseLoaded) {
            UseLoadedPictures = true;
        } else {
            const TModalResult answer = Host.MessageBox(
                TMessageId::UseLoadedPictures,
                QStringLiteral("A quicker repeated search is possible using the previously loaded "
                               "pictures. Do you wish to use the already loaded pictures for the "
                               "search?"),
                TMessageKind::Confirmation, mbYes | mbNo | mbCancel);
            if (answer == TModalResult::Cancel || answer == TModalResult::None)
                return;
            if (answer == TModalResult::Yes)
                UseLoadedPictures = true;
        }
    }
    if (!UseLoadedPictures) {
        FreePictureObjects();
        if (!Host.SelectLocation(Location))
            return;
    }

    if (Host.ResultCount() > 0) {
        Host.ClearResults();
        for (int i = 0; i < 67 && Host.ResultCount() > 0; ++i) {
            Wait15ms();
            ProcessPendingMessages();
        }
    }
    Host.SetLabel(TStatusLabel::SimilarPicturesFound, QStringLiteral("0"));

    if (UseLoadedPictures) {
        // A repeated search runs over the held pictures wherever they came from.
        StartSearch(SearchFolder);
        return;
    }
    switch (Location.Kind) {
    case TSearchLocationKind::MyPictures:
        StartSearch(SpecialFolderPath(CSIDL_MYPICTURES));
        break;
    case TSearchLocationKind::MyDocuments:
        StartSearch(SpecialFolderPath(CSIDL_PERSONAL));
        break;
    case TSearchLocationKind::WholeComputer:
        StartSearch(QString());
        break;
    case TSearchLocationKind::DataBases:
        SearchDataBases();
        break;
    case TSearchLocationKind::Folder:
        StartSearch(Location.Folder);
        break;
    }
}

void TSearchSession::SearchDataBases() {
    const std::vector<const TSearchDatabase*> checked =
        DatabaseList ? DatabaseList->CheckedDatabases() : std::vector<const TSearchDatabase*>();
    if (checked.empty()) {
        Host.MessageBox(TMessageId::NoDataBaseSelected,
                        QStringLiteral("No picture database(s) selected, please select at least 1 "
                                       "picture database!"),
                        TMessageKind::Warning, mbCancel);
        return;
    }
    for (const TSearchDatabase* db : checked) {
        const TLumoDimensions d = db->ProcessingDimensions();
        if (d.Width != SpinEditResampleX || d.Height != SpinEditResampleY) {
            Host.MessageBox(
                TMessageId::DataBaseDimensionsDiffer,
                QStringLiteral("Selected picture database(s) dimensions do not match to "
                               "currently set processing dimensions."),
                TMessageKind::Warning, mbCancel);
            return;
        }
    }
    UseLoadedPictures = true;
    FreePictureObjects();
    SessionFileNames.clear();
    SessionOwnsPictures = false;
    for (const TSearchDatabase* db : checked) {
        const TFileNames& names = db->FileNames();
        const TPictureObjects& objects = db->PictureObjects();
        // Index alignment holds only for the common length of a database's two lists.
        const qsizetype n = std::min<qsizetype>(names.size(), qsizetype(objects.size()));
        for (qsizetype i = 0; i < n; ++i) {
            SessionFileNames.append(names.at(i));
            SessionPictureObjects.push_back(objects[size_t(i)]);
        }
    }
    Host.SetLabel(TStatusLabel::PicturesFound, QString::number(SessionPictureObjects.size()));
    try {
        StartSearch(DataBasesFolder);
    } catch (...) {
        SessionFileNames.clear();
        SessionPictureObjects.clear();
        SessionOwnsPictures = true;
        PicturesLoaded = false;
        throw;
    }
    SessionFileNames.clear();
    SessionPictureObjects.clear();
    SessionOwnsPictures = true;
    PicturesLoaded = false;
}

void TSearchSession::StartSearch(const QString& Folder) {
    std::exception_ptr failure;
    try {
        AbortProcessing = false;
        if (!DebugLoadCrashFileName.isEmpty())
            QFile::remove(DebugLoadCrashFileName);
        SearchFolder = Folder;
        LoadIndex = -1;
        CompareIndex = -1;
        SimilarCount = 0;
        MaxDifferentPixels =
            DifferenceToleranceFor(SpinEditResampleX, SpinEditResampleY, TrackBarDefference);
        auto tolerance = [](int32_t v) { return uint8_t(std::clamp(v, 0, 100)); };
        ToleranceAlpha = tolerance(TrackBar1);
        ToleranceRed = tolerance(TrackBar2);
        ToleranceGreen = tolerance(TrackBar3);
        ToleranceBlue = tolerance(TrackBar4);
        if (!UseLoadedPictures) {
            SessionFileNames.clear();
            FileCount = 0;
            Extensions = CreateExtensionList(FileTypes);
            SaveLastUsedDatabase = true;
        }
        LoadParameters =
            TLumoLoadParameters{LoadMode, SpinEditResampleX, SpinEditResampleY, Resampler};
        ProcessingDimensions = TLumoDimensions{SpinEditResampleX, SpinEditResampleY};
        LoadSearchPicture(EditPictureFileName);
        Host.SetLabel(TStatusLabel::WorkLeft, QStringLiteral("0"));

        bool run = true;
        if (!UseLoadedPictures) {
            WalkLocation(Folder);
            run = FileCount > 0 && !AbortProcessing;
        }
        if (run)
            ProcessFileListLoadAll();
    } catch (...) {
        failure = std::current_exception();
    }

    if (AbortProcessing) {
        Host.SetLabel(TStatusLabel::CurrentFileName, QStringLiteral("Search aborted."));
        Host.SetStatusBarText(QStringLiteral("Search aborted."));
    }
    if (!UseLoadedPictures && SearchFolder != DataBasesFolder && !SessionPictureObjects.empty()) {
        const TModalResult answer =
            Host.MessageBox(TMessageId::SaveNewDataBase,
                            QStringLiteral("Do you wish to save and add the new picture database "
                                           "to the picture database list?"),
                            TMessageKind::Confirmation, mbYes | mbNo);
        if (answer == TModalResult::Yes && DatabaseList)
            DatabaseList->SaveDataBase(true);
    }
    if (failure)
        std::rethrow_exception(failure);
}

void TSearchSession::WalkLocation(const QString& Folder) {
    Host.SetLabel(TStatusLabel::CurrentFileName, QStringLiteral("Counting pictures..."));
    TFilesProcess counter;
    counter.Path = Folder;
    counter.FileProcessCallback = [this](TFilesProcess*, const QString& FileName, int64_t,
                                         bool& Abort) {
        if (IsPictureFile(FileName, Extensions))
            ++FileCount;
        // Served at every file, so Stop also gets through a long stretch of other files.
        if (ThrottleDue()) {
            Host.SetLabel(TStatusLabel::PicturesFound, QString::number(FileCount));
            ProcessPendingMessages();
        }
        if (AbortProcessing)
            Abort = true;
        return true;
    };
    counter.Execute();
    if (AbortProcessing)
        return;
    if (FileCount == 0) {
        Host.SetLabel(TStatusLabel::CurrentFileName, QStringLiteral("No pictures found."));
        return;
    }

    SessionFileNames.resize(FileCount);
    FileCount = 0;
    Host.SetLabel(TStatusLabel::CurrentFileName, QStringLiteral("Initializing..."));
    Host.SetStatusBarText(QStringLiteral("Initializing..."));
    Host.SetLabel(TStatusLabel::EstimatedTime, QStringLiteral("Calculating..."));
    ProcessPendingMessages();

    TFilesProcess lister;
    lister.Path = Folder;
    lister.FileProcessCallback = [this](TFilesProcess*, const QString& FileName, int64_t,
                                        bool& Abort) {
        // Files that appeared since the count find no slot and are left out.
        if (IsPictureFile(FileName, Extensions) && FileCount < SessionFileNames.size()) {
            SessionFileNames[FileCount] = FileName;
            ++FileCount;
        }
        if (ThrottleDue()) {
            Host.SetLabel(TStatusLabel::WorkLeft,
                          QString::number(SessionFileNames.size() - FileCount));
            ProcessPendingMessages();
        }
        if (AbortProcessing)
            Abort = true;
        return true;
    };
    lister.Execute();
    Host.SetLabel(TStatusLabel::WorkLeft, QStringLiteral("0"));
    Host.SetLabel(TStatusLabel::PicturesFound, QString::number(SessionFileNames.size()));
}

// ---- The two stages -------------------------------------------------------------------------

void TSearchSession::ProcessFileListLoadAll() {
    Host.SetProgress(0);
    AbortProcessing = false;
    LoadWorkTotal = 0;
    ProcessingStart = TotalProcessingStart = Now();
    if (!UseLoadedPictures) {
        FreePictureObjects();
        SessionOwnsPictures = true;
        SessionPictureObjects.assign(size_t(SessionFileNames.size()), TLumoObject{});
    }
    LoadWorkTotal = SessionFileNames.size();
    if (!UseLoadedPictures && !RunLoadStage())
        return;

    Host.SetLabel(TStatusLabel::CurrentFileName,
                  UseLoadedPictures ? QStringLiteral("Comparing pictures...")
                                    : QStringLiteral("Stage 2 of 2 - Comparing pictures..."));
    Host.SetProgress(0);
    AbortProcessing = false;
    WorkDone = 0;
    ProcessingStart = Now();
    CompareWorkTotal = int64_t(SessionPictureObjects.size());
    Host.SetLabel(TStatusLabel::WorkLeft, QString::number(CompareWorkTotal));

    const int32_t compareThreads = ProcessorCount();
    CompareThreads.clear();
    CompareThreads.reserve(size_t(compareThreads));
    RunningCompareThreads = 0;
    for (int32_t i = 0; i < compareThreads; ++i) {
        TCompareThreadParameters parameters;
        parameters.ThreadNumber = i;
        parameters.NoOfThreads = compareThreads;
        parameters.Step = compareThreads;
        parameters.TargetHandle = &Messages;
        RunningCompareThreads.fetch_add(1);
        CompareThreads.push_back(std::make_unique<TCompareThread>(*this, parameters));
    }
    ProcessPendingMessages();
    while (true) {
        Wait15ms();
        ProcessPendingMessages();
        if (AbortProcessing)
            return;
        UpdateCompareProgressInfo();
        if (RunningCompareThreads.load() == 0)
            break;
    }

    Host.SetProgress(100);
    Host.SetLabel(TStatusLabel::WorkLeft, QStringLiteral("0"));
    ProcessPendingMessages();
    TerminateCompareThreads();
    // Every match is listed before the search reports its end.
    ProcessPendingMessages();
    if (AbortProcessing) {
        FreePictureObjects();
        return;
    }
    PicturesLoaded = true;
    const QString done = QStringLiteral("Search completed in ") +
                         DurationText(ElapsedSeconds(TotalProcessingStart, Now())) +
                         QLatin1Char('.');
    Host.SetLabel(TStatusLabel::CurrentFileName, done);
    Host.SetStatusBarText(done);
    Host.SetLabel(TStatusLabel::EstimatedTime, DurationText(0));
    Host.SetProgress(100);
}

bool TSearchSession::RunLoadStage() {
    const bool debugMode = Location.DebugMode;
    const int32_t loadThreads = debugMode ? 1 : ProcessorCount();
    Host.SetLabel(TStatusLabel::WorkLeft, QString::number(LoadWorkTotal));
    WorkDone = 0;
    TotalBytes = 0;
    for (qsizetype i = 0; i < SessionFileNames.size(); ++i) {
        TotalBytes += FileSizeOf(SessionFileNames.at(i));
        if (ThrottleDue()) {
            Host.SetLabel(TStatusLabel::WorkLeft, QString::number(SessionFileNames.size() - i - 1));
            ProcessPendingMessages();
            if (AbortProcessing)
                return false;
        }
    }
    Host.SetLabel(TStatusLabel::WorkLeft, QStringLiteral("0"));
    ProcessPendingMessages();
    if (AbortProcessing)
        return false;

    LoadedBytes = 0;
    TLoadThreadParameters parameters;
    parameters.Step = loadThreads;
    parameters.TargetHandle = &Messages;
    parameters.DebugMode = debugMode;
    parameters.DebugFileName = debugMode ? DebugLoadCrashFileName : QString();
    LoadThreads.clear();
    LoadThreads.reserve(size_t(loadThreads));
    RunningLoadThreads = 0;
    for (int32_t i = 0; i < loadThreads; ++i) {
        parameters.ThreadNumber = i;
        RunningLoadThreads.fetch_add(1);
        LoadThreads.push_back(std::make_unique<TLoadThread>(*this, parameters));
    }
    ProcessPendingMessages();
    while (true) {
        Wait15ms();
        ProcessPendingMessages();
        if (AbortProcessing)
            return false;
        UpdateLoadProgressInfo();
        if (RunningLoadThreads.load() == 0)
            break;
    }
    Host.SetProgress(100);
    Host.SetLabel(TStatusLabel::WorkLeft, QStringLiteral("0"));
    TerminateLoadThreads();
    // The last load messages must not overwrite the texts of stage 2.
    ProcessPendingMessages();
    if (AbortProcessing)
        return false;
    return true;
}

void TSearchSession::LoadLocationPictures(const QString& Folder) {
    if (FRunning)
        return;
    TFlagGuard running(FRunning);
    while (Messages.Take()) {
    }
    FreePictureObjects();
    UseLoadedPictures = false;
    AbortProcessing = false;
    if (!DebugLoadCrashFileName.isEmpty())
        QFile::remove(DebugLoadCrashFileName);
    SearchFolder = Folder;
    LoadIndex = -1;
    SessionFileNames.clear();
    FileCount = 0;
    Extensions = CreateExtensionList(FileTypes);
    LoadParameters = TLumoLoadParameters{LoadMode, SpinEditResampleX, SpinEditResampleY, Resampler};
    ProcessingDimensions = TLumoDimensions{SpinEditResampleX, SpinEditResampleY};
    Host.SetLabel(TStatusLabel::WorkLeft, QStringLiteral("0"));
    WalkLocation(Folder);
    if (AbortProcessing || FileCount == 0)
        return;
    Host.SetProgress(0);
    ProcessingStart = TotalProcessingStart = Now();
    SessionOwnsPictures = true;
    SessionPictureObjects.assign(size_t(SessionFileNames.size()), TLumoObject{});
    LoadWorkTotal = SessionFileNames.size();
    if (!RunLoadStage())
        return;
    PicturesLoaded = true;
    SaveLastUsedDatabase = true;
    const QString done = QStringLiteral("Pictures loaded in ") +
                         DurationText(ElapsedSeconds(TotalProcessingStart, Now())) +
                         QLatin1Char('.');
    Host.SetLabel(TStatusLabel::CurrentFileName, done);
    Host.SetStatusBarText(done);
    Host.SetLabel(TStatusLabel::EstimatedTime, DurationText(0));
}

// ---- Stop and release -----------------------------------------------------------------------

void TSearchSession::ToolButtonStopClick() {
    if (Host.MessageBox(TMessageId::AbortProcessing,
                        QStringLiteral("Are you sure you want to abort processing?"),
                        TMessageKind::Confirmation, mbYes | mbNo) != TModalResult::Yes)
        return;
    AbortProcessing = true;
    Host.SetLabel(TStatusLabel::CurrentFileName,
                  QStringLiteral("Stopping processing threads, please wait..."));
    ProcessPendingMessages();
    TerminateLoadThreads();
    TerminateCompareThreads();
    ProcessPendingMessages();
    FreePictureObjects();
    Host.SetLabel(TStatusLabel::CurrentFileName, QStringLiteral("Search aborted."));
    Host.SetStatusBarText(QStringLiteral("Search aborted."));
    Host.SetProgress(0);
    SaveLastUsedDatabase = false;
}

void TSearchSession::FreePictureObjects() {
    if (!SessionPictureObjects.empty()) {
        Host.SetLabel(TStatusLabel::CurrentFileName, QStringLiteral("Cleaning up..."));
        ProcessPendingMessages();
    }
    // Workers may still be storing into the array; it is released only after they ended.
    TerminateLoadThreads();
    TerminateCompareThreads();
    if (SessionOwnsPictures)
        for (TLumoObject& o : SessionPictureObjects)
            LumoFreeObject(o);
    SessionPictureObjects.clear();
    PicturesLoaded = false;
    DatabaseLoaded = false;
}

void TSearchSession::TerminateLoadThreads() {
    for (auto& t : LoadThreads)
        if (t)
            t->Terminate();
    for (auto& t : LoadThreads)
        if (t)
            t->WaitFor();
    LoadThreads.clear();
}

void TSearchSession::TerminateCompareThreads() {
    for (auto& t : CompareThreads)
        if (t)
            t->Terminate();
    for (auto& t : CompareThreads)
        if (t)
            t->WaitFor();
    CompareThreads.clear();
}

// ---- Search picture and parameters ----------------------------------------------------------

void TSearchSession::LoadSearchPicture(const QString& FileName) {
    if (SearchPictureObject.ImageObject)
        LumoFreeObject(SearchPictureObject);
    if (QFileInfo(FileName).isFile()) {
        FSearchPictureFileName = FileName;
        SearchPictureObject = TLumoObject{};
        SearchPictureObject.FileName =
            reinterpret_cast<const char16_t*>(FSearchPictureFileName.constData());
        int32_t code = lrException;
        try {
            code = LumoLoadObject(SearchPictureObject, LoadParameters, false);
        } catch (...) {
        }
        if (code != lrOK)
            Host.MessageBox(TMessageId::PictureLoadError,
                            QStringLiteral("Error while loading picture file: ") + FileName,
                            TMessageKind::Error, mbCancel);
    } else {
        Host.MessageBox(TMessageId::PictureFileNotFound,
                        QStringLiteral("File not found: ") + FileName, TMessageKind::Error,
                        mbCancel);
    }
}

void TSearchSession::SpinEditResampleXChange(int32_t X, int32_t Y) {
    SpinEditResampleX = X;
    SpinEditResampleY = Y;
    LoadParameters.Width = X;
    LoadParameters.Height = Y;
    PicturesLoaded = false;
}

void TSearchSession::ResamplerChange(int32_t Index) {
    Resampler = Index;
    PicturesLoaded = false;
}

// ---- Worker messages and progress -----------------------------------------------------------

void TSearchSession::ProcessPendingMessages() {
    // A handler that processes messages itself (a match does) must not start a second drain:
    // a burst of matches would otherwise nest one level deeper per message.
    if (!FDraining) {
        TFlagGuard draining(FDraining);
        while (std::unique_ptr<TWorkerMessage> message = Messages.Take()) {
            try {
                if (message->Msg == WM_LOAD_PROGRESS)
                    MessageLoadProgress(std::unique_ptr<TWorkLoadMessage>(
                        static_cast<TWorkLoadMessage*>(message.release())));
                else if (message->Msg == WM_COMPARE_MATCH)
                    MessageCompareMatch(std::unique_ptr<TCompareResult>(
                        static_cast<TCompareResult*>(message.release())));
            } catch (...) {
            }
        }
    }
    Host.ProcessEvents();
}

void TSearchSession::MessageLoadProgress(std::unique_ptr<TWorkLoadMessage> WorkMessage) {
    const TDateTime now = Now();
    if (now - LastLoadMessageTime < MillisecondsToDays(ThrottleMs))
        return;
    QString name = WorkMessage->FileName;
    name.replace(QLatin1Char('&'), QStringLiteral("&&"));
    Host.SetLabel(TStatusLabel::CurrentFileName, QStringLiteral("Stage 1 of 2 - Loading: ") + name);
    UpdateLoadProgressInfo();
    LastLoadMessageTime = now;
}

void TSearchSession::MessageCompareMatch(std::unique_ptr<TCompareResult> CompareResult) {
    if (!CompareResult->Match)
        return;
    AddFilesToList(CompareResult->FileNameFound);
    UpdateCompareProgressInfo();
    ProcessPendingMessages();
}

void TSearchSession::AddFilesToList(const QString& FileName) {
    if (SamePath(FileName, EditPictureFileName))
        return;
    if (Host.ResultListed(FileName))
        return;
    Host.AddResult(FileName);
    ++SimilarCount;
    Host.SetLabel(TStatusLabel::SimilarPicturesFound, QString::number(SimilarCount));
}

namespace {
QString RemainingText(TDateTime Elapsed, TDateTime Estimate) {
    const int64_t remaining = ElapsedSeconds(Estimate, Elapsed);
    return remaining < 0 ? QStringLiteral("Calculating...") : DurationText(remaining);
}
} // namespace

void TSearchSession::UpdateLoadProgressInfo() {
    // Each step stops the update where the arithmetic fails, as a division by zero would.
    const TDateTime elapsed = Now() - ProcessingStart;
    const int64_t loaded = LoadedBytes.load();
    if (loaded + 1 == 0)
        return;
    const double estimate = elapsed * double(TotalBytes) / double(loaded + 1);
    Host.SetLabel(TStatusLabel::EstimatedTime, RemainingText(elapsed, estimate));
    if (TotalBytes == 0)
        return;
    const double p = std::trunc(double(loaded) / double(TotalBytes) * 100.0);
    if (p != 100.0)
        Host.SetProgress(int32_t(std::clamp(p, 0.0, 100.0)));
    Host.SetLabel(TStatusLabel::WorkLeft, QString::number(LoadWorkTotal - WorkDone.load()));
}

void TSearchSession::UpdateCompareProgressInfo() {
    const TDateTime elapsed = Now() - ProcessingStart;
    const int64_t done = WorkDone.load();
    const double estimate = elapsed * double(CompareWorkTotal) / double(done + 1);
    const QString text = RemainingText(elapsed, estimate);
    if (Host.Label(TStatusLabel::EstimatedTime) != text)
        Host.SetLabel(TStatusLabel::EstimatedTime, text);
    if (CompareWorkTotal == 0)
        return;
    const double p = std::trunc(double(done) / double(CompareWorkTotal) * 100.0);
    if (p != 100.0)
        Host.SetProgress(int32_t(std::clamp(p, 0.0, 100.0)));
    Host.SetLabel(TStatusLabel::WorkLeft, QString::number(CompareWorkTotal - done));
}
