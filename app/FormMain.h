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
class QMenu;
class QProgressBar;
class QSlider;
class QSpinBox;
class QSplitter;
class QTimer;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TFormAbout;
class TFormSelectLocation;
class TFormSettings;
class TPicturePanes;
class TReviewCommands;
class TStatusValueLabel;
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
    TFormSelectLocation& FormSelectLocation() { return *FFormSelectLocation; }
    TFormSettings& FormSettings() { return *FFormSettings; }

    // Shows the window in the state the configuration asked for (maximized or normal).
    void ShowWindow();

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

    // Start-up, in the order the timers run them; public so tests can run them without waiting.
    void TimerStartupTimer();
    void TimerSplashTimer();
    void CheckDebugLoadCrashFileName();
    void LoadSettings();
    void SaveSettings();

    // Handlers.
    void ToolButtonFindClick();
    void ToolButtonStopClick();
    void Timer1Timer();
    void SpinEditResampleXChange();
    void TrackBarDefferenceChange();
    void TrackBarToleranceChange(int Channel);
    void EditToleranceExit(int Channel);
    void ToolButtonSettingsClick();
    void About1Click();
    void FullHDWindowSize1Click();
    // "Reset all search parameters to default values on main window" of the settings dialog.
    void ResetSearchParameters();

    // The database list view and its commands.
    void AddDatabaseFile1Click();
    void DeleteDatabase1Click();
    void RescanDatabasesFolder1Click();
    void LoadDataBase1Click();
    void SaveDataBase1Click();
    void AppendDatabase1Click();
    void ClearDatabase1Click();
    // Rebuilds ListViewDataBases from the database commands' rows, keeping the selected row.
    void UpdateDataBaseListView();

    // True while a search, a refresh or a database command uses the held pictures or the list.
    bool Busy() const;

protected:
    void closeEvent(QCloseEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void changeEvent(QEvent* Event) override;

private:
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void LoadIcons();
    QWidget* CreateParameterArea();
    QWidget* CreateSearchPictureGroup();
    QWidget* CreateCompareGroup();
    QWidget* CreateStatusGroup();
    QWidget* CreateDataBaseGroup();
    void CreateLowerArea();
    void FormActivate();
    void LoadWindowSettings();
    // Moves a window whose stored place is on no screen to the middle of the primary screen and
    // keeps the minimum size within the screen.
    void FitWindowToScreens();
    void ApplyPanelWidths();
    // Takes the settings dialog's live values into the session and the database commands.
    void ApplySettingsDialog();
    // Enables the commands that change held pictures only while nothing uses them.
    void UpdateCommandStates();
    // Runs a command; an error it raises is shown in a message box instead of ending the
    // program.
    void Guarded(const std::function<void()>& Command);
    // Runs a database command with the other commands refused until it returns.
    void RunDataBaseCommand(const std::function<void()>& Command);
    void ListViewDataBasesContextMenu(const QPoint& Pos);
    void ListViewDataBasesItemChanged(QTreeWidgetItem* Item, int Column);
    void ListViewDataBasesSelectionChanged();
    QLabel* ValueLabel(TStatusLabel Label) const;

    TPrompts* FPrompts = nullptr;
    std::unique_ptr<TSearchSession> FSession;
    std::unique_ptr<TDataBaseCommands> FDataBases;
    TPicturePanes* FPanes = nullptr;
    TReviewCommands* FReview = nullptr;
    TFormSelectLocation* FFormSelectLocation = nullptr;
    TFormSettings* FFormSettings = nullptr;
    TFormAbout* FSplash = nullptr;

    bool Startup = true;
    bool FStartMaximized = true;
    int FDataBaseCommandDepth = 0;
    bool FRefreshing = false;
    bool FClosed = false;
    // Set once the start-up read the settings and the database list: only then does closing
    // write them back, so a window closed before its start-up ran cannot wipe them.
    bool FSettingsLoaded = false;
    bool FDataBaseListLoaded = false;
    // "Information panel width" and "Reference information panel width", applied once the
    // window has its size; -1 when not stored.
    int FPanelInfoWidth = -1;
    int FPanelReferenceWidth = -1;

    // Controls, under the names the rest of the program knows them by.
    TTesselPictures* TesselPictures1 = nullptr;
    QSpinBox* SpinEditResampleX = nullptr;
    QSpinBox* SpinEditResampleY = nullptr;
    QSlider* TrackBarDefference = nullptr;
    QLabel* LabelAllowedPixelDifferenceValue = nullptr;
    QSlider* TrackBarTolerance[4] = {};
    QLineEdit* EditTolerance[4] = {};
    TStatusValueLabel* LabelCurrentFileNameValue = nullptr;
    TStatusValueLabel* LabelWorkLeftValue = nullptr;
    TStatusValueLabel* LabelEstimatedTimeValue = nullptr;
    TStatusValueLabel* LabelPicturesFoundValue = nullptr;
    TStatusValueLabel* LabelSimilarPicturesFoundValue = nullptr;
    QProgressBar* ProgressBar = nullptr;
    TStatusValueLabel* StatusBarPanel0 = nullptr;
    QTreeWidget* ListViewDataBases = nullptr;
    QMenu* PopupMenuDataBases = nullptr;
    QSplitter* PanelInfo = nullptr;
    QSplitter* LowerArea = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* TimerStartup = nullptr;
    QTimer* TimerSplash = nullptr;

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
    QAction* Settings1 = nullptr;
    QAction* FullHDWindowSize1 = nullptr;
    QAction* OnlineHelp1 = nullptr;
    QAction* PrivacyPolicy1 = nullptr;
    QAction* About1 = nullptr;
    QAction* AddDatabaseFile1 = nullptr;
    QAction* DeleteDatabase1 = nullptr;
    QAction* RescanDatabasesFolder1 = nullptr;
};
