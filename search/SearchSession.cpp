/*
 * Drives a picture search from the window's commands. Start checks the search picture and decides
 * whether to reuse held pictures. Otherwise it walks the chosen location twice to list picture
 * names, loads them on worker threads and compares them with the search picture on further
 * workers. Each stage runs on the calling thread as a loop that sleeps 15 ms, drains the workers'
 * messages and runs the host's events, so Stop and other commands run nested inside it and end the
 * stage through FAbortProcessing. Workers see the names, pictures and tolerances through FShared,
 * which is filled before each stage. Every stage's workers are joined before the arrays they use
 * are freed or refilled.
 */
#include "search/SearchSession.h"

#include "picture/OptionSearchPicture.h"
#include "picture/PictureLoad.h"
#include "platform/FileInfo.h"
#include "platform/FileNames.h"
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
// Minimum gap in milliseconds between two UI refreshes from the walks, the size summing and the
// load messages; it is compared as days.
constexpr double ThrottleMs = 50.0;

// Sets the flag for the lifetime of a scope and clears it on every exit, return or exception;
// FRunning and FDraining are kept this way.
struct TFlagGuard {
    bool& Flag;
    explicit TFlagGuard(bool& f) : Flag(f) { Flag = true; }
    ~TFlagGuard() { Flag = false; }
};
} // namespace

TSearchSession::TSearchSession(TSearchHost& Host) : Host(Host) {
    // The crash file name is read once, and an empty name turns off every removal of the file
    // below.
    FDebugLoadCrashFileName = ::DebugLoadCrashFileName();
    FileTypes = DefaultFileTypeRows();
}

TSearchSession::~TSearchSession() {
    // The workers read the lists and the shared block, which go with the session.
    TerminateWorkers();
}

void TSearchSession::Wait15ms() {
    // The sleep of every polling loop: the stage loop of RunStage and the wait for the results
    // list to empty.
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
}

bool TSearchSession::ThrottleDue() {
    const TDateTime now = Now();
    // True at most once per 50 ms, since only a true answer moves FLastUIUpdate: calls 20 and 40
    // ms after a true one are refused, and one at 55 ms is let through.
    if (now - FLastUIUpdate < MillisecondsToDays(ThrottleMs))
        return false;
    FLastUIUpdate = now;
    return true;
}

// ---- Start ----------------------------------------------------------------------------------

void TSearchSession::ToolButtonFindClick() {
    // Refused while another command runs, since Start can also be reached from inside a running
    // stage's ProcessEvents.
    if (RefuseWhenBusy())
        return;
    if (!IsRegularFile(EditPictureFileName)) {
        Host.MessageBox(TMessageId::SearchPictureNotFound,
                        QStringLiteral("Search for picture not found: ") + EditPictureFileName,
                        TMessageKind::Error, mbCancel);
        return;
    }
    // FRunning stays set through the location dialog, the stages and the save question, and is
    // cleared however Start ends.
    TFlagGuard running(FRunning);
    // Messages left over from an aborted search belong to no one now.
    std::unique_ptr<TWorkerMessage> stale;
    // Queued messages are taken and dropped unhandled, so no match of an earlier run gets into the
    // new results list.
    while (FShared.Messages.Take(stale)) {
    }

    FUseLoadedPictures = false;
    if (FPicturesLoaded) {
        // Pictures held from a picture database are reused without asking; only pictures of an
        // earlier folder walk bring up the question.
        if (FDatabaseLoaded) {
            FUseLoadedPictures = true;
        } else {
            const TModalResult answer = Host.MessageBox(
                TMessageId::UseLoadedPictures,
                QStringLiteral("A quicker repeated search is possible using the previously loaded "
                               "pictures. Do you wish to use the already loaded pictures for the "
                               "search?"),
                TMessageKind::Confirmation, mbYes | mbNo | mbCancel);
            // A box closed without a button (None) is taken as Cancel, and nothing starts.
            if (answer == TModalResult::Cancel || answer == TModalResult::None)
                return;
            if (answer == TModalResult::Yes)
                FUseLoadedPictures = true;
        }
    }
    if (!FUseLoadedPictures) {
        // The held pictures are freed before the location dialog, so cancelling the dialog leaves
        // the session holding none.
        FreePictureObjects();
        if (!Host.SelectLocation(FLocation))
            return;
    }

    if (Host.ResultCount() > 0) {
        // The count is polled up to 67 times, with a 15 ms sleep and a message drain in between
        // (about one second). The search goes on after that whether the list reports empty or not.
        Host.ClearResults();
        for (int i = 0; i < 67 && Host.ResultCount() > 0; ++i) {
            Wait15ms();
            ProcessPendingMessages();
        }
    }
    Host.SetLabel(TStatusLabel::SimilarPicturesFound, QStringLiteral("0"));

    if (FUseLoadedPictures) {
        // A repeated search runs over the held pictures wherever they came from.
        StartSearch(FSearchFolder);
        return;
    }
    switch (FLocation.Kind) {
    case TSearchLocationKind::MyPictures:
        StartSearchOfSpecialFolder(CSIDL_MYPICTURES);
        break;
    case TSearchLocationKind::MyDocuments:
        StartSearchOfSpecialFolder(CSIDL_PERSONAL);
        break;
    case TSearchLocationKind::WholeComputer:
        StartSearch(QString());
        break;
    case TSearchLocationKind::DataBases:
        // SearchDataBases lends the databases' pictures and calls StartSearch itself.
        SearchDataBases();
        break;
    case TSearchLocationKind::Folder:
        StartSearch(FLocation.Folder);
        break;
    }
}

