#pragma once
// The folder walker: walks one folder tree, or every drive of chosen kinds, depth-first and
// hands each file to callbacks. Within a folder all subfolders come first (each walked
// completely), then the folder's own files, both in the order the file system returns them.
// Dot-folders are hidden and never entered, folder symlinks are not followed, and only
// regular files (or links to them) are handed on, so a FIFO or device never reaches a loader.

#include "platform/DriveRoots.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class TFilesProcess;

// The Boolean results of the callbacks are not used by the walker. Abort is the walker's own
// cancel flag: setting it stops the walk before the next directory entry.
using TFileProcessCallback = std::function<bool(TFilesProcess* Sender, const QString& FileName,
                                                int64_t Progress, bool& Abort)>;
using TFileCountProgressCallback =
    std::function<bool(TFilesProcess* Sender, int64_t Progress, bool& Abort)>;
using TFileAcceptCallback =
    std::function<bool(TFilesProcess* Sender, const QString& FileName, bool& Abort, bool& Accept)>;
using TNotifyEvent = std::function<void(TFilesProcess* Sender)>;

class TFilesProcess {
public:
    TFilesProcess() = default;

    // Root folder; empty walks every drive whose kind is in MediaTypes, each without crossing
    // into other mounted file systems.
    QString Path;
    QString Criteria = QStringLiteral("*.*");
    bool Recurse = true;
    TMediaTypesSet MediaTypes = MediaTypeBit(mtDRIVE_FIXED);
    TFileProcessCallback FileProcessCallback;
    TFileCountProgressCallback FileCountProgressCallback;
    TNotifyEvent OnProcessingFinished;
    TFileAcceptCallback OnFileAcceptCallback;

    // Walks and calls FileProcessCallback for every accepted file; true when the walk ended
    // normally (also when cancelled), false when an exception escaped.
    bool Execute();
    // Walks the same way without FileProcessCallback and returns the number of accepted files.
    int64_t Count();

    // The recursive steps of Execute and Count; each returns its subtree's accepted files.
    int32_t RecurseProcess(const QString& DirPath, const QString& Criteria, bool Recurse);
    int32_t CountFiles(const QString& DirPath, const QString& Criteria, bool Recurse);

    int64_t FileCount() const { return fFileCount; }
    bool Cancelled() const { return fCancel; }
    // Folders the walk could not open (no permission, a path too long for the system, ...),
    // each with the system's reason: how many, and the first few.
    int64_t SkippedFolderCount() const { return fSkippedFolderCount; }
    const QStringList& SkippedFolders() const { return fSkippedFolders; }

private:
    template <typename OnFile>
    int32_t Walk(const QString& DirPath, const QString& Criteria, bool Recurse, OnFile&& File);
    QStringList Roots() const;
    // Runs Walk for each root, noting the root's device when walking every drive.
    template <typename WalkRoot> void ForEachRoot(WalkRoot&& Walk);
    bool MatchesCriteria(const QString& Name, const QString& Criteria) const;

    void FolderSkipped(const QString& DirPath, int Error);

    int64_t fSkippedFolderCount = 0;
    QStringList fSkippedFolders;
    int64_t fProgress = 0;
    int64_t fFileCount = 0;
    bool fCancel = false;
    // Device of the drive being walked when walking every drive; 0 for a folder walk.
    uint64_t fRootDevice = 0;
};
