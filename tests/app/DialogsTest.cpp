// The location dialog, the settings dialog and the crash reminder as the user drives them.

#include "AppTestSupport.h"
#include "GuiTestSupport.h"
#include "app/FormDialogDebugLoad.h"
#include "app/FormMain.h"
#include "app/FormSelectLocation.h"
#include "app/FormSettings.h"
#include "app/LinkButton.h"
#include "review/PicturePanes.h"
#include "review/TesselPictures.h"
#include "search/DebugLoadCrashFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QTransform>
#include <QTreeWidget>
#include <gtest/gtest.h>

// ---- Location ---------------------------------------------------------------------------------

namespace {

// A click on the button's circle, as a person would aim it.
void ClickRadio(QRadioButton* Button) {
    // x = 8 aims at the indicator at the button's left edge and y at its middle, so the click hits
    // the circle rather than the caption.
    QTest::mouseClick(Button, Qt::LeftButton, Qt::NoModifier, QPoint(8, Button->height() / 2));
}

} // namespace

// Each choice is clicked in turn; the folder edit and its button may be enabled only while the
// folder choice is checked, and Location() must report the clicked kind.
TEST(LocationDialog, TheFolderControlsWorkOnlyForTheFolderChoice) {
    TGuiSandbox sandbox;
    TScriptedPrompts prompts;
    TFormSelectLocation dialog(prompts, nullptr);
    dialog.show();
    EXPECT_TRUE(dialog.RadioButtonMyPictures->isChecked());
    struct TCase {
        QRadioButton* Button;
        TSearchLocationKind Kind;
    };
    // Folder appears twice, so the folder controls are seen turning on again after another choice
    // turned them off.
    const TCase cases[] = {
        {dialog.RadioButtonFolder, TSearchLocationKind::Folder},
        {dialog.RadioButtonMyDocuments, TSearchLocationKind::MyDocuments},
        {dialog.RadioButtonFolder, TSearchLocationKind::Folder},
        {dialog.RadioButtonWholeComputer, TSearchLocationKind::WholeComputer},
        {dialog.RadioButtonDataBases, TSearchLocationKind::DataBases},
        {dialog.RadioButtonMyPictures, TSearchLocationKind::MyPictures},
    };
    for (const TCase& c : cases) {
        // The button's caption names the failing case in the failure message.
        SCOPED_TRACE(c.Button->text().toStdString());
        ClickRadio(c.Button);
        const bool folder = c.Kind == TSearchLocationKind::Folder;
        EXPECT_EQ(dialog.EditFolder->isEnabled(), folder);
        EXPECT_EQ(dialog.ButtonSelectFolder->isEnabled(), folder);
        EXPECT_EQ(dialog.Location().Kind, c.Kind);
    }
}

TEST(LocationDialog, ThePickerStartsAtTheTypedFolderAndACancelKeepsIt) {
    TGuiSandbox sandbox;
    TScriptedPrompts prompts;
    TFormSelectLocation dialog(prompts, nullptr);
    dialog.RadioButtonFolder->setChecked(true);
    dialog.EditFolder->setText(QStringLiteral("/srv/photos"));
    QStringList starts;
    QString answer;
    // FolderPicker stands in for the folder dialog: it records where the pick starts and returns
    // answer, where an empty string acts as a cancel.
    dialog.FolderPicker = [&](const QString& Start) {
        starts << Start;
        return answer;
    };
    // First click with answer empty: the edit keeps /srv/photos.
    QTest::mouseClick(dialog.ButtonSelectFolder, Qt::LeftButton);
    EXPECT_EQ(dialog.EditFolder->text(), QStringLiteral("/srv/photos"));
    answer = sandbox.PicturesFolder();
    QTest::mouseClick(dialog.ButtonSelectFolder, Qt::LeftButton);
    EXPECT_EQ(dialog.EditFolder->text(), sandbox.PicturesFolder());
    // Both picks start at /srv/photos, since each click reads the edit before the pick replaces
    // it.
    EXPECT_EQ(starts, QStringList({"/srv/photos", "/srv/photos"}));
}

