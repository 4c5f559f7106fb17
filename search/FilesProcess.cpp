/*
 * Walks folders for files whose names match a wildcard mask, either below Path or below every
 * drive root of MediaTypes. Execute and Count reset the counters, walk each root through
 * ForEachRoot and then call OnProcessingFinished. Walk lists a folder's subfolders first and then
 * its files, checking fCancel before every entry. Folders that cannot be opened are counted, and
 * the first three are kept with their errors. On a drive walk, fRootDevice keeps the walk on the
 * root's file system.
 */
#include "search/FilesProcess.h"

#include "platform/FileNames.h"
#include "platform/Logging.h"

#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace {

// Closes the directory stream on every way out.
struct TDirStream {
    DIR* Dir = nullptr;
    explicit TDirStream(const QString& Path) : Dir(opendir(EncodeFileName(Path).constData())) {}
    ~TDirStream() {
        if (Dir)
            closedir(Dir);
    }
    TDirStream(const TDirStream&) = delete;
    TDirStream& operator=(const TDirStream&) = delete;
};

bool IsDotOrDotDot(const char* Name) {
    // True for "." and ".." only.
    return Name[0] == '.' && (Name[1] == 0 || (Name[1] == '.' && Name[2] == 0));
}

} // namespace

QStringList TFilesProcess::Roots() const {
    if (!Path.isEmpty())
        return {Path};
    return DriveRoots(MediaTypes);
}

bool TFilesProcess::MatchesCriteria(const QString& Name, const QString& Criteria) const {
    // "*.*" takes every name, with or without a dot, as the Windows mask does.
    if (Criteria.isEmpty() || Criteria == QLatin1String("*.*") || Criteria == QLatin1String("*"))
        return true;
    // The wildcard is matched against the whole name, case ignored, so "*.jpg" takes "A.JPG" but
    // not "a.jpg.bak".
    return QRegularExpression::fromWildcard(Criteria, Qt::CaseInsensitive).match(Name).hasMatch();
}

template <typename OnFile>
int32_t TFilesProcess::Walk(const QString& DirPath, const QString& Criteria, bool Recurse,
                            OnFile&& File) {
    const QString dir = DirPath.endsWith(QLatin1Char('/')) ? DirPath : DirPath + QLatin1Char('/');
    int32_t count = 0;
    // The subfolder pass comes first, so the files of deeper folders are handled before this
    // folder's own files.
    if (Recurse) {
        TDirStream stream(dir);
        while (stream.Dir) {
            if (fCancel)
                return 0;
            const dirent* entry = readdir(stream.Dir);
            if (!entry)
                break;
            // Dot-folders are the hidden folders; "." and ".." are among them.
            if (entry->d_name[0] == '.')
                continue;
            const QString full = dir + DecodeFileName(entry->d_name);
            bool isDir = entry->d_type == DT_DIR;
            // lstat is needed when the entry gives no type, or on a drive walk to read the
            // folder's device. A link to a folder is not a folder to lstat, so links are never
            // descended.
            if (entry->d_type == DT_UNKNOWN || (isDir && fRootDevice != 0)) {
                struct stat st {};
                if (lstat(EncodeFileName(full).constData(), &st) != 0)
                    continue;
                isDir = S_ISDIR(st.st_mode);
                // A folder on another device, such as a mounted file system, is left out of this
                // root's walk.
                if (isDir && fRootDevice != 0 && static_cast<uint64_t>(st.st_dev) != fRootDevice)
                    continue;
            }
            if (isDir)
                count += Walk(full + QLatin1Char('/'), Criteria, Recurse, File);
        }
    }
    // The folder is opened a second time for its files; only this opening reports a failure, so
    // each folder is reported at most once.
    TDirStream stream(dir);
    if (!stream.Dir)
        FolderSkipped(dir, errno);
    while (stream.Dir) {
        if (fCancel)
            return count;
        const dirent* entry = readdir(stream.Dir);
        if (!entry)
            break;
        // Folders typed as such are skipped here; a folder with an unknown type fails the
        // regular-file test below.
        if (IsDotOrDotDot(entry->d_name) || entry->d_type == DT_DIR)
            continue;
        const QString name = DecodeFileName(entry->d_name);
        const QString full = dir + name;
        if (entry->d_type != DT_REG) {
            // Links, and entries of file systems that give no type, count when they lead to a
            // regular file.
            struct stat st {};
            // stat follows links, so a link counts when it leads to a regular file.
            if (stat(EncodeFileName(full).constData(), &st) != 0 || !S_ISREG(st.st_mode))
                continue;
        }
        if (!MatchesCriteria(name, Criteria))
            continue;
        File(full, count);
    }
    return count;
}

