// The refresh of a listed picture database: vanished files are dropped, new files of its folder
// added, and new or changed pictures loaded again on worker threads; the database is then
// written back and read again.

#include "database/DataBaseCommands.h"

#include "picture/PictureLoad.h"
#include "platform/FileInfo.h"
#include "platform/SystemInfo.h"
#include "search/DebugLoadCrashFile.h"
#include "search/FilesProcess.h"

#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <thread>

namespace {
struct TRunningGuard {
    std::atomic<int32_t>& Counter;
    ~TRunningGuard() { Counter.fetch_sub(1); }
};
} // namespace

TRefreshThread::TRefreshThread(TDataBaseCommands& Commands, TSearchShared& Shared,
                               const TLoadThreadParameters& Parameters)
    : FCommands(Commands), FShared(Shared), FParameters(Parameters) {
    Start(TThreadPriority::Idle);
}

TRefreshThread::~TRefreshThread() {
    Terminate();
    WaitFor();
}

void TRefreshThread::Execute() {
    TRunningGuard running{FShared.RunningLoadThreads};
    TPictureDataBase* db = FCommands.RefreshDataBase;
    if (!db)
        return;
    const int64_t count = db->FileNames.size();
    int64_t index = -1;
    while (index < count && !Terminated()) {
        index = FShared.LoadIndex.fetch_add(1) + 1;
        if (index >= count)
            break;
        const QString& fileName = db->FileNames.at(index);
        if (FParameters.TargetHandle)
            FParameters.TargetHandle->Post(std::make_unique<TWorkLoadMessage>(fileName));
        const uint64_t lastWrite = FileLastWriteTime(fileName);
        if (Terminated())
            return;

        TLumoObject& entry = db->PictureObjects[size_t(index)];
        const bool reload = entry.FileLastModifiedTFileTime != lastWrite || !entry.ImageObject;
        TLumoObject object;
        if (reload) {
            // Only this worker touches the claimed entry, so its old picture can go unlocked.
            LumoFreeObject(entry);
            object.FileName = reinterpret_cast<const char16_t*>(fileName.constData());
            object.FileLastModifiedTFileTime = lastWrite;
            LumoLoadObject(object, FShared.LoadParameters, false);
        }
        const int64_t size = FileSizeOf(fileName);
        {
            std::lock_guard<std::mutex> lock(FShared.WorkLock);
            if (reload) {
                entry = object;
                FCommands.RefreshReloadCount.fetch_add(1);
            }
            FShared.WorkDone.fetch_add(1);
            FShared.LoadedBytes.fetch_add(size > 0 ? size : 0);
        }
        if (Terminated())
            return;
    }
}

void TDataBaseCommands::TerminateRefreshThreads() {
    for (auto& t : RefreshThreads)
        if (t)
            t->Terminate();
    for (auto& t : RefreshThreads)
        if (t)
            t->WaitFor();
    RefreshThreads.clear();
}