TEST(LocationDialog, ABlankFolderIsRefusedAndTheDialogStaysOpen) {
    TGuiSandbox sandbox;
    TScriptedPrompts prompts;
    // One OK for each warning the two blank folders raise.
    prompts.Answers = {TModalResult::OK, TModalResult::OK};
    TFormSelectLocation dialog(prompts, nullptr);
    // open() shows the dialog without a nested event loop, so the test keeps running while it is
    // up.
    dialog.open();
    dialog.RadioButtonFolder->setChecked(true);
    // Both an empty text and one of spaces count as blank; Button2 is the accepting button.
    for (const QString& blank : {QString(), QStringLiteral("   ")}) {
        dialog.EditFolder->setText(blank);
        QTest::mouseClick(dialog.Button2, Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible());
    }
    ASSERT_EQ(prompts.Questions.size(), 2u);
    EXPECT_EQ(prompts.Questions[0].Kind, TMessageKind::Warning);

    // A folder, even one that does not exist, is taken exactly as typed.
    dialog.EditFolder->setText(QStringLiteral(" /no/such folder "));
    QTest::mouseClick(dialog.Button2, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Location().Folder, QStringLiteral(" /no/such folder "));

    // Another choice ignores whatever the folder edit holds; Escape cancels.
    dialog.open();
    dialog.EditFolder->clear();
    dialog.RadioButtonDataBases->setChecked(true);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    dialog.open();
    QTest::mouseClick(dialog.Button2, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Neither Escape nor the later accept asked a question, so the count is still 2.
    EXPECT_EQ(prompts.Questions.size(), 2u);
}

TEST(LocationDialog, StartSearchesTheChosenFolderAndDebugModeIsOffAtEveryStart) {
    TGuiSandbox sandbox;
    const QString folder = sandbox.MakeFolder(QStringLiteral("holiday"));
    const QString search =
        WriteTestPicture(sandbox.MakeFolder(QStringLiteral("s")) + "/beach.png", 300, 200, 4);
    const QString copy = WriteTestPicture(folder + "/beach-copy.jpg", 150, 100, 4);
    WriteTestPicture(folder + "/other.jpg", 150, 100, 9);
    {
        TScriptedPrompts prompts;
        prompts.Answers = {TModalResult::No}; // keep the pictures as a database? No.
        TFormMain window;
        window.SetPrompts(&prompts);
        RunStartup(window);
        window.Panes().SetSearchEditText(search);
        // Registered before ToolButtonFindClick, because the location dialog runs modally inside
        // that call; the handler then works within the dialog's event loop.
        OnModalDialog([&](QDialog* Dialog) {
            auto* location = qobject_cast<TFormSelectLocation*>(Dialog);
            ASSERT_TRUE(location);
            // The edit starts disabled because the dialog does not start on the folder choice.
            EXPECT_FALSE(location->EditFolder->isEnabled());
            ClickRadio(location->RadioButtonFolder);
            location->EditFolder->setText(folder);
            location->CheckBoxDebugMode->setChecked(true);
            QTest::mouseClick(location->Button2, Qt::LeftButton);
        });
        window.ToolButtonFindClick();
        // Timer1Timer is called directly ten times to move the search along instead of waiting for
        // the timer.
        for (int i = 0; i < 10; ++i)
            window.Timer1Timer();
        // Only beach-copy.jpg, made with the same seed 4 at half the size, matches; other.jpg with
        // seed 9 does not.
        ASSERT_EQ(window.Results().Count(), 1);
        EXPECT_EQ(window.Results().EntryData(0).FileName, copy);
        EXPECT_TRUE(window.Session().Location().DebugMode);
        window.close();
    }
    // A second window in the same sandbox shows what the first kept when it closed: the folder
    // choice and folder stay, debug mode does not.
    TFormMain window;
    RunStartup(window);
    EXPECT_TRUE(window.FormSelectLocation().RadioButtonFolder->isChecked());
    EXPECT_EQ(window.FormSelectLocation().EditFolder->text(), folder);
    EXPECT_FALSE(window.FormSelectLocation().CheckBoxDebugMode->isChecked());
}

// ---- Settings ---------------------------------------------------------------------------------

namespace {

// The user's own choice of a resampler (a program's change does not count as one).
void ChooseResampler(TFormSettings& Settings, int Index) {
    // setCurrentIndex alone does not emit activated; emitting it by hand makes the dialog treat
    // the change as the user's choice.
    Settings.ComboBoxResampler->setCurrentIndex(Index);
    emit Settings.ComboBoxResampler->activated(Index);
}

} // namespace

TEST(SettingsDialog, OkSavesCancelAndEscapeReloadTheCloseBoxKeepsForThisRun) {
    TGuiSandbox sandbox;
    const QString pictures = sandbox.PicturesFolder();
    WriteTestPicture(pictures + QStringLiteral("/one.png"), 60, 40);
    StoreSettings(TSettings());
    TScriptedPrompts prompts;
    TFormMain window;
    window.SetPrompts(&prompts);
    RunStartup(window);
    TFormSettings& settings = window.FormSettings();
    // Row 16 of the file type list is *.JPG, as the ASSERT checks, and matches FileTypes[16] of
    // the session and the settings.
    QTreeWidgetItem* jpg = settings.ListViewFileTypes->topLevelItem(16);
    ASSERT_EQ(jpg->text(0), QStringLiteral("*.JPG"));

    // Cancel and Escape bring back what the file holds, but the held pictures stay stale.
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        // Pictures are loaded first in each round so the test can see that changes in the dialog
        // drop them: PicturesLoaded turns false.
        window.Session().LoadLocationPictures(pictures);
        ASSERT_TRUE(window.Session().PicturesLoaded());
        settings.open();
        ChooseResampler(settings, 5);
        jpg->setCheckState(0, Qt::Unchecked);
        settings.CheckBoxAutoSaveLoadDataBase->setChecked(true);
        // The fast JPEG box switches LoadMode from 1 to 2, and all four changes reach the session
        // before any button is pressed.
        settings.CheckBoxFastJPEGLoading->click();
        EXPECT_EQ(window.Session().Resampler, 5);
        EXPECT_EQ(window.Session().LoadMode, 2);
        EXPECT_FALSE(window.Session().FileTypes[16].Checked);
        EXPECT_FALSE(window.Session().PicturesLoaded());
        if (escape)
            QTest::keyClick(&settings, Qt::Key_Escape);
        else
            QTest::mouseClick(settings.ButtonCancel, Qt::LeftButton);
        EXPECT_FALSE(settings.isVisible());
        // After the dismissal everything is back to what the file holds, the defaults
        // StoreSettings wrote: resampler index 2 and load mode 1.
        EXPECT_EQ(settings.ComboBoxResampler->currentIndex(), 2);
        EXPECT_EQ(jpg->checkState(0), Qt::Checked);
        EXPECT_FALSE(settings.CheckBoxAutoSaveLoadDataBase->isChecked());
        EXPECT_EQ(window.Session().Resampler, 2);
        EXPECT_EQ(window.Session().LoadMode, 1);
        EXPECT_TRUE(window.Session().FileTypes[16].Checked);
        EXPECT_FALSE(window.DataBases().AutoSaveLoadDataBase);
        // The pictures dropped by the changes are not loaded again by the dismissal.
        EXPECT_FALSE(window.Session().PicturesLoaded());
    }

    // The close box: in force for this run, not in the file.
    settings.open();
    settings.CheckBoxAutoSaveLoadDataBase->setChecked(true);
    ChooseResampler(settings, 3);
    // close() stands for the close box: the changes stay in force for this run.
    settings.close();
    EXPECT_FALSE(settings.isVisible());
    EXPECT_TRUE(window.DataBases().AutoSaveLoadDataBase);
    EXPECT_EQ(window.Session().Resampler, 3);
    // The file still holds its defaults, AutoLoadSaveDatabase off and Resampler 2.
    EXPECT_FALSE(StoredSettings().AutoLoadSaveDatabase);
    EXPECT_EQ(StoredSettings().Resampler, 2);

    // OK writes every setting of the dialog.
    settings.open();
    settings.ComboBoxDisplayScaling->setCurrentIndex(3); // 150%
    jpg->setCheckState(0, Qt::Unchecked);
    settings.CheckBoxFastJPEGLoading->click();
    // OK writes the whole dialog, including auto-save and resampler 3 from the close-box round.
    QTest::mouseClick(settings.ButtonOK, Qt::LeftButton);
    EXPECT_FALSE(settings.isVisible());
    const TSettings stored = StoredSettings();
    // Display scaling entry 3 is stored as Scaling 144.
    EXPECT_EQ(stored.Scaling, 144);
    EXPECT_EQ(stored.Resampler, 3);
    EXPECT_TRUE(stored.AutoLoadSaveDatabase);
    EXPECT_TRUE(stored.FastJPEGLoading);
    EXPECT_FALSE(stored.FileTypes[16].Checked);
    // Row 15 keeps its check: only the JPG row was unchecked.
    EXPECT_TRUE(stored.FileTypes[15].Checked);
    EXPECT_TRUE(prompts.Questions.empty());
}