void TSearchSession::StartSearchOfSpecialFolder(int Csidl) {
    const QString folder = SpecialFolderPath(Csidl);
    // The empty location would be every drive.
    if (folder.isEmpty()) {
        Host.SetLabel(TStatusLabel::CurrentFileName, QStringLiteral("No pictures found."));
        return;
    }
    StartSearch(folder);
}

void TSearchSession::SearchDataBases() {
    // Without a database list the search acts as if no database were checked.
    const std::vector<const TSearchDatabase*> checked =
        DatabaseList ? DatabaseList->CheckedDatabases() : std::vector<const TSearchDatabase*>();
    if (checked.empty()) {
        Host.MessageBox(TMessageId::NoDataBaseSelected,
                        QStringLiteral("No picture database(s) selected, please select at least 1 "
                                       "picture database!"),
                        TMessageKind::Warning, mbCancel);
        return;
    }
    // One database whose processing size differs from the window's X and Y stops the whole search,
    // before the held pictures are freed.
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
    // With this set, StartSearch skips the walk and the load stage and goes straight to the
    // compare stage.
    FUseLoadedPictures = true;
    FreePictureObjects();
    FSessionFileNames.clear();
    // The session compares the databases' own pictures and never frees them.
    struct TLentGuard {
        TSearchSession& S;
        // Runs when SearchDataBases returns or StartSearch throws. The borrowed pointers and their
        // names are dropped and nothing counts as loaded, so the next Start asks for a location
        // again.
        ~TLentGuard() {
            S.FSessionFileNames.clear();
            S.FLentPictures.clear();
            S.FPicturesLent = false;
            S.FPicturesLoaded = false;
        }
    } lent{*this};
    FPicturesLent = true;
    for (const TSearchDatabase* db : checked) {
        const TFileNames& names = db->FileNames();
        const TPictureObjects& objects = db->PictureObjects();
        // Index alignment holds only for the common length of a database's two lists.
        const qsizetype n = std::min<qsizetype>(names.size(), qsizetype(objects.size()));
        for (qsizetype i = 0; i < n; ++i) {
            FSessionFileNames.append(names.at(i));
            FLentPictures.push_back(&objects[size_t(i)]);
        }
    }
    Host.SetLabel(TStatusLabel::PicturesFound, QString::number(FLentPictures.size()));
    // Having DataBasesFolder as the search folder is one of the conditions that keeps StartSearch
    // from offering to save these pictures as a new database.
    StartSearch(DataBasesFolder);
}

void TSearchSession::StartSearch(const QString& Folder) {
    // An exception is held until the abort texts and the save question have run, then rethrown to
    // the caller.
    std::exception_ptr failure;
    // Only the end of an unstopped compare stage sets it again, so an abort, a failed stage or an
    // empty walk leaves it false.
    FSearchCompleted = false;
    try {
        FAbortProcessing = false;
        if (!FDebugLoadCrashFileName.isEmpty())
            QFile::remove(FDebugLoadCrashFileName);
        FSearchFolder = Folder;
        // Both shared indices are reset before any worker of this run starts.
        FShared.LoadIndex = -1;
        FShared.CompareIndex = -1;
        FSimilarCount = 0;
        FMaxDifferentPixels =
            DifferenceToleranceFor(SpinEditResampleX, SpinEditResampleY, TrackBarDefference);
        // Trackbar values are clamped into 0..100 before narrowing: 150 becomes 100 and -3 becomes
        // 0.
        auto tolerance = [](int32_t v) { return uint8_t(std::clamp(v, 0, 100)); };
        FToleranceAlpha = tolerance(TrackBar1);
        FToleranceRed = tolerance(TrackBar2);
        FToleranceGreen = tolerance(TrackBar3);
        FToleranceBlue = tolerance(TrackBar4);
        // A repeated search keeps the held names, their count and the extension list they were
        // chosen with.
        if (!FUseLoadedPictures) {
            FSessionFileNames.clear();
            FFileCount = 0;
            FExtensions = CreateExtensionList(FileTypes);
            FSaveLastUsedDatabase = true;
        }
        FLoadParameters =
            TLumoLoadParameters{LoadMode, SpinEditResampleX, SpinEditResampleY, Resampler};
        FProcessingDimensions = TLumoDimensions{SpinEditResampleX, SpinEditResampleY};
        // The stages use these copies, so a size or resampler change made during the search does
        // not reach the workers. FRunParameterChanges is compared with the live counter at the
        // end.
        FRunLoadParameters = FLoadParameters;
        FRunParameterChanges = FParameterChanges;
        LoadSearchPicture(EditPictureFileName);
        Host.SetLabel(TStatusLabel::WorkLeft, QStringLiteral("0"));

        bool run = true;
        if (!FUseLoadedPictures) {
            WalkLocation(Folder);
            // Loading and comparing run only when the walk listed at least one picture and Stop
            // was not chosen during it.
            run = FFileCount > 0 && !FAbortProcessing;
        }
        if (run)
            ProcessFileListLoadAll();
    } catch (...) {
        failure = std::current_exception();
    }

    if (FAbortProcessing) {
        Host.SetLabel(TStatusLabel::CurrentFileName, QStringLiteral("Search aborted."));
        Host.SetStatusBarText(QStringLiteral("Search aborted."));
    }
    // Only pictures of a search that ran to its end are worth keeping.
    if (FSearchCompleted && !FUseLoadedPictures && FSearchFolder != DataBasesFolder &&
        !FSessionPictureObjects.empty()) {
        const TModalResult answer =
            Host.MessageBox(TMessageId::SaveNewDataBase,
                            QStringLiteral("Do you wish to save and add the new picture database "
                                           "to the picture database list?"),
                            TMessageKind::Confirmation, mbYes | mbNo);
        // A Yes answer without a database list does nothing.
        if (answer == TModalResult::Yes && DatabaseList)
            DatabaseList->SaveDataBase(true);
    }
    if (failure)
        std::rethrow_exception(failure);
}

