#pragma once
// The settings dialog: the resampling filter, the fast JPEG load mode, the compare options, the
// automatic load and save of the last picture database, the display scaling and the file types a
// search takes.
// Its controls are the live values of these settings whether it is open or not. OK saves them,
// Cancel (or Escape) reloads them from the configuration file, the close box does neither: the
// changes then hold for this run only.

#include "engine/MatchOptions.h"
#include "search/PictureFileFilter.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QVBoxLayout;

class TFormSettings : public QDialog {
    Q_OBJECT
public:
    explicit TFormSettings(QWidget* Parent);

    // Read all settings of the dialog from, and write them to, the configuration file.
    void LoadSettings();
    void SaveSettings();

    // The live values.
    int Resampler() const;
    bool FastJPEGLoading() const;
    TMatchOptions MatchOptions() const;
    bool AutoSaveLoadDataBase() const;
    TFileTypeRows FileTypes() const;
    // "Scaling" of the selected item (0 automatic, else the DPI); -1 when nothing is selected.
    int Scaling() const;

    // Handlers.
    void ButtonOKClick();
    void ButtonCancelClick();
    // Resets the resampler here and the search parameters of the main window.
    void Button1Click();
    // The reset is refused while a search or refresh uses the parameters.
    void SetResetEnabled(bool Enabled);

    // The main window's part of the reset (compare size, difference, tolerances).
    std::function<void()> OnResetSearchParameters;

    QComboBox* ComboBoxResampler = nullptr;
    QCheckBox* CheckBoxFastJPEGLoading = nullptr;
    QCheckBox* CheckBoxFindOrientations = nullptr;
    QCheckBox* CheckBoxBrightnessOnly = nullptr;
    QCheckBox* CheckBoxFindCrops = nullptr;
    QCheckBox* CheckBoxAutoSaveLoadDataBase = nullptr;
    QPushButton* Button1 = nullptr;
    QComboBox* ComboBoxDisplayScaling = nullptr;
    QTreeWidget* ListViewFileTypes = nullptr;
    QPushButton* ButtonOK = nullptr;
    QPushButton* ButtonCancel = nullptr;
    // Where further compare options go.
    QVBoxLayout* OptionsLayout = nullptr;

signals:
    // A live value changed, by the user or by loading.
    void ValuesChanged();
    // The user chose another resampler or load mode: the held pictures no longer fit a search.
    void LoadParametersChanged();

public:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* Event) override;

private:
    void FillFileFormats();
};
