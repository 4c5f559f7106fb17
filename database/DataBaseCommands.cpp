/*
 * Carries out the picture database actions of a search session: replacing or extending the
 * session's held pictures from a file, saving them, and keeping Rows, a list of databases that
 * searches can use through CheckedDatabases. File names come from Dialogs, and every result or
 * failure reaches the user through Host labels and MessageBox, so the same code serves the window
 * and the command line. Most actions first ask Session.RefuseWhenBusy, then keep the value
 * returned by BeginFileOperation alive until they return. Reads and writes report through
 * Progress, which throttles status updates and pumps pending messages.
 */
#include "database/DataBaseCommands.h"

#include "database/DataBaseOutput.h"
#include "platform/FileInfo.h"

#include <QFile>
#include <QFileInfo>

namespace {
// Status texts for the load and save error paths, and the warning shown when there are no held
// pictures to save.
const QString LoadErrorStatus = QStringLiteral("Error while loading picture database.");
const QString SaveErrorStatus = QStringLiteral("Error while saving picture database.");
const QString EmptyDataBaseWarning =
    QStringLiteral("Picture database is empty. Please first perform a search with the needed "
                   "parameters!");
} // namespace

// ListFileName is taken once here; RunSearch treats an empty name as no list file to update.
TDataBaseCommands::TDataBaseCommands(TSearchSession& Session, TSearchHost& Host,
                                     TDataBaseDialogs& Dialogs)
    : ListFileName(DataBaseListFileName()), Session(Session), Host(Host), Dialogs(Dialogs) {}

// Session.DatabaseList is cleared only if it still points here, so a session given another list
// keeps it.
TDataBaseCommands::~TDataBaseCommands() {
    TerminateRefreshThreads();
    if (Session.DatabaseList == this)
        Session.DatabaseList = nullptr;
}

// The lambda captures this, so a read or write using it must not outlive the object.
TPictureDataBaseProgress TDataBaseCommands::Progress() {
    return [this](uint8_t Kind, int32_t Index, int32_t Last, const QString& FileName) {
        return DataBaseProgress(Kind, Index, Last, FileName);
    };
}

// At most one update per 150 ms gets through, and the first always does because the timer starts
// invalid. It always returns true, so a read or write is never stopped from here. Example: Index
// 50 of Last 200 shows 150 work left and 25%; the product is taken in 64 bits, so a large Index
// cannot overflow.
bool TDataBaseCommands::DataBaseProgress(uint8_t Kind, int32_t Index, int32_t Last,
                                         const QString& FileName) {
    (void)FileName;
    if (FLastProgress.isValid() && FLastProgress.elapsed() < 150)
        return true;
    Host.SetLabel(TStatusLabel::CurrentFileName,
                  Kind == 0 ? QStringLiteral("Loading the picture database...")
                            : QStringLiteral("Saving the picture database..."));
    Host.SetLabel(TStatusLabel::WorkLeft, QString::number(Last - Index));
    Host.SetLabel(TStatusLabel::EstimatedTime, QStringLiteral("A moment..."));
    Host.SetLabel(TStatusLabel::PicturesFound, QString::number(Last));
    Host.SetProgress(Last > 0 ? int32_t(int64_t(Index) * 100 / Last) : 0);
    // Pending messages are handled during long reads and writes, which is how a save can be
    // started from inside another operation's progress.
    Session.ProcessPendingMessages();
    FLastProgress.start();
    return true;
}

void TDataBaseCommands::ShowLoaded(const QString& Status, qsizetype PicturesFound) {
    Host.SetLabel(TStatusLabel::PicturesFound, QString::number(PicturesFound));
    ShowDone(Status);
}

// Gives the finished look: work left 0, time 00:00:00 and full progress.
void TDataBaseCommands::ShowDone(const QString& Status) {
    Host.SetLabel(TStatusLabel::CurrentFileName, Status);
    Host.SetLabel(TStatusLabel::WorkLeft, QStringLiteral("0"));
    Host.SetLabel(TStatusLabel::EstimatedTime, QStringLiteral("00:00:00"));
    Host.SetProgress(100);
}