TEST(SettingsDialog, ResetPutsTheSearchParametersBackAndSavesNothing) {
    TGuiSandbox sandbox;
    WriteTestPicture(sandbox.PicturesFolder() + QStringLiteral("/one.png"), 60, 40);
    TFormMain window;
    RunStartup(window);
    // The search parameters are changed through the window's own controls, found by object name,
    // before Reset.
    window.findChild<QSpinBox*>(QStringLiteral("SpinEditResampleX"))->setValue(64);
    window.findChild<QSpinBox*>(QStringLiteral("SpinEditResampleY"))->setValue(32);
    window.findChild<QSlider*>(QStringLiteral("TrackBarDefference"))->setValue(400);
    for (const char* bar : {"TrackBar1", "TrackBar2", "TrackBar3", "TrackBar4"})
        window.findChild<QSlider*>(QLatin1String(bar))->setValue(7);
    TFormSettings& settings = window.FormSettings();
    ChooseResampler(settings, 5);
    window.Session().LoadLocationPictures(sandbox.PicturesFolder());
    ASSERT_TRUE(window.Session().PicturesLoaded());
    // One timer step is taken before the settings file is read, so the later comparison covers
    // only what Reset does.
    window.Timer1Timer();
    const QByteArray before = ReadAll(SettingsFileName());

    // Button1 is the reset button; the comparison at the end shows it writes nothing to the file.
    QTest::mouseClick(settings.Button1, Qt::LeftButton);
    EXPECT_EQ(settings.ComboBoxResampler->currentIndex(), 2);
    EXPECT_EQ(window.findChild<QSpinBox*>(QStringLiteral("SpinEditResampleX"))->value(), 50);
    EXPECT_EQ(window.findChild<QSpinBox*>(QStringLiteral("SpinEditResampleY"))->value(), 50);
    // The difference slider's 150 is shown as "15 %".
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("LabelAllowedPixelDifferenceValue"))->text(),
              QStringLiteral("15 %"));
    for (const char* edit : {"Edit1", "Edit2", "Edit3", "Edit4"})
        EXPECT_EQ(window.findChild<QLineEdit*>(QLatin1String(edit))->text(), QStringLiteral("35"));
    const TSearchSession& session = window.Session();
    EXPECT_EQ(session.SpinEditResampleX, 50);
    EXPECT_EQ(session.SpinEditResampleY, 50);
    EXPECT_EQ(session.TrackBarDefference, 150);
    EXPECT_EQ(session.TrackBar1, 35);
    EXPECT_EQ(session.TrackBar4, 35);
    EXPECT_EQ(session.Resampler, 2);
    // Reset changes the search parameters, so the held pictures are dropped.
    EXPECT_FALSE(session.PicturesLoaded());
    EXPECT_EQ(ReadAll(SettingsFileName()), before);
}

