/*
 * Builds and drives the search and match picture panes. MakePane gives each side a tab widget
 * (preview, EXIF list, media details) with a caption in its corner, plus a group box of value
 * labels, and wires the view's clicks and a drop target to per-side handlers. Display is the one
 * path that fills a side from a file name and records its absolute path in Side.Current. Pasted
 * and dropped picture bytes are first written to the side's temporary file from RenewTempFile, so
 * Display always reads a file. On the search side the edit box names the file too, and it is shown
 * again on Enter, on leaving the box and after browsing.
 */
#include "review/PicturePanes.h"

#include "picture/PictureLoad.h"
#include "platform/FileInfo.h"
#include "review/FileContextMenu.h"
#include "review/InfoListViews.h"
#include "review/PictureClipboard.h"
#include "review/PictureDropTarget.h"
#include "review/PictureView.h"
#include "review/Prompts.h"
#include "search/ProgressTexts.h"
#include "search/SearchSession.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryFile>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Tooltip of both preview views.
const char* const ViewHint = "Double-click the picture to open the file in the system default "
                             "application, right mouse button click for the context menu.";

// Folders, FIFOs and devices are never shown, opened or read: reading a FIFO would block.
bool IsRegularFile(const QString& FileName) {
    // Empty names are rejected before any file system query.
    return !FileName.isEmpty() && QFileInfo(FileName).isFile();
}

// Dynamic property under which AddValueLabel stores a label's caption for SetValue to read back.
constexpr const char* CaptionProperty = "caption";

// Screen readers hear a value label as its caption followed by its value.
void SetValue(QLabel* Label, const QString& Text) {
    Label->setText(Text);
    // The "..." placeholder gets no tooltip; real values get one, since long values may be cut
    // off.
    Label->setToolTip(Text == QLatin1String("...") ? QString() : Text);
    // For example, a folder label is read as "Folder: /home/pics/".
    Label->setAccessibleName(Label->property(CaptionProperty).toString() + QLatin1Char(' ') + Text);
}

// Adds one caption/value row to the form; the value starts as "...".
QLabel* AddValueLabel(QFormLayout* Form, const QString& Caption) {
    auto* value = new QLabel;
    value->setProperty(CaptionProperty, Caption);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Long paths are cut off at the pane's edge instead of widening the window.
    value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    value->setMinimumWidth(0);
    SetValue(value, QStringLiteral("..."));
    Form->addRow(Caption, value);
    return value;
}

// A caption beside the tabs that never widens its pane nor crowds the tabs: it stands back when
// the tabs need the room.
class TCornerCaption : public QLabel {
public:
    using QLabel::QLabel;
    // Example: with a 400-pixel tab widget, a tab bar wanting 320 and a caption wanting 100, 400 <
    // 420, so the caption asks for width 0.
    QSize sizeHint() const override {
        const QSize full = QLabel::sizeHint();
        const auto* tabs = qobject_cast<const QTabWidget*>(parentWidget());
        if (tabs && tabs->width() < tabs->tabBar()->sizeHint().width() + full.width())
            return {0, full.height()};
        return full;
    }
    // A zero minimum width lets the layout always squeeze the caption away.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }
};

} // namespace

