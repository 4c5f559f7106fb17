#pragma once
// The main window: the search picture and compare options, the status group, the picture
// database list, the results list and the two picture sides. It owns the search session and the
// database commands, and is their host: it shows their texts, answers their questions with real
// dialogs and runs their nested event loops.

#include "database/DataBaseCommands.h"
#include "review/Prompts.h"
#include "search/SearchHost.h"
#include "search/SearchSession.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QProgressBar;
class QSlider;
class QSpinBox;
class QSplitter;
class QTimer;
class QToolBar;
class QTreeWidget;
class TPicturePanes;
class TReviewCommands;
class TTesselPictures;

class TFormMain : public QMainWindow, public TSearchHost, public TDataBaseDialogs, public TPrompts {
    Q_OBJECT
public:
    explicit TFormMain(QWidget* Parent = nullptr);
    ~TFormMain() override;

    TSearchSession& Session() { return *FSession; }
    TDataBaseCommands& DataBases() { return *FDataBases; }
    TTesselPictures& Results() { return *TesselPictures1; }
    TPicturePanes& Panes() { return *FPanes; }

    // TSearchHost
    void SetLabel(TStatusLabel Label, const QString& Text) override;
    QString Label(TStatusLabel Label) const override;
    void SetStatusBarText(const QString& Text) override;
    void SetProgress(int32_t Position) override;
    TModalResult MessageBox(TMessageId Id, const QString& Text, TMessageKind Kind,
                            TMessageButtons Buttons) override;
    bool SelectLocation(TSearchLocation& Location) override;
    int32_t ResultCount() const override;
    bool ResultListed(const QString& FileName) const override;
    void AddResult(const QString& FileName) override;
    void ClearResults() override;
    void ProcessEvents() override;

    // TDataBaseDialogs
    QString OpenDataBaseFileName() override;
    QString SaveDataBaseFileName() override;
    bool InputQuery(const QString& Caption, const QString& Prompt, QString& Value) override;

    // TPrompts
    TModalResult MessageBox(const QString& Text, TMessageKind Kind,
                            TMessageButtons Buttons) override;
    QString OpenFileName(const QString& Caption, const QString& Filter,
                         const QString& InitialFileName = QString()) override;
    QString SaveFileName(const QString& Caption, const QString& Filter,
                         const QString& InitialFileName = QString()) override;

    // Tests answer the window's questions and file dialogs from a script (nullptr: real dialogs),
    // and may stand in for the location dialog.
    void SetPrompts(TPrompts* Prompts) { FPrompts = Prompts; }
    std::function<bool(TSearchLocation& Location)> SelectLocationOverride;

    // Handlers.
    void ToolButtonFindClick();
    void ToolButtonStopClick();
    void Timer1Timer();
    void SpinEditResampleXChange();
    void TrackBarDefferenceChange();
    void TrackBarToleranceChange(int Channel);
    void EditToleranceExit(int Channel);

protected:
    void closeEvent(QCloseEvent* Event) override;

private:
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    QWidget* CreateParameterArea();
    QWidget* CreateStatusGroup();
    QWidget* CreateDataBaseGroup();
    // Enables the commands that change held pictures only while nothing uses them.
    void UpdateCommandStates();
    QLabel* ValueLabel(TStatusLabel Label) const;

    TPrompts* FPrompts = nullptr;
    std::unique_ptr<TSearchSession> FSession;
    std::unique_ptr<TDataBaseCommands> FDataBases;
    TPicturePanes* FPanes = nullptr;
    TReviewCommands* FReview = nullptr;

    // Controls, under the names the rest of the program knows them by.
    TTesselPictures* TesselPictures1 = nullptr;
    QSpinBox* SpinEditResampleX = nullptr;
    QSpinBox* SpinEditResampleY = nullptr;
    QSlider* TrackBarDefference = nullptr;
    QLabel* LabelAllowedPixelDifferenceValue = nullptr;
    QSlider* TrackBarTolerance[4] = {};
    QLineEdit* EditTolerance[4] = {};
    QLabel* LabelCurrentFileNameValue = nullptr;
    QLabel* LabelWorkLeftValue = nullptr;
    QLabel* LabelEstimatedTimeValue = nullptr;
    QLabel* LabelPicturesFoundValue = nullptr;
    QLabel* LabelSimilarPicturesFoundValue = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QLabel* StatusBarPanel0 = nullptr;
    QTreeWidget* ListViewDataBases = nullptr;
    QSplitter* PanelInfo = nullptr;
    QSplitter* LowerArea = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QTimer* Timer1 = nullptr;

    QAction* ToolButtonFind = nullptr;
    QAction* ToolButtonStop = nullptr;
    QAction* ToolButtonDelete = nullptr;
    QAction* ToolButtonSettings = nullptr;
    QAction* ToolButton1 = nullptr; // open selected picture's folder
    QAction* ToolButton3 = nullptr; // select by criteria
    QAction* ToolButton5 = nullptr; // clear current database
    QAction* ToolButton8 = nullptr; // compare matches full-screen
    QAction* LoadDataBase1 = nullptr;
    QAction* SaveDataBase1 = nullptr;
    QAction* AppendDatabase1 = nullptr;
    QAction* ClearDatabase1 = nullptr;
    QAction* Exit1 = nullptr;
};