TEST(SettingsDialog, TheCompareOptionsReachTheSearchAndAreKeptLikeTheOtherSettings) {
    TGuiSandbox sandbox;
    const QString folder = sandbox.MakeFolder(QStringLiteral("photos"));
    // The search picture is 400 x 300 with seed 2; turned is the same picture turned by 90
    // degrees, and other is a different seed.
    const QString search = WriteTestPicture(sandbox.MakeFolder(QStringLiteral("search")) +
                                                QStringLiteral("/original.png"),
                                            400, 300, 2);
    const QString turned = folder + QStringLiteral("/turned.png");
    ASSERT_TRUE(MakeTestPicture(400, 300, 2).transformed(QTransform().rotate(90)).save(turned));
    WriteTestPicture(folder + QStringLiteral("/other.png"), 300, 300, 7);
    TSettings stored;
    stored.FindCrops = true;
    // FindCrops is stored before start-up, so the dialog must show it checked.
    StoreSettings(stored);

    TScriptedPrompts prompts;
    TFormMain window;
    window.SetPrompts(&prompts);
    SearchFolderOnStart(window, folder);
    RunStartup(window);
    TFormSettings& settings = window.FormSettings();
    EXPECT_FALSE(settings.CheckBoxFindOrientations->isChecked());
    EXPECT_FALSE(settings.CheckBoxBrightnessOnly->isChecked());
    EXPECT_TRUE(settings.CheckBoxFindCrops->isChecked());
    for (QCheckBox* box : {settings.CheckBoxFindOrientations, settings.CheckBoxBrightnessOnly,
                           settings.CheckBoxFindCrops})
        EXPECT_TRUE(box->isVisibleTo(&settings));

    // The file names of the current results, in list order.
    auto listed = [&] {
        QStringList files;
        for (int i = 0; i < window.Results().Count(); ++i)
            files << window.Results().EntryData(i).FileName;
        return files;
    };
    // Each search sets the search picture again, starts, and takes 20 timer steps.
    auto searchOnce = [&] {
        window.Panes().SetSearchEditText(search);
        window.ToolButtonFindClick();
        for (int i = 0; i < 20; ++i)
            window.Timer1Timer();
    };
    prompts.Answers = {TModalResult::No}; // keep the pictures as a database? No.
    searchOnce();
    // With orientations off, the turned copy is not found and nothing is listed.
    EXPECT_EQ(listed(), QStringList());

    // The box works at once and leaves the held pictures usable for the repeated search.
    settings.open();
    // The box takes effect at once, yet unlike the resampler change it leaves the held pictures
    // loaded.
    settings.CheckBoxFindOrientations->click();
    EXPECT_TRUE(window.Session().PicturesLoaded());
    QTest::mouseClick(settings.ButtonOK, Qt::LeftButton);
    prompts.Answers = {TModalResult::Yes}; // use the loaded pictures
    searchOnce();
    // With orientations on, the repeated search finds only the turned copy.
    EXPECT_EQ(listed(), QStringList{turned});
    EXPECT_TRUE(prompts.Answers.empty());

    const TSettings saved = StoredSettings();
    EXPECT_TRUE(saved.FindOrientations);
    EXPECT_FALSE(saved.BrightnessOnly);
    EXPECT_TRUE(saved.FindCrops);

    // Cancel takes back an unsaved change, in the dialog and in the next search.
    settings.open();
    settings.CheckBoxBrightnessOnly->click();
    settings.CheckBoxFindOrientations->click();
    // The three values follow the order orientations, brightness only, crops, as the two expected
    // triples show.
    EXPECT_EQ(window.Session().MatchOptions, (TMatchOptions{false, true, true}));
    QTest::mouseClick(settings.ButtonCancel, Qt::LeftButton);
    // Cancel restores the stored {true, false, true} in the session and the boxes.
    EXPECT_EQ(window.Session().MatchOptions, (TMatchOptions{true, false, true}));
    EXPECT_FALSE(settings.CheckBoxBrightnessOnly->isChecked());
    EXPECT_TRUE(settings.CheckBoxFindOrientations->isChecked());
}

