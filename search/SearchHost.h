#pragma once
// What the search session needs from its window: status texts, the progress bar, message
// boxes, the location dialog, the results list and a turn of the event loop. The main window,
// lookwise-cli and the tests each implement it.

#include "search/WorkerMessages.h"

#include <QString>

#include <cstdint>

// The value labels of the status group.
enum class TStatusLabel {
    CurrentFileName,      // "Status:"
    WorkLeft,             // "Work left:"
    EstimatedTime,        // "Estimated remaining time:"
    PicturesFound,        // "Pictures found:"
    SimilarPicturesFound, // the number of matches listed
};

enum class TMessageKind { Warning, Error, Information, Confirmation };

// Which message box is shown, so that a host answers or presents it by this identifier and
// never by reading its English text.
enum class TMessageId {
    // The search session.
    SearchPictureNotFound,    // error: Start without an existing search picture
    UseLoadedPictures,        // confirmation Yes/No/Cancel: the quicker repeated search
    NoDataBaseSelected,       // warning: a database search without a checked database
    DataBaseDimensionsDiffer, // warning: a checked database has other dimensions
    SaveNewDataBase,          // confirmation Yes/No: keep a folder search's pictures
    AbortProcessing,          // confirmation Yes/No: the Stop command
    PictureFileNotFound,      // error: the search picture's file is missing
    PictureLoadError,         // error: the search picture could not be loaded
    Busy,                     // warning: refused while a search or refresh runs
    NotEnoughMemory,          // error: the pictures to load would not fit into memory
    SkippedFolders,           // information: folders of the location that could not be read
    // The picture database commands.
    DataBaseLoadError,  // information: reading a picture database failed
    DataBaseSaveError,  // information: writing a picture database failed
    DataBaseEmpty,      // warning: nothing to save
    DeleteDataBase,     // confirmation Yes/Cancel: remove a row of the database list
    DeleteDataBaseFile, // confirmation Yes/No: delete the removed row's file as well
    ReplaceDataBase,    // confirmation Yes/Cancel: load over held pictures
    AddDataBaseToList,  // confirmation Yes/No: list a database just saved
    ClearDataBase,      // confirmation Yes/Cancel: clear the current picture database
};

// Button sets and answers of a message box.
enum TMessageButton : uint32_t {
    mbYes = 1,
    mbNo = 2,
    mbOK = 4,
    mbCancel = 8,
};
using TMessageButtons = uint32_t;
enum class TModalResult { None, Yes, No, OK, Cancel };

// Where a search looks, as the location dialog returns it.
enum class TSearchLocationKind { MyPictures, MyDocuments, WholeComputer, DataBases, Folder };
struct TSearchLocation {
    TSearchLocationKind Kind = TSearchLocationKind::Folder;
    QString Folder;         // for Folder
    bool DebugMode = false; // "Debug mode": one load thread and the crash file
};

class TSearchHost {
public:
    virtual ~TSearchHost() = default;

    // A status label's text; shown at once (the window repaints it).
    virtual void SetLabel(TStatusLabel Label, const QString& Text) = 0;
    virtual QString Label(TStatusLabel Label) const = 0;
    // Panel 0 of the status bar.
    virtual void SetStatusBarText(const QString& Text) = 0;
    // Progress bar position of 0..100.
    virtual void SetProgress(int32_t Position) = 0;

    // A modal message box; returns the button chosen. Id tells which box it is.
    virtual TModalResult MessageBox(TMessageId Id, const QString& Text, TMessageKind Kind,
                                    TMessageButtons Buttons) = 0;
    // The location dialog; false when it was not left with its Start button.
    virtual bool SelectLocation(TSearchLocation& Location) = 0;

    // The results list: its item count, whether an item has exactly this file name, adding a
    // match and emptying it.
    virtual int32_t ResultCount() const = 0;
    virtual bool ResultListed(const QString& FileName) const = 0;
    virtual void AddResult(const QString& FileName) = 0;
    // A match with its figures; hosts that show them override this, the others list the file.
    virtual void AddMatch(const QString& FileName, const TMatchFigures& Figures) {
        (void)Figures;
        AddResult(FileName);
    }
    virtual void ClearResults() = 0;

    // Runs pending window events (user commands such as Stop run nested in here).
    virtual void ProcessEvents() = 0;
};
