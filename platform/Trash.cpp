#include "platform/Trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

bool Fail(QString* Reason, const QString& Text) {
    if (Reason)
        *Reason = Text;
    return false;
}

} // namespace

bool MoveFileToTrash(const QString& FileName, QString* Reason) {
    const QFileInfo info(FileName);
    if (FileName.isEmpty() || (!info.exists() && !info.isSymLink()))
        return Fail(Reason, QStringLiteral("The file does not exist."));
    // Without the data folder Qt reports success but moves the file into "files/" under the
    // current folder; with it the trash folders are created as needed.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty() || !QDir().mkpath(data))
        return Fail(Reason, QStringLiteral("The trash folder cannot be created: %1").arg(data));

    QFile file(FileName);
    if (!file.moveToTrash()) {
        const QString why = file.errorString();
        return Fail(Reason, why.isEmpty() || why == QLatin1String("Unknown error")
                                ? QStringLiteral("The file could not be moved to the trash.")
                                : why);
    }
    // When Qt cannot set up a trash folder it still reports success, having moved the file into
    // "files/" (and its record into "info/") under the current folder: undo that.
    const QString inTrash = file.fileName();
    if (QDir::isRelativePath(inTrash)) {
        const QFileInfo moved(inTrash);
        const QString base = moved.dir().path() + QStringLiteral("/..");
        if (!QFile::rename(inTrash, FileName))
            return Fail(Reason, QStringLiteral("The trash folder could not be set up; the file is "
                                               "now at %1")
                                    .arg(moved.absoluteFilePath()));
        QFile::remove(base + QStringLiteral("/info/") + moved.fileName() +
                      QStringLiteral(".trashinfo"));
        QDir().rmdir(base + QStringLiteral("/info"));
        QDir().rmdir(moved.dir().path());
        return Fail(Reason, QStringLiteral("The trash folder could not be set up."));
    }
    return true;
}

std::vector<TTrashFailure> MoveFilesToTrash(const QStringList& FileNames) {
    std::vector<TTrashFailure> failures;
    for (const QString& name : FileNames) {
        QString reason;
        if (!MoveFileToTrash(name, &reason))
            failures.push_back({name, reason});
    }
    return failures;
}