void TDataBaseCommands::ShowLoadError(const QString& Message) {
    Host.SetLabel(TStatusLabel::CurrentFileName, LoadErrorStatus);
    Host.MessageBox(TMessageId::DataBaseLoadError,
                    QStringLiteral("Error while loading picture database: ") + Message,
                    TMessageKind::Information, mbOK);
}

void TDataBaseCommands::ShowSaveError(const QString& Message) {
    Host.SetLabel(TStatusLabel::CurrentFileName, SaveErrorStatus);
    Host.MessageBox(TMessageId::DataBaseSaveError,
                    QStringLiteral("Error while saving picture database: ") + Message,
                    TMessageKind::Information, mbOK);
}

// Replaces the held pictures with those of the file. It is refused when busy, clears the held
// pictures before reading, and reads at the session's current processing size.
void TDataBaseCommands::LoadDataBaseFile(const QString& FileName) {
    if (Session.RefuseWhenBusy())
        return;
    const auto reading = Session.BeginFileOperation(false);
    Session.ClearHeldPictures();
    // The file must have the processing size the session loads at now.
    const TLumoDimensions needed{Session.LoadParameters().Width, Session.LoadParameters().Height};
    TFileNames names;
    TPictureObjects objects;
    QString name, root;
    int32_t width = 0, height = 0;
    try {
        ReadPictureDataBase(FileName, name, names, objects, needed.Width, needed.Height, root,
                            width, height, Progress());
    } catch (const std::exception& e) {
        // What was read stays held, but not as loaded pictures.
        Session.AdoptDataBasePictures(std::move(names), std::move(objects), needed, false);
        ShowLoadError(ExceptionText(e));
        return;
    }
    Session.AdoptDataBasePictures(std::move(names), std::move(objects), needed);
    // The count shown is the session's total after adoption.
    ShowLoaded(QStringLiteral("Picture database successfully loaded."),
               qsizetype(Session.SessionPictureObjects().size()));
}

// Adds a file's pictures to those already held without clearing them; a read error leaves the held
// pictures unchanged.
void TDataBaseCommands::LoadDataBaseFileAppend(const QString& FileName) {
    if (Session.RefuseWhenBusy())
        return;
    const auto reading = Session.BeginFileOperation(false);
    TFileNames names;
    TPictureObjects objects;
    QString name, root;
    int32_t width = 0, height = 0;
    try {
        ReadPictureDataBase(FileName, name, names, objects, Session.LoadParameters().Width,
                            Session.LoadParameters().Height, root, width, height, Progress());
    } catch (const std::exception& e) {
        ShowLoadError(ExceptionText(e));
        return;
    }
    // A file already held is dropped, so the same picture is not compared twice.
    const TFileNameSet held(Session.SessionFileNames());
    TFileNames newNames;
    TPictureObjects newObjects;
    int32_t filtered = 0;
    // Example: with a and b held and a file holding b, c and d, c and d are added and b is
    // filtered, and the status reads "added 2 entries, filtered 1 entries."
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (held.Contains(names.at(i))) {
            ++filtered;
            continue;
        }
        newNames.append(names.at(i));
        // objects is indexed by the position in names, so the reader must give one object per
        // name.
        newObjects.push_back(std::move(objects[size_t(i)]));
    }
    const qsizetype added = newNames.size();
    Session.AppendDataBasePictures(std::move(newNames), std::move(newObjects));
    QString status = QStringLiteral("Picture database successfully loaded, added ") +
                     QString::number(added) + QStringLiteral(" entries");
    status += filtered > 0 ? QStringLiteral(", filtered ") + QString::number(filtered) +
                                 QStringLiteral(" entries.")
                           : QStringLiteral(".");
    ShowLoaded(status, qsizetype(Session.SessionPictureObjects().size()));
}

