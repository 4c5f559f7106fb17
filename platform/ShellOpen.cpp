#include "platform/ShellOpen.h"

#include "platform/FileNames.h"

#include <QDesktopServices>
#include <QGuiApplication>

#include <mutex>

namespace {

std::mutex HandlerLock;
TShellOpenHandler Handler;

// A file URL of the name's own bytes, so a name that is not UTF-8 still names its file.
QUrl FileUrl(const QString& FileName) {
    return QUrl::fromEncoded("file://" + EncodeFileName(FileName).toPercentEncoding("/"));
}

bool DesktopOpen(const QUrl& Url) {
    // Without a GUI application object the desktop services do not exist.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    return QDesktopServices::openUrl(Url);
}

} // namespace

void SetShellOpenHandler(TShellOpenHandler NewHandler) {
    std::lock_guard<std::mutex> lock(HandlerLock);
    Handler = std::move(NewHandler);
}

bool OpenUrl(const QUrl& Url) {
    if (!Url.isValid() || Url.isEmpty())
        return false;
    TShellOpenHandler handler;
    {
        std::lock_guard<std::mutex> lock(HandlerLock);
        handler = Handler;
    }
    return handler ? handler(Url) : DesktopOpen(Url);
}

bool OpenWithDefaultApplication(const QString& FileName) {
    if (FileName.isEmpty())
        return false;
    return OpenUrl(FileUrl(FileName));
}

bool OpenContainingFolder(const QString& FileName) {
    const qsizetype slash = FileName.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return false;
    return OpenUrl(FileUrl(FileName.left(slash + 1)));
}
