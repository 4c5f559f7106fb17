#pragma once
// Support for the main window tests: a window that went through its start-up, work done while a
// modal dialog or a nested event loop runs, and the configuration file as the core reads it.

#include "search/Settings.h"

#include <QString>

#include <functional>

class QAction;
class QDialog;
class QWidget;
class TFormMain;

// Shows the window and runs what its start-up timers would run: settings, database list, the
// splash's end with its checks.
void RunStartup(TFormMain& Window);

// Runs Action on the next modal dialog as soon as it is shown, inside its event loop. The dialog
// is rejected afterwards unless Action closed it. Returns at once.
void OnModalDialog(std::function<void(QDialog* Dialog)> Action);

// Makes the window's Start search Folder and its subfolders instead of asking for a location.
void SearchFolderOnStart(TFormMain& Window, const QString& Folder);

// The window's action with this text (menu, toolbar and context menu captions); fails the test
// when there is none.
QAction* FindAction(QWidget* Window, const QString& Text);

// The configuration file as the core reads it.
TSettings StoredSettings();
void StoreSettings(const TSettings& Settings);
