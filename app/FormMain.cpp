/*
 * Builds and runs the main window: it owns the search session and the database commands, wires the
 * result tiles, picture panes and review commands together, and turns toolbar, menu and parameter
 * widgets into calls on the session. The session is created first and the other parts get
 * references to it or to this window, so the destructor takes them down in reverse. Parameter
 * widgets push their values into session fields as they change, and ApplySettingsDialog copies the
 * settings dialog's values in, including just before each search. A 15 ms timer drains the results
 * queue, redraws the tiles and enables or disables commands from Busy, which is how the window
 * follows a running search.
 */
#include "app/FormMain.h"

#include "app/AppIcons.h"
#include "app/FormAbout.h"
#include "app/FormSelectLocation.h"
#include "app/FormSettings.h"
#include "app/StatusValueLabel.h"
#include "platform/ProfileFile.h"
#include "platform/ShellOpen.h"
#include "review/PicturePanes.h"
#include "review/ReviewCommands.h"
#include "review/TesselPictures.h"
#include "search/ProgressTexts.h"
#include "search/Settings.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Indexed by tolerance channel 0 to 3, in the same order as TrackBarTolerance, EditTolerance and
// the session fields TrackBar1 to TrackBar4.
const char* const ToleranceCaptions[4] = {
    "Alpha tolerance:", "Red tolerance:", "Green tolerance:", "Blue tolerance:"};

// The pages the Help menu opens: the guide and the privacy note installed with the program, or
// those of the source tree when it runs from a build folder.
QUrl DocumentUrl(const QString& Name) {
    // The installed copy sits in share/doc/lookwise beside the folder of the executable; when that
    // file exists it is returned at once.
    const QString installed =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../share/doc/lookwise/") + Name;
    if (QFileInfo::exists(installed))
        return QUrl::fromLocalFile(QDir::cleanPath(installed));
#ifdef LOOKWISE_SOURCE_DIR
    // With LOOKWISE_SOURCE_DIR defined, the source tree's file is returned without checking that
    // it exists.
    return QUrl::fromLocalFile(QStringLiteral(LOOKWISE_SOURCE_DIR "/") + Name);
#else
    // Without a source folder the installed path is returned even though it was not found.
    return QUrl::fromLocalFile(installed);
#endif
}

} // namespace