// Writes the held pictures with the session's processing dimensions and search folder. When the
// writer returns false without throwing, nothing is shown.
void TDataBaseCommands::SaveDataBaseFile(const QString& FileName, const QString& DataBaseName) {
    // A save started from the progress pump of another read or write waits its turn.
    if (Session.FileOperationRunning()) {
        Session.RefuseWhenBusy();
        return;
    }
    // The target is checked before BeginFileOperation, so a bad path is reported before any file
    // operation is started.
    const QString problem = DataBaseOutputProblem(FileName);
    if (!problem.isEmpty()) {
        ShowSaveError(problem);
        return;
    }
    const auto writing = Session.BeginFileOperation(true);
    try {
        if (WritePictureDataBase(
                FileName, DataBaseName, Session.SessionFileNames(), Session.SessionPictureObjects(),
                Session.ProcessingDimensions().Width, Session.ProcessingDimensions().Height,
                Session.SearchFolder(), Progress())) {
            ShowDone(QStringLiteral("Picture database successfully saved."));
        }
    } catch (const std::exception& e) {
        ShowSaveError(ExceptionText(e));
    }
}

// Reads a whole database into a new row owned by Rows, and the row is added only after a full
// read. A missing file returns false with no message. Unlike LoadDataBaseFile, it passes 0 for
// width and height, and the file's own size is read into db->Dimensions. It does not ask
// RefuseWhenBusy.
bool TDataBaseCommands::AddPictureDataBaseToList(const QString& FileName, bool ItemChecked) {
    if (!QFileInfo(FileName).isFile())
        return false;
    auto db = std::make_unique<TPictureDataBase>();
    db->FileName = FileName;
    const auto reading = Session.BeginFileOperation(false);
    try {
        ReadPictureDataBase(FileName, db->DataBaseName, db->FileNames, db->PictureObjects, 0, 0,
                            db->RootFolder, db->Dimensions.Width, db->Dimensions.Height,
                            Progress());
    } catch (const std::exception& e) {
        ShowLoadError(ExceptionText(e));
        return false;
    }
    ShowLoaded(QStringLiteral("Picture database successfully loaded."),
               qsizetype(Session.SessionPictureObjects().size()));
    Rows.push_back(std::make_unique<TDataBaseListEntry>(std::move(db), ItemChecked));
    return true;
}

// Rebuilds Rows from the list file and resets the selection. A failed entry shows its message, and
// the loop goes on with the next one.
void TDataBaseCommands::LoadDataBaseList() {
    Rows.clear();
    SelectedRow = -1;
    const std::vector<TDataBaseListFileEntry> entries = ReadDataBaseListFile(ListFileName);
    if (!entries.empty())
        Host.SetLabel(TStatusLabel::CurrentFileName,
                      QStringLiteral("Loading picture databases..."));
    bool attempted = false;
    for (const TDataBaseListFileEntry& e : entries) {
        if (!QFileInfo(e.FileName).isFile())
            continue; // dropped silently; gone from the list file after the next save
        attempted = true;
        AddPictureDataBaseToList(e.FileName, e.Selected);
        Session.ProcessPendingMessages();
    }
    if (attempted)
        Host.SetLabel(TStatusLabel::CurrentFileName,
                      QStringLiteral("Picture databases successfully loaded. Ready."));
}

// Rows are written in order with their checked state, which LoadDataBaseList reads back as
// Selected.
void TDataBaseCommands::SaveDataBaseList() {
    std::vector<TDataBaseListFileEntry> entries;
    for (const auto& row : Rows)
        entries.push_back({row->DataBase->FileName, row->Checked});
    WriteDataBaseListFile(ListFileName, entries);
}

