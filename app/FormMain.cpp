#include "app/FormMain.h"

#include "review/PicturePanes.h"
#include "review/ReviewCommands.h"
#include "review/TesselPictures.h"
#include "search/ProgressTexts.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
const char* const ToleranceCaptions[4] = {
    "Alpha tolerance:", "Red tolerance:", "Green tolerance:", "Blue tolerance:"};
} // namespace

TFormMain::TFormMain(QWidget* Parent) : QMainWindow(Parent) {
    setWindowTitle(QStringLiteral("Lookwise"));
    FSession = std::make_unique<TSearchSession>(*this);
    FDataBases = std::make_unique<TDataBaseCommands>(*FSession, *this, *this);
    FSession->DatabaseList = FDataBases.get();

    TesselPictures1 = new TTesselPictures(*this);
    FPanes = new TPicturePanes(*this, this);
    FReview = new TReviewCommands({*TesselPictures1, *FPanes, *this, this}, this);
    TesselPictures1->OnItemSelect = [this](int32_t Index, bool Selected) {
        if (Selected)
            FPanes->DisplayMatchPicture(TesselPictures1->EntryData(Index).FileName);
    };
    connect(FPanes, &TPicturePanes::SearchEditTextChanged, this,
            [this](const QString& Text) { FSession->EditPictureFileName = Text; });
    FPanes->SetSearchEditText(FSession->EditPictureFileName);

    CreateActions();
    CreateMenus();
    CreateToolBar();

    PanelInfo = new QSplitter(Qt::Horizontal);
    PanelInfo->setObjectName(QStringLiteral("PanelInfo"));
    PanelInfo->addWidget(FPanes->SearchPane());
    PanelInfo->addWidget(FPanes->MatchPane());
    PanelInfo->setChildrenCollapsible(false);
    LowerArea = new QSplitter(Qt::Horizontal);
    LowerArea->addWidget(PanelInfo);
    LowerArea->addWidget(TesselPictures1);
    LowerArea->setStretchFactor(0, 1);
    LowerArea->setStretchFactor(1, 1);
    LowerArea->setChildrenCollapsible(false);

    auto* central = new QWidget;
    auto* column = new QVBoxLayout(central);
    column->addWidget(CreateParameterArea());
    column->addWidget(LowerArea, 1);
    setCentralWidget(central);

    StatusBarPanel0 = new QLabel(QStringLiteral("Ready."));
    statusBar()->addWidget(StatusBarPanel0, 1);

    Timer1 = new QTimer(this);
    Timer1->setInterval(15);
    connect(Timer1, &QTimer::timeout, this, &TFormMain::Timer1Timer);
    Timer1->start();

    resize(1400, 860);
    setMinimumSize(1000, 600);
    TrackBarDefferenceChange();
    UpdateCommandStates();
}

TFormMain::~TFormMain() {
    // The database commands refer to the session; end them first.
    FSession->DatabaseList = nullptr;
    FDataBases.reset();
    FSession.reset();
}

