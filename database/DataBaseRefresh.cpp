// The refresh of a listed picture database: vanished files are dropped, new files of its folder
// added, and new or changed pictures loaded again on worker threads; the database is then
// written back and read again.

#include "database/DataBaseCommands.h"

#include "platform/FileInfo.h"
#include "search/FilesProcess.h"

TRefreshThread::TRefreshThread(TDataBaseCommands& Commands, TSearchShared& Shared,
                               const TLoadThreadParameters& Parameters)
    : TLoadThread(Shared, Parameters), FCommands(Commands) {}

bool TRefreshThread::PrepareEntry(TLumoObject& Entry, uint64_t LastWriteTime) {
    if (Entry.FileLastModifiedTFileTime == LastWriteTime && Entry.ImageObject)
        return false;
    // Only this worker touches the claimed entry, so its old picture can go unlocked.
    LumoFreeObject(Entry);
    return true;
}

void TRefreshThread::EntryStored() {
    FCommands.FRefreshReloadCount.fetch_add(1);
}

void TDataBaseCommands::RescanDatabasesFolder1Click() {
    if (SelectedRow < 0 || size_t(SelectedRow) >= Rows.size())
        return;
    if (!Session.BeginRefresh())
        return;
    struct TRefreshEnd {
        TDataBaseCommands& C;
        ~TRefreshEnd() {
            C.FRefreshDataBase = nullptr;
            C.Session.EndRefresh();
        }
    } refreshEnd{*this};
    TDataBaseListEntry& row = *Rows[size_t(SelectedRow)];
    TPictureDataBase& D = *row.DataBase;
    const auto pump = [this] { Session.ProcessPendingMessages(); };

    // Removal of vanished files.
    Host.SetLabel(TStatusLabel::CurrentFileName,
                  QStringLiteral("Checking non-existing picture files..."));
    pump();
    // By the name's own bytes, as the walk found it.
    const int32_t removed =
        int32_t(D.RemoveEntries([](const QString& FileName) { return FileSizeOf(FileName) < 0; }));

    // Addition of new files. The walk keeps the window responsive and honours Stop.
    Host.SetLabel(TStatusLabel::CurrentFileName, QStringLiteral("Checking new picture files..."));
    pump();
    const qsizetype before = D.FileNames.size();
    TFileNameSet listed(D.FileNames);
    FRefreshDataBase = &D;
    QElapsedTimer walkPump;
    walkPump.start();
    TFilesProcess walker;
    walker.Path = D.RootFolder;
    walker.FileProcessCallback = [&](TFilesProcess*, const QString& FileName, int64_t,
                                     bool& Abort) {
        if (IsPictureFile(FileName, Session.Extensions()) && !listed.Contains(FileName)) {
            listed.Insert(FileName);
            D.FileNames.append(FileName);
            D.PictureObjects.emplace_back();
        }
        if (walkPump.elapsed() >= 50) {
            pump();
            walkPump.restart();
        }
        if (Session.AbortProcessing())
            Abort = true;
        return true;
    };
    walker.Execute();
    if (!Session.AbortProcessing())
        Session.ReportSkippedFolders(walker);
    const int32_t added = int32_t(D.FileNames.size() - before);
    D.PictureObjects.resize(size_t(D.FileNames.size()));
    if (Session.AbortProcessing())
        return;

    FRefreshReloadCount = 0;
    const bool completed = Session.RunRefreshStage(
        D.FileNames, D.PictureObjects, D.Dimensions,
        [this](TSearchShared& Shared, const TLoadThreadParameters& Parameters) {
            return std::unique_ptr<TWorkerThread>(
                StartWorker<TRefreshThread>(*this, Shared, Parameters));
        });
    FRefreshDataBase = nullptr;
    if (!completed)
        return;

    try {
        WritePictureDataBase(D.FileName, D.DataBaseName, D.FileNames, D.PictureObjects,
                             D.Dimensions.Width, D.Dimensions.Height, D.RootFolder, Progress());
    } catch (const std::exception& e) {
        // D stays refreshed in memory; the file keeps its previous content.
        ShowSaveError(ExceptionText(e));
        return;
    }

    D.ClearPictures();
    // Read back at the size it was loaded at, whatever the window was set to meanwhile.
    const TLumoDimensions dimensions = D.Dimensions;
    try {
        ReadPictureDataBase(D.FileName, D.DataBaseName, D.FileNames, D.PictureObjects,
                            dimensions.Width, dimensions.Height, D.RootFolder, D.Dimensions.Width,
                            D.Dimensions.Height, Progress());
    } catch (const std::exception& e) {
        ShowLoadError(ExceptionText(e));
        return;
    }
    const int32_t updated = FRefreshReloadCount.load() - added;
    ShowLoaded(QStringLiteral("Picture database successfully updated. Added ") +
                   QString::number(added) + QStringLiteral(" entries, removed ") +
                   QString::number(removed) + QStringLiteral(" entries, updated ") +
                   QString::number(updated) + QStringLiteral(" entries."),
               D.FileNames.size());
}