void TDataBaseCommands::AddDatabaseFile1Click() {
    const QString file = Dialogs.OpenDataBaseFileName();
    if (!file.isEmpty())
        AddPictureDataBaseToList(file, false);
}

// The selection is checked before the busy test, and the row is removed whether or not its file is
// deleted.
void TDataBaseCommands::DeleteDatabase1Click() {
    if (SelectedRow < 0 || size_t(SelectedRow) >= Rows.size())
        return;
    TDataBaseListEntry& row = *Rows[size_t(SelectedRow)];
    if (Session.RefuseWhenBusy())
        return;
    if (Host.MessageBox(TMessageId::DeleteDataBase,
                        QStringLiteral("Are you sure you wish to delete the picture database \"") +
                            row.DataBase->DataBaseName + QStringLiteral("\"?"),
                        TMessageKind::Confirmation, mbYes | mbCancel) != TModalResult::Yes)
        return;
    if (Host.MessageBox(TMessageId::DeleteDataBaseFile,
                        QStringLiteral("Delete the picture database file as well?"),
                        TMessageKind::Confirmation, mbYes | mbNo) == TModalResult::Yes)
        QFile::remove(row.DataBase->FileName);
    Rows.erase(Rows.begin() + SelectedRow);
    SelectedRow = -1;
}

// The new name is stored in the row before the write, so it stays even if the write fails.
void TDataBaseCommands::ListViewDataBasesEdited(int32_t Row, const QString& NewCaption) {
    if (Row < 0 || size_t(Row) >= Rows.size())
        return;
    if (Session.RefuseWhenBusy())
        return;
    TPictureDataBase& db = *Rows[size_t(Row)]->DataBase;
    db.DataBaseName = NewCaption;
    const auto writing = Session.BeginFileOperation(false);
    try {
        if (WritePictureDataBase(db.FileName, NewCaption, db.FileNames, db.PictureObjects,
                                 db.Dimensions.Width, db.Dimensions.Height, db.RootFolder,
                                 Progress())) {
            ShowDone(QStringLiteral("Picture database successfully renamed and saved."));
        }
    } catch (const std::exception& e) {
        ShowSaveError(ExceptionText(e));
    }
}

// Asks before replacing only when pictures are already held; cancelling the file choice changes
// nothing.
void TDataBaseCommands::LoadDataBase1Click() {
    if (Session.RefuseWhenBusy())
        return;
    if (!Session.SessionPictureObjects().empty() &&
        Host.MessageBox(TMessageId::ReplaceDataBase,
                        QStringLiteral("Picture database already contains items. Do you wish to "
                                       "clear and load a new database?"),
                        TMessageKind::Confirmation, mbYes | mbCancel) != TModalResult::Yes)
        return;
    const QString file = Dialogs.OpenDataBaseFileName();
    if (file.isEmpty())
        return;
    LoadDataBaseFile(file);
    Session.SetSaveLastUsedDatabase(true);
}

void TDataBaseCommands::AppendDatabase1Click() {
    if (Session.RefuseWhenBusy())
        return;
    const QString file = Dialogs.OpenDataBaseFileName();
    if (file.isEmpty())
        return;
    LoadDataBaseFileAppend(file);
    Session.SetSaveLastUsedDatabase(true);
}

void TDataBaseCommands::SaveDataBase1Click() {
    if (Session.RefuseWhenBusy())
        return;
    if (Session.SessionPictureObjects().empty()) {
        Host.MessageBox(TMessageId::DataBaseEmpty, EmptyDataBaseWarning, TMessageKind::Warning,
                        mbCancel);
        return;
    }
    SaveDataBase(false);
}

