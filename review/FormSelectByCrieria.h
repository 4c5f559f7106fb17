#pragma once
// The dialog that asks which criterion "Select by criteria" applies. Made for each use, so it
// always opens on "Smaller picture dimensions".

#include "review/SelectByCriteria.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

class TFormSelectByCrieria : public QDialog {
    Q_OBJECT
public:
    explicit TFormSelectByCrieria(QWidget* Owner = nullptr);

    // The criterion of the checked option.
    TSelectionCriterion Criterion() const;

    QGroupBox* GroupBox1 = nullptr;
    QRadioButton* RadioButtonSmallerFileSize = nullptr;
    QRadioButton* RadioButtonSmallerPictureDimensions = nullptr;
    QRadioButton* RadioButtonEarlierFileDateTime = nullptr;
    QRadioButton* RadioButtonEarlierEXIFDateTimeTaken = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
};