// Walks the location twice. The first walk counts matching files to size the name array, and the
// second fills the array. Both walks update the UI and serve pending commands every 50 ms, and
// both end early once Stop has set FAbortProcessing.
void TSearchSession::WalkLocation(const QString& Folder) {
    Host.SetLabel(TStatusLabel::CurrentFileName, QStringLiteral("Counting pictures..."));
    TFilesProcess counter;
    counter.Path = Folder;
    counter.FileProcessCallback = [this](TFilesProcess*, const QString& FileName, int64_t,
                                         bool& Abort) {
        if (IsPictureFile(FileName, FExtensions))
            ++FFileCount;
        // Served at every file, so Stop also gets through a long stretch of other files.
        if (ThrottleDue()) {
            Host.SetLabel(TStatusLabel::PicturesFound, QString::number(FFileCount));
            ProcessPendingMessages();
        }
        if (FAbortProcessing)
            Abort = true;
        return true;
    };
    counter.Execute();
    if (FAbortProcessing)
        return;
    // Skipped folders are reported once, from the counting walk, and only when it was not stopped.
    ReportSkippedFolders(counter);
    if (FFileCount == 0) {
        Host.SetLabel(TStatusLabel::CurrentFileName, QStringLiteral("No pictures found."));
        return;
    }

    // The array gets one empty slot per counted picture, and FFileCount is reused as the index of
    // the next slot to fill.
    FSessionFileNames.resize(FFileCount);
    FFileCount = 0;
    Host.SetLabel(TStatusLabel::CurrentFileName, QStringLiteral("Initializing..."));
    Host.SetStatusBarText(QStringLiteral("Initializing..."));
    Host.SetLabel(TStatusLabel::EstimatedTime, QStringLiteral("Calculating..."));
    ProcessPendingMessages();

    TFilesProcess lister;
    lister.Path = Folder;
    lister.FileProcessCallback = [this](TFilesProcess*, const QString& FileName, int64_t,
                                        bool& Abort) {
        // Files that appeared since the count find no slot and are left out.
        if (IsPictureFile(FileName, FExtensions) && FFileCount < FSessionFileNames.size()) {
            FSessionFileNames[FFileCount] = FileName;
            ++FFileCount;
        }
        if (ThrottleDue()) {
            Host.SetLabel(TStatusLabel::WorkLeft,
                          QString::number(FSessionFileNames.size() - FFileCount));
            ProcessPendingMessages();
        }
        if (FAbortProcessing)
            Abort = true;
        return true;
    };
    lister.Execute();
    Host.SetLabel(TStatusLabel::WorkLeft, QStringLiteral("0"));
    // Pictures found is the first walk's count, which is also the array's size.
    Host.SetLabel(TStatusLabel::PicturesFound, QString::number(FSessionFileNames.size()));
}

// ---- The stages -----------------------------------------------------------------------------

void TSearchSession::ProcessFileListLoadAll() {
    // Stage 1 loads every listed picture unless held pictures are reused; stage 2 compares them
    // with the search picture. Each stage resets the bar, the abort flag and its own start time,
    // while FTotalProcessingStart times the whole run for the final text.
    Host.SetProgress(0);
    FAbortProcessing = false;
    FLoadWorkTotal = 0;
    FProcessingStart = FTotalProcessingStart = Now();
    if (!FUseLoadedPictures) {
        FreePictureObjects();
        // There is one empty object per name, so the picture of name i is stored at index i.
        FSessionPictureObjects.resize(size_t(FSessionFileNames.size()));
    }
    FLoadWorkTotal = FSessionFileNames.size();
    if (!FUseLoadedPictures) {
        const bool debugMode = FLocation.DebugMode;
        TLoadThreadParameters parameters;
        parameters.DebugMode = debugMode;
        // The crash file name reaches the workers only in debug mode, which also limits the load
        // to one thread.
        parameters.DebugFileName = debugMode ? FDebugLoadCrashFileName : QString();
        const auto makeLoader = [](TSearchShared& Shared, const TLoadThreadParameters& P) {
            return std::unique_ptr<TWorkerThread>(StartWorker<TLoadThread>(Shared, P));
        };
        if (!RunLoadStage(FSessionFileNames, FSessionPictureObjects,
                          debugMode ? 1 : ProcessorCount(), makeLoader, parameters))
            return;
    }

    Host.SetLabel(TStatusLabel::CurrentFileName,
                  FUseLoadedPictures ? QStringLiteral("Comparing pictures...")
                                     : QStringLiteral("Stage 2 of 2 - Comparing pictures..."));
    Host.SetProgress(0);
    FAbortProcessing = false;
    FShared.WorkDone = 0;
    FProcessingStart = Now();

    // FShared is reused between stages. The compare stage gets the names and a list of picture
    // pointers, and the load stage's picture array pointer is cleared.
    FShared.FileNames = &FSessionFileNames;
    FShared.PictureObjects = nullptr;
    FShared.ComparePictures.clear();
    // Lent pictures stay owned by their databases. Own pictures are listed by address in name
    // order, so ComparePictures[i] belongs to FSessionFileNames[i] either way.
    if (FPicturesLent) {
        FShared.ComparePictures = FLentPictures;
    } else {
        FShared.ComparePictures.reserve(FSessionPictureObjects.size());
        for (const TLumoObject& o : FSessionPictureObjects)
            FShared.ComparePictures.push_back(&o);
    }
    FShared.SearchPictureObject = &FSearchPictureObject;
    // A null option picture stands for no compare options set.
    FShared.OptionSearchPicture = FOptionSearchPicture.Empty() ? nullptr : &FOptionSearchPicture;
    FShared.MaxDifferentPixels = FMaxDifferentPixels;
    FShared.ToleranceAlpha = FToleranceAlpha;
    FShared.ToleranceRed = FToleranceRed;
    FShared.ToleranceGreen = FToleranceGreen;
    FShared.ToleranceBlue = FToleranceBlue;
    // Compare progress counts pictures, while the load stage's bar counts bytes.
    FCompareWorkTotal = int64_t(FShared.ComparePictures.size());
    Host.SetLabel(TStatusLabel::WorkLeft, QString::number(FCompareWorkTotal));

    const int32_t compareThreads = ProcessorCount();
    const bool completed = RunStage(TStageKind::Compare, compareThreads, [&](int32_t ThreadNumber) {
        TCompareThreadParameters parameters;
        // Each worker gets its number, the thread count as its step, and the shared queue to post
        // matches to.
        parameters.ThreadNumber = ThreadNumber;
        parameters.NoOfThreads = compareThreads;
        parameters.Step = compareThreads;
        parameters.TargetHandle = &FShared.Messages;
        return std::unique_ptr<TWorkerThread>(StartWorker<TCompareThread>(FShared, parameters));
    });
    if (!completed)
        return;

    // The first drain lists the matches posted so far; terminating then waits for the compare
    // workers to end.
    Host.SetProgress(100);
    Host.SetLabel(TStatusLabel::WorkLeft, QStringLiteral("0"));
    ProcessPendingMessages();
    TerminateCompareThreads();
    // Every match is listed before the search reports its end.
    ProcessPendingMessages();
    // A Stop answered during these drains frees the pictures and leaves the search uncompleted.
    if (FAbortProcessing) {
        FreePictureObjects();
        return;
    }
    // Pictures loaded before the compare size or the resampler changed are stale.
    FPicturesLoaded = FRunParameterChanges == FParameterChanges;
    // A resize during the run raises FParameterChanges above the copy taken at the start. The
    // pictures of that run are then not held as loaded, and the next Start frees them and asks for
    // a location.
    FSearchCompleted = true;
    const QString done = QStringLiteral("Search completed in ") +
                         DurationText(ElapsedSeconds(FTotalProcessingStart, Now())) +
                         QLatin1Char('.');
    Host.SetLabel(TStatusLabel::CurrentFileName, done);
    Host.SetStatusBarText(done);
    Host.SetLabel(TStatusLabel::EstimatedTime, DurationText(0));
    Host.SetProgress(100);
}