void TFormMain::CreateActions() {
    auto action = [this](const QString& Text, const QString& Hint, QStyle::StandardPixmap Icon) {
        auto* a = new QAction(style()->standardIcon(Icon), Text, this);
        a->setStatusTip(Hint);
        a->setToolTip(Hint);
        return a;
    };
    ToolButtonFind = action(QStringLiteral("Start   "), QStringLiteral("Start the search..."),
                            QStyle::SP_MediaPlay);
    ToolButtonStop = action(QStringLiteral("Stop   "),
                            QStringLiteral("Stop the scanning process..."), QStyle::SP_MediaStop);
    ToolButtonDelete = action(QStringLiteral("Delete"),
                              QStringLiteral("Delete selected pictures..."), QStyle::SP_TrashIcon);
    ToolButton1 = action(QStringLiteral("Open folder"),
                         QStringLiteral("Open selected picture's folder"), QStyle::SP_DirOpenIcon);
    ToolButton3 = action(QStringLiteral("Select"), QStringLiteral("Select by criteria"),
                         QStyle::SP_DialogApplyButton);
    ToolButton8 = action(QStringLiteral("Full-screen"),
                         QStringLiteral("Compare matches full-screen"), QStyle::SP_DesktopIcon);
    ToolButton5 = action(QStringLiteral("Clear"), QStringLiteral("Clear current database"),
                         QStyle::SP_DialogDiscardButton);
    ToolButtonSettings =
        action(QStringLiteral("Settings"), QStringLiteral("Display settings window."),
               QStyle::SP_FileDialogDetailedView);
    LoadDataBase1 = new QAction(QStringLiteral("Load picture database..."), this);
    SaveDataBase1 = new QAction(QStringLiteral("Save picture database..."), this);
    AppendDatabase1 = new QAction(QStringLiteral("Append picture database..."), this);
    AppendDatabase1->setVisible(false);
    ClearDatabase1 = new QAction(QStringLiteral("Clear current database"), this);
    Exit1 = new QAction(QStringLiteral("Exit"), this);
    Exit1->setStatusTip(QStringLiteral("Exit the application."));

    connect(ToolButtonFind, &QAction::triggered, this, &TFormMain::ToolButtonFindClick);
    connect(ToolButtonStop, &QAction::triggered, this, &TFormMain::ToolButtonStopClick);
    connect(ToolButtonDelete, &QAction::triggered, FReview,
            &TReviewCommands::ToolButtonDeleteClick);
    connect(ToolButton1, &QAction::triggered, FReview, &TReviewCommands::ToolButton1Click);
    connect(ToolButton3, &QAction::triggered, FReview, &TReviewCommands::ToolButton3Click);
    connect(ToolButton8, &QAction::triggered, FReview, &TReviewCommands::ToolButton8Click);
    connect(ToolButton5, &QAction::triggered, this, [this] { FDataBases->ClearDatabase1Click(); });
    connect(ClearDatabase1, &QAction::triggered, this,
            [this] { FDataBases->ClearDatabase1Click(); });
    connect(LoadDataBase1, &QAction::triggered, this, [this] { FDataBases->LoadDataBase1Click(); });
    connect(SaveDataBase1, &QAction::triggered, this, [this] { FDataBases->SaveDataBase1Click(); });
    connect(AppendDatabase1, &QAction::triggered, this,
            [this] { FDataBases->AppendDatabase1Click(); });
    connect(Exit1, &QAction::triggered, this, &QWidget::close);
}

void TFormMain::CreateMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(LoadDataBase1);
    file->addAction(SaveDataBase1);
    file->addAction(AppendDatabase1);
    file->addAction(ClearDatabase1);
    file->addSeparator();
    file->addAction(Exit1);
    FPanes->FillEditMenu(menuBar()->addMenu(QStringLiteral("&Edit")));
    QMenu* options = menuBar()->addMenu(QStringLiteral("&Options"));
    options->addAction(ToolButtonSettings);
    menuBar()->addMenu(QStringLiteral("&Help"));
}

