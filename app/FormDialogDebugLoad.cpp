/*
 * Builds the crash reminder dialog and handles its three link buttons. The constructor decides
 * once, from the picture path, whether it is usable: a non-empty absolute path is shown and gets
 * the open, show-folder and delete links, while anything else shows a placeholder and hides all
 * three. The open and folder links pass the stored path to the platform shell helpers. Delete runs
 * a confirm, trash, then crash-file removal sequence through the prompts object, which is held by
 * reference and must outlive the dialog.
 */
#include "app/FormDialogDebugLoad.h"

#include "app/AppIcons.h"
#include "app/LinkButton.h"
#include "platform/ShellOpen.h"
#include "platform/Trash.h"
#include "review/Prompts.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TFormDialogDebugLoad::TFormDialogDebugLoad(const QString& PictureFileName,
                                           const QString& CrashFileName, TPrompts& Prompts,
                                           QWidget* Parent)
    : QDialog(Parent), FPictureFileName(PictureFileName), FCrashFileName(CrashFileName),
      FPrompts(Prompts) {
    setObjectName(QStringLiteral("FormDialogDebugLoad"));
    setWindowTitle(QStringLiteral("Reminder"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    auto* GroupBox1 = new QGroupBox(QStringLiteral(" Information: "));
    auto* Image1 = new QLabel;
    // Uses the current style's warning icon at 48 pixels rather than one of the program's own
    // icons.
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));
    Image1->setAccessibleName(QStringLiteral("Warning"));
    auto* LabelDays = new QLabel(QStringLiteral("  Last time debug mode was used and the "
                                                "application crashed when processing the "
                                                "following file:"));
    LabelDays->setWordWrap(true);
    // Only an absolute path counts: "/home/u/a.jpg" is named, while a relative "a.jpg" is treated
    // like an empty first line.
    const bool named = !PictureFileName.isEmpty() && QDir::isAbsolutePath(PictureFileName);
    LabelFileName =
        new QLabel(named ? PictureFileName : QStringLiteral("(the crash file names no picture)"));
    LabelFileName->setWordWrap(true);
    // Plain text keeps a file name holding characters such as "<" or "&" from being read as rich
    // text.
    LabelFileName->setTextFormat(Qt::PlainText);
    // Selectable, so the path can be copied by hand even when the links are hidden or disabled.
    LabelFileName->setTextInteractionFlags(Qt::TextSelectableByMouse);
    LabelFileName->setAccessibleName(QStringLiteral("Picture file"));
    QFont bold = LabelFileName->font();
    bold.setWeight(QFont::DemiBold);
    LabelFileName->setFont(bold);
    auto* Label2 = new QLabel(QStringLiteral("  Please remove this file from the folder structure "
                                             "where searching for duplcate picture files and run "
                                             "the scan again!"));
    Label2->setWordWrap(true);
    LabelLinkOpenFile = new TLinkButton(
        QStringLiteral("Open this picture file with the system default application"));
    LabelOpenFolder =
        new TLinkButton(QStringLiteral("Show the folder where this picture file is located"));
    LabelDelete = new TLinkButton(QStringLiteral("Delete this picture file..."));
    connect(LabelLinkOpenFile, &QPushButton::clicked, this,
            &TFormDialogDebugLoad::LabelLinkOpenFileClick);
    connect(LabelOpenFolder, &QPushButton::clicked, this,
            &TFormDialogDebugLoad::LabelOpenFolderClick);
    connect(LabelDelete, &QPushButton::clicked, this, &TFormDialogDebugLoad::LabelDeleteClick);
    // Hidden rather than disabled, so a crash file without a usable path shows no links at all.
    for (TLinkButton* link : {LabelLinkOpenFile, LabelOpenFolder, LabelDelete})
        link->setVisible(named);

    auto* information = new QVBoxLayout(GroupBox1);
    information->setSpacing(8);
    auto* head = new QHBoxLayout;
    head->setSpacing(12);
    head->addWidget(Image1, 0, Qt::AlignTop);
    head->addWidget(LabelDays, 1);
    information->addLayout(head);
    information->addWidget(LabelFileName);
    information->addWidget(Label2);
    information->addSpacing(4);
    information->addWidget(LabelLinkOpenFile);
    information->addWidget(LabelOpenFolder);
    information->addWidget(LabelDelete);

    auto* ButtonOK = new QPushButton(QStringLiteral("OK"));
    ButtonOK->setDefault(true);
    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonOK);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 12);
    layout->addWidget(GroupBox1);
    layout->addLayout(buttons);
    setMinimumWidth(460);
    // SetFixedSize holds the dialog at its layout's size, so wrapped labels decide the height.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TFormDialogDebugLoad::LabelLinkOpenFileClick() {
    // Uses the path stored at construction; after a successful delete this link is disabled, so it
    // is not reached for a picture this dialog has trashed.
    OpenWithDefaultApplication(FPictureFileName);
}

void TFormDialogDebugLoad::LabelOpenFolderClick() {
    OpenContainingFolder(FPictureFileName);
}

void TFormDialogDebugLoad::LabelDeleteClick() {
    // Anything other than Yes, including Cancel or closing the box, returns before anything is
    // touched.
    if (FPrompts.MessageBox(QStringLiteral("Are you sure you want to delete the following file?") +
                                QLatin1Char('\n') + FPictureFileName,
                            TMessageKind::Confirmation, mbYes | mbCancel) != TModalResult::Yes)
        return;
    QString reason;
    // MoveFileToTrash fills reason on failure; the message shows it on its own line under the
    // path.
    if (!MoveFileToTrash(FPictureFileName, &reason)) {
        FPrompts.MessageBox(QStringLiteral("The picture file could not be moved to the trash: ") +
                                FPictureFileName + QLatin1Char('\n') + reason,
                            TMessageKind::Error, mbOK);
        return;
    }
    // The crash file is removed only after the picture is in the trash, so a failed delete keeps
    // the reminder for the next start; the result of remove is ignored.
    QFile::remove(FCrashFileName);
    // All three links are disabled afterwards, so the file that is now gone cannot be opened or
    // deleted again while the dialog stays up until OK.
    for (TLinkButton* link : {LabelLinkOpenFile, LabelOpenFolder, LabelDelete})
        link->setEnabled(false);
}