// ---- Crash reminder ---------------------------------------------------------------------------

TEST(CrashReminder, TheLinksOpenThePictureAndItsFolderAndDeletingMovesItToTheTrash) {
    TGuiSandbox sandbox;
    const QString picture =
        WriteTestPicture(sandbox.MakeFolder(QStringLiteral("broken")) + "/bad.jpg", 32, 32);
    const QString crashFile = DebugLoadCrashFileName();
    // The crash file lists the picture, and a successful delete must remove that file.
    AppendDebugLine(crashFile, picture);
    TScriptedPrompts prompts;
    // Cancel answers the first delete question, Yes the second.
    prompts.Answers = {TModalResult::Cancel, TModalResult::Yes};
    // While the catcher lives, open requests are recorded in Urls and are not carried out.
    TShellOpenCatcher opened;
    TFormDialogDebugLoad dialog(picture, crashFile, prompts, nullptr);
    dialog.show();
    EXPECT_EQ(dialog.LabelFileName->text(), picture);

    QTest::mouseClick(dialog.LabelLinkOpenFile, Qt::LeftButton);
    QTest::mouseClick(dialog.LabelOpenFolder, Qt::LeftButton);
    ASSERT_EQ(opened.Urls.size(), 2u);
    EXPECT_EQ(opened.Urls[0], QUrl::fromLocalFile(picture));
    // The folder link opens the picture's folder, with a trailing slash.
    EXPECT_EQ(opened.Urls[1].toLocalFile(), sandbox.Home() + QStringLiteral("/broken/"));

    QTest::mouseClick(dialog.LabelDelete, Qt::LeftButton); // Cancel
    EXPECT_TRUE(QFile::exists(picture));
    QTest::mouseClick(dialog.LabelDelete, Qt::LeftButton); // Yes
    ASSERT_EQ(prompts.Questions.size(), 2u);
    EXPECT_EQ(prompts.Questions[1].Text,
              QStringLiteral("Are you sure you want to delete the following file?\n") + picture);
    EXPECT_EQ(prompts.Questions[1].Buttons, TMessageButtons(mbYes | mbCancel));
    EXPECT_FALSE(QFile::exists(picture));
    // The picture moves into the sandbox's trash below XDG_DATA_HOME, the crash file goes, and the
    // dialog stays open.
    EXPECT_TRUE(QFile::exists(sandbox.TrashFilesFolder() + QStringLiteral("/bad.jpg")));
    EXPECT_FALSE(QFile::exists(crashFile));
    EXPECT_TRUE(dialog.isVisible());
}