TFormMain::TFormMain(QWidget* Parent) : QMainWindow(Parent) {
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(QStringLiteral("Lookwise"));
    // The session must exist before the database commands, which take it by reference, and before
    // the panes read EditPictureFileName below.
    FSession = std::make_unique<TSearchSession>(*this);
    FDataBases = std::make_unique<TDataBaseCommands>(*FSession, *this, *this);
    // The session gets a back pointer to the commands; the destructor clears it before either
    // object is freed.
    FSession->DatabaseList = FDataBases.get();

    TesselPictures1 = new TTesselPictures(*this);
    FPanes = new TPicturePanes(*this, this);
    // The review commands take references to the tiles, the panes and this window, so all of them
    // must already be built.
    FReview = new TReviewCommands({*TesselPictures1, *FPanes, *this, this}, this);
    // Only a selection loads the match pane; a deselection leaves the last match on display.
    TesselPictures1->OnItemSelect = [this](int32_t Index, bool Selected) {
        if (Selected)
            FPanes->DisplayMatchPicture(TesselPictures1->EntryData(Index).FileName);
    };
    // Keeps the session's search file name in step with each edit of the search field;
    // ToolButtonFindClick still copies it once more before a search.
    connect(FPanes, &TPicturePanes::SearchEditTextChanged, this,
            [this](const QString& Text) { FSession->EditPictureFileName = Text; });
    // Seeds the search field from the session's value, empty or not.
    FPanes->SetSearchEditText(FSession->EditPictureFileName);

    // Actions come first because the menus, the toolbar and the database list's popup all add
    // these same QAction objects.
    CreateActions();
    CreateMenus();
    CreateToolBar();

    auto* central = new QWidget;
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(10, 8, 10, 4);
    column->setSpacing(8);
    column->addWidget(CreateParameterArea());
    CreateLowerArea();
    column->addWidget(LowerArea, 1);
    setCentralWidget(central);

    StatusBarPanel0 = new TStatusValueLabel(QStringLiteral("Status bar"), QStringLiteral("Ready."));
    StatusBarPanel0->setObjectName(QStringLiteral("StatusBarPanel0"));
    StatusBarPanel0->setContentsMargins(4, 0, 4, 0);
    statusBar()->addWidget(StatusBarPanel0, 1);
    statusBar()->setSizeGripEnabled(true);

    Timer1 = new QTimer(this);
    // Every 15 ms, about 66 times a second, Timer1Timer drains queued results and refreshes
    // command states; the timer runs for the window's whole life.
    Timer1->setInterval(15);
    connect(Timer1, &QTimer::timeout, this, &TFormMain::Timer1Timer);
    Timer1->start();
    TimerStartup = new QTimer(this);
    TimerStartup->setInterval(250);
    TimerStartup->setSingleShot(true);
    connect(TimerStartup, &QTimer::timeout, this, &TFormMain::TimerStartupTimer);
    TimerSplash = new QTimer(this);
    // The splash stays up for 2000 ms, after which TimerSplashTimer runs once.
    TimerSplash->setInterval(2000);
    TimerSplash->setSingleShot(true);
    connect(TimerSplash, &QTimer::timeout, this, &TFormMain::TimerSplashTimer);

    // The dialogs live as long as the window and are reused.
    FFormSelectLocation = new TFormSelectLocation(*this, this);
    FFormSettings = new TFormSettings(this);
    // The dialog's reset calls back into ResetSearchParameters here, which ignores it while Busy.
    FFormSettings->OnResetSearchParameters = [this] { ResetSearchParameters(); };
    connect(FFormSettings, &TFormSettings::ValuesChanged, this, &TFormMain::ApplySettingsDialog);
    connect(FFormSettings, &TFormSettings::LoadParametersChanged, this,
            [this] { FSession->ResamplerChange(FFormSettings->Resampler()); });
    // Copies the dialog's starting values into the session and the database commands before
    // anything reads them.
    ApplySettingsDialog();

    // Must follow CreateActions, since it sets the icons from each action's IconName property.
    LoadIcons();
    // Qt scales the whole window, the results list included; its texts only follow the font
    // enlargement of the screen as the other texts of the window do.
    TesselPictures1->SetFontScale(logicalDpiY() / 96.0);
    CreateUnicodeTextFile(SettingsFileName());
    LoadWindowSettings();
    // A slider that loads at the value it already has emits no valueChanged, so the label, edit
    // boxes and session fields are filled explicitly here.
    TrackBarDefferenceChange();
    for (int c = 0; c < 4; ++c)
        TrackBarToleranceChange(c);

    // Parented to the main window, so the splash is freed with it.
    FSplash = new TFormAbout(TFormAbout::Splash, this);
    FSplash->show();
    TimerSplash->start();
    SetStatusBarText(QStringLiteral("Ready."));
    UpdateCommandStates();
}

TFormMain::~TFormMain() {
    // The database commands refer to the session; end them first.
    FSession->DatabaseList = nullptr;
    FDataBases.reset();
    FSession.reset();
}

