/*
 * Builds the settings dialog and keeps its controls in step with the configuration file.
 * FillFileFormats adds one checked row per known picture file type. LoadSettings then maps the
 * stored values onto the controls with their signals blocked and emits ValuesChanged once.
 * SaveSettings reads the file first and overwrites only the fields this dialog owns, so other
 * stored values survive. User edits emit ValuesChanged; a change of resampler or fast JPEG loading
 * also emits LoadParametersChanged.
 */
#include "app/FormSettings.h"

#include "picture/PictureFileTypes.h"
#include "search/Settings.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// "Scaling" of each item of the display scaling list.
constexpr int ScalingValues[] = {0, 96, 120, 144, 168, 192};
} // namespace

TFormSettings::TFormSettings(QWidget* Parent) : QDialog(Parent) {
    setObjectName(QStringLiteral("FormSettings"));
    setWindowTitle(QStringLiteral("Settings"));
    setSizeGripEnabled(true);

    auto* GroupBoxContainer = new QGroupBox(QStringLiteral(" Options: "));
    auto* GroupBoxCompareOptions = new QGroupBox(QStringLiteral(" Compare options: "));
    auto* LabelResampler = new QLabel(QStringLiteral("Resampler:"));
    ComboBoxResampler = new QComboBox;
    ComboBoxResampler->addItems({QStringLiteral("Box, pulse, Fourier window, 1st order (constant) "
                                                "b-spline"),
                                 QStringLiteral("Mitchell & Netravali's two-param cubic filter"),
                                 QStringLiteral("Bilinear filter"),
                                 QStringLiteral("4th order (cubic) b-spline"),
                                 QStringLiteral("Catmull-Rom spline, Overhauser spline"),
                                 QStringLiteral("Lanczos3 filter")});
    // Index 2 is the bilinear filter, the default before loading; Button1Click returns to the same
    // index.
    ComboBoxResampler->setCurrentIndex(2);
    LabelResampler->setBuddy(ComboBoxResampler);
    CheckBoxFastJPEGLoading =
        new QCheckBox(QStringLiteral("Fast JPEG loading (decode reduced before resampling)"));
    CheckBoxFastJPEGLoading->setToolTip(
        QStringLiteral("Decode large JPEG pictures at a half, quarter or eighth of their size "
                       "before resampling: much faster, with slightly different compare "
                       "pictures."));
    auto* compare = new QVBoxLayout(GroupBoxCompareOptions);
    auto* resampler = new QHBoxLayout;
    resampler->addWidget(LabelResampler);
    resampler->addWidget(ComboBoxResampler, 1);
    compare->addLayout(resampler);
    compare->addWidget(CheckBoxFastJPEGLoading);
    CheckBoxFindOrientations =
        new QCheckBox(QString::fromLatin1(TSettings::FindOrientationsCaption));
    CheckBoxFindOrientations->setToolTip(
        QStringLiteral("Also match copies that are mirrored or turned by 90, 180 or 270 degrees."));
    CheckBoxBrightnessOnly = new QCheckBox(QString::fromLatin1(TSettings::BrightnessOnlyCaption));
    CheckBoxBrightnessOnly->setToolTip(
        QStringLiteral("Match grey or sepia copies of a colour picture, and colour copies of a "
                       "grey one, by their brightness."));
    CheckBoxFindCrops = new QCheckBox(QString::fromLatin1(TSettings::FindCropsCaption));
    CheckBoxFindCrops->setToolTip(
        QStringLiteral("Also match copies with up to a quarter cut off each side. Cheap beside "
                       "loading picture files; over picture databases each picture takes much "
                       "longer to compare."));
    for (QCheckBox* box : {CheckBoxFindOrientations, CheckBoxBrightnessOnly, CheckBoxFindCrops})
        compare->addWidget(box);
    // Extra compare options added to this layout appear in the compare group below the three check
    // boxes.
    OptionsLayout = compare;

    CheckBoxAutoSaveLoadDataBase = new QCheckBox(
        QStringLiteral("Automatically save and load last picture database on program startup"));
    Button1 =
        new QPushButton(QStringLiteral("Reset all search parameters to default values on main "
                                       "window"));
    auto* options = new QVBoxLayout(GroupBoxContainer);
    options->addWidget(GroupBoxCompareOptions);
    options->addWidget(CheckBoxAutoSaveLoadDataBase);
    auto* reset = new QHBoxLayout;
    reset->addWidget(Button1);
    reset->addStretch(1);
    options->addLayout(reset);

    auto* GroupBox4 = new QGroupBox(QStringLiteral(" User interface: "));
    auto* Label19 = new QLabel(QStringLiteral("Scale display:"));
    Label19->setToolTip(QStringLiteral("Select a theme."));
    ComboBoxDisplayScaling = new QComboBox;
#ifdef Q_OS_WIN
    const QString automatic = QStringLiteral("As Windows (Default)");
#else
    const QString automatic = QStringLiteral("As system (Default)");
#endif
    // The item order must match ScalingValues index for index: "150%" is index 3, which maps to
    // 144, that is 96 × 1.5.
    ComboBoxDisplayScaling->addItems({automatic, QStringLiteral("100%"), QStringLiteral("125%"),
                                      QStringLiteral("150%"), QStringLiteral("175%"),
                                      QStringLiteral("200%")});
    ComboBoxDisplayScaling->setToolTip(QStringLiteral("Select display scaling factor."));
    Label19->setBuddy(ComboBoxDisplayScaling);
    auto* Label1 = new QLabel(QStringLiteral("Applying this setting requires restart."));
    Label1->setForegroundRole(QPalette::PlaceholderText);
    auto* display = new QHBoxLayout(GroupBox4);
    display->addWidget(Label19);
    display->addWidget(ComboBoxDisplayScaling);
    display->addSpacing(12);
    display->addWidget(Label1, 1);

    auto* GroupBoxFileTypes = new QGroupBox(QStringLiteral(" File types to include in search: "));
    ListViewFileTypes = new QTreeWidget;
    ListViewFileTypes->setRootIsDecorated(false);
    ListViewFileTypes->setUniformRowHeights(true);
    ListViewFileTypes->setAllColumnsShowFocus(true);
    ListViewFileTypes->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListViewFileTypes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListViewFileTypes->setHeaderLabels(
        {QStringLiteral("Extension"), QStringLiteral("Description")});
    ListViewFileTypes->setAccessibleName(QStringLiteral("File types to include in search"));
    ListViewFileTypes->header()->resizeSection(0, 80);
    ListViewFileTypes->header()->resizeSection(1, 350);
    auto* types = new QVBoxLayout(GroupBoxFileTypes);
    types->addWidget(ListViewFileTypes);

    ButtonOK = new QPushButton(QStringLiteral("OK"));
    ButtonCancel = new QPushButton(QStringLiteral("Cancel"));
    ButtonOK->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 12);
    layout->setSpacing(10);
    layout->addWidget(GroupBoxContainer);
    layout->addWidget(GroupBox4);
    // A stretch factor of 1 gives the file type list all the extra height when the dialog is
    // resized.
    layout->addWidget(GroupBoxFileTypes, 1);
    layout->addLayout(buttons);
    resize(560, 700);

    connect(ButtonOK, &QPushButton::clicked, this, &TFormSettings::ButtonOKClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &TFormSettings::ButtonCancelClick);
    connect(Button1, &QPushButton::clicked, this, &TFormSettings::Button1Click);
    // Only the user's choice makes the held pictures stale, not loading the stored one.
    connect(ComboBoxResampler, &QComboBox::activated, this, [this] {
        emit ValuesChanged();
        emit LoadParametersChanged();
    });
    // clicked, unlike toggled, is not emitted by setChecked, so loading the stored value signals
    // nothing.
    connect(CheckBoxFastJPEGLoading, &QCheckBox::clicked, this, [this] {
        emit ValuesChanged();
        emit LoadParametersChanged();
    });
    // The compare options act on the search picture at each start and at compare time: the held
    // pictures stay valid.
    for (QCheckBox* box : {CheckBoxFindOrientations, CheckBoxBrightnessOnly, CheckBoxFindCrops})
        connect(box, &QCheckBox::toggled, this, &TFormSettings::ValuesChanged);
    // toggled also fires on setChecked, which is why LoadSettings blocks these check boxes while
    // it writes to them.
    connect(CheckBoxAutoSaveLoadDataBase, &QCheckBox::toggled, this, &TFormSettings::ValuesChanged);
    // itemChanged fires for programmatic check state changes too, so FillFileFormats and
    // LoadSettings block the list.
    connect(ListViewFileTypes, &QTreeWidget::itemChanged, this, &TFormSettings::ValuesChanged);

    // The rows must exist before LoadSettings, which sets their check states by row index.
    FillFileFormats();
    LoadSettings();
}