// Lists the skipped folders the walker kept, and ends with ", ..." when it skipped more than it
// kept: 12 skipped with 5 kept gives the count 12, five names and ", ...".
void TSearchSession::ReportSkippedFolders(const TFilesProcess& Walker) {
    if (Walker.SkippedFolderCount() == 0)
        return;
    QString text = QStringLiteral("%1 folder(s) could not be read and were left out: ")
                       .arg(Walker.SkippedFolderCount()) +
                   Walker.SkippedFolders().join(QStringLiteral(", "));
    if (Walker.SkippedFolderCount() > Walker.SkippedFolders().size())
        text += QStringLiteral(", ...");
    Host.MessageBox(TMessageId::SkippedFolders, text, TMessageKind::Information, mbOK);
}

bool TSearchSession::LoadFitsIntoMemory(const TPictureObjects& Pictures) {
    // A negative result from AvailableMemory lets the load go ahead unchecked.
    const int64_t available = AvailableMemory();
    if (available < 0)
        return true;
    int64_t pictures = 0;
    // Only objects without an image yet are counted, at 4 bytes per pixel of the load size. 10000
    // pictures at 128 x 128 need 655360000 bytes, shown as "625.00 MB".
    for (const TLumoObject& o : Pictures)
        if (!o.ImageObject)
            ++pictures;
    // The product is worked out in double, so a large count times width times height cannot
    // overflow. The min with 9e18 keeps the conversion for the text within int64.
    const double needed = double(pictures) * double(std::max(FRunLoadParameters.Width, 0)) *
                          double(std::max(FRunLoadParameters.Height, 0)) * 4.0;
    if (needed <= double(available))
        return true;
    const QString text =
        QStringLiteral("Not enough memory to load %1 pictures at %2 x %3: they need %4, and %5 "
                       "are available.")
            .arg(pictures)
            .arg(FRunLoadParameters.Width)
            .arg(FRunLoadParameters.Height)
            .arg(FileSizeText(int64_t(std::min(needed, 9.0e18))), FileSizeText(available));
    Host.SetLabel(TStatusLabel::CurrentFileName, text);
    Host.MessageBox(TMessageId::NotEnoughMemory, text, TMessageKind::Error, mbCancel);
    return false;
}

