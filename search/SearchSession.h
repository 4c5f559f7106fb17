#pragma once
// The search session of the main window: the state a search shares with its workers, the
// Start and Stop commands, the stage driver with its 15 ms polling loop, and the main thread's
// side of the worker messages. It talks to its window only through TSearchHost; one session
// runs at a time, and user commands run nested inside its waits. Its state is private: other
// code reads it through the accessors below and changes it only through the session's verbs.

#include "search/FilesProcess.h"
#include "search/PictureFileFilter.h"
#include "search/ProgressTexts.h"
#include "search/SearchDatabases.h"
#include "search/SearchHost.h"
#include "search/SearchShared.h"
#include "search/SearchWorkers.h"

#include <functional>
#include <memory>
#include <span>
#include <vector>

// The folder string of a search over the checked picture databases.
inline const QString DataBasesFolder = QStringLiteral("{DATABASES}");
inline const QString NoSearchPictureText =
    QStringLiteral("Please select a picture to search for...");

// Makes one worker of a load stage (its number in Parameters) over the stage's shared block.
using TLoadWorkerFactory = std::function<std::unique_ptr<TWorkerThread>(
    TSearchShared& Shared, const TLoadThreadParameters& Parameters)>;

class TSearchSession {
public:
    explicit TSearchSession(TSearchHost& Host);
    ~TSearchSession();
    TSearchSession(const TSearchSession&) = delete;
    TSearchSession& operator=(const TSearchSession&) = delete;

    // The window's parameter controls, read when a search starts (a running stage keeps the
    // values it started with). The compare size and the resampler change through their
    // handlers below, which also make the held pictures stale.
    QString EditPictureFileName = NoSearchPictureText;
    int32_t SpinEditResampleX = 50;
    int32_t SpinEditResampleY = 50;
    int32_t TrackBarDefference = 150; // tenths of a percent, 10..900
    int32_t TrackBar1 = 35;           // alpha tolerance 0..100
    int32_t TrackBar2 = 35;           // red
    int32_t TrackBar3 = 35;           // green
    int32_t TrackBar4 = 35;           // blue
    int32_t Resampler = 2;            // index of the settings dialog's list
    int32_t LoadMode = 1;             // TLumoLoadParameters::Mode; 2 decodes JPEGs reduced
    TMatchOptions MatchOptions;       // the compare options, all off at first
    // The settings dialog's file type list with its check boxes; all checked at first.
    TFileTypeRows FileTypes;
    // The database list, for database searches and the save question; may be null.
    TSearchDatabaseList* DatabaseList = nullptr;

    // ---- Commands ----
    void ToolButtonFindClick();
    void ToolButtonStopClick();
    void StartSearch(const QString& Folder);
    void ProcessFileListLoadAll();
    // A folder search's walk and load stage without a search picture or comparisons: the
    // pictures of Folder become the held pictures, as for saving them as a picture database.
    // PicturesLoaded tells whether it ran to its end over at least one picture.
    void LoadLocationPictures(const QString& Folder);
    void FreePictureObjects();
    void TerminateLoadThreads();
    void TerminateCompareThreads();
    void LoadSearchPicture(const QString& FileName);
    // Parameter handlers: a new compare size or resampler makes the held pictures stale.
    void SpinEditResampleXChange(int32_t X, int32_t Y);
    void ResamplerChange(int32_t Index);
    // The abort of a closing program: ends every worker of a search or refresh without a
    // question; the running driver then returns as stopped.
    void AbortForClose();

    // ---- Worker messages and progress ----
    // Drains the worker messages, then runs the host's pending events.
    void ProcessPendingMessages();
    void MessageLoadProgress(std::unique_ptr<TWorkLoadMessage> WorkMessage);
    void MessageCompareMatch(std::unique_ptr<TCompareResult> CompareResult);
    void AddFilesToList(const QString& FileName, const TMatchFigures& Figures = {});
    void UpdateLoadProgressInfo();
    void UpdateCompareProgressInfo();
    // Posts as a worker does; the next ProcessPendingMessages handles it.
    void PostWorkerMessage(std::unique_ptr<TWorkerMessage> Message);
    size_t PendingWorkerMessages() const { return FShared.Messages.Size(); }