void TFormMain::CreateToolBar() {
    ToolBar1 = addToolBar(QStringLiteral("Commands"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    for (QAction* a : {ToolButtonFind, ToolButtonStop})
        ToolBar1->addAction(a);
    ToolBar1->addSeparator();
    for (QAction* a : {ToolButton8, ToolButton3, ToolButtonDelete, ToolButton1})
        ToolBar1->addAction(a);
    ToolBar1->addSeparator();
    for (QAction* a : {ToolButton5, ToolButtonSettings})
        ToolBar1->addAction(a);
}

QWidget* TFormMain::CreateParameterArea() {
    auto* area = new QWidget;
    auto* row = new QHBoxLayout(area);
    row->setContentsMargins(0, 0, 0, 0);

    auto* search = new QGroupBox(QStringLiteral("Search picture:"));
    auto* searchColumn = new QVBoxLayout(search);
    searchColumn->addWidget(FPanes->SearchInput());
    searchColumn->addStretch(1);

    auto* compare = new QGroupBox(QStringLiteral("Compare options:"));
    auto* grid = new QGridLayout(compare);
    SpinEditResampleX = new QSpinBox;
    SpinEditResampleY = new QSpinBox;
    for (QSpinBox* s : {SpinEditResampleX, SpinEditResampleY}) {
        s->setRange(1, 10000);
        s->setValue(50);
        connect(s, &QSpinBox::valueChanged, this, &TFormMain::SpinEditResampleXChange);
    }
    SpinEditResampleX->setAccessibleName(QStringLiteral("Resample width"));
    SpinEditResampleY->setAccessibleName(QStringLiteral("Resample height"));
    grid->addWidget(new QLabel(QStringLiteral("Resample dimensions:")), 0, 0);
    auto* size = new QHBoxLayout;
    size->addWidget(SpinEditResampleX);
    size->addWidget(new QLabel(QStringLiteral("x")));
    size->addWidget(SpinEditResampleY);
    size->addStretch(1);
    grid->addLayout(size, 0, 1, 1, 2);

    TrackBarDefference = new QSlider(Qt::Horizontal);
    TrackBarDefference->setRange(10, 900);
    TrackBarDefference->setTickInterval(50);
    TrackBarDefference->setTickPosition(QSlider::TicksBelow);
    TrackBarDefference->setValue(150);
    TrackBarDefference->setAccessibleName(QStringLiteral("Allowed pixel difference:"));
    LabelAllowedPixelDifferenceValue = new QLabel;
    LabelAllowedPixelDifferenceValue->setMinimumWidth(56);
    connect(TrackBarDefference, &QSlider::valueChanged, this, &TFormMain::TrackBarDefferenceChange);
    grid->addWidget(new QLabel(QStringLiteral("Allowed pixel difference:")), 1, 0);
    grid->addWidget(TrackBarDefference, 1, 1);
    grid->addWidget(LabelAllowedPixelDifferenceValue, 1, 2);

    for (int c = 0; c < 4; ++c) {
        auto* slider = new QSlider(Qt::Horizontal);
        slider->setRange(0, 100);
        slider->setTickInterval(10);
        slider->setValue(35);
        slider->setAccessibleName(QString::fromLatin1(ToleranceCaptions[c]));
        auto* edit = new QLineEdit(QStringLiteral("35"));
        edit->setValidator(new QIntValidator(0, 100, edit));
        edit->setMaximumWidth(56);
        edit->setAccessibleName(QString::fromLatin1(ToleranceCaptions[c]));
        TrackBarTolerance[c] = slider;
        EditTolerance[c] = edit;
        connect(slider, &QSlider::valueChanged, this, [this, c] { TrackBarToleranceChange(c); });
        connect(edit, &QLineEdit::editingFinished, this, [this, c] { EditToleranceExit(c); });
        grid->addWidget(new QLabel(QString::fromLatin1(ToleranceCaptions[c])), 2 + c, 0);
        grid->addWidget(slider, 2 + c, 1);
        grid->addWidget(edit, 2 + c, 2);
    }
    grid->setColumnStretch(1, 1);

    row->addWidget(search, 3);
    row->addWidget(compare, 3);
    row->addWidget(CreateStatusGroup(), 3);
    row->addWidget(CreateDataBaseGroup(), 4);
    return area;
}

QWidget* TFormMain::CreateStatusGroup() {
    auto* group = new QGroupBox(QStringLiteral("Status information:"));
    auto* form = new QFormLayout(group);
    auto value = [&](const QString& Caption, const QString& Default) {
        auto* label = new QLabel(Default);
        label->setAccessibleName(Caption);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(Caption, label);
        return label;
    };
    LabelCurrentFileNameValue = value(QStringLiteral("Status:"), QStringLiteral("Ready."));
    LabelCurrentFileNameValue->setWordWrap(true);
    LabelWorkLeftValue = value(QStringLiteral("Work left:"), QStringLiteral("0"));
    LabelEstimatedTimeValue =
        value(QStringLiteral("Estimated remaining time:"), QStringLiteral("00:00:00"));
    LabelPicturesFoundValue = value(QStringLiteral("Pictures found:"), QStringLiteral("0"));
    LabelSimilarPicturesFoundValue =
        value(QStringLiteral("Similar pictures found:"), QStringLiteral("0"));
    ProgressBar = new QProgressBar;
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->setAccessibleName(QStringLiteral("Progress"));
    form->addRow(ProgressBar);
    return group;
}

QWidget* TFormMain::CreateDataBaseGroup() {
    auto* group = new QGroupBox(QStringLiteral("Picture databases:"));
    auto* column = new QVBoxLayout(group);
    ListViewDataBases = new QTreeWidget;
    ListViewDataBases->setRootIsDecorated(false);
    ListViewDataBases->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Pictures"),
                                        QStringLiteral("Dimensions"), QStringLiteral("Folder")});
    ListViewDataBases->setAccessibleName(QStringLiteral("Picture databases"));
    column->addWidget(ListViewDataBases);
    return group;
}

