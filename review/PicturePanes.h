#pragma once
// The two picture sides of the main window: the search picture pane with its edit box and browse
// button, and the match pane. Each pane shows a preview and the picture information. The window
// places the three widgets and hands the Edit menu to FillEditMenu.

#include "review/PictureSides.h"

#include <QObject>

class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;
class QWidget;
class TPictureView;
class TPrompts;

class TPicturePanes : public QObject, public TPictureSides {
    Q_OBJECT
public:
    TPicturePanes(TPrompts& Prompts, QWidget* MainWindow);
    ~TPicturePanes() override;

    // The widgets the window lays out; they are parented when placed.
    QWidget* SearchPane() const { return FSearchPane; }
    QWidget* MatchPane() const { return FMatchPane; }
    QWidget* SearchInput() const { return FSearchInput; }
    // Adds the Edit menu's commands.
    void FillEditMenu(QMenu* Menu);

    void DisplaySearchPicture(const QString& FileName) override;
    void DisplayMatchPicture(const QString& FileName) override;
    QString CurrentSearchFileName() const override { return FCurrentSearch; }
    QString CurrentMatchFileName() const override { return FCurrentMatch; }
    QString SearchEditText() const override;
    void SetSearchEditText(const QString& Text) override;

signals:
    // The edit box's text changed (typed, browsed, pasted or dropped).
    void SearchEditTextChanged(const QString& Text);

private:
    struct TPane;
    QWidget* MakePane(TPane& Pane, const QString& Title);
    void Display(TPane& Pane, const QString& FileName, QString& Current);
    void Button1Click();

    TPrompts& FPrompts;
    QWidget* FMainWindow;
    QWidget* FSearchPane = nullptr;
    QWidget* FMatchPane = nullptr;
    QWidget* FSearchInput = nullptr;
    QLineEdit* EditPictureFileName = nullptr;
    QToolButton* Button1 = nullptr;
    struct TPane {
        TPictureView* View = nullptr;
        QLabel* FileName = nullptr;
        QLabel* Folder = nullptr;
        QLabel* FileSize = nullptr;
        QLabel* Dimensions = nullptr;
    };
    TPane FSearch;
    TPane FMatch;
    QString FCurrentSearch;
    QString FCurrentMatch;
};
