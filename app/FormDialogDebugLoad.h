#pragma once
// "Reminder": shown at start-up when a debug-mode search died while loading a picture. It names
// the picture from the crash file and offers to open it, show its folder or move it to the
// trash. OK leaves the crash file, so the reminder comes back at the next start until a search
// runs or the picture is removed here.

#include <QDialog>

class QLabel;
class TLinkButton;
class TPrompts;

class TFormDialogDebugLoad : public QDialog {
    Q_OBJECT
public:
    // PictureFileName is the crash file's first line; without a full path no links are shown.
    TFormDialogDebugLoad(const QString& PictureFileName, const QString& CrashFileName,
                         TPrompts& Prompts, QWidget* Parent);

    void LabelLinkOpenFileClick();
    void LabelOpenFolderClick();
    // Asks, moves the picture to the trash and only then removes the crash file; a picture
    // that stays is reported. The dialog stays open.
    void LabelDeleteClick();

    QLabel* LabelFileName = nullptr;
    TLinkButton* LabelLinkOpenFile = nullptr;
    TLinkButton* LabelOpenFolder = nullptr;
    TLinkButton* LabelDelete = nullptr;

private:
    QString FPictureFileName;
    QString FCrashFileName;
    TPrompts& FPrompts;
};