void TFormSettings::FillFileFormats() {
    // Blocks itemChanged while rows are cleared and added, so filling the list emits no
    // ValuesChanged.
    const QSignalBlocker block(ListViewFileTypes);
    ListViewFileTypes->clear();
    // The row order here is the order FileTypes reports. It is also the order LoadSettings uses to
    // match stored rows by index.
    for (const TPictureFileType& type : PictureFileTypes()) {
        auto* item =
            new QTreeWidgetItem(ListViewFileTypes, {QString::fromLatin1(type.Pattern),
                                                    QString::fromLatin1(type.Description)});
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Checked);
    }
}

void TFormSettings::LoadSettings() {
    // AutoLoadSaveDatabase starts from the check box's current state, so that value stands
    // wherever Load leaves the field unchanged.
    TSettings settings;
    settings.AutoLoadSaveDatabase = CheckBoxAutoSaveLoadDataBase->isChecked();
    settings.Load(SettingsFileName());
    {
        // The blocked widgets are the ones whose connected signals fire on programmatic changes.
        // Leaving the scope restores their signals before the single ValuesChanged below.
        const QSignalBlocker blockTypes(ListViewFileTypes);
        const QSignalBlocker blockAuto(CheckBoxAutoSaveLoadDataBase);
        const QSignalBlocker blockOrientations(CheckBoxFindOrientations);
        const QSignalBlocker blockBrightness(CheckBoxBrightnessOnly);
        const QSignalBlocker blockCrops(CheckBoxFindCrops);
        // A row is unchecked only when a stored row with the same index exists and is unchecked.
        // With ten rows and eight stored, rows 8 and 9 stay checked. Rows are matched by position,
        // not by extension.
        for (int row = 0; row < ListViewFileTypes->topLevelItemCount(); ++row)
            ListViewFileTypes->topLevelItem(row)->setCheckState(
                0,
                size_t(row) < settings.FileTypes.size() && !settings.FileTypes[size_t(row)].Checked
                    ? Qt::Unchecked
                    : Qt::Checked);
        ComboBoxResampler->setCurrentIndex(settings.Resampler);
        CheckBoxFastJPEGLoading->setChecked(settings.FastJPEGLoading);
        CheckBoxFindOrientations->setChecked(settings.FindOrientations);
        CheckBoxBrightnessOnly->setChecked(settings.BrightnessOnly);
        CheckBoxFindCrops->setChecked(settings.FindCrops);
        CheckBoxAutoSaveLoadDataBase->setChecked(settings.AutoLoadSaveDatabase);
        // Selects the item whose value equals the stored Scaling; stored 144 selects index 3. A
        // value missing from the table leaves the current selection.
        for (int i = 0; i < int(std::size(ScalingValues)); ++i)
            if (ScalingValues[i] == settings.Scaling)
                ComboBoxDisplayScaling->setCurrentIndex(i);
    }
    emit ValuesChanged();
}