void TFilesProcess::FolderSkipped(const QString& DirPath, int Error) {
    // A folder that went away since it was listed was not skipped; it is just gone.
    if (Error == ENOENT)
        return;
    // Every skipped folder is counted, but only the first three are kept as text.
    constexpr qsizetype Kept = 3;
    ++fSkippedFolderCount;
    if (fSkippedFolders.size() < Kept)
        fSkippedFolders.append(DirPath + QStringLiteral(" (") +
                               QString::fromLocal8Bit(std::strerror(Error)) + QLatin1Char(')'));
}

int32_t TFilesProcess::RecurseProcess(const QString& DirPath, const QString& Criteria,
                                      bool Recurse) {
    TSwallowedExceptions swallowed(lcSearch, "folder walk");
    return Walk(DirPath, Criteria, Recurse, [&](const QString& FileName, int32_t& Count) {
        // Each file has its own try block, so a throwing callback loses only that file and the
        // walk goes on.
        try {
            bool accept = true;
            if (OnFileAcceptCallback)
                OnFileAcceptCallback(this, FileName, fCancel, accept);
            if (accept) {
                ++Count;
                if (FileProcessCallback)
                    FileProcessCallback(this, FileName, Count, fCancel);
            }
        } catch (...) {
            // A failing callback skips this file only.
            swallowed.Swallowed();
        }
    });
}

int32_t TFilesProcess::CountFiles(const QString& DirPath, const QString& Criteria, bool Recurse) {
    TSwallowedExceptions swallowed(lcSearch, "folder count");
    return Walk(DirPath, Criteria, Recurse, [&](const QString& FileName, int32_t& Count) {
        try {
            bool accept = true;
            if (OnFileAcceptCallback)
                OnFileAcceptCallback(this, FileName, fCancel, accept);
            if (accept) {
                ++Count;
                ++fFileCount;
            }
            // Progress is reported after every matching file, accepted or not, with the running
            // total across all roots.
            if (FileCountProgressCallback)
                FileCountProgressCallback(this, fFileCount, fCancel);
        } catch (...) {
            swallowed.Swallowed();
        }
    });
}

template <typename WalkRoot> void TFilesProcess::ForEachRoot(WalkRoot&& Walk) {
    for (const QString& root : Roots()) {
        // Walking every drive keeps each walk on its own file system.
        fRootDevice = 0;
        if (Path.isEmpty()) {
            struct stat st {};
            if (stat(EncodeFileName(root).constData(), &st) == 0)
                fRootDevice = static_cast<uint64_t>(st.st_dev);
        }
        Walk(root);
        if (fCancel)
            break;
    }
}

bool TFilesProcess::Execute() {
    fProgress = 0;
    fFileCount = 0;
    fCancel = false;
    fSkippedFolderCount = 0;
    fSkippedFolders.clear();
    bool ok = true;
    try {
        // The file counts returned by RecurseProcess are not used; only an exception that escapes
        // the walk makes the result false.
        ForEachRoot([this](const QString& Root) { RecurseProcess(Root, Criteria, Recurse); });
    } catch (...) {
        ok = false;
    }
    fRootDevice = 0;
    if (OnProcessingFinished)
        OnProcessingFinished(this);
    return ok;
}

int64_t TFilesProcess::Count() {
    fProgress = 0;
    fFileCount = 0;
    fCancel = false;
    fSkippedFolderCount = 0;
    fSkippedFolders.clear();
    try {
        ForEachRoot([this](const QString& Root) { CountFiles(Root, Criteria, Recurse); });
    } catch (...) {
    }
    fRootDevice = 0;
    if (OnProcessingFinished)
        OnProcessingFinished(this);
    // The total of accepted files across every root walked, including a partial count when the
    // walk was cancelled or threw.
    return fFileCount;
}
