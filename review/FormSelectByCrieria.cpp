/*
 * Builds a fixed-size dialog with four exclusive options, an explanation, and OK and Cancel
 * buttons; Criterion then reports the checked option as a TSelectionCriterion.
 */
#include "review/FormSelectByCrieria.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// A dialog with a title, a system menu and a close button only; the fixed-size hint applies on
// Windows, and the layout's fixed size applies everywhere.
TFormSelectByCrieria::TFormSelectByCrieria(QWidget* Owner)
    : QDialog(Owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("FormSelectByCrieria"));
    setWindowTitle(QStringLiteral("Select pictures by criteria"));

    GroupBox1 = new QGroupBox(QStringLiteral(" Options: "));
    // Each button gets its member's name as its object name, so it can be found by name.
    auto radio = [this](const char* Name, const QString& Text) {
        auto* r = new QRadioButton(Text);
        r->setObjectName(QLatin1String(Name));
        return r;
    };
    RadioButtonSmallerFileSize =
        radio("RadioButtonSmallerFileSize", QStringLiteral("Smaller file size"));
    RadioButtonSmallerPictureDimensions =
        radio("RadioButtonSmallerPictureDimensions", QStringLiteral("Smaller picture dimensions"));
    RadioButtonEarlierFileDateTime =
        radio("RadioButtonEarlierFileDateTime", QStringLiteral("Earlier file date time"));
    RadioButtonEarlierEXIFDateTimeTaken = radio("RadioButtonEarlierEXIFDateTimeTaken",
                                                QStringLiteral("Earlier EXIF date time taken"));
    // Once laid out, the buttons share GroupBox1 as their parent, which makes them exclusive, so
    // clicks keep exactly one checked from this default on.
    RadioButtonSmallerPictureDimensions->setChecked(true);
    auto* options = new QVBoxLayout(GroupBox1);
    for (QRadioButton* r : {RadioButtonSmallerFileSize, RadioButtonSmallerPictureDimensions,
                            RadioButtonEarlierFileDateTime, RadioButtonEarlierEXIFDateTimeTaken})
        options->addWidget(r);

    Label1 = new QLabel(QStringLiteral(
        "  Select all pictures in every group that met the specified criteria. There will be only "
        "one picture in every group that will not be selected."));
    Label1->setWordWrap(true);

    Button1 = new QPushButton(QStringLiteral("OK"));
    // OK is the default button, so Enter accepts.
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Cancel"));
    // OK accepts and Cancel rejects, so the dialog's result tells the caller which button was
    // pressed.
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);

    auto* column = new QVBoxLayout(this);
    column->addWidget(GroupBox1);
    column->addWidget(Label1);
    column->addSpacing(6);
    column->addLayout(buttons);
    // Room for the label's two lines; the dialog keeps the size its contents ask for.
    Label1->setMinimumWidth(Label1->fontMetrics().averageCharWidth() * 56);
    column->setSizeConstraint(QLayout::SetFixedSize);
}

// Tests three options in turn and falls back to SmallerPictureDimensions, the default option,
// which therefore needs no test of its own.
TSelectionCriterion TFormSelectByCrieria::Criterion() const {
    if (RadioButtonSmallerFileSize->isChecked())
        return TSelectionCriterion::SmallerFileSize;
    if (RadioButtonEarlierFileDateTime->isChecked())
        return TSelectionCriterion::EarlierFileDateTime;
    if (RadioButtonEarlierEXIFDateTimeTaken->isChecked())
        return TSelectionCriterion::EarlierEXIFDateTimeTaken;
    return TSelectionCriterion::SmallerPictureDimensions;
}
