/*
 * Maps three shell folder ids onto QStandardPaths locations and builds the configuration folder
 * and file name from them. ConfigFileName depends on ConfigFolder, which uses the per-user data
 * location unless LOOKWISE_CONFIG_DIR is set.
 */
#include "platform/SpecialFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString SpecialFolderPath(int Csidl) {
    QString path;
    switch (Csidl) {
    case CSIDL_PERSONAL:
        path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        break;
    case CSIDL_MYPICTURES:
        path = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        break;
    case CSIDL_LOCAL_APPDATA:
        path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        break;
    default:
        // Any other id gives the empty string.
        return QString();
    }
    // Trailing separators are stripped, but a bare "/" is kept.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    // A user folder set to the home folder is switched off, and one that is not an absolute
    // path names no folder at all.
    if (Csidl != CSIDL_LOCAL_APPDATA &&
        (QDir::isRelativePath(path) || QDir::cleanPath(path) == QDir::cleanPath(QDir::homePath())))
        return QString();
    return path;
}

QString ConfigFolder() {
    QString folder = qEnvironmentVariable("LOOKWISE_CONFIG_DIR");
    if (folder.isEmpty()) {
        const QString base = SpecialFolderPath(CSIDL_LOCAL_APPDATA);
        if (base.isEmpty())
            return QString();
        // A fixed subfolder of the per-user data location.
        folder = base + QStringLiteral("/Norvelt/Lookwise");
    }
    // A relative LOOKWISE_CONFIG_DIR is resolved against the current folder; mkpath creates
    // missing parents, and failure gives the empty string.
    folder = QDir::cleanPath(QDir(folder).absolutePath());
    if (!QDir().mkpath(folder))
        return QString();
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString ConfigFileName() {
    const QString folder = ConfigFolder();
    if (folder.isEmpty())
        return QString();
    QString name = QFileInfo(ProgramFilePath()).completeBaseName();
    // completeBaseName drops only the last suffix; "-cli" is then cut, so "lookwise-cli" becomes
    // "lookwise".
    if (name.endsWith(QLatin1String("-cli")))
        name.chop(4);
    if (name.isEmpty())
        name = QStringLiteral("lookwise");
    return folder + name + QStringLiteral(".ini");
}

QString ProgramFilePath() {
#if defined(Q_OS_LINUX)
    // The canonical path of /proc/self/exe resolves links to the real executable.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
#else
    return QCoreApplication::applicationFilePath();
#endif
}