void TFormMain::CreateActions() {
    // Each action carries its icon name in the dynamic property IconName, which LoadIcons later
    // turns into an icon; an action made without one keeps no icon.
    auto action = [this](const QString& Text, const QString& Hint, const QString& Icon = {}) {
        auto* a = new QAction(Text, this);
        a->setProperty("IconName", Icon);
        a->setStatusTip(Hint);
        a->setToolTip(Hint);
        return a;
    };
    // The trailing spaces pad the caption beside the icon on the toolbar.
    ToolButtonFind = action(QStringLiteral("Start   "),
                            QStringLiteral("Search the chosen location for pictures that look "
                                           "like the search picture..."),
                            QStringLiteral("find"));
    ToolButtonStop = action(QStringLiteral("Stop   "),
                            QStringLiteral("Stop the scanning process..."), QStringLiteral("stop"));
    ToolButton8 = action(
        QStringLiteral("Compare matches full-screen"),
        QStringLiteral("Mouse-wheel through matches and compare them to the search picture. Hold "
                       "down the left mouse button to display the search picture. Click middle "
                       "mouse button te set the current picture as the reference. Click the "
                       "right mouse button to set the current picture as the match."),
        QStringLiteral("compare"));
    ToolButton3 = action(QStringLiteral("Select by criteria...   "),
                         QStringLiteral("Select every found match but one by a criterion: file "
                                        "size, picture dimensions, file date or EXIF date..."),
                         QStringLiteral("check"));
    ToolButtonDelete = action(QStringLiteral("Delete selected pictures...   "),
                              QStringLiteral("Delete selected pictures from the computer..."),
                              QStringLiteral("delete"));
    ToolButton1 =
        action(QStringLiteral("Open selected picture's folder   "),
               QStringLiteral("Open selected picture's folder..."), QStringLiteral("openfolder"));
    const QString clearHint = QStringLiteral(
        "Completely clear the current database, starting a new search will ask for a folder...");
    ToolButton5 =
        action(QStringLiteral("Clear current database..."), clearHint, QStringLiteral("cleardb"));
    ToolButtonSettings =
        action(QStringLiteral("Settings..."), QStringLiteral("Display settings window."),
               QStringLiteral("settings"));
    // Settings gets its padding through setIconText only, so the Options menu shows plain
    // "Settings...".
    ToolButtonSettings->setIconText(QStringLiteral("Settings...   "));
    // Settings1 is the same action as ToolButtonSettings, so the menu item and toolbar button
    // share their enabled state.
    Settings1 = ToolButtonSettings;

    LoadDataBase1 = action(QStringLiteral("Load Database..."),
                           QStringLiteral("Load an existing picture database from file..."),
                           QStringLiteral("open"));
    SaveDataBase1 =
        action(QStringLiteral("Save Database..."),
               QStringLiteral("Save current picture database to file..."), QStringLiteral("save"));
    AppendDatabase1 = action(QStringLiteral("Append Database..."),
                             QStringLiteral("Load an existing picture database from file and "
                                            "append it to current database..."));
    // Hidden from the File menu, yet UpdateCommandStates still switches its enabled state with the
    // others.
    AppendDatabase1->setVisible(false);
    ClearDatabase1 =
        action(QStringLiteral("Clear Current Database..."), clearHint, QStringLiteral("cleardb"));
    Exit1 = action(QStringLiteral("Exit"), QStringLiteral("Exit the application."),
                   QStringLiteral("exit"));
    // QKeySequence::Quit maps to the platform's standard quit keys, and HelpContents below to its
    // help key.
    Exit1->setShortcut(QKeySequence::Quit);
    FullHDWindowSize1 = action(QStringLiteral("Full HD window size"),
                               QStringLiteral("Set the window to 1920 x 1080 pixels."));
    OnlineHelp1 =
        action(QStringLiteral("Online Help..."),
               QStringLiteral("Browse online help on internet..."), QStringLiteral("help"));
    OnlineHelp1->setShortcut(QKeySequence::HelpContents);
    PrivacyPolicy1 =
        action(QStringLiteral("Privacy Policy..."),
               QStringLiteral("Browse privacy policy on internet..."), QStringLiteral("privacy"));
    About1 = action(QStringLiteral("About..."),
                    QStringLiteral("Display application information..."), QStringLiteral("about"));

    AddDatabaseFile1 = action(
        QStringLiteral("Add Database File..."),
        QStringLiteral("Browse for an existing picture database file and add it to the list..."),
        QStringLiteral("dbadd"));
    DeleteDatabase1 = action(QStringLiteral("Remove Selected Database..."),
                             QStringLiteral("Remove selected picture database from the list, "
                                            "optionally deleting the picture database file as "
                                            "well..."),
                             QStringLiteral("dbremove"));
    RescanDatabasesFolder1 = action(
        QStringLiteral("Refresh Selected Database..."),
        QStringLiteral("Refresh the selected picture database (pictures changed or new pictures "
                       "in folder added or removed)..."),
        QStringLiteral("refresh"));

    connect(ToolButtonFind, &QAction::triggered, this, &TFormMain::ToolButtonFindClick);
    connect(ToolButtonStop, &QAction::triggered, this, &TFormMain::ToolButtonStopClick);
    // These triggers go straight to the review commands; this window only routes them.
    connect(ToolButtonDelete, &QAction::triggered, FReview,
            &TReviewCommands::ToolButtonDeleteClick);
    connect(ToolButton1, &QAction::triggered, FReview, &TReviewCommands::ToolButton1Click);
    connect(ToolButton3, &QAction::triggered, FReview, &TReviewCommands::ToolButton3Click);
    connect(ToolButton8, &QAction::triggered, FReview, &TReviewCommands::ToolButton8Click);
    // The toolbar's clear button and the File menu's clear item are separate actions bound to one
    // slot, so UpdateCommandStates lists both.
    connect(ToolButton5, &QAction::triggered, this, &TFormMain::ClearDatabase1Click);
    connect(ClearDatabase1, &QAction::triggered, this, &TFormMain::ClearDatabase1Click);
    connect(LoadDataBase1, &QAction::triggered, this, &TFormMain::LoadDataBase1Click);
    connect(SaveDataBase1, &QAction::triggered, this, &TFormMain::SaveDataBase1Click);
    connect(AppendDatabase1, &QAction::triggered, this, &TFormMain::AppendDatabase1Click);
    connect(Exit1, &QAction::triggered, this, &QWidget::close);
    connect(ToolButtonSettings, &QAction::triggered, this, &TFormMain::ToolButtonSettingsClick);
    connect(FullHDWindowSize1, &QAction::triggered, this, &TFormMain::FullHDWindowSize1Click);
    // Both Help items open the local files that DocumentUrl finds.
    connect(OnlineHelp1, &QAction::triggered, this,
            [] { OpenUrl(DocumentUrl(QStringLiteral("README.md"))); });
    connect(PrivacyPolicy1, &QAction::triggered, this,
            [] { OpenUrl(DocumentUrl(QStringLiteral("PRIVACY.md"))); });
    connect(About1, &QAction::triggered, this, &TFormMain::About1Click);
    connect(AddDatabaseFile1, &QAction::triggered, this, &TFormMain::AddDatabaseFile1Click);
    connect(DeleteDatabase1, &QAction::triggered, this, &TFormMain::DeleteDatabase1Click);
    connect(RescanDatabasesFolder1, &QAction::triggered, this,
            &TFormMain::RescanDatabasesFolder1Click);
}

