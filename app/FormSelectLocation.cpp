/*
 * Builds the "Location to search" dialog: five exclusive choices, a folder edit with a browse
 * button, the debug check box, and Start and Cancel. RadioButtonMyDocumentsClick keeps the folder
 * row enabled only while the folder choice is checked. It runs on every toggle, once at the end of
 * construction and again on each show. Start goes through accept, which keeps the dialog open
 * while the folder choice has blank text. Location then reads the controls as they were left.
 */
#include "app/FormSelectLocation.h"

#include "app/AppIcons.h"
#include "review/Prompts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

TFormSelectLocation::TFormSelectLocation(TPrompts& Prompts, QWidget* Parent)
    : QDialog(Parent), FPrompts(Prompts) {
    setObjectName(QStringLiteral("FormSelectLocation"));
    setWindowTitle(QStringLiteral("Location to search"));
    // Only title, system menu and close hints are given, so there are no minimise or maximise
    // buttons; the fixed-size layout constraint set later stops resizing.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    auto* ImageIcon = new QLabel;
    ImageIcon->setPixmap(AppIcon(QStringLiteral("find")).pixmap(48, 48));
    ImageIcon->setAccessibleName(QStringLiteral("Location"));
    auto* Label1 = new QLabel(QStringLiteral("Please select a location to search:"));
    QFont heading = Label1->font();
    heading.setPointSizeF(heading.pointSizeF() * 1.15);
    heading.setWeight(QFont::DemiBold);
    Label1->setFont(heading);

    RadioButtonMyPictures = new QRadioButton(QStringLiteral("My Pictures"));
    RadioButtonMyDocuments = new QRadioButton(QStringLiteral("My Documents"));
    RadioButtonWholeComputer = new QRadioButton(QStringLiteral("Whole computer"));
    RadioButtonDataBases = new QRadioButton(QStringLiteral("Selected picture databases"));
    RadioButtonFolder = new QRadioButton(QStringLiteral("Specified folder and its subfolders:"));
    // This is checked before any toggled handler is connected, so the folder row's enabled state
    // is first set by the call at the end of the constructor.
    RadioButtonMyPictures->setChecked(true);
    // A QButtonGroup is exclusive by default, so exactly one choice stays checked. Parenting it to
    // the dialog ties its lifetime to the dialog's.
    auto* group = new QButtonGroup(this);
    for (QRadioButton* b : {RadioButtonMyPictures, RadioButtonMyDocuments, RadioButtonWholeComputer,
                            RadioButtonDataBases, RadioButtonFolder}) {
        group->addButton(b);
        // toggled fires for both the button losing the check and the one gaining it. The handler
        // only reads RadioButtonFolder, so the double call gives the same result.
        connect(b, &QRadioButton::toggled, this, [this] { RadioButtonMyDocumentsClick(); });
    }

    // The folder edit starts at the file system root; this is also where the picker opens until
    // the text changes.
    EditFolder = new QLineEdit(QStringLiteral("/"));
    EditFolder->setAccessibleName(QStringLiteral("Folder to search"));
    ButtonSelectFolder = new QToolButton;
    ButtonSelectFolder->setText(QStringLiteral("..."));
    ButtonSelectFolder->setAccessibleName(QStringLiteral("Browse for the folder to search"));
    ButtonSelectFolder->setToolTip(QStringLiteral("Browse for the folder to search"));
    connect(ButtonSelectFolder, &QToolButton::clicked, this,
            &TFormSelectLocation::ButtonSelectFolderClick);

    CheckBoxDebugMode = new QCheckBox(QStringLiteral("Debug mode"));
    auto* Label2 = new QLabel(QStringLiteral(
        "  If the picture load process stage crashes activate debug mode and run the scan again. "
        "After the crash, the next time the application is started, it will report the picture "
        "file that caused the crash. In debug mode only a single loading thread is used so it's "
        "much slower, only use this option when needed."));
    Label2->setWordWrap(true);
    Label2->setForegroundRole(QPalette::PlaceholderText);

    Button2 = new QPushButton(QStringLiteral("Start"));
    Button1 = new QPushButton(QStringLiteral("Cancel"));
    // As the default button, Start also answers Enter, which still passes through the overridden
    // accept.
    Button2->setDefault(true);
    connect(Button2, &QPushButton::clicked, this, &TFormSelectLocation::accept);
    connect(Button1, &QPushButton::clicked, this, &TFormSelectLocation::reject);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    layout->setContentsMargins(18, 16, 18, 14);
    auto* head = new QHBoxLayout;
    head->setSpacing(14);
    head->addWidget(ImageIcon);
    head->addWidget(Label1, 1);
    layout->addLayout(head);

    auto* choices = new QGridLayout;
    // The 62 px indent is the 48 px icon plus the header's 14 px spacing, so the choices line up
    // under the heading text.
    choices->setContentsMargins(62, 0, 0, 0);
    choices->setVerticalSpacing(6);
    choices->setColumnStretch(1, 1);
    choices->addWidget(RadioButtonMyPictures, 0, 0, 1, 3);
    choices->addWidget(RadioButtonMyDocuments, 1, 0, 1, 3);
    choices->addWidget(RadioButtonWholeComputer, 2, 0, 1, 3);
    choices->addWidget(RadioButtonDataBases, 3, 0, 1, 3);
    choices->addWidget(RadioButtonFolder, 4, 0, 1, 3);
    // The folder gets a row of its own, under its choice, so long paths stay readable.
    auto* folder = new QHBoxLayout;
    // A further 24 px indent sets the folder row under the folder choice's label, past its radio
    // indicator.
    folder->setContentsMargins(24, 0, 0, 0);
    folder->addWidget(EditFolder, 1);
    folder->addWidget(ButtonSelectFolder);
    choices->addLayout(folder, 5, 0, 1, 3);
    layout->addLayout(choices);

    auto* debug = new QVBoxLayout;
    debug->setContentsMargins(62, 6, 0, 0);
    debug->addWidget(CheckBoxDebugMode);
    debug->addWidget(Label2);
    layout->addLayout(debug);
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button2);
    buttons->addWidget(Button1);
    layout->addLayout(buttons);

    // The wrapped explanation gets at least 520 px, so its wrapped height is worked out for a
    // readable width rather than a narrow column.
    Label2->setMinimumWidth(520);
    setMinimumWidth(624);
    // SetFixedSize pins the dialog to its layout's size hint, so it cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Applies the initial enabled state: with My Pictures checked, the folder edit and its button
    // start disabled.
    RadioButtonMyDocumentsClick();
}