TEST(CrashReminder, APictureThatCannotBeTrashedIsReportedAndTheCrashFileStays) {
    TGuiSandbox sandbox;
    // A path below the sandbox home that never exists, so moving it to the trash fails.
    const QString missing = sandbox.Home() + QStringLiteral("/gone/never.jpg");
    const QString crashFile = DebugLoadCrashFileName();
    AppendDebugLine(crashFile, missing);
    TScriptedPrompts prompts;
    // Yes confirms the delete, OK closes the error that follows.
    prompts.Answers = {TModalResult::Yes, TModalResult::OK};
    TFormDialogDebugLoad dialog(missing, crashFile, prompts, nullptr);
    QTest::mouseClick(dialog.LabelDelete, Qt::LeftButton);
    ASSERT_EQ(prompts.Questions.size(), 2u);
    EXPECT_EQ(prompts.Questions[1].Kind, TMessageKind::Error);
    EXPECT_TRUE(prompts.Questions[1].Text.contains(missing));
    EXPECT_TRUE(QFile::exists(crashFile));
    // The delete link stays enabled after the failure, so it can be tried again.
    EXPECT_TRUE(dialog.LabelDelete->isEnabled());
}

TEST(CrashReminder, WithoutAFullPathThereIsNothingToOpenOrDelete) {
    TGuiSandbox sandbox;
    TScriptedPrompts prompts;
    // An empty path and a relative one both hide all three links.
    for (const QString& path : {QString(), QStringLiteral("photos/bad.jpg")}) {
        SCOPED_TRACE(path.toStdString());
        TFormDialogDebugLoad dialog(path, DebugLoadCrashFileName(), prompts, nullptr);
        dialog.show();
        for (TLinkButton* link :
             {dialog.LabelLinkOpenFile, dialog.LabelOpenFolder, dialog.LabelDelete})
            EXPECT_FALSE(link->isVisible());
    }
}
