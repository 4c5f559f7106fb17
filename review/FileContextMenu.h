#pragma once
// The file menu the results list, the panes and the full-screen compare show for one picture
// file: open it, open its folder, copy its path, rename it, move it to the trash. It stands in
// for a desktop shell's context menu, which Linux does not have.

#include <QPoint>
#include <QString>

class QWidget;
class TPrompts;

// What the menu did, so its caller can follow a renamed or removed file.
struct TFileMenuOutcome {
    enum TKind { None, Opened, FolderOpened, PathCopied, Renamed, Trashed };
    TKind Kind = None;
    QString NewFileName; // for Renamed: the file's new full path
};

// Shows the menu at a global point for a regular file and runs the command chosen. Failures are
// shown through Prompts. Nothing happens (None) when the name is not a regular file.
TFileMenuOutcome ShowFileContextMenu(QWidget* Parent, const QString& FileName,
                                     const QPoint& GlobalPos, TPrompts& Prompts);

// The menu's commands on their own, for callers with their own menu or keys. Each returns false
// and sets Error (a sentence for a message box) on failure.
bool OpenPictureFile(const QString& FileName, QString* Error = nullptr);
bool OpenPictureFolder(const QString& FileName, QString* Error = nullptr);
void CopyPathToClipboard(const QString& FileName);
// Gives the file a new name in its folder. Refuses an empty name, "." and "..", names holding
// "/" or NUL, and any name already taken (never overwrites); NewFileName gets the new path.
bool RenamePictureFile(const QString& FileName, const QString& NewName, QString& NewFileName,
                       QString* Error = nullptr);
// Moves one file to the trash (never deletes it for good).
bool TrashPictureFile(const QString& FileName, QString* Error = nullptr);