    // ---- One busy state ----
    // True from Start until the search has ended (also while loading a location).
    bool Running() const { return FRunning; }
    // A search, a location load, a refresh or a picture database read or write runs; commands
    // that would start another or change the pictures in use are refused meanwhile.
    bool Busy() const { return FRunning || FRefreshing || FFileOperations > 0; }
    // Shows the busy warning when Busy(); true when the caller must not go on.
    bool RefuseWhenBusy();
    // Marks a picture database read or write for its life, so that commands run from its
    // progress pump are refused; HeldPictures when it writes the held pictures, which then also
    // keeps Stop from releasing them.
    class TFileOperation {
    public:
        TFileOperation(TFileOperation&& Other) noexcept;
        TFileOperation(const TFileOperation&) = delete;
        TFileOperation& operator=(const TFileOperation&) = delete;
        TFileOperation& operator=(TFileOperation&&) = delete;
        ~TFileOperation();

    private:
        friend class TSearchSession;
        TFileOperation(TSearchSession& Session, bool HeldPictures);
        TSearchSession* FSession;
        bool FHeldPictures;
    };
    [[nodiscard]] TFileOperation BeginFileOperation(bool HeldPictures);
    bool FileOperationRunning() const { return FFileOperations > 0; }

    // ---- Verbs for the database commands ----
    // The held pictures become the pictures of a picture database file loaded at Dimensions.
    // A read that failed part-way (Complete false) leaves what it read held but not loaded.
    void AdoptDataBasePictures(TFileNames FileNames, TPictureObjects Pictures,
                               TLumoDimensions Dimensions, bool Complete = true);
    // Appends the pictures of a picture database file to the held ones.
    void AppendDataBasePictures(TFileNames FileNames, TPictureObjects Pictures);
    // Releases the held pictures and empties the file list.
    void ClearHeldPictures();
    void SetSaveLastUsedDatabase(bool Save) { FSaveLastUsedDatabase = Save; }

    // A refresh of a listed database shares the load stage's state, so it takes the session
    // between BeginRefresh (false when refused) and EndRefresh.
    bool BeginRefresh();
    void EndRefresh();
    // The load stage of a refresh: loads the entries of FileNames into Pictures at Dimensions
    // with one worker per processor made by MakeWorker; false when stopped or refused.
    bool RunRefreshStage(const TFileNames& FileNames, TPictureObjects& Pictures,
                         TLumoDimensions Dimensions, const TLoadWorkerFactory& MakeWorker);
    void TerminateRefreshThreads();
    // Tells the user which folders a walk of the location could not read (a count and the
    // first few), so that none is left out silently.
    void ReportSkippedFolders(const TFilesProcess& Walker);

    // ---- State, read-only for callers ----
    const TFileNames& SessionFileNames() const { return FSessionFileNames; }
    const TPictureObjects& SessionPictureObjects() const { return FSessionPictureObjects; }
    const TLumoObject& SearchPictureObject() const { return FSearchPictureObject; }
    const TLumoLoadParameters& LoadParameters() const { return FLoadParameters; }
    int32_t MaxDifferentPixels() const { return FMaxDifferentPixels; }
    uint8_t ToleranceAlpha() const { return FToleranceAlpha; }
    uint8_t ToleranceRed() const { return FToleranceRed; }
    uint8_t ToleranceGreen() const { return FToleranceGreen; }
    uint8_t ToleranceBlue() const { return FToleranceBlue; }
    const TLumoDimensions& ProcessingDimensions() const { return FProcessingDimensions; }
    int64_t LoadIndex() const { return FShared.LoadIndex.load(); }
    int64_t CompareIndex() const { return FShared.CompareIndex.load(); }
    int64_t WorkDone() const { return FShared.WorkDone.load(); }
    int64_t LoadedBytes() const { return FShared.LoadedBytes.load(); }
    int32_t RunningLoadThreads() const { return FShared.RunningLoadThreads.load(); }
    int32_t RunningCompareThreads() const { return FShared.RunningCompareThreads.load(); }
    // The workers of the running stage of that kind; empty between stages.
    std::span<const std::unique_ptr<TWorkerThread>> LoadThreads() const;
    std::span<const std::unique_ptr<TWorkerThread>> CompareThreads() const;
    std::span<const std::unique_ptr<TWorkerThread>> RefreshThreads() const;
    int64_t LoadWorkTotal() const { return FLoadWorkTotal; }
    int64_t CompareWorkTotal() const { return FCompareWorkTotal; }
    int64_t TotalBytes() const { return FTotalBytes; }
    int32_t SimilarCount() const { return FSimilarCount; }
    bool PicturesLoaded() const { return FPicturesLoaded; }
    bool UseLoadedPictures() const { return FUseLoadedPictures; }
    bool DatabaseLoaded() const { return FDatabaseLoaded; }
    bool SaveLastUsedDatabase() const { return FSaveLastUsedDatabase; }
    bool AbortProcessing() const { return FAbortProcessing; }
    const QString& SearchFolder() const { return FSearchFolder; }
    const QStringList& Extensions() const { return FExtensions; }
    int32_t FileCount() const { return FFileCount; }
    TDateTime ProcessingStart() const { return FProcessingStart; }
    TDateTime TotalProcessingStart() const { return FTotalProcessingStart; }
    const QString& DebugLoadCrashFileName() const { return FDebugLoadCrashFileName; }
    // The location dialog's last answer (its debug check box among it).
    const TSearchLocation& Location() const { return FLocation; }

private:
    enum class TStageKind { None, Load, Compare, Refresh };
    using TWorkerMaker = std::function<std::unique_ptr<TWorkerThread>(int32_t ThreadNumber)>;