TPicturePanes::TPicturePanes(TPrompts& Prompts, QWidget* MainWindow)
    : QObject(MainWindow), FPrompts(Prompts), FMainWindow(MainWindow) {
    // Set before MakePane, which picks the side's object names from IsSearch.
    FSearch.IsSearch = true;
    MakePane(FSearch, QStringLiteral("Search picture"));
    MakePane(FMatch, QStringLiteral("Match picture"));

    FSearchInput = new QWidget;
    auto* row = new QHBoxLayout(FSearchInput);
    row->setContentsMargins(0, 0, 0, 0);
    // The box starts out with NoSearchPictureText rather than empty.
    EditPictureFileName = new QLineEdit(NoSearchPictureText);
    EditPictureFileName->setObjectName(QStringLiteral("EditPictureFileName"));
    EditPictureFileName->setAccessibleName(QStringLiteral("Search picture file"));
    Button1 = new QToolButton;
    Button1->setText(QStringLiteral("..."));
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAccessibleName(QStringLiteral("Browse for the search picture"));
    Button1->setToolTip(QStringLiteral("Choose the picture to search for"));
    row->addWidget(EditPictureFileName, 1);
    row->addWidget(Button1);
    // Forwards every text change, including those made by SetSearchEditText, as the
    // SearchEditTextChanged signal.
    connect(EditPictureFileName, &QLineEdit::textChanged, this,
            &TPicturePanes::SearchEditTextChanged);
    // Enter and leaving the box show the named file even when the text did not change.
    connect(EditPictureFileName, &QLineEdit::returnPressed, this,
            [this] { DisplaySearchPicture(EditPictureFileName->text()); });
    // eventFilter below watches the box for focus-out.
    EditPictureFileName->installEventFilter(this);
    connect(Button1, &QToolButton::clicked, this, &TPicturePanes::Button1Click);
    // A file or picture dropped on the box becomes the search picture as on the search pane; the
    // drop target takes every drag, so the box's own text drops never paste a path or an
    // address into it.
    FSearch.Controls.DropTarget->AddDropTargetWidget(EditPictureFileName);
}

// Panes and the input row are made without a parent. The window takes ownership of those it
// places; the rest are deleted here.
TPicturePanes::~TPicturePanes() {
    // Widgets no window took are still ours.
    for (QWidget* widget : {FSearch.Pane, FMatch.Pane, FSearchInput})
        if (!widget->parent())
            delete widget;
}

void TPicturePanes::MakePane(TSide& Side, const QString& Name) {
    TPaneControls& c = Side.Controls;
    const QString side = Side.IsSearch ? QStringLiteral("Search") : QStringLiteral("Match");
    // Left without a parent until the window places it.
    Side.Pane = new QWidget;
    Side.Pane->setObjectName(side + QStringLiteral("Pane"));
    Side.Pane->setAccessibleName(Name);
    auto* column = new QVBoxLayout(Side.Pane);
    column->setContentsMargins(0, 0, 0, 0);

    c.PageControl = new QTabWidget;
    c.PageControl->setObjectName(Side.IsSearch ? QStringLiteral("PageControl2")
                                               : QStringLiteral("PageControl1"));
    c.PageControl->setAccessibleName(Name);
    c.View = new TPictureView;
    c.View->setObjectName(Side.IsSearch ? QStringLiteral("ImgView32SearchPicture")
                                        : QStringLiteral("ImgView32Preview"));
    c.View->setAccessibleName(Name + QStringLiteral(" preview"));
    c.View->setToolTip(QString::fromLatin1(ViewHint));
    c.ExifList = new TExifListView(FPrompts);
    c.ExifList->setObjectName(Side.IsSearch ? QStringLiteral("ListViewSearchPictureEXIF")
                                            : QStringLiteral("ListViewComparePictureEXIF"));
    c.ExifList->setAccessibleName(Name + QStringLiteral(" EXIF information"));
    c.DetailsList = new TDetailsListView(FPrompts);
    c.DetailsList->setObjectName(Side.IsSearch ? QStringLiteral("ListViewDetails1")
                                               : QStringLiteral("ListViewDetails2"));
    c.DetailsList->setAccessibleName(Name + QStringLiteral(" media information"));
    c.PageControl->addTab(c.View, QStringLiteral("Picture preview"));
    c.PageControl->addTab(c.ExifList, QStringLiteral("EXIF information"));
    c.PageControl->addTab(c.DetailsList, QStringLiteral("Media information"));
    // Which side is which, beside the tabs where it costs no height.
    c.Caption = new TCornerCaption(Name);
    c.Caption->setObjectName(side + QStringLiteral("PaneCaption"));
    QFont strong = c.Caption->font();
    strong.setWeight(QFont::DemiBold);
    c.Caption->setFont(strong);
    c.Caption->setContentsMargins(8, 0, 6, 4);
    c.PageControl->setCornerWidget(c.Caption, Qt::TopRightCorner);
    column->addWidget(c.PageControl, 1);

    c.GroupBox = new QGroupBox(QStringLiteral(" Picture information: "));
    c.GroupBox->setObjectName(Side.IsSearch ? QStringLiteral("GroupBoxPictureInformationReference")
                                            : QStringLiteral("GroupBoxPictureInformation"));
    auto* form = new QFormLayout(c.GroupBox);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    c.FileNameValue = AddValueLabel(form, QStringLiteral("File name:"));
    c.FolderValue = AddValueLabel(form, QStringLiteral("Folder:"));
    c.FileSizeValue = AddValueLabel(form, QStringLiteral("File size:"));
    c.DimensionsValue = AddValueLabel(form, QStringLiteral("Dimensions:"));
    column->addWidget(c.GroupBox);

    // Side refers to FSearch or FMatch, members of this object, which is also the connection's
    // context, so the reference stays valid for as long as the connection exists.
    connect(c.View, &TPictureView::DoubleClicked, this, [this, &Side] { ViewDoubleClick(Side); });
    connect(c.View, &TPictureView::MousePressed, this,
            [this, &Side](Qt::MouseButton Button, const QPoint& GlobalPos) {
                ViewMouseDown(Side, Button, GlobalPos);
            });

    // Owned by this object. Drops are taken on the tabs and on the information box alike.
    c.DropTarget = new TDropTargetFilesPicture(this);
    c.DropTarget->AddDropTargetWidget(c.PageControl);
    c.DropTarget->AddDropTargetWidget(c.GroupBox);
    // A single drop may call both callbacks in turn; the later Display decides what the side
    // shows.
    c.DropTarget->OnDropFileNames = [this, &Side](const QStringList& FileNames) {
        DropFileNames(Side, FileNames);
    };
    c.DropTarget->OnDropPicture = [this, &Side](const QByteArray& Picture) {
        DropPicture(Side, Picture);
    };
}

