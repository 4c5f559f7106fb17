/*
 * Checks before a save whether a database file can be created at a path. Each obstacle is turned
 * into the system's message for the matching errno, and an empty result means none was found.
 */
#include "database/DataBaseOutput.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
QString Problem(const QString& FileName, int Error) {
    return FileName + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(Error));
}
} // namespace

QString DataBaseOutputProblem(const QString& FileName) {
    const QFileInfo target(FileName);
    if (target.isDir())
        return Problem(FileName, EISDIR);
    const QFileInfo folder(target.absolutePath());
    if (!folder.exists())
        return Problem(FileName, ENOENT);
    if (!folder.isDir())
        return Problem(FileName, ENOTDIR);
    // Only making a file there tells for certain (read-only file systems, permissions, quotas).
    QByteArray probe =
        QFile::encodeName(target.absolutePath() + QStringLiteral("/.lookwise-XXXXXX"));
    // mkstemp replaces the XXXXXX with a unique name and creates the file. It is closed and
    // unlinked at once, so the probe leaves nothing behind.
    const int fd = mkstemp(probe.data());
    if (fd < 0)
        return Problem(FileName, errno);
    close(fd);
    unlink(probe.constData());
    // An existing target must also pass a write-permission check, and access sets errno for the
    // message.
    if (target.exists() && access(QFile::encodeName(FileName).constData(), W_OK) != 0)
        return Problem(FileName, errno);
    return QString();
}