    void SearchDataBases();
    void WalkLocation(const QString& Folder);
    // False, after telling the user, when loading the entries of Pictures that have no picture
    // yet would not fit into the memory the system has left.
    bool LoadFitsIntoMemory(const TPictureObjects& Pictures);
    // Stage 1 over FileNames into the prepared Pictures with Threads workers; false when stopped
    // or refused.
    bool RunLoadStage(const TFileNames& FileNames, TPictureObjects& Pictures, int32_t Threads,
                      const TLoadWorkerFactory& MakeWorker,
                      const TLoadThreadParameters& Parameters);
    // Starts Threads workers, then waits in 15 ms steps, serving events and updating the
    // progress, until all have ended or the stage was stopped; false when stopped. The workers
    // are ended on every way out but the normal one, where the caller ends them.
    bool RunStage(TStageKind Kind, int32_t Threads, const TWorkerMaker& MakeWorker);
    // Ends and destroys the workers of the running stage, whatever its kind.
    void TerminateWorkers();
    std::span<const std::unique_ptr<TWorkerThread>> WorkersOf(TStageKind Kind) const;
    // Whether FileName is the search picture under another spelling of its path.
    bool IsSearchPictureFile(const QString& FileName);
    // Starts a search of a special folder; without one there is nothing to search.
    void StartSearchOfSpecialFolder(int Csidl);
    void Wait15ms();
    bool ThrottleDue();

    TSearchHost& Host;
    TSearchShared FShared;
    TStageKind FStageKind = TStageKind::None;
    std::vector<std::unique_ptr<TWorkerThread>> FWorkers;

    TFileNames FSessionFileNames;
    TPictureObjects FSessionPictureObjects;
    // During a database search: the checked databases' pictures, which stay theirs.
    std::vector<const TLumoObject*> FLentPictures;
    bool FPicturesLent = false;
    TLumoObject FSearchPictureObject;
    TOptionSearchPicture FOptionSearchPicture; // empty when the compare options are off
    QString FSearchPictureFileName;            // keeps FSearchPictureObject.FileName alive
    // The canonical path of the search picture named FSearchPictureCanonicalOf.
    QString FSearchPictureCanonical;
    QString FSearchPictureCanonicalOf;
    TLumoLoadParameters FLoadParameters;
    int32_t FMaxDifferentPixels = 0;
    uint8_t FToleranceAlpha = 35;
    uint8_t FToleranceRed = 35;
    uint8_t FToleranceGreen = 35;
    uint8_t FToleranceBlue = 35;
    TLumoDimensions FProcessingDimensions;
    QString FSearchFolder;
    QStringList FExtensions;
    int32_t FFileCount = 0;
    int64_t FLoadWorkTotal = 0;
    int64_t FCompareWorkTotal = 0;
    int64_t FTotalBytes = 0;
    int32_t FSimilarCount = 0;
    bool FPicturesLoaded = false;
    bool FUseLoadedPictures = false;
    bool FDatabaseLoaded = false;
    bool FSaveLastUsedDatabase = false;
    bool FAbortProcessing = false;
    TDateTime FProcessingStart = 0;
    TDateTime FTotalProcessingStart = 0;
    TDateTime FLastUIUpdate = 0;
    TDateTime FLastLoadMessageTime = 0;
    QString FDebugLoadCrashFileName;
    TSearchLocation FLocation;

    bool FRunning = false;
    bool FRefreshing = false;
    int32_t FFileOperations = 0;
    int32_t FHeldPicturesInFile = 0;
    bool FDraining = false;
    // Counts the changes of the compare size and the resampler, so a run can tell whether
    // its pictures still fit the window's parameters when it ends.
    uint64_t FParameterChanges = 0;
    // What the running search, location load or refresh loads at, and the change count when it
    // began: its stages work on this copy whatever the window changes meanwhile.
    TLumoLoadParameters FRunLoadParameters;
    uint64_t FRunParameterChanges = 0;
    // The running search reached its end (not stopped, no failure).
    bool FSearchCompleted = false;
};