QLabel* TFormMain::ValueLabel(TStatusLabel Label) const {
    switch (Label) {
    case TStatusLabel::CurrentFileName:
        return LabelCurrentFileNameValue;
    case TStatusLabel::WorkLeft:
        return LabelWorkLeftValue;
    case TStatusLabel::EstimatedTime:
        return LabelEstimatedTimeValue;
    case TStatusLabel::PicturesFound:
        return LabelPicturesFoundValue;
    case TStatusLabel::SimilarPicturesFound:
        return LabelSimilarPicturesFoundValue;
    }
    return LabelCurrentFileNameValue;
}

void TFormMain::SetLabel(TStatusLabel Label, const QString& Text) {
    ValueLabel(Label)->setText(Text);
}

QString TFormMain::Label(TStatusLabel Label) const {
    return ValueLabel(Label)->text();
}

void TFormMain::SetStatusBarText(const QString& Text) {
    StatusBarPanel0->setText(Text);
}

void TFormMain::SetProgress(int32_t Position) {
    ProgressBar->setValue(std::clamp(Position, 0, 100));
}

TModalResult TFormMain::MessageBox(TMessageId, const QString& Text, TMessageKind Kind,
                                   TMessageButtons Buttons) {
    return MessageBox(Text, Kind, Buttons);
}

TModalResult TFormMain::MessageBox(const QString& Text, TMessageKind Kind,
                                   TMessageButtons Buttons) {
    if (FPrompts)
        return FPrompts->MessageBox(Text, Kind, Buttons);
    QMessageBox box(this);
    box.setWindowTitle(QStringLiteral("Lookwise"));
    box.setText(Text);
    switch (Kind) {
    case TMessageKind::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case TMessageKind::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case TMessageKind::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case TMessageKind::Confirmation:
        box.setIcon(QMessageBox::Question);
        break;
    }
    QMessageBox::StandardButtons buttons;
    if (Buttons & mbYes)
        buttons |= QMessageBox::Yes;
    if (Buttons & mbNo)
        buttons |= QMessageBox::No;
    if (Buttons & mbOK)
        buttons |= QMessageBox::Ok;
    if (Buttons & mbCancel)
        buttons |= QMessageBox::Cancel;
    box.setStandardButtons(buttons ? buttons : QMessageBox::Ok);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return TModalResult::Yes;
    case QMessageBox::No:
        return TModalResult::No;
    case QMessageBox::Ok:
        return TModalResult::OK;
    case QMessageBox::Cancel:
        return TModalResult::Cancel;
    default:
        return TModalResult::None;
    }
}

bool TFormMain::SelectLocation(TSearchLocation& Location) {
    if (SelectLocationOverride)
        return SelectLocationOverride(Location);
    const QString folder =
        QFileDialog::getExistingDirectory(this, QStringLiteral("Select the folder to search"));
    if (folder.isEmpty())
        return false;
    Location.Kind = TSearchLocationKind::Folder;
    Location.Folder = folder;
    Location.DebugMode = false;
    return true;
}

int32_t TFormMain::ResultCount() const {
    return TesselPictures1->CountWithQueued();
}

bool TFormMain::ResultListed(const QString& FileName) const {
    return TesselPictures1->ListedOrQueued(FileName);
}

void TFormMain::AddResult(const QString& FileName) {
    TesselPictures1->AddItem(FileName);
}

void TFormMain::ClearResults() {
    TesselPictures1->Clear(true);
}