void TPicturePanes::FillEditMenu(QMenu* Menu) {
    Menu->addAction(QStringLiteral("Paste Search Picture From Clipboard"), this,
                    &TPicturePanes::PasteSearchPictureFromClipboard1Click);
    Menu->addSeparator();
    Menu->addAction(QStringLiteral("Copy Search Picture To Clipboard"), this,
                    &TPicturePanes::CopySearchPictureToClipboard1Click);
    Menu->addAction(QStringLiteral("Copy Search Picture Filename To Clipboard"), this,
                    &TPicturePanes::CopySearchPictureFilenameToClipboard1Click);
    Menu->addSeparator();
    Menu->addAction(QStringLiteral("Copy Match Picture To Clipboard"), this,
                    &TPicturePanes::CopyMatchPictureToClipboard1Click);
    Menu->addAction(QStringLiteral("Copy Match Picture Filename To Clipboard"), this,
                    &TPicturePanes::CopyMatchPictureFilenameToClipboard1Click);
}

void TPicturePanes::Display(TSide& Side, const QString& FileName) {
    // A folder, device or missing file changes nothing on the side; the previous picture and texts
    // remain.
    if (!IsRegularFile(FileName))
        return;
    const TPaneControls& c = Side.Controls;
    TBitmap32 bitmap;
    int32_t format = -1, width = 0, height = 0, bits = 0;
    // A file that cannot be decoded leaves no picture behind: the previous one beside the new
    // file's texts would describe neither.
    const bool decoded =
        LoadPicture32Info(FileName, bitmap, format, width, height, bits) && !bitmap.Empty();
    if (decoded)
        c.View->SetBitmap(bitmap);
    else
        c.View->ClearPicture();

    const QFileInfo info(FileName);
    // Relative names are made absolute, so labels, lists and Current all name the same full path.
    const QString path = info.isAbsolute() ? FileName : info.absoluteFilePath();
    // The folder is shown with native separators and a trailing separator, e.g. /home/u/pics/a.jpg
    // gives "/home/u/pics/".
    QString folder = QDir::toNativeSeparators(QFileInfo(path).path());
    if (!folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    SetValue(c.FileNameValue, info.fileName());
    SetValue(c.FolderValue, folder);
    SetValue(c.FileSizeValue, FileSizeText(FileSizeOf(FileName)));
    SetValue(
        c.DimensionsValue,
        decoded ? QStringLiteral("%1 x %2 x %3 bits").arg(bitmap.Width).arg(bitmap.Height).arg(bits)
                : QStringLiteral("..."));

    // The lists read the name as given, but are told the absolute path as the name they show.
    c.ExifList->FillForFile(FileName);
    c.DetailsList->FillForFile(FileName);
    c.ExifList->SetShownFileName(path);
    c.DetailsList->SetShownFileName(path);
    // Set even when decoding failed: the texts and lists still describe this file.
    Side.Current = path;
}

void TPicturePanes::DisplaySearchPicture(const QString& FileName) {
    Display(FSearch, FileName);
}

void TPicturePanes::DisplayMatchPicture(const QString& FileName) {
    Display(FMatch, FileName);
}

QString TPicturePanes::SearchEditText() const {
    return EditPictureFileName->text();
}

void TPicturePanes::SetSearchEditText(const QString& Text) {
    EditPictureFileName->setText(Text);
}

bool TPicturePanes::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == EditPictureFileName && Event->type() == QEvent::FocusOut) {
        // A menu opening or another program taking over is no leaving of the box.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(Event)->reason();
        // Tabbing away or clicking another control shows the named file.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            DisplaySearchPicture(EditPictureFileName->text());
    }
    // The base call returns false, so the box still gets its own focus-out handling.
    return QObject::eventFilter(Watched, Event);
}

