/*
 * Provides the actions of a picture's context menu: open, show folder, copy path, rename and
 * trash. Each action is a separate function that reports failure through an optional error text.
 * ShowFileContextMenu runs the menu, asks the user through TPrompts where needed, shows any error
 * and tells the caller what changed.
 */
#include "review/FileContextMenu.h"

#include "platform/ShellOpen.h"
#include "platform/Trash.h"
#include "review/Prompts.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

namespace {

bool IsRegularFile(const QString& FileName) {
    const QFileInfo info(FileName);
    // isFile follows links, so a link to a regular file counts; an empty name never does.
    return !FileName.isEmpty() && info.exists() && info.isFile();
}

void SetError(QString* Error, const QString& Text) {
    if (Error)
        *Error = Text;
}

} // namespace

bool OpenPictureFile(const QString& FileName, QString* Error) {
    if (!IsRegularFile(FileName)) {
        SetError(Error, QStringLiteral("File not found: ") + FileName);
        return false;
    }
    if (OpenWithDefaultApplication(FileName))
        return true;
    SetError(Error, QStringLiteral("No application could open ") + FileName);
    return false;
}

bool OpenPictureFolder(const QString& FileName, QString* Error) {
    // Only the folder must exist, so the folder of a file removed since can still be shown.
    if (!QFileInfo(FileName).absoluteDir().exists()) {
        SetError(Error, QStringLiteral("Folder not found: ") + QFileInfo(FileName).absolutePath());
        return false;
    }
    if (OpenContainingFolder(FileName))
        return true;
    SetError(Error, QStringLiteral("No application could open the folder ") +
                        QFileInfo(FileName).absolutePath());
    return false;
}

void CopyPathToClipboard(const QString& FileName) {
    QGuiApplication::clipboard()->setText(QDir::toNativeSeparators(FileName));
}

bool RenamePictureFile(const QString& FileName, const QString& NewName, QString& NewFileName,
                       QString* Error) {
    // Rejects names that are not a single entry of the same folder: empty, "." and "..", or any
    // name with '/' or NUL, such as "a/b".
    if (NewName.isEmpty() || NewName == QLatin1String(".") || NewName == QLatin1String("..") ||
        NewName.contains(QLatin1Char('/')) || NewName.contains(QChar(0))) {
        SetError(Error, QStringLiteral("\"%1\" is not a valid file name.").arg(NewName));
        return false;
    }
    if (!IsRegularFile(FileName)) {
        SetError(Error, QStringLiteral("File not found: ") + FileName);
        return false;
    }
    const QFileInfo info(FileName);
    const QString target = info.absoluteDir().filePath(NewName);
    // Renaming to the current name succeeds without touching the disk and still sets NewFileName.
    if (target == info.absoluteFilePath()) {
        NewFileName = target;
        return true;
    }
    // The kernel refuses to replace an existing name, so a file appearing meanwhile is kept.
    const QByteArray from = QFile::encodeName(info.absoluteFilePath());
    const QByteArray to = QFile::encodeName(target);
    // With RENAME_NOREPLACE the call fails with EEXIST instead of replacing an existing target.
    int rc = renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
    // EINVAL means the file system lacks no-replace renames; the check includes a dangling link,
    // which QFileInfo::exists reports as absent.
    if (rc != 0 && errno == EINVAL) {
        // File systems without no-replace renames: check, then rename.
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
            errno = EEXIST;
        else
            rc = std::rename(from.constData(), to.constData());
    }
    if (rc != 0) {
        // errno is copied before building the message, since the string calls may change it.
        const int err = errno;
        SetError(Error, err == EEXIST
                            ? QStringLiteral("A file named \"%1\" already exists.").arg(NewName)
                            : QStringLiteral("Could not rename %1: %2")
                                  .arg(FileName, QString::fromLocal8Bit(std::strerror(err))));
        return false;
    }
    NewFileName = target;
    return true;
}

bool TrashPictureFile(const QString& FileName, QString* Error) {
    QString reason;
    if (MoveFileToTrash(FileName, &reason))
        return true;
    SetError(Error, QStringLiteral("Could not move %1 to the trash: %2").arg(FileName, reason));
    return false;
}

TFileMenuOutcome ShowFileContextMenu(QWidget* Parent, const QString& FileName,
                                     const QPoint& GlobalPos, TPrompts& Prompts) {
    TFileMenuOutcome outcome;
    // For anything but a regular file no menu appears and the outcome comes back untouched.
    if (!IsRegularFile(FileName))
        return outcome;
    QMenu menu(Parent);
    QAction* open = menu.addAction(QStringLiteral("&Open"));
    QAction* folder = menu.addAction(QStringLiteral("Open containing &folder"));
    QAction* copy = menu.addAction(QStringLiteral("&Copy path"));
    menu.addSeparator();
    QAction* rename = menu.addAction(QStringLiteral("&Rename..."));
    QAction* trash = menu.addAction(QStringLiteral("Move to &trash"));
    // exec blocks until the user chooses; dismissing returns nullptr, which matches no action.
    QAction* chosen = menu.exec(GlobalPos);
    QString error;
    if (chosen == open) {
        if (OpenPictureFile(FileName, &error))
            outcome.Kind = TFileMenuOutcome::Opened;
    } else if (chosen == folder) {
        if (OpenPictureFolder(FileName, &error))
            outcome.Kind = TFileMenuOutcome::FolderOpened;
    } else if (chosen == copy) {
        CopyPathToClipboard(FileName);
        outcome.Kind = TFileMenuOutcome::PathCopied;
    } else if (chosen == rename) {
        QString name = QFileInfo(FileName).fileName();
        // The prompt starts with the current file name; a cancelled prompt renames nothing and
        // reports no error.
        if (Prompts.InputQuery(QStringLiteral("Rename"), QStringLiteral("New file name:"), name) &&
            RenamePictureFile(FileName, name, outcome.NewFileName, &error))
            outcome.Kind = TFileMenuOutcome::Renamed;
    } else if (chosen == trash) {
        // Only a Yes answer moves the file; No leaves the outcome and the error unchanged.
        if (Prompts.MessageBox(QStringLiteral("Move %1 to the trash?").arg(FileName),
                               TMessageKind::Confirmation, mbYes | mbNo) == TModalResult::Yes &&
            TrashPictureFile(FileName, &error))
            outcome.Kind = TFileMenuOutcome::Trashed;
    }
    // At most one error box, and only when a chosen action failed.
    if (!error.isEmpty())
        Prompts.MessageBox(error, TMessageKind::Error, mbOK);
    return outcome;
}
