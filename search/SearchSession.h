#pragma once
// The search session of the main window: the state a search shares with its workers, the
// Start and Stop commands, the two-stage driver with its 15 ms polling loop, and the main
// thread's side of the worker messages. It talks to its window only through TSearchHost; one
// session runs at a time, and user commands run nested inside its waits.

#include "search/PictureFileFilter.h"
#include "search/ProgressTexts.h"
#include "search/SearchDatabases.h"
#include "search/SearchHost.h"
#include "search/SearchShared.h"
#include "search/SearchWorkers.h"

#include <memory>
#include <vector>

// The folder string of a search over the checked picture databases.
inline const QString DataBasesFolder = QStringLiteral("{DATABASES}");
inline const QString NoSearchPictureText =
    QStringLiteral("Please select a picture to search for...");

class TSearchSession : public TSearchShared {
public:
    explicit TSearchSession(TSearchHost& Host);
    ~TSearchSession();
    TSearchSession(const TSearchSession&) = delete;
    TSearchSession& operator=(const TSearchSession&) = delete;

    // The window's parameter controls, read when a search starts.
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
    // The settings dialog's file type list with its check boxes; all checked at first.
    TFileTypeRows FileTypes;
    // The database list, for database searches and the save question; may be null.
    TSearchDatabaseList* DatabaseList = nullptr;

    // Commands.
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

    // Drains the worker messages, then runs the host's pending events.
    void ProcessPendingMessages();
    void MessageLoadProgress(std::unique_ptr<TWorkLoadMessage> WorkMessage);
    void MessageCompareMatch(std::unique_ptr<TCompareResult> CompareResult);
    void AddFilesToList(const QString& FileName);
    void UpdateLoadProgressInfo();
    void UpdateCompareProgressInfo();

    // Session state under the design's names.
    QString SearchFolder;
    TLumoDimensions ProcessingDimensions;
    QStringList Extensions;
    int32_t FileCount = 0;
    int64_t LoadWorkTotal = 0;
    int64_t CompareWorkTotal = 0;
    int64_t TotalBytes = 0;
    int32_t SimilarCount = 0;
    bool PicturesLoaded = false;
    bool UseLoadedPictures = false;
    bool DatabaseLoaded = false;
    bool SaveLastUsedDatabase = false;
    bool AbortProcessing = false;
    // False while the session arrays borrow the objects of picture databases.
    bool SessionOwnsPictures = true;
    TDateTime ProcessingStart = 0;
    TDateTime TotalProcessingStart = 0;
    TDateTime LastUIUpdate = 0;
    TDateTime LastLoadMessageTime = 0;
    QString DebugLoadCrashFileName;
    // The location dialog's last answer (its debug check box among it).
    TSearchLocation Location;
    std::vector<std::unique_ptr<TLoadThread>> LoadThreads;
    std::vector<std::unique_ptr<TCompareThread>> CompareThreads;

    // True from Start until the search has ended; a second Start meanwhile is refused.
    bool Running() const { return FRunning; }

private:
    void SearchDataBases();
    // Stage 1 over SessionFileNames into the prepared SessionPictureObjects; false when stopped.
    bool RunLoadStage();
    void WalkLocation(const QString& Folder);
    void Wait15ms();
    bool ThrottleDue();

    TSearchHost& Host;
    QString FSearchPictureFileName; // keeps SearchPictureObject.FileName alive
    bool FRunning = false;
    bool FDraining = false;
};
