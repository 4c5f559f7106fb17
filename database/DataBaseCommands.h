#pragma once
// The main window's picture database commands: loading, appending, saving and clearing the
// current picture database (the session's held pictures), the database list and its commands,
// the last used database at start and exit, and the refresh of a listed database. They run on
// the main thread and report through the session's host; they raise nothing to their callers.

#include "database/DataBaseList.h"
#include "database/PictureDataBaseFile.h"
#include "search/SearchSession.h"
#include "search/SearchWorkers.h"

#include <QElapsedTimer>

#include <atomic>
#include <memory>
#include <vector>

// The file and text dialogs the database commands open.
class TDataBaseDialogs {
public:
    virtual ~TDataBaseDialogs() = default;
    // The open and save dialogs for "*.lkwdb"; an empty name when cancelled.
    virtual QString OpenDataBaseFileName() = 0;
    virtual QString SaveDataBaseFileName() = 0;
    // An input box; false when cancelled.
    virtual bool InputQuery(const QString& Caption, const QString& Prompt, QString& Value) = 0;
};

class TRefreshThread;

class TDataBaseCommands : public TSearchDatabaseList {
public:
    TDataBaseCommands(TSearchSession& Session, TSearchHost& Host, TDataBaseDialogs& Dialogs);
    ~TDataBaseCommands() override;

    // ListViewDataBases: rows in the order they were added; each owns its database.
    std::vector<std::unique_ptr<TDataBaseListEntry>> Rows;
    // The selected row of the list, -1 for none.
    int32_t SelectedRow = -1;
    // "Automatically save and load last picture database on program startup".
    bool AutoSaveLoadDataBase = false;
    // Where the list file lives; the configuration folder's list file unless set.
    QString ListFileName;

    // The current picture database.
    bool DataBaseProgress(uint8_t Kind, int32_t Index, int32_t Last, const QString& FileName);
    void LoadDataBaseFile(const QString& FileName);
    void LoadDataBaseFileAppend(const QString& FileName);
    void SaveDataBaseFile(const QString& FileName, const QString& DataBaseName);

    // The list.
    bool AddPictureDataBaseToList(const QString& FileName, bool ItemChecked);
    void LoadDataBaseList();
    void SaveDataBaseList();
    void AddDatabaseFile1Click();
    void DeleteDatabase1Click();
    void ListViewDataBasesEdited(int32_t Row, const QString& NewCaption);
    void LoadDataBase1Click();
    void SaveDataBase1Click();
    void AppendDatabase1Click();
    void SaveDataBase(bool AddToListForced) override;
    void ClearDatabase1Click();

    // Start-up and exit.
    void LoadLastUsedDatabase();
    void SaveLastUsedDatabaseAtExit();

    // Refresh of the selected row's database from its folder.
    void RescanDatabasesFolder1Click();
    void TerminateRefreshThreads() { Session.TerminateRefreshThreads(); }
    bool Refreshing() const { return FRefreshDataBase != nullptr; }
    // The database being refreshed, from its walk to the end of its load stage.
    const TPictureDataBase* RefreshDataBase() const { return FRefreshDataBase; }
    std::span<const std::unique_ptr<TWorkerThread>> RefreshThreads() const {
        return Session.RefreshThreads();
    }
    // Entries the refresh workers loaded (again) in the running or last refresh.
    int32_t RefreshReloadCount() const { return FRefreshReloadCount.load(); }

    std::vector<const TSearchDatabase*> CheckedDatabases() const override;

private:
    friend class TRefreshThread;

    void ShowDone(const QString& Status);
    void ShowLoaded(const QString& Status, qsizetype PicturesFound);
    void ShowLoadError(const QString& Message);
    void ShowSaveError(const QString& Message);
    TPictureDataBaseProgress Progress();

    TSearchSession& Session;
    TSearchHost& Host;
    TDataBaseDialogs& Dialogs;
    QElapsedTimer FLastProgress;
    TPictureDataBase* FRefreshDataBase = nullptr;
    std::atomic<int32_t> FRefreshReloadCount{0};
};

// One refresh worker: a load worker of a search over the database being refreshed that loads
// only the entries whose file changed (or that have no picture yet).
class TRefreshThread : public TLoadThread {
public:
    TRefreshThread(TDataBaseCommands& Commands, TSearchShared& Shared,
                   const TLoadThreadParameters& Parameters);

protected:
    bool PrepareEntry(TLumoObject& Entry, uint64_t LastWriteTime) override;
    void EntryStored() override;

private:
    TDataBaseCommands& FCommands;
};
