#pragma once
// Moving files to the desktop's trash (the freedesktop trash on Linux), from where the user can
// restore them. Nothing here ever deletes a file: a file that cannot be moved stays where it is
// and is reported with the reason.

#include <QString>
#include <QStringList>

#include <vector>

struct TTrashFailure {
    QString FileName;
    QString Reason; // the system's reason, ready to show after the file name
};

// Moves one file (or folder) to the trash; false with Reason set when it stayed where it was.
bool MoveFileToTrash(const QString& FileName, QString* Reason = nullptr);

// Moves each file to the trash; the files that stayed where they were, in the given order.
std::vector<TTrashFailure> MoveFilesToTrash(const QStringList& FileNames);