// Sums the files' sizes first, because load progress and the time estimate count bytes
// (LoadedBytes against FTotalBytes). It then runs the load workers as a Load or Refresh stage and
// joins them. It returns false when memory is short, Stop was chosen or the stage did not finish.
bool TSearchSession::RunLoadStage(const TFileNames& FileNames, TPictureObjects& Pictures,
                                  int32_t Threads, const TLoadWorkerFactory& MakeWorker,
                                  const TLoadThreadParameters& Parameters) {
    if (!LoadFitsIntoMemory(Pictures))
        return false;
    Host.SetLabel(TStatusLabel::WorkLeft, QString::number(FLoadWorkTotal));
    FShared.WorkDone = 0;
    FTotalBytes = 0;
    for (qsizetype i = 0; i < FileNames.size(); ++i) {
        FTotalBytes += FileSizeOf(FileNames.at(i));
        if (ThrottleDue()) {
            // With 1000 files, the label shows 750 after the size of index 249 is added.
            Host.SetLabel(TStatusLabel::WorkLeft, QString::number(FileNames.size() - i - 1));
            ProcessPendingMessages();
            if (FAbortProcessing)
                return false;
        }
    }
    Host.SetLabel(TStatusLabel::WorkLeft, QStringLiteral("0"));
    ProcessPendingMessages();
    if (FAbortProcessing)
        return false;

    FShared.LoadedBytes = 0;
    FShared.FileNames = &FileNames;
    FShared.PictureObjects = &Pictures;
    FShared.ComparePictures.clear();
    FShared.LoadParameters = FRunLoadParameters;
    // During a refresh the workers are filed as the Refresh stage, so TerminateRefreshThreads and
    // RefreshThreads find them and the Load variants do not.
    const TStageKind kind = FRefreshing ? TStageKind::Refresh : TStageKind::Load;
    const bool completed = RunStage(kind, Threads, [&](int32_t ThreadNumber) {
        // Each worker gets a copy of the caller's parameters with its own number, the thread count
        // as step and the shared message queue.
        TLoadThreadParameters parameters = Parameters;
        parameters.ThreadNumber = ThreadNumber;
        parameters.Step = Threads;
        parameters.TargetHandle = &FShared.Messages;
        return MakeWorker(FShared, parameters);
    });
    if (!completed)
        return false;
    Host.SetProgress(100);
    Host.SetLabel(TStatusLabel::WorkLeft, QStringLiteral("0"));
    // On success the finished workers are still in FWorkers; they are joined here before the
    // caller uses the pictures.
    TerminateWorkers();
    // The last load messages must not overwrite the texts that follow.
    ProcessPendingMessages();
    return !FAbortProcessing;
}

// Starts Threads workers through MakeWorker, then polls every 15 ms: it drains messages, runs
// events and updates the progress. It returns true when the stage's running counter is back at 0,
// and false when Stop set FAbortProcessing, in which case the guard stops the workers. Workers
// started before an exception are stopped too.
bool TSearchSession::RunStage(TStageKind Kind, int32_t Threads, const TWorkerMaker& MakeWorker) {
    std::atomic<int32_t>& running =
        Kind == TStageKind::Compare ? FShared.RunningCompareThreads : FShared.RunningLoadThreads;
    // Workers of an earlier stage are stopped and joined first, since FWorkers holds one stage at
    // a time.
    TerminateWorkers();
    // Whatever leaves this function early leaves no worker behind.
    struct TStopGuard {
        TSearchSession& S;
        bool Armed = true;
        ~TStopGuard() {
            if (Armed)
                S.TerminateWorkers();
        }
    } guard{*this};
    FStageKind = Kind;
    FWorkers.reserve(size_t(Threads));
    running = 0;
    for (int32_t i = 0; i < Threads; ++i) {
        // Each worker is counted before it is made and uncounted again if making it throws, so the
        // counter never includes a worker that does not exist.
        running.fetch_add(1);
        try {
            FWorkers.push_back(MakeWorker(i));
        } catch (...) {
            running.fetch_sub(1);
            throw;
        }
    }
    ProcessPendingMessages();
    while (true) {
        Wait15ms();
        ProcessPendingMessages();
        if (FAbortProcessing)
            return false;
        if (Kind == TStageKind::Compare)
            UpdateCompareProgressInfo();
        else
            UpdateLoadProgressInfo();
        // The counter is checked after the progress update, so the stage's last figures are shown
        // once before it ends.
        if (running.load() == 0)
            break;
    }
    // Disarmed on success: the finished workers stay in FWorkers for the caller to join.
    guard.Armed = false;
    return true;
}

// All workers are asked to stop before any is waited for, so they wind down together. Resetting
// the stage kind turns the stage-specific terminate calls into no-ops.
void TSearchSession::TerminateWorkers() {
    for (auto& t : FWorkers)
        t->Terminate();
    for (auto& t : FWorkers)
        t->WaitFor();
    FWorkers.clear();
    FStageKind = TStageKind::None;
}

std::span<const std::unique_ptr<TWorkerThread>> TSearchSession::WorkersOf(TStageKind Kind) const {
    // Workers are handed out only while the current stage is of the asked kind; otherwise the span
    // is empty.
    if (FStageKind != Kind)
        return {};
    return FWorkers;
}

std::span<const std::unique_ptr<TWorkerThread>> TSearchSession::LoadThreads() const {
    return WorkersOf(TStageKind::Load);
}

std::span<const std::unique_ptr<TWorkerThread>> TSearchSession::CompareThreads() const {
    return WorkersOf(TStageKind::Compare);
}

std::span<const std::unique_ptr<TWorkerThread>> TSearchSession::RefreshThreads() const {
    return WorkersOf(TStageKind::Refresh);
}

void TSearchSession::TerminateLoadThreads() {
    // Each of these stops the workers only when they belong to its stage.
    if (FStageKind == TStageKind::Load)
        TerminateWorkers();
}

void TSearchSession::TerminateCompareThreads() {
    if (FStageKind == TStageKind::Compare)
        TerminateWorkers();
}

void TSearchSession::TerminateRefreshThreads() {
    if (FStageKind == TStageKind::Refresh)
        TerminateWorkers();
}