void TPicturePanes::Button1Click() {
    const QString file = FPrompts.OpenFileName(QString(), QStringLiteral("All files (*)"));
    // An empty name means the dialog was cancelled.
    if (file.isEmpty())
        return;
    // Setting the text emits SearchEditTextChanged first; the picture is then shown from what the
    // box holds.
    SetSearchEditText(file);
    DisplaySearchPicture(SearchEditText());
}

void TPicturePanes::ShowError(const QString& Text, bool CancelOnly) {
    FPrompts.MessageBox(Text, TMessageKind::Error, CancelOnly ? mbCancel : mbOK);
}

bool TPicturePanes::RenewTempFile(TSide& Side) {
    // The previous temporary file is removed unless the name now denotes a folder. The name is
    // cleared before the new attempt, so a failure leaves no file recorded.
    if (!Side.TempFileName.isEmpty() && !QFileInfo(Side.TempFileName).isDir())
        QFile::remove(Side.TempFileName);
    Side.TempFileName.clear();
    // QTemporaryFile replaces the XXXXXX with unique characters. Auto-removal is off, so the file
    // outlives this object and is only deleted at the side's next renewal.
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/tmpXXXXXX.tmp"));
    file.setAutoRemove(false);
    if (!file.open()) {
        ShowError(QStringLiteral("Could not create a temporary file in %1: %2")
                      .arg(QDir::toNativeSeparators(QDir::tempPath()), file.errorString()),
                  false);
        return false;
    }
    // Only after open() does fileName() hold the generated path.
    Side.TempFileName = file.fileName();
    return true;
}

void TPicturePanes::PasteSearchPictureFromClipboard1Click() {
    const QImage picture = ClipboardPicture();
    if (picture.isNull()) {
        ShowError(QStringLiteral("Unable to paste from clipboard, clipboard content is not a "
                                 "picture or is not supported."),
                  true);
        return;
    }
    if (!RenewTempFile(FSearch))
        return;
    const QString file = FSearch.TempFileName;
    // The PNG is written by SaveBitmapHandleToFile first, with Qt's own PNG writer as the second
    // attempt.
    if (!SaveBitmapHandleToFile(picture, file, fiPNG, 0, false) && !picture.save(file, "PNG")) {
        ShowError(QStringLiteral("Could not save the pasted picture to %1.")
                      .arg(QDir::toNativeSeparators(file)),
                  false);
        return;
    }
    // The box names the temporary file, so a later double-click or search uses the pasted picture.
    SetSearchEditText(file);
    DisplaySearchPicture(file);
}

