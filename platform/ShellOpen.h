#pragma once
// Asking the desktop to open a file with its default application, to show the folder of a file,
// or to open a web page. Every request goes through one replaceable handler, so tests can catch
// the requests without launching anything.

#include <QString>
#include <QUrl>

#include <functional>

// Receives every request; returns whether the desktop accepted it.
using TShellOpenHandler = std::function<bool(const QUrl& Url)>;

// Replaces the handler; nullptr restores the desktop's (QDesktopServices, which needs a
// QGuiApplication: without one every request fails).
void SetShellOpenHandler(TShellOpenHandler Handler);

bool OpenWithDefaultApplication(const QString& FileName);
// Opens the folder part of FileName: everything up to and including its last separator.
bool OpenContainingFolder(const QString& FileName);
bool OpenUrl(const QUrl& Url);