// Walks a location and loads its pictures without comparing them, so they are held for a later
// repeated search or a database save. The set-up follows StartSearch without the search picture
// and the tolerances, and no debug mode is used.
void TSearchSession::LoadLocationPictures(const QString& Folder) {
    if (RefuseWhenBusy())
        return;
    TFlagGuard running(FRunning);
    std::unique_ptr<TWorkerMessage> stale;
    while (FShared.Messages.Take(stale)) {
    }
    FreePictureObjects();
    FUseLoadedPictures = false;
    FAbortProcessing = false;
    if (!FDebugLoadCrashFileName.isEmpty())
        QFile::remove(FDebugLoadCrashFileName);
    FSearchFolder = Folder;
    FShared.LoadIndex = -1;
    FSessionFileNames.clear();
    FFileCount = 0;
    FExtensions = CreateExtensionList(FileTypes);
    FLoadParameters =
        TLumoLoadParameters{LoadMode, SpinEditResampleX, SpinEditResampleY, Resampler};
    FProcessingDimensions = TLumoDimensions{SpinEditResampleX, SpinEditResampleY};
    FRunLoadParameters = FLoadParameters;
    FRunParameterChanges = FParameterChanges;
    Host.SetLabel(TStatusLabel::WorkLeft, QStringLiteral("0"));
    WalkLocation(Folder);
    if (FAbortProcessing || FFileCount == 0)
        return;
    Host.SetProgress(0);
    FProcessingStart = FTotalProcessingStart = Now();
    FSessionPictureObjects.clear();
    // Every slot starts as a default object, one per listed name.
    FSessionPictureObjects.resize(size_t(FSessionFileNames.size()));
    FLoadWorkTotal = FSessionFileNames.size();
    const auto makeLoader = [](TSearchShared& Shared, const TLoadThreadParameters& P) {
        return std::unique_ptr<TWorkerThread>(StartWorker<TLoadThread>(Shared, P));
    };
    if (!RunLoadStage(FSessionFileNames, FSessionPictureObjects, ProcessorCount(), makeLoader,
                      TLoadThreadParameters{}))
        return;
    // The pictures are held as loaded only when no size or resampler change happened during the
    // run.
    FPicturesLoaded = FRunParameterChanges == FParameterChanges;
    FSaveLastUsedDatabase = true;
    const QString done = QStringLiteral("Pictures loaded in ") +
                         DurationText(ElapsedSeconds(FTotalProcessingStart, Now())) +
                         QLatin1Char('.');
    Host.SetLabel(TStatusLabel::CurrentFileName, done);
    Host.SetStatusBarText(done);
    Host.SetLabel(TStatusLabel::EstimatedTime, DurationText(0));
}

// ---- The refresh's use of the load stage ----------------------------------------------------

bool TSearchSession::BeginRefresh() {
    // Marks a refresh, so RunLoadStage files its workers as the Refresh stage until EndRefresh.
    // Like a search, it is refused while busy.
    if (RefuseWhenBusy())
        return false;
    FRefreshing = true;
    FExtensions = CreateExtensionList(FileTypes);
    FFileCount = 0;
    FAbortProcessing = false;
    return true;
}

void TSearchSession::EndRefresh() {
    // Any refresh workers are joined before the refresh mark is cleared.
    TerminateRefreshThreads();
    FRefreshing = false;
}

// Loads the given names into Pictures at the given dimensions. Timing, progress and the abort flag
// are reset as at the start of a search.
bool TSearchSession::RunRefreshStage(const TFileNames& FileNames, TPictureObjects& Pictures,
                                     TLumoDimensions Dimensions,
                                     const TLoadWorkerFactory& MakeWorker) {
    // The pictures are loaded at the database's size whatever the window is set to.
    if (!FDebugLoadCrashFileName.isEmpty())
        QFile::remove(FDebugLoadCrashFileName);
    FShared.LoadIndex = -1;
    FLoadParameters = {1, Dimensions.Width, Dimensions.Height, Resampler};
    FProcessingDimensions = Dimensions;
    FRunLoadParameters = FLoadParameters;
    Host.SetLabel(TStatusLabel::WorkLeft, QStringLiteral("0"));
    Host.SetProgress(0);
    FAbortProcessing = false;
    FProcessingStart = FTotalProcessingStart = Now();
    FLoadWorkTotal = FileNames.size();
    return RunLoadStage(FileNames, Pictures, ProcessorCount(), MakeWorker, TLoadThreadParameters{});
}

// Counts a running picture database file operation for the object's lifetime. With HeldPictures it
// also counts one that writes the held pictures, which makes Stop refuse while the object lives.
TSearchSession::TFileOperation::TFileOperation(TSearchSession& Session, bool HeldPictures)
    : FSession(&Session), FHeldPictures(HeldPictures) {
    ++FSession->FFileOperations;
    if (FHeldPictures)
        ++FSession->FHeldPicturesInFile;
}

TSearchSession::TFileOperation::TFileOperation(TFileOperation&& Other) noexcept
    : FSession(Other.FSession), FHeldPictures(Other.FHeldPictures) {
    // The moved-from object gets a null session, so only the final owner lowers the counters.
    Other.FSession = nullptr;
}

TSearchSession::TFileOperation::~TFileOperation() {
    if (!FSession)
        return;
    --FSession->FFileOperations;
    if (FHeldPictures)
        --FSession->FHeldPicturesInFile;
}

TSearchSession::TFileOperation TSearchSession::BeginFileOperation(bool HeldPictures) {
    // Returned by value, so the counters stay raised as long as the caller keeps the returned
    // object.
    return TFileOperation(*this, HeldPictures);
}

bool TSearchSession::RefuseWhenBusy() {
    // True, after the Busy warning is shown, when a search or refresh runs; callers then return
    // without acting.
    if (!Busy())
        return false;
    Host.MessageBox(TMessageId::Busy,
                    QStringLiteral("Please wait until the running search or refresh has finished."),
                    TMessageKind::Warning, mbOK);
    return true;
}

// ---- The held pictures ----------------------------------------------------------------------