void TFormMain::ProcessEvents() {
    QApplication::processEvents();
}

QString TFormMain::OpenDataBaseFileName() {
    return OpenFileName(QStringLiteral("Open picture database"),
                        QStringLiteral("Picture databases (*.lkwdb)"));
}

QString TFormMain::SaveDataBaseFileName() {
    QString file = SaveFileName(QStringLiteral("Save picture database"),
                                QStringLiteral("Picture databases (*.lkwdb)"));
    if (!file.isEmpty() && !file.endsWith(QLatin1String(".lkwdb"), Qt::CaseInsensitive))
        file += QStringLiteral(".lkwdb");
    return file;
}

bool TFormMain::InputQuery(const QString& Caption, const QString& Prompt, QString& Value) {
    if (FPrompts)
        return FPrompts->InputQuery(Caption, Prompt, Value);
    bool ok = false;
    const QString text =
        QInputDialog::getText(this, Caption, Prompt, QLineEdit::Normal, Value, &ok);
    if (ok)
        Value = text;
    return ok;
}

QString TFormMain::OpenFileName(const QString& Caption, const QString& Filter,
                                const QString& InitialFileName) {
    if (FPrompts)
        return FPrompts->OpenFileName(Caption, Filter, InitialFileName);
    return QFileDialog::getOpenFileName(this, Caption, InitialFileName, Filter);
}

QString TFormMain::SaveFileName(const QString& Caption, const QString& Filter,
                                const QString& InitialFileName) {
    if (FPrompts)
        return FPrompts->SaveFileName(Caption, Filter, InitialFileName);
    return QFileDialog::getSaveFileName(this, Caption, InitialFileName, Filter);
}

void TFormMain::ToolButtonFindClick() {
    FSession->EditPictureFileName = FPanes->SearchEditText();
    FSession->ToolButtonFindClick();
    UpdateCommandStates();
}

void TFormMain::ToolButtonStopClick() {
    FSession->ToolButtonStopClick();
}

void TFormMain::Timer1Timer() {
    TesselPictures1->ParseInQueue();
    TesselPictures1->UpdateDisplay(false);
    UpdateCommandStates();
}

void TFormMain::UpdateCommandStates() {
    const bool busy = FSession->Running() || FDataBases->Refreshing();
    for (QAction* a : {ToolButtonFind, ToolButton5, ClearDatabase1, LoadDataBase1, SaveDataBase1,
                       AppendDatabase1, ToolButtonSettings})
        a->setEnabled(!busy);
    ToolButtonStop->setEnabled(busy);
}

void TFormMain::SpinEditResampleXChange() {
    FSession->SpinEditResampleXChange(SpinEditResampleX->value(), SpinEditResampleY->value());
}

void TFormMain::TrackBarDefferenceChange() {
    FSession->TrackBarDefference = TrackBarDefference->value();
    LabelAllowedPixelDifferenceValue->setText(
        AllowedPixelDifferenceText(TrackBarDefference->value()));
}

void TFormMain::TrackBarToleranceChange(int Channel) {
    const int value = TrackBarTolerance[Channel]->value();
    EditTolerance[Channel]->setText(QString::number(value));
    int32_t* fields[4] = {&FSession->TrackBar1, &FSession->TrackBar2, &FSession->TrackBar3,
                          &FSession->TrackBar4};
    *fields[Channel] = value;
}

void TFormMain::EditToleranceExit(int Channel) {
    bool ok = false;
    const int value = EditTolerance[Channel]->text().toInt(&ok);
    TrackBarTolerance[Channel]->setValue(ok ? std::clamp(value, 0, 100)
                                            : TrackBarTolerance[Channel]->value());
    TrackBarToleranceChange(Channel);
}

void TFormMain::closeEvent(QCloseEvent* Event) {
    // Workers end without questions; a driver polling in a nested loop sees the abort and
    // returns once this handler is done.
    FSession->AbortForClose();
    FDataBases->SaveDataBaseList();
    SetLabel(TStatusLabel::CurrentFileName, QStringLiteral("Quitting..."));
    Event->accept();
}