void TFormSettings::SaveSettings() {
    const QString file = SettingsFileName();
    TSettings settings;
    // Loading first keeps stored fields this dialog does not show, which Save then writes back
    // unchanged.
    settings.Load(file);
    settings.FileTypes = FileTypes();
    settings.Resampler = Resampler();
    settings.FastJPEGLoading = FastJPEGLoading();
    const TMatchOptions options = MatchOptions();
    settings.FindOrientations = options.Orientations;
    settings.BrightnessOnly = options.BrightnessOnly;
    settings.FindCrops = options.Crops;
    settings.AutoLoadSaveDatabase = AutoSaveLoadDataBase();
    // With no item selected Scaling is -1, and the stored value is kept.
    if (Scaling() >= 0)
        settings.Scaling = Scaling();
    settings.Save(file);
}

int TFormSettings::Resampler() const {
    return ComboBoxResampler->currentIndex();
}

bool TFormSettings::FastJPEGLoading() const {
    return CheckBoxFastJPEGLoading->isChecked();
}

TMatchOptions TFormSettings::MatchOptions() const {
    TMatchOptions options;
    options.Orientations = CheckBoxFindOrientations->isChecked();
    options.BrightnessOnly = CheckBoxBrightnessOnly->isChecked();
    options.Crops = CheckBoxFindCrops->isChecked();
    return options;
}

bool TFormSettings::AutoSaveLoadDataBase() const {
    return CheckBoxAutoSaveLoadDataBase->isChecked();
}

TFileTypeRows TFormSettings::FileTypes() const {
    TFileTypeRows rows;
    for (int row = 0; row < ListViewFileTypes->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = ListViewFileTypes->topLevelItem(row);
        // Each row gives its extension text and whether it is checked, in list order.
        rows.push_back({item->text(0), item->checkState(0) == Qt::Checked});
    }
    return rows;
}

int TFormSettings::Scaling() const {
    const int index = ComboBoxDisplayScaling->currentIndex();
    // Any index outside the table, including -1 for no selection, gives -1.
    return index >= 0 && index < int(std::size(ScalingValues)) ? ScalingValues[index] : -1;
}

void TFormSettings::ButtonOKClick() {
    SaveSettings();
    // The values are saved before the dialog closes as accepted.
    done(QDialog::Accepted);
}

void TFormSettings::ButtonCancelClick() {
    // Reloading puts back the stored values and emits ValuesChanged, so listeners drop the
    // discarded edits.
    LoadSettings();
    done(QDialog::Rejected);
}

void TFormSettings::reject() {
    // Escape calls reject, so it discards changes in the same way as Cancel.
    ButtonCancelClick();
}

void TFormSettings::closeEvent(QCloseEvent* Event) {
    // The close box keeps the changes for this run without saving them.
    done(QDialog::Rejected);
    Event->accept();
}

void TFormSettings::Button1Click() {
    // This is a programmatic change, so activated does not fire; the two signals below are emitted
    // explicitly, even when index 2 was already selected. The compare, file type and scaling
    // controls are left as they are.
    ComboBoxResampler->setCurrentIndex(2);
    // The main window's share of the reset runs only when a handler is assigned.
    if (OnResetSearchParameters)
        OnResetSearchParameters();
    emit ValuesChanged();
    emit LoadParametersChanged();
}

void TFormSettings::SetResetEnabled(bool Enabled) {
    Button1->setEnabled(Enabled);
}