void TSearchSession::AdoptDataBasePictures(TFileNames FileNames, TPictureObjects Pictures,
                                           TLumoDimensions Dimensions, bool Complete) {
    // Replaces the held pictures with a database's. An incomplete set is held but not marked
    // loaded and keeps the current processing size, so Start will not reuse it.
    FreePictureObjects();
    FSessionFileNames = std::move(FileNames);
    FSessionPictureObjects = std::move(Pictures);
    if (Complete)
        FProcessingDimensions = Dimensions;
    FDatabaseLoaded = Complete;
    FPicturesLoaded = Complete;
}

// Adds a database's pictures after the held ones and marks everything as loaded from a database;
// the processing size is neither changed nor checked here.
void TSearchSession::AppendDataBasePictures(TFileNames FileNames, TPictureObjects Pictures) {
    FSessionFileNames.append(FileNames);
    for (TLumoObject& o : Pictures)
        FSessionPictureObjects.push_back(std::move(o));
    FDatabaseLoaded = true;
    FPicturesLoaded = true;
}

void TSearchSession::ClearHeldPictures() {
    // Drops the held pictures, their names and both loaded marks.
    FreePictureObjects();
    FSessionFileNames.clear();
    FDatabaseLoaded = false;
    FPicturesLoaded = false;
}

void TSearchSession::PostWorkerMessage(std::unique_ptr<TWorkerMessage> Message) {
    // The message is queued like a worker's and handled at the next drain.
    FShared.Messages.Post(std::move(Message));
}

// ---- Stop and release -----------------------------------------------------------------------

void TSearchSession::ToolButtonStopClick() {
    // The pictures being written to a picture database file stay until it is written.
    if (FHeldPicturesInFile > 0) {
        // While the held pictures are written to a database file, Stop only goes through
        // RefuseWhenBusy and changes nothing.
        RefuseWhenBusy();
        return;
    }
    if (Host.MessageBox(TMessageId::AbortProcessing,
                        QStringLiteral("Are you sure you want to abort processing?"),
                        TMessageKind::Confirmation, mbYes | mbNo) != TModalResult::Yes)
        return;
    // Stop runs nested inside a stage's ProcessPendingMessages. Once this handler returns, the
    // flag makes that stage's loop return false and the walk callbacks abort.
    FAbortProcessing = true;
    Host.SetLabel(TStatusLabel::CurrentFileName,
                  QStringLiteral("Stopping processing threads, please wait..."));
    ProcessPendingMessages();
    // Workers are joined before the arrays they write into are freed.
    TerminateLoadThreads();
    TerminateCompareThreads();
    ProcessPendingMessages();
    FreePictureObjects();
    Host.SetLabel(TStatusLabel::CurrentFileName, QStringLiteral("Search aborted."));
    Host.SetStatusBarText(QStringLiteral("Search aborted."));
    Host.SetProgress(0);
    FSaveLastUsedDatabase = false;
}

void TSearchSession::AbortForClose() {
    // Stops and joins the workers without the question or any texts.
    FAbortProcessing = true;
    TerminateWorkers();
}

void TSearchSession::FreePictureObjects() {
    // Lent database pictures are not in FSessionPictureObjects and are left untouched here.
    if (!FSessionPictureObjects.empty()) {
        Host.SetLabel(TStatusLabel::CurrentFileName, QStringLiteral("Cleaning up..."));
        ProcessPendingMessages();
    }
    // Workers may still be storing into the array; it is released only after they ended.
    TerminateLoadThreads();
    TerminateCompareThreads();
    FSessionPictureObjects.clear();
    FPicturesLoaded = false;
    FDatabaseLoaded = false;
}

// ---- Search picture and parameters ----------------------------------------------------------