void TFormMain::LoadIcons() {
    setWindowIcon(AppIcon(QStringLiteral("lookwise")));
    // findChildren reaches every action parented to this window, including those that appear only
    // in the database popup menu.
    for (QAction* a : findChildren<QAction*>())
        if (const QString name = a->property("IconName").toString(); !name.isEmpty())
            a->setIcon(AppIcon(name));
}

void TFormMain::CreateMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(LoadDataBase1);
    file->addAction(SaveDataBase1);
    file->addAction(AppendDatabase1);
    file->addAction(ClearDatabase1);
    file->addSeparator();
    file->addAction(Exit1);
    // The Edit menu's entries come from the picture panes.
    FPanes->FillEditMenu(menuBar()->addMenu(QStringLiteral("&Edit")));
    QMenu* options = menuBar()->addMenu(QStringLiteral("&Options"));
    options->addAction(Settings1);
    QMenu* debug = options->addMenu(QStringLiteral("Debug"));
    debug->addAction(FullHDWindowSize1);
    debug->menuAction()->setVisible(false);
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->addAction(OnlineHelp1);
    help->addAction(PrivacyPolicy1);
    help->addSeparator();
    help->addAction(About1);
}

void TFormMain::CreateToolBar() {
    ToolBar1 = addToolBar(QStringLiteral("Commands"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ToolBar1->setIconSize(QSize(24, 24));
    ToolBar1->setContextMenuPolicy(Qt::PreventContextMenu);
    // Tool buttons would drop a trailing ellipsis; the captions keep theirs.
    for (QAction* a : {ToolButton3, ToolButtonDelete, ToolButton5})
        a->setIconText(a->text());
    for (QAction* a : {ToolButtonFind, ToolButtonStop})
        ToolBar1->addAction(a);
    ToolBar1->addSeparator();
    for (QAction* a : {ToolButton8, ToolButton3, ToolButtonDelete, ToolButton1})
        ToolBar1->addAction(a);
    ToolBar1->addSeparator();
    for (QAction* a : {ToolButton5, ToolButtonSettings})
        ToolBar1->addAction(a);
    // The button Qt adds when the window is too narrow for every command.
    if (auto* more = ToolBar1->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
        more->setAccessibleName(QStringLiteral("More commands"));
}

QWidget* TFormMain::CreateParameterArea() {
    auto* area = new QWidget;
    auto* row = new QHBoxLayout(area);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* left = new QVBoxLayout;
    left->setSpacing(8);
    left->addWidget(CreateSearchPictureGroup());
    // The status group takes the left column's spare height under the search picture group.
    left->addWidget(CreateStatusGroup(), 1);
    // Stretch factors 5, 4 and 6 share out the extra width, e.g. 1500 spare pixels give 500 to the
    // left column, 400 to compare options and 600 to the databases.
    row->addLayout(left, 5);
    row->addWidget(CreateCompareGroup(), 4);
    row->addWidget(CreateDataBaseGroup(), 6);
    return area;
}

QWidget* TFormMain::CreateSearchPictureGroup() {
    auto* group = new QGroupBox(QStringLiteral("Search picture:"));
    auto* column = new QVBoxLayout(group);
    column->addWidget(FPanes->SearchInput());
    return group;
}

QWidget* TFormMain::CreateCompareGroup() {
    auto* group = new QGroupBox(QStringLiteral("Compare options:"));
    auto* grid = new QGridLayout(group);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(6);
    auto caption = [&](const QString& Text, QWidget* Buddy, int Row) {
        auto* label = new QLabel(Text);
        label->setBuddy(Buddy);
        grid->addWidget(label, Row, 0);
    };

    SpinEditResampleX = new QSpinBox;
    SpinEditResampleY = new QSpinBox;
    for (QSpinBox* s : {SpinEditResampleX, SpinEditResampleY}) {
        // A range of 1 to 10000 keeps a zero or negative resample size out of the session.
        s->setRange(1, 10000);
        s->setValue(50);
        s->setAccelerated(true);
        s->setMinimumWidth(72);
        // Both spin boxes share one slot, which reads both values, so a change in either sends the
        // full size.
        connect(s, &QSpinBox::valueChanged, this, &TFormMain::SpinEditResampleXChange);
    }
    SpinEditResampleX->setObjectName(QStringLiteral("SpinEditResampleX"));
    SpinEditResampleY->setObjectName(QStringLiteral("SpinEditResampleY"));
    SpinEditResampleX->setAccessibleName(QStringLiteral("Resample width"));
    SpinEditResampleY->setAccessibleName(QStringLiteral("Resample height"));
    caption(QStringLiteral("Resample dimensions:"), SpinEditResampleX, 0);
    auto* size = new QHBoxLayout;
    size->addWidget(SpinEditResampleX);
    size->addWidget(new QLabel(QStringLiteral("x")));
    size->addWidget(SpinEditResampleY);
    size->addStretch(1);
    grid->addLayout(size, 0, 1, 1, 2);

    TrackBarDefference = new QSlider(Qt::Horizontal);
    TrackBarDefference->setRange(10, 900);
    // A page step of 1 makes Page Up and Page Down move by a single unit of the 10 to 900 range.
    TrackBarDefference->setPageStep(1);
    TrackBarDefference->setTickInterval(50);
    TrackBarDefference->setTickPosition(QSlider::TicksBelow);
    TrackBarDefference->setValue(100);
    TrackBarDefference->setObjectName(QStringLiteral("TrackBarDefference"));
    TrackBarDefference->setAccessibleName(QStringLiteral("Allowed pixel difference:"));
    LabelAllowedPixelDifferenceValue = new QLabel;
    LabelAllowedPixelDifferenceValue->setObjectName(
        QStringLiteral("LabelAllowedPixelDifferenceValue"));
    LabelAllowedPixelDifferenceValue->setAccessibleName(
        QStringLiteral("Allowed pixel difference value"));
    // Reserves the width of "88.8 %" plus 4 pixels, so the column keeps its width as the text
    // changes.
    LabelAllowedPixelDifferenceValue->setMinimumWidth(
        LabelAllowedPixelDifferenceValue->fontMetrics().horizontalAdvance(
            QStringLiteral("88.8 %")) +
        4);
    connect(TrackBarDefference, &QSlider::valueChanged, this, &TFormMain::TrackBarDefferenceChange);
    caption(QStringLiteral("Allowed pixel difference:"), TrackBarDefference, 1);
    grid->addWidget(TrackBarDefference, 1, 1);
    grid->addWidget(LabelAllowedPixelDifferenceValue, 1, 2);

    // Grid rows 2 to 5 hold the alpha, red, green and blue tolerances, each a 0 to 100 slider
    // paired with an edit box.
    for (int c = 0; c < 4; ++c) {
        auto* slider = new QSlider(Qt::Horizontal);
        slider->setRange(0, 100);
        slider->setTickInterval(10);
        slider->setValue(35);
        slider->setAccessibleName(QString::fromLatin1(ToleranceCaptions[c]));
        auto* edit = new QLineEdit(QStringLiteral("35"));
        edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 16);
        edit->setAlignment(Qt::AlignRight);
        edit->setAccessibleName(QString::fromLatin1(ToleranceCaptions[c]) +
                                QStringLiteral(" value"));
        slider->setObjectName(QStringLiteral("TrackBar%1").arg(c + 1));
        edit->setObjectName(QStringLiteral("Edit%1").arg(c + 1));
        TrackBarTolerance[c] = slider;
        EditTolerance[c] = edit;
        // c is captured by value, so each slider and edit box reports its own channel.
        connect(slider, &QSlider::valueChanged, this, [this, c] { TrackBarToleranceChange(c); });
        // editingFinished fires on Return or when focus leaves, so partial input is left alone
        // until then.
        connect(edit, &QLineEdit::editingFinished, this, [this, c] { EditToleranceExit(c); });
        caption(QString::fromLatin1(ToleranceCaptions[c]), slider, 2 + c);
        grid->addWidget(slider, 2 + c, 1);
        grid->addWidget(edit, 2 + c, 2);
    }
    grid->setColumnStretch(1, 1);
    // Row 6 is empty and takes the spare height, keeping the rows at the top.
    grid->setRowStretch(6, 1);
    return group;
}

QWidget* TFormMain::CreateStatusGroup() {
    auto* group = new QGroupBox(QStringLiteral("Status information:"));
    auto* grid = new QGridLayout(group);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(4);
    // row is captured by reference and advanced by each value call, so the labels fill rows 0 to 4
    // in call order.
    int row = 0;
    auto value = [&](const QString& Caption, const QString& Default) {
        auto* caption = new QLabel(Caption);
        auto* label = new TStatusValueLabel(Caption, Default);
        QFont strong = label->font();
        strong.setWeight(QFont::DemiBold);
        label->setFont(strong);
        caption->setBuddy(label);
        grid->addWidget(caption, row, 0);
        grid->addWidget(label, row, 1);
        ++row;
        return label;
    };
    LabelCurrentFileNameValue = value(QStringLiteral("Status:"), QStringLiteral("Ready."));
    LabelWorkLeftValue = value(QStringLiteral("Work left:"), QStringLiteral("0"));
    LabelEstimatedTimeValue =
        value(QStringLiteral("Estimated remaining time:"), QStringLiteral("00:00:00"));
    LabelPicturesFoundValue = value(QStringLiteral("Pictures found:"), QStringLiteral("0"));
    LabelSimilarPicturesFoundValue =
        value(QStringLiteral("Similar pictures found:"), QStringLiteral("0"));
    LabelCurrentFileNameValue->setObjectName(QStringLiteral("LabelCurrentFileNameValue"));
    LabelWorkLeftValue->setObjectName(QStringLiteral("LabelWorkLeftValue"));
    LabelEstimatedTimeValue->setObjectName(QStringLiteral("LabelEstimatedTimeValue"));
    LabelPicturesFoundValue->setObjectName(QStringLiteral("LabelPicturesFoundValue"));
    LabelSimilarPicturesFoundValue->setObjectName(QStringLiteral("LabelSimilarPicturesFoundValue"));
    ProgressBar = new QProgressBar;
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->setAccessibleName(QStringLiteral("Progress"));
    // After five values row is 5: that row stays a 4 pixel gap, the bar spans both columns on row
    // 6, and row 7 takes the spare height.
    grid->setRowMinimumHeight(row, 4);
    grid->addWidget(ProgressBar, row + 1, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(row + 2, 1);
    return group;
}

QWidget* TFormMain::CreateDataBaseGroup() {
    auto* group = new QGroupBox(QStringLiteral(" Picture databases to search: "));
    auto* column = new QVBoxLayout(group);
    ListViewDataBases = new QTreeWidget;
    ListViewDataBases->setObjectName(QStringLiteral("ListViewDataBases"));
    ListViewDataBases->setRootIsDecorated(false);
    ListViewDataBases->setUniformRowHeights(true);
    ListViewDataBases->setAllColumnsShowFocus(true);
    ListViewDataBases->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListViewDataBases->setSelectionMode(QAbstractItemView::SingleSelection);
    // Editing starts with the edit key or a click on an already selected row; UpdateCommandStates
    // swaps these for none while busy.
    ListViewDataBases->setEditTriggers(QAbstractItemView::EditKeyPressed |
                                       QAbstractItemView::SelectedClicked);
    ListViewDataBases->setHeaderLabels({QStringLiteral("Database name"), QStringLiteral("Pictures"),
                                        QStringLiteral("Dimensions"), QStringLiteral("Folder")});
    ListViewDataBases->header()->resizeSection(0, 180);
    ListViewDataBases->header()->resizeSection(2, 80);
    // Widths in pixels; the last section also stretches to fill the rest of the list.
    ListViewDataBases->header()->resizeSection(3, 600);
    ListViewDataBases->header()->setStretchLastSection(true);
    ListViewDataBases->setAccessibleName(QStringLiteral("Picture databases to search"));
    const QString hint = QStringLiteral(
        "Select which picture databases to search. Right mouse button click for the options.");
    ListViewDataBases->setToolTip(hint);
    ListViewDataBases->setStatusTip(hint);
    ListViewDataBases->setContextMenuPolicy(Qt::CustomContextMenu);
    PopupMenuDataBases = new QMenu(this);
    PopupMenuDataBases->addAction(AddDatabaseFile1);
    PopupMenuDataBases->addAction(DeleteDatabase1);
    PopupMenuDataBases->addSeparator();
    PopupMenuDataBases->addAction(RescanDatabasesFolder1);
    connect(ListViewDataBases, &QWidget::customContextMenuRequested, this,
            &TFormMain::ListViewDataBasesContextMenu);
    // itemChanged fires for any change of an item's data, such as an in-place rename.
    connect(ListViewDataBases, &QTreeWidget::itemChanged, this,
            &TFormMain::ListViewDataBasesItemChanged);
    connect(ListViewDataBases, &QTreeWidget::itemSelectionChanged, this,
            &TFormMain::ListViewDataBasesSelectionChanged);
    column->addWidget(ListViewDataBases);
    return group;
}

void TFormMain::CreateLowerArea() {
    PanelInfo = new QSplitter(Qt::Horizontal);
    PanelInfo->setObjectName(QStringLiteral("PanelInfo"));
    PanelInfo->addWidget(FPanes->SearchPane());
    PanelInfo->addWidget(FPanes->MatchPane());
    PanelInfo->setChildrenCollapsible(false);
    PanelInfo->setHandleWidth(8);
    // PanelReference (the search side) keeps its width; the match side takes what is left.
    PanelInfo->setStretchFactor(0, 0);
    PanelInfo->setStretchFactor(1, 1);
    LowerArea = new QSplitter(Qt::Horizontal);
    LowerArea->setObjectName(QStringLiteral("LowerArea"));
    LowerArea->addWidget(PanelInfo);
    LowerArea->addWidget(TesselPictures1);
    LowerArea->setChildrenCollapsible(false);
    LowerArea->setHandleWidth(8);
    // A larger window widens the results list; the picture sides keep their width.
    LowerArea->setStretchFactor(0, 0);
    LowerArea->setStretchFactor(1, 1);
    // The results list never goes below 260 pixels, and since neither splitter lets children
    // collapse, no side can be dragged away.
    TesselPictures1->setMinimumWidth(260);
}

void TFormMain::Timer1Timer() {
    // Queued results are parsed before the redraw, so they show up on the same tick.
    TesselPictures1->ParseInQueue();
    TesselPictures1->UpdateDisplay(false);
    // Command states are recomputed on every tick, so a search that ends by itself re-enables the
    // buttons within about 15 ms.
    UpdateCommandStates();
}

bool TFormMain::Busy() const {
    // Busy covers the session working, a database refresh, or a database command still in
    // progress; a depth count rather than a flag lets those commands nest.
    return FSession->Busy() || FRefreshing || FDataBaseCommandDepth > 0;
}

void TFormMain::UpdateCommandStates() {
    const bool busy = Busy();
    // Every command that starts a search or touches a database is greyed while busy.
    for (QAction* a : {ToolButtonFind, ToolButton5, ClearDatabase1, LoadDataBase1, SaveDataBase1,
                       AppendDatabase1, AddDatabaseFile1, DeleteDatabase1, RescanDatabasesFolder1})
        a->setEnabled(!busy);
    // Stop ends a search or a refresh; a database being read or written has no stop.
    ToolButtonStop->setEnabled(FSession->Running() || FRefreshing);
    FFormSettings->SetResetEnabled(!busy);
    const QAbstractItemView::EditTriggers edit =
        busy ? QAbstractItemView::NoEditTriggers
             : QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked;
    // Setting the triggers only when they differ avoids redoing it on every 15 ms tick.
    if (ListViewDataBases->editTriggers() != edit)
        ListViewDataBases->setEditTriggers(edit);
}

// Only std::exception and types derived from it are caught and shown in an error box; anything
// else propagates to the caller.
void TFormMain::Guarded(const std::function<void()>& Command) {
    try {
        Command();
    } catch (const std::exception& e) {
        MessageBox(ExceptionText(e), TMessageKind::Error, mbOK);
    }
}

void TFormMain::ToolButtonFindClick() {
    // Also refused while Busy, since the action can still be enabled between timer ticks.
    if (Busy())
        return;
    FSession->EditPictureFileName = FPanes->SearchEditText();
    // Settings are copied again, so the search uses the dialog's current values.
    ApplySettingsDialog();
    Guarded([this] { FSession->ToolButtonFindClick(); });
    // A folder search may end with its pictures kept as a new database of the list.
    UpdateDataBaseListView();
    UpdateCommandStates();
}

void TFormMain::ToolButtonStopClick() {
    // Unlike Find, Stop is not gated by Busy here.
    Guarded([this] { FSession->ToolButtonStopClick(); });
    UpdateCommandStates();
}

void TFormMain::SpinEditResampleXChange() {
    // Called for either spin box; both values are read each time.
    FSession->SpinEditResampleXChange(SpinEditResampleX->value(), SpinEditResampleY->value());
}

void TFormMain::TrackBarDefferenceChange() {
    FSession->TrackBarDefference = TrackBarDefference->value();
    // The label text comes from AllowedPixelDifferenceText, applied to the raw slider value.
    LabelAllowedPixelDifferenceValue->setText(
        AllowedPixelDifferenceText(TrackBarDefference->value()));
}

void TFormMain::TrackBarToleranceChange(int Channel) {
    const int value = TrackBarTolerance[Channel]->value();
    EditTolerance[Channel]->setText(QString::number(value));
    // Channel picks the session field by index, 0 for TrackBar1 up to 3 for TrackBar4, so it must
    // stay in 0 to 3.
    int32_t* fields[4] = {&FSession->TrackBar1, &FSession->TrackBar2, &FSession->TrackBar3,
                          &FSession->TrackBar4};
    *fields[Channel] = value;
}

void TFormMain::EditToleranceExit(int Channel) {
    bool ok = false;
    const int value = EditTolerance[Channel]->text().toInt(&ok);
    // Out-of-range numbers are clamped, e.g. "150" becomes 100 and "-5" becomes 0; text that is no
    // integer, such as "abc" or an empty box, leaves the slider where it was.
    TrackBarTolerance[Channel]->setValue(ok ? std::clamp(value, 0, 100)
                                            : TrackBarTolerance[Channel]->value());
    // Called explicitly because setValue emits nothing when the value is unchanged, and the edit
    // box must still be rewritten from the slider, e.g. "abc" back to "35".
    TrackBarToleranceChange(Channel);
}

void TFormMain::ResetSearchParameters() {
    // Refused while Busy; UpdateCommandStates also disables the settings dialog's reset button
    // then.
    if (Busy())
        return;
    SpinEditResampleX->setValue(50);
    SpinEditResampleY->setValue(50);
    // The reset difference is 150, while the slider starts at 100 in CreateCompareGroup.
    TrackBarDefference->setValue(150);
    for (QSlider* s : TrackBarTolerance)
        s->setValue(35);
    // The change slots are called directly because a value already at its reset value sends no
    // signal, and the session and labels are refreshed either way.
    SpinEditResampleXChange();
    TrackBarDefferenceChange();
    for (int c = 0; c < 4; ++c)
        TrackBarToleranceChange(c);
}

void TFormMain::ApplySettingsDialog() {
    FSession->Resampler = FFormSettings->Resampler();
    FSession->LoadMode = FFormSettings->FastJPEGLoading() ? 2 : 1;
    FSession->MatchOptions = FFormSettings->MatchOptions();
    FSession->FileTypes = FFormSettings->FileTypes();
    // The auto save and load setting goes to the database commands, not to the session.
    FDataBases->AutoSaveLoadDataBase = FFormSettings->AutoSaveLoadDataBase();
}

void TFormMain::ToolButtonSettingsClick() {
    // exec blocks until the dialog closes; changes reach the session through the ValuesChanged
    // connection made in the constructor.
    FFormSettings->exec();
}

void TFormMain::About1Click() {
    // A new modal About box is built for each call and freed when exec returns.
    TFormAbout about(TFormAbout::Modal, this);
    about.exec();
}

void TFormMain::FullHDWindowSize1Click() {
    // showNormal first, so a maximized or full-screen window leaves that state before it is
    // resized.
    showNormal();
    resize(1920, 1080);
}