void TDataBaseCommands::RescanDatabasesFolder1Click() {
    if (SelectedRow < 0 || size_t(SelectedRow) >= Rows.size())
        return;
    if (Busy())
        return;
    TDataBaseListEntry& row = *Rows[size_t(SelectedRow)];
    TPictureDataBase& D = *row.DataBase;
    const auto pump = [this] { Session.ProcessPendingMessages(); };

    // Removal of vanished files.
    Host.SetLabel(TStatusLabel::CurrentFileName,
                  QStringLiteral("Checking non-existing picture files..."));
    pump();
    int32_t removed = 0;
    for (qsizetype i = D.FileNames.size() - 1; i >= 0; --i) {
        if (QFileInfo::exists(D.FileNames.at(i)))
            continue;
        D.DeleteEntry(i);
        ++removed;
    }

    // Addition of new files. The walk keeps the window responsive and honours Stop.
    Host.SetLabel(TStatusLabel::CurrentFileName, QStringLiteral("Checking new picture files..."));
    pump();
    const qsizetype before = D.FileNames.size();
    Session.Extensions = CreateExtensionList(Session.FileTypes);
    Session.FileCount = 0;
    Session.AbortProcessing = false;
    RefreshDataBase = &D;
    QElapsedTimer walkPump;
    walkPump.start();
    TFilesProcess walker;
    walker.Path = D.RootFolder;
    walker.FileProcessCallback = [&](TFilesProcess*, const QString& FileName, int64_t,
                                     bool& Abort) {
        if (IsPictureFile(FileName, Session.Extensions) &&
            !FileAlreadyOnList(FileName, D.FileNames)) {
            D.FileNames.append(FileName);
            D.PictureObjects.push_back(TLumoObject{});
            ++Session.FileCount;
        }
        if (walkPump.elapsed() >= 50) {
            pump();
            walkPump.restart();
        }
        if (Session.AbortProcessing)
            Abort = true;
        return true;
    };
    walker.Execute();
    const int32_t added = int32_t(D.FileNames.size() - before);
    D.PictureObjects.resize(size_t(D.FileNames.size()));
    if (Session.AbortProcessing) {
        RefreshDataBase = nullptr;
        return;
    }

    // The pictures are loaded at the database's size whatever the window is set to.
    if (!Session.DebugLoadCrashFileName.isEmpty())
        QFile::remove(Session.DebugLoadCrashFileName);
    Session.LoadIndex = -1;
    Session.LoadParameters = {1, D.Dimensions.Width, D.Dimensions.Height, Session.Resampler};
    Session.ProcessingDimensions = D.Dimensions;
    Host.SetLabel(TStatusLabel::WorkLeft, QStringLiteral("0"));
    Host.SetProgress(0);
    Session.AbortProcessing = false;
    Session.ProcessingStart = Session.TotalProcessingStart = Now();
    RefreshReloadCount = 0;
    const int32_t n = ProcessorCount();

    Session.LoadWorkTotal = D.FileNames.size();
    Host.SetLabel(TStatusLabel::WorkLeft, QString::number(Session.LoadWorkTotal));
    Session.WorkDone = 0;
    Session.TotalBytes = 0;
    QElapsedTimer ui;
    ui.start();
    for (qsizetype i = 0; i < D.FileNames.size(); ++i) {
        const int64_t size = FileSizeOf(D.FileNames.at(i));
        Session.TotalBytes += size > 0 ? size : 0;
        if (ui.elapsed() >= 50) {
            Host.SetLabel(TStatusLabel::WorkLeft, QString::number(D.FileNames.size() - i - 1));
            ui.restart();
            pump();
        }
    }
    Host.SetLabel(TStatusLabel::WorkLeft, QStringLiteral("0"));
    pump();

    Session.LoadedBytes = 0;
    TLoadThreadParameters parameters;
    parameters.Step = n;
    parameters.TargetHandle = &Session.Messages;
    RefreshThreads.clear();
    Session.RunningLoadThreads = 0;
    for (int32_t i = 0; i < n; ++i) {
        parameters.ThreadNumber = i;
        Session.RunningLoadThreads.fetch_add(1);
        RefreshThreads.push_back(std::make_unique<TRefreshThread>(*this, Session, parameters));
    }

    pump();
    while (Session.RunningLoadThreads.load() != 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        pump();
        if (Session.AbortProcessing) {
            TerminateRefreshThreads();
            RefreshDataBase = nullptr;
            return;
        }
        Session.UpdateLoadProgressInfo();
    }

    Host.SetProgress(100);
    Host.SetLabel(TStatusLabel::WorkLeft, QStringLiteral("0"));
    RefreshDataBase = nullptr;
    TerminateRefreshThreads();
    // Worker messages still queued name files of this refresh; they only move labels.
    pump();

    try {
        WritePictureDataBase(D.FileName, D.DataBaseName, D.FileNames, D.PictureObjects,
                             D.Dimensions.Width, D.Dimensions.Height, D.RootFolder, Progress());
    } catch (const std::exception& e) {
        // D stays refreshed in memory; the file keeps its previous content.
        ShowSaveError(ExceptionText(e));
        return;
    }

    D.ClearPictures();
    try {
        ReadPictureDataBase(D.FileName, D.DataBaseName, D.FileNames, D.PictureObjects,
                            Session.LoadParameters.Width, Session.LoadParameters.Height,
                            D.RootFolder, D.Dimensions.Width, D.Dimensions.Height, Progress());
    } catch (const std::exception& e) {
        ShowLoadError(ExceptionText(e));
        return;
    }
    const int32_t updated = RefreshReloadCount.load() - added;
    ShowLoaded(QStringLiteral("Picture database successfully updated. Added ") +
                   QString::number(added) + QStringLiteral(" entries, removed ") +
                   QString::number(removed) + QStringLiteral(" entries, updated ") +
                   QString::number(updated) + QStringLiteral(" entries."),
               D.FileNames.size());
}
