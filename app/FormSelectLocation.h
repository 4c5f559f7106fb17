#pragma once
// "Location to search": where a search looks (My Pictures, My Documents, every fixed drive, the
// checked picture databases or a folder with its subfolders) and whether it loads in debug
// mode. Created once with the main window and reused; its controls keep their state between
// searches, and the search reads them after it closed with Start.

#include "search/SearchHost.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class TPrompts;

class TFormSelectLocation : public QDialog {
    Q_OBJECT
public:
    TFormSelectLocation(TPrompts& Prompts, QWidget* Parent);

    // The choice as the search takes it: the first checked button, the folder text as typed and
    // the debug check box.
    TSearchLocation Location() const;

    // Enables the folder edit and its button exactly while "Specified folder..." is checked.
    void RadioButtonMyDocumentsClick();
    // Offers the folder picker at the edit's folder; a chosen folder replaces the edit's text.
    void ButtonSelectFolderClick();
    // Start: refused with a warning while the folder choice has a blank folder text, which
    // would otherwise search every drive.
    void accept() override;

    // The folder picker: given the starting folder, returns the chosen one or an empty string.
    // Tests replace it; by default the platform's folder dialog.
    std::function<QString(const QString& StartFolder)> FolderPicker;

    QRadioButton* RadioButtonMyPictures = nullptr;
    QRadioButton* RadioButtonMyDocuments = nullptr;
    QRadioButton* RadioButtonWholeComputer = nullptr;
    QRadioButton* RadioButtonDataBases = nullptr;
    QRadioButton* RadioButtonFolder = nullptr;
    QLineEdit* EditFolder = nullptr;
    QToolButton* ButtonSelectFolder = nullptr;
    QCheckBox* CheckBoxDebugMode = nullptr;
    QPushButton* Button2 = nullptr; // Start
    QPushButton* Button1 = nullptr; // Cancel

protected:
    void showEvent(QShowEvent* Event) override;

private:
    TPrompts& FPrompts;
};