void TPicturePanes::CopySearchPictureToClipboard1Click() {
    // HasPicture is false once a view was cleared, e.g. after an undecodable file.
    if (!FSearch.Controls.View->HasPicture()) {
        ShowError(QStringLiteral("Could not copy search picture to clipbaord, as no picture is "
                                 "loaded."),
                  true);
        return;
    }
    CopyPictureToClipboard(FSearch.Controls.View->Picture());
}

void TPicturePanes::CopySearchPictureFilenameToClipboard1Click() {
    // Copies the box's text as it stands, which may be a typed name that was never shown.
    QGuiApplication::clipboard()->setText(SearchEditText());
}

void TPicturePanes::CopyMatchPictureToClipboard1Click() {
    if (!FMatch.Controls.View->HasPicture()) {
        ShowError(QStringLiteral("Match picture is empty."), true);
        return;
    }
    CopyPictureToClipboard(FMatch.Controls.View->Picture());
}

void TPicturePanes::CopyMatchPictureFilenameToClipboard1Click() {
    // Empty before any match was shown.
    QGuiApplication::clipboard()->setText(FMatch.Current);
}

QString TPicturePanes::OpenableFileName(const TSide& Side) const {
    // For the search side, a name typed into the box but not yet shown is the one opened.
    return Side.IsSearch ? SearchEditText() : Side.Current;
}

void TPicturePanes::ViewDoubleClick(TSide& Side) {
    const QString file = OpenableFileName(Side);
    if (!IsRegularFile(file))
        return;
    QString error;
    if (!OpenPictureFile(file, &error))
        ShowError(error, false);
}

void TPicturePanes::ViewMouseDown(TSide& Side, Qt::MouseButton Button, const QPoint& GlobalPos) {
    // Only right clicks, and only while the side shows a regular file, open the menu.
    if (Button != Qt::RightButton || !IsRegularFile(Side.Current))
        return;
    // Taken by value, because Display below replaces Side.Current.
    const QString shown = Side.Current;
    const TFileMenuOutcome outcome = ShowFileContextMenu(FMainWindow, shown, GlobalPos, FPrompts);
    // Any outcome other than a rename leaves the pane as it is.
    if (outcome.Kind != TFileMenuOutcome::Renamed)
        return;
    // Follow the new name, so the pane and the edit box do not name a file that is gone.
    if (Side.IsSearch && SearchEditText() == shown)
        SetSearchEditText(outcome.NewFileName);
    Display(Side, outcome.NewFileName);
}

void TPicturePanes::BringMainWindowToFront() {
    // The main window pointer may be null.
    if (!FMainWindow)
        return;
    FMainWindow->raise();
    FMainWindow->activateWindow();
}

void TPicturePanes::DropFileNames(TSide& Side, const QStringList& FileNames) {
    // The drop may come from another program, so the window is raised to show the result.
    BringMainWindowToFront();
    // Only the first dropped file is used. first() requires a non-empty list.
    if (Side.IsSearch)
        SetSearchEditText(FileNames.first());
    Display(Side, FileNames.first());
}

void TPicturePanes::DropPicture(TSide& Side, const QByteArray& Picture) {
    BringMainWindowToFront();
    // The bytes go to a .tmp file unchanged; the picture loader recognises the type by content,
    // not by extension.
    if (!RenewTempFile(Side))
        return;
    QFile file(Side.TempFileName);
    // A short write or a failed flush counts as failure. The file stays recorded as TempFileName
    // and is removed at the next renewal.
    if (!file.open(QIODevice::WriteOnly) || file.write(Picture) != Picture.size() ||
        !file.flush()) {
        ShowError(QStringLiteral("Could not write the dropped picture to %1: %2")
                      .arg(QDir::toNativeSeparators(Side.TempFileName), file.errorString()),
                  false);
        return;
    }
    file.close();
    // On the search side the box names the temporary file, so the dropped picture is what a search
    // uses.
    if (Side.IsSearch)
        SetSearchEditText(Side.TempFileName);
    Display(Side, Side.TempFileName);
}