void TSearchSession::LoadSearchPicture(const QString& FileName) {
    // The object's FileName points into FSearchPictureFileName's characters, so that member must
    // stay unchanged while the object is in use. Any exception from the loader leaves the code at
    // lrException.
    LumoFreeObject(FSearchPictureObject);
    FOptionSearchPicture.Clear();
    if (IsRegularFile(FileName)) {
        FSearchPictureFileName = FileName;
        FSearchPictureObject = TLumoObject{};
        FSearchPictureObject.FileName =
            reinterpret_cast<const char16_t*>(FSearchPictureFileName.constData());
        int32_t code = lrException;
        try {
            code = LumoLoadObject(FSearchPictureObject, FLoadParameters, false);
        } catch (...) {
        }
        // The compare options turn, grey and crop the search picture once per search.
        FOptionSearchPicture.Clear();
        FOptionSearchPicture.Options = MatchOptions;
        // The option picture is made only after a good load and when some match option is on, and
        // a failure to make it counts as a load failure.
        if (code == lrOK && MatchOptions.Any() &&
            !LoadOptionSearchPicture(FileName, FLoadParameters,
                                     FSearchPictureObject.ImageObject->Bitmap,
                                     FOptionSearchPicture))
            code = lrLoadFailed;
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
    // Marks the held pictures stale and raises the change counter, so a running search finds its
    // copy outdated at the end and does not keep its pictures as loaded.
    SpinEditResampleX = X;
    SpinEditResampleY = Y;
    FLoadParameters.Width = X;
    FLoadParameters.Height = Y;
    FPicturesLoaded = false;
    ++FParameterChanges;
}

void TSearchSession::ResamplerChange(int32_t Index) {
    // Has the same effect on held pictures as a size change.
    Resampler = Index;
    FPicturesLoaded = false;
    ++FParameterChanges;
}

// ---- Worker messages and progress -----------------------------------------------------------

void TSearchSession::ProcessPendingMessages() {
    // A handler that processes messages itself (a match does) must not start a second drain:
    // a burst of matches would otherwise nest one level deeper per message.
    if (!FDraining) {
        // Each message is passed to its handler by type and freed afterwards. Unknown types are
        // dropped, and an exception from a handler ends only that message.
        TFlagGuard draining(FDraining);
        std::unique_ptr<TWorkerMessage> message;
        while (FShared.Messages.Take(message)) {
            try {
                if (message->Msg == WM_LOAD_PROGRESS)
                    MessageLoadProgress(std::unique_ptr<TWorkLoadMessage>(
                        static_cast<TWorkLoadMessage*>(message.release())));
                else if (message->Msg == WM_COMPARE_MATCH)
                    MessageCompareMatch(std::unique_ptr<TCompareResult>(
                        static_cast<TCompareResult*>(message.release())));
            } catch (...) {
            }
            message.reset();
        }
    }
    // Events run on every call, also when a nested call skips the drain.
    Host.ProcessEvents();
}

void TSearchSession::MessageLoadProgress(std::unique_ptr<TWorkLoadMessage> WorkMessage) {
    // Load messages closer than 50 ms to the last one shown are dropped. A shown one also
    // refreshes the estimate, the bar and the work left.
    const TDateTime now = Now();
    if (now - FLastLoadMessageTime < MillisecondsToDays(ThrottleMs))
        return;
    QString name = WorkMessage->FileName;
    name.replace(QLatin1Char('&'), QStringLiteral("&&"));
    Host.SetLabel(TStatusLabel::CurrentFileName, QStringLiteral("Stage 1 of 2 - Loading: ") + name);
    UpdateLoadProgressInfo();
    FLastLoadMessageTime = now;
}

void TSearchSession::MessageCompareMatch(std::unique_ptr<TCompareResult> CompareResult) {
    if (!CompareResult->Match)
        return;
    AddFilesToList(CompareResult->FileNameFound, CompareResult->Figures);
    UpdateCompareProgressInfo();
    // This nested call only runs events, since FDraining is set; the outer drain picks up the
    // following messages.
    ProcessPendingMessages();
}

// Catches the search picture under another spelling or through a link by comparing canonical
// paths. The search picture's canonical path is cached and worked out again only when the edit
// text changes. An empty canonical path, as for a file that does not exist, never matches.
bool TSearchSession::IsSearchPictureFile(const QString& FileName) {
    if (FSearchPictureCanonicalOf != EditPictureFileName) {
        FSearchPictureCanonicalOf = EditPictureFileName;
        FSearchPictureCanonical = QFileInfo(EditPictureFileName).canonicalFilePath();
    }
    if (FSearchPictureCanonical.isEmpty())
        return false;
    const QString canonical = QFileInfo(FileName).canonicalFilePath();
    return !canonical.isEmpty() && SamePath(canonical, FSearchPictureCanonical);
}

void TSearchSession::AddFilesToList(const QString& FileName, const TMatchFigures& Figures) {
    // Neither the search picture itself nor a file the list already has becomes a result.
    if (SamePath(FileName, EditPictureFileName) || IsSearchPictureFile(FileName))
        return;
    if (Host.ResultListed(FileName))
        return;
    Host.AddMatch(FileName, Figures);
    ++FSimilarCount;
    Host.SetLabel(TStatusLabel::SimilarPicturesFound, QString::number(FSimilarCount));
}

namespace {
QString RemainingText(TDateTime Elapsed, TDateTime Estimate) {
    // Estimate is the total time the stage is expected to take, and Elapsed - Estimate is turned
    // into seconds. With 0.001 day elapsed and a 0.002 day estimate that gives 86 seconds,
    // "00:01:26"; an estimate a day or more ahead gives a negative figure and "Calculating...".
    const int64_t remaining = ElapsedSeconds(Estimate, Elapsed);
    return remaining < 0 ? QStringLiteral("Calculating...") : DurationText(remaining);
}
} // namespace

// The estimate scales the elapsed time by total bytes over loaded bytes plus one. After 0.01 day
// with 250 of 1000 MB loaded it is about 0.04 day in all, so "00:43:12" remains.
void TSearchSession::UpdateLoadProgressInfo() {
    // Each step stops the update where the arithmetic fails, as a division by zero would.
    const TDateTime elapsed = Now() - FProcessingStart;
    const int64_t loaded = FShared.LoadedBytes.load();
    // This guards the division below against a zero divisor, which happens when loaded is -1.
    if (loaded + 1 == 0)
        return;
    const double estimate = elapsed * double(FTotalBytes) / double(loaded + 1);
    Host.SetLabel(TStatusLabel::EstimatedTime, RemainingText(elapsed, estimate));
    if (FTotalBytes == 0)
        return;
    const double p = std::trunc(double(loaded) / double(FTotalBytes) * 100.0);
    // A bar at exactly 100 is left to the stage's end, and 99.9 percent shows as 99.
    if (p != 100.0)
        Host.SetProgress(int32_t(std::clamp(p, 0.0, 100.0)));
    Host.SetLabel(TStatusLabel::WorkLeft,
                  QString::number(FLoadWorkTotal - FShared.WorkDone.load()));
}

void TSearchSession::UpdateCompareProgressInfo() {
    // This is the same estimate counted in pictures compared, and the estimate label is written
    // only when its text changed.
    const TDateTime elapsed = Now() - FProcessingStart;
    const int64_t done = FShared.WorkDone.load();
    const double estimate = elapsed * double(FCompareWorkTotal) / double(done + 1);
    const QString text = RemainingText(elapsed, estimate);
    if (Host.Label(TStatusLabel::EstimatedTime) != text)
        Host.SetLabel(TStatusLabel::EstimatedTime, text);
    if (FCompareWorkTotal == 0)
        return;
    const double p = std::trunc(double(done) / double(FCompareWorkTotal) * 100.0);
    if (p != 100.0)
        Host.SetProgress(int32_t(std::clamp(p, 0.0, 100.0)));
    Host.SetLabel(TStatusLabel::WorkLeft, QString::number(FCompareWorkTotal - done));
}
