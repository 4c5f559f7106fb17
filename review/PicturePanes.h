#pragma once
// The two picture sides of the main window: the search picture pane with its edit box and browse
// button, and the match pane. Each pane shows the picture's preview, EXIF fields and media
// information in three tabs over its picture information, takes dropped files and pictures, and
// opens its file on a double-click or shows the file menu on a right-click. The window places
// the three widgets and hands the Edit menu to FillEditMenu.

#include "review/PictureSides.h"

#include <QObject>

class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTabWidget;
class QToolButton;
class QWidget;
class TDetailsListView;
class TDropTargetFilesPicture;
class TExifListView;
class TPictureView;
class TPrompts;

class TPicturePanes : public QObject, public TPictureSides {
    Q_OBJECT
public:
    TPicturePanes(TPrompts& Prompts, QWidget* MainWindow);
    ~TPicturePanes() override;

    // The widgets the window lays out; they are parented when placed.
    QWidget* SearchPane() const { return FSearch.Pane; }
    QWidget* MatchPane() const { return FMatch.Pane; }
    QWidget* SearchInput() const { return FSearchInput; }
    // Adds the Edit menu's commands.
    void FillEditMenu(QMenu* Menu);

    void DisplaySearchPicture(const QString& FileName) override;
    void DisplayMatchPicture(const QString& FileName) override;
    QString CurrentSearchFileName() const override { return FSearch.Current; }
    QString CurrentMatchFileName() const override { return FMatch.Current; }
    QString SearchEditText() const override;
    void SetSearchEditText(const QString& Text) override;

    // The controls of one side.
    struct TPaneControls {
        QTabWidget* PageControl = nullptr;
        QLabel* Caption = nullptr; // "Search picture" or "Match picture", beside the tabs
        TPictureView* View = nullptr;
        TExifListView* ExifList = nullptr;
        TDetailsListView* DetailsList = nullptr;
        QGroupBox* GroupBox = nullptr;
        QLabel* FileNameValue = nullptr;
        QLabel* FolderValue = nullptr;
        QLabel* FileSizeValue = nullptr;
        QLabel* DimensionsValue = nullptr;
        TDropTargetFilesPicture* DropTarget = nullptr;
    };
    const TPaneControls& SearchControls() const { return FSearch.Controls; }
    const TPaneControls& MatchControls() const { return FMatch.Controls; }
    QLineEdit* EditBox() const { return EditPictureFileName; }
    QToolButton* BrowseButton() const { return Button1; }
    // The files holding the last pasted or dropped picture data of each side.
    QString TempFileNameSearch() const { return FSearch.TempFileName; }
    QString TempFileNameMatch() const { return FMatch.TempFileName; }

    // The browse button and the Edit menu's commands.
    void Button1Click();
    void PasteSearchPictureFromClipboard1Click();
    void CopySearchPictureToClipboard1Click();
    void CopySearchPictureFilenameToClipboard1Click();
    void CopyMatchPictureToClipboard1Click();
    void CopyMatchPictureFilenameToClipboard1Click();

signals:
    // The edit box's text changed (typed, browsed, pasted, dropped or set).
    void SearchEditTextChanged(const QString& Text);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    struct TSide {
        bool IsSearch = false;
        QWidget* Pane = nullptr;
        TPaneControls Controls;
        QString Current;
        QString TempFileName;
    };
    void MakePane(TSide& Side, const QString& Name);
    void Display(TSide& Side, const QString& FileName);
    // The file a double-click opens: the edit box's for the search side.
    QString OpenableFileName(const TSide& Side) const;
    void ViewDoubleClick(TSide& Side);
    void ViewMouseDown(TSide& Side, Qt::MouseButton Button, const QPoint& GlobalPos);
    void DropFileNames(TSide& Side, const QStringList& FileNames);
    void DropPicture(TSide& Side, const QByteArray& Picture);
    // Deletes the side's temporary file and makes a new, empty one; false (after telling the
    // user why) when none could be made.
    bool RenewTempFile(TSide& Side);
    void BringMainWindowToFront();
    void ShowError(const QString& Text, bool CancelOnly);

    TPrompts& FPrompts;
    QWidget* FMainWindow;
    QWidget* FSearchInput = nullptr;
    QLineEdit* EditPictureFileName = nullptr;
    QToolButton* Button1 = nullptr;
    TSide FSearch;
    TSide FMatch;
};