// With AddToListForced the saved file joins the list without asking; otherwise the host is asked.
// Either way the add comes after the save, and AddPictureDataBaseToList returns false if no file
// exists at that name.
void TDataBaseCommands::SaveDataBase(bool AddToListForced) {
    if (Session.SessionPictureObjects().empty()) {
        Host.MessageBox(TMessageId::DataBaseEmpty, EmptyDataBaseWarning, TMessageKind::Warning,
                        mbCancel);
        return;
    }
    const QString file = Dialogs.SaveDataBaseFileName();
    if (file.isEmpty())
        return;
    // The default name is offered for editing, and a cancelled query stops before anything is
    // written.
    QString name = QStringLiteral("New picture database");
    if (!Dialogs.InputQuery(QStringLiteral("Save picture database"),
                            QStringLiteral("Database name:"), name))
        return;
    SaveDataBaseFile(file, name);
    const QString added = QStringLiteral(
        "Picture database successfully saved and added to the picture database list.");
    if (AddToListForced) {
        if (AddPictureDataBaseToList(file, false))
            Host.SetLabel(TStatusLabel::CurrentFileName, added);
    } else if (Host.MessageBox(TMessageId::AddDataBaseToList,
                               QStringLiteral("Do you wish to add the new picture database to the "
                                              "picture database list?"),
                               TMessageKind::Confirmation, mbYes | mbNo) == TModalResult::Yes) {
        if (AddPictureDataBaseToList(file, false))
            Host.SetLabel(TStatusLabel::CurrentFileName, added);
    }
}

// After a confirmed clear, every status label and the progress are reset to zero.
void TDataBaseCommands::ClearDatabase1Click() {
    if (Session.RefuseWhenBusy())
        return;
    if (Host.MessageBox(TMessageId::ClearDataBase,
                        QStringLiteral("Are you sure you wish to clear the current picture "
                                       "database?"),
                        TMessageKind::Confirmation, mbYes | mbCancel) != TModalResult::Yes)
        return;
    Session.ClearHeldPictures();
    Host.SetLabel(TStatusLabel::CurrentFileName,
                  QStringLiteral("Picture database successfully cleared."));
    Host.SetLabel(TStatusLabel::WorkLeft, QStringLiteral("0"));
    Host.SetLabel(TStatusLabel::EstimatedTime, QStringLiteral("00:00:00"));
    Host.SetLabel(TStatusLabel::PicturesFound, QStringLiteral("0"));
    Host.SetLabel(TStatusLabel::SimilarPicturesFound, QStringLiteral("0"));
    Host.SetProgress(0);
}

// Runs only with AutoSaveLoadDataBase set and an existing file. The status LoadDataBaseFile set is
// then replaced by a ready text with progress 0.
void TDataBaseCommands::LoadLastUsedDatabase() {
    const QString file = LastUsedDatabaseFileName();
    if (!AutoSaveLoadDataBase || file.isEmpty() || !QFileInfo(file).isFile())
        return;
    LoadDataBaseFile(file);
    Host.SetLabel(TStatusLabel::CurrentFileName,
                  QStringLiteral("Picture database successfully loaded. Ready."));
    Host.SetProgress(0);
}

// Saves only when auto save is on, the session asked for it, pictures are held and there is a file
// name.
void TDataBaseCommands::SaveLastUsedDatabaseAtExit() {
    const QString file = LastUsedDatabaseFileName();
    if (!AutoSaveLoadDataBase || !Session.SaveLastUsedDatabase() ||
        Session.SessionPictureObjects().empty() || file.isEmpty())
        return;
    // Pictures a search or refresh still works on, or that a stopped load left without a
    // picture, would make a broken or failing last used database.
    if (Session.Busy())
        return;
    for (const TLumoObject& o : Session.SessionPictureObjects())
        if (!o.ImageObject)
            return;
    SaveDataBaseFile(file, QStringLiteral("Last used picture database"));
}

// Pointers into Rows, in row order, which stay valid until Rows changes.
std::vector<const TSearchDatabase*> TDataBaseCommands::CheckedDatabases() const {
    std::vector<const TSearchDatabase*> checked;
    for (const auto& row : Rows)
        if (row->Checked)
            checked.push_back(row.get());
    return checked;
}