// The if chain takes the first checked button in display order. Folder is the fallback when none
// of the first four is checked.
TSearchLocation TFormSelectLocation::Location() const {
    TSearchLocation location;
    if (RadioButtonMyPictures->isChecked())
        location.Kind = TSearchLocationKind::MyPictures;
    else if (RadioButtonMyDocuments->isChecked())
        location.Kind = TSearchLocationKind::MyDocuments;
    else if (RadioButtonWholeComputer->isChecked())
        location.Kind = TSearchLocationKind::WholeComputer;
    else if (RadioButtonDataBases->isChecked())
        location.Kind = TSearchLocationKind::DataBases;
    else
        location.Kind = TSearchLocationKind::Folder;
    // The folder text is copied whatever the choice and untrimmed; only accept checks whether it
    // is blank.
    location.Folder = EditFolder->text();
    location.DebugMode = CheckBoxDebugMode->isChecked();
    return location;
}

void TFormSelectLocation::RadioButtonMyDocumentsClick() {
    const bool folder = RadioButtonFolder->isChecked();
    EditFolder->setEnabled(folder);
    ButtonSelectFolder->setEnabled(folder);
}

void TFormSelectLocation::ButtonSelectFolderClick() {
    const QString start = EditFolder->text();
    // An assigned FolderPicker takes the place of the platform dialog. Both get the edit's current
    // text as the starting folder.
    const QString chosen =
        FolderPicker ? FolderPicker(start)
                     : QFileDialog::getExistingDirectory(
                           this, QStringLiteral("Specified folder and its subfolders"), start);
    // An empty result means the picker was cancelled, so the edit keeps its text.
    if (!chosen.isEmpty())
        EditFolder->setText(chosen);
}

void TFormSelectLocation::accept() {
    // The check trims the text first, so text made only of spaces counts as blank.
    if (RadioButtonFolder->isChecked() && EditFolder->text().trimmed().isEmpty()) {
        FPrompts.MessageBox(QStringLiteral("Please enter the folder to search, or choose \"Whole "
                                           "computer\" to search every drive."),
                            TMessageKind::Warning, mbOK);
        // Focus moves to the edit, and the return leaves the dialog open with every control as it
        // was.
        EditFolder->setFocus();
        return;
    }
    QDialog::accept();
}

void TFormSelectLocation::showEvent(QShowEvent* Event) {
    // The dialog is reused between searches, so the enabled state is brought back in line with the
    // folder choice each time it is shown, before the base class handles the event.
    RadioButtonMyDocumentsClick();
    QDialog::showEvent(Event);
}
