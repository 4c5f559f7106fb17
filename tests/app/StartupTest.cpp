// Start-up and close of the main window: the configuration file with every key, the window
// state, the interface scale, the splash with the library warning and the crash reminder.

#include "AppTestSupport.h"
#include "GuiTestSupport.h"
#include "app/FormDialogDebugLoad.h"
#include "app/FormMain.h"
#include "app/FormSelectLocation.h"
#include "app/FormSettings.h"
#include "app/Scaling.h"
#include "database/DataBaseList.h"
#include "picture/FreeImageLibrary.h"
#include "platform/ProfileFile.h"
#include "review/PicturePanes.h"
#include "search/DebugLoadCrashFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Uses the available geometry of the primary screen, without its panels, so stored window sizes
// built from it fit the screen the window opens on.
QRect ScreenArea() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// Looks a control up by object name; a missing one records a non-fatal failure that names it and
// comes back as null.
template <typename T> T* Control(TFormMain& Window, const char* Name) {
    T* control = Window.findChild<T*>(QLatin1String(Name));
    EXPECT_TRUE(control) << Name;
    return control;
}

// Compares the two key lists position by position, so both must list sections and keys in the same
// order; a length mismatch ends only this helper.
void ExpectSameValues(const TSettings& Expected, const TSettings& Actual) {
    const auto expected = Expected.Values();
    const auto actual = Actual.Values();
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(expected[i].Section, actual[i].Section);
        EXPECT_EQ(expected[i].Key, actual[i].Key);
        EXPECT_EQ(expected[i].Value, actual[i].Value)
            << expected[i].Section.toStdString() << " / " << expected[i].Key.toStdString();
    }
}

} // namespace

// Nothing is stored yet, so the window must create the settings file itself and then show the
// first-start values.
TEST(Startup, FirstStartCreatesAnEmptyUnicodeFileAndShowsTheFirstStartValues) {
    TGuiSandbox sandbox;
    ASSERT_FALSE(QFile::exists(SettingsFileName()));
    TScriptedPrompts prompts;
    TFormMain window;
    window.SetPrompts(&prompts);
    // Constructing the window alone writes the file, before RunStartup; it holds only the UTF-16LE
    // byte order mark and no keys.
    EXPECT_EQ(ReadAll(SettingsFileName()), QByteArray("\xFF\xFE"));
    RunStartup(window);

    // With no stored state the window opens maximized, which is the state stored as 0 below.
    EXPECT_TRUE(window.isMaximized());
    const TFormSelectLocation& location = window.FormSelectLocation();
    EXPECT_TRUE(location.RadioButtonMyPictures->isChecked());
    EXPECT_EQ(location.EditFolder->text(), sandbox.DocumentsFolder());
    EXPECT_FALSE(location.CheckBoxDebugMode->isChecked());
    EXPECT_EQ(window.Panes().SearchEditText(), NoSearchPictureText);
    EXPECT_EQ(Control<QSpinBox>(window, "SpinEditResampleX")->value(), 50);
    EXPECT_EQ(Control<QSpinBox>(window, "SpinEditResampleY")->value(), 50);
    // The slider keeps tenths of a percent: 150 is shown as "15 %".
    EXPECT_EQ(Control<QSlider>(window, "TrackBarDefference")->value(), 150);
    EXPECT_EQ(Control<QLabel>(window, "LabelAllowedPixelDifferenceValue")->text(),
              QStringLiteral("15 %"));
    for (const char* edit : {"Edit1", "Edit2", "Edit3", "Edit4"})
        EXPECT_EQ(Control<QLineEdit>(window, edit)->text(), QStringLiteral("35"));
    EXPECT_EQ(window.Session().TrackBarDefference, 150);
    EXPECT_EQ(window.Session().Resampler, 2);
    EXPECT_EQ(window.Label(TStatusLabel::CurrentFileName), QStringLiteral("Ready."));
    EXPECT_TRUE(prompts.Questions.empty());

    // Closing writes the settings back, so the first-start values reach the file.
    window.close();
    const TSettings stored = StoredSettings();
    EXPECT_EQ(stored.WindowState, 0);
    EXPECT_EQ(stored.PixelDifferenceTolerance, 150);
    EXPECT_TRUE(stored.LocationMyPictures);
    EXPECT_EQ(stored.FindFolder, sandbox.DocumentsFolder());
}

// Every key gets a value that differs from its first-start default, so each one can be traced to
// its own control.
TEST(Startup, EveryStoredKeyReachesItsControlAndIsWrittenBackUnchanged) {
    TGuiSandbox sandbox;
    const QString picture =
        WriteTestPicture(sandbox.MakeFolder(QStringLiteral("search")) + "/motif.png", 120, 90, 3);
    TSettings stored;
    stored.LocationMyPictures = false;
    stored.LocationDatabases = true;
    // A folder name with accented and CJK characters checks the Unicode round trip of the file.
    stored.FindFolder = sandbox.MakeFolder(QStringLiteral("Fotos/Ünïcödé 写真"));
    stored.FindPicture = picture;
    stored.ResampleX = 64;
    stored.ResampleY = 48;
    stored.PixelDifferenceTolerance = 222;
    stored.AlphaTolerance = 10;
    stored.RedTolerance = 20;
    stored.GreenTolerance = 30;
    stored.BlueTolerance = 40;
    stored.Resampler = 4;
    stored.FastJPEGLoading = true;
    stored.WindowState = 1;
    stored.WindowX = 0;
    stored.WindowY = 0;
    // Screen-wide and 60 pixels shorter than the available area, so the normal-state size fits the
    // screen and is restored exactly.
    stored.WindowWidth = ScreenArea().width();
    stored.WindowHeight = ScreenArea().height() - 60;
    stored.InformationPanelWidth = 430;
    stored.ReferenceInformationPanelWidth = 200;
    stored.AutoLoadSaveDatabase = true;
    // 144 dpi is shown as "150%" because 144 / 96 = 1.5.
    stored.Scaling = 144;
    // Only row 16 is turned off; the check on row 15 below shows the rest keep their default.
    stored.FileTypes[16].Checked = false;
    StoreSettings(stored);

    TScriptedPrompts prompts;
    TFormMain window;
    window.SetPrompts(&prompts);
    RunStartup(window);

    const TFormSelectLocation& location = window.FormSelectLocation();
    EXPECT_TRUE(location.RadioButtonDataBases->isChecked());
    EXPECT_FALSE(location.RadioButtonMyPictures->isChecked());
    EXPECT_EQ(location.EditFolder->text(), stored.FindFolder);
    EXPECT_EQ(window.Panes().SearchEditText(), picture);
    EXPECT_EQ(window.Panes().CurrentSearchFileName(), picture);
    EXPECT_EQ(Control<QSpinBox>(window, "SpinEditResampleX")->value(), 64);
    EXPECT_EQ(Control<QSpinBox>(window, "SpinEditResampleY")->value(), 48);
    // 222 tenths of a percent are shown as "22.2 %".
    EXPECT_EQ(Control<QLabel>(window, "LabelAllowedPixelDifferenceValue")->text(),
              QStringLiteral("22.2 %"));
    const int tolerances[4] = {10, 20, 30, 40};
    // TrackBar1–4 and Edit1–4 take the alpha, red, green and blue tolerances, in that order.
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(
            Control<QSlider>(window, qPrintable(QStringLiteral("TrackBar%1").arg(c + 1)))->value(),
            tolerances[c]);
        EXPECT_EQ(
            Control<QLineEdit>(window, qPrintable(QStringLiteral("Edit%1").arg(c + 1)))->text(),
            QString::number(tolerances[c]));
    }
    const TFormSettings& settings = window.FormSettings();
    EXPECT_EQ(settings.ComboBoxResampler->currentIndex(), 4);
    EXPECT_TRUE(settings.CheckBoxFastJPEGLoading->isChecked());
    EXPECT_TRUE(settings.CheckBoxAutoSaveLoadDataBase->isChecked());
    EXPECT_EQ(settings.ComboBoxDisplayScaling->currentText(), QStringLiteral("150%"));
    EXPECT_EQ(settings.ListViewFileTypes->topLevelItem(16)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(settings.ListViewFileTypes->topLevelItem(15)->checkState(0), Qt::Checked);
    // What a search takes from them.
    const TSearchSession& session = window.Session();
    EXPECT_EQ(session.SpinEditResampleX, 64);
    EXPECT_EQ(session.TrackBarDefference, 222);
    EXPECT_EQ(session.TrackBar4, 40);
    EXPECT_EQ(session.Resampler, 4);
    // With FastJPEGLoading on, the session's LoadMode is expected to be 2.
    EXPECT_EQ(session.LoadMode, 2);
    EXPECT_FALSE(session.FileTypes[16].Checked);
    EXPECT_TRUE(window.DataBases().AutoSaveLoadDataBase);

    // A stored state of 1 is the normal state: the window is not maximized and takes the stored
    // place and size.
    EXPECT_FALSE(window.isMaximized());
    EXPECT_EQ(window.pos(), QPoint(0, 0));
    EXPECT_EQ(window.size(), QSize(*stored.WindowWidth, *stored.WindowHeight));
    // The first pane of LowerArea takes InformationPanelWidth, and the first pane of PanelInfo
    // takes ReferenceInformationPanelWidth.
    EXPECT_EQ(window.findChild<QSplitter*>(QStringLiteral("LowerArea"))->sizes().value(0), 430);
    EXPECT_EQ(window.findChild<QSplitter*>(QStringLiteral("PanelInfo"))->sizes().value(0), 200);
    EXPECT_TRUE(prompts.Questions.empty());

    window.close();
    // Close writes every key back with exactly the value it was read with, including the Unicode
    // folder and the unchecked file type.
    ExpectSameValues(stored, StoredSettings());
}

// State 0 opens maximized; closing in that state must not replace the stored normal place with the
// maximized geometry.
TEST(Startup, ClosingMaximizedKeepsTheStoredNormalPlace) {
    TGuiSandbox sandbox;
    TSettings stored;
    stored.WindowState = 0;
    stored.WindowX = 10;
    stored.WindowY = 20;
    stored.WindowWidth = ScreenArea().width();
    stored.WindowHeight = 640;
    StoreSettings(stored);
    {
        TFormMain window;
        RunStartup(window);
        EXPECT_TRUE(window.isMaximized());
        window.close();
    }
    const TSettings after = StoredSettings();
    EXPECT_EQ(after.WindowState, 0);
    EXPECT_EQ(after.WindowX, 10);
    EXPECT_EQ(after.WindowY, 20);
    EXPECT_EQ(after.WindowWidth, ScreenArea().width());
    EXPECT_EQ(after.WindowHeight, 640);

    // Closing in the normal state stores where the window is.
    TFormMain window;
    RunStartup(window);
    window.showNormal();
    window.move(5, 6);
    window.resize(ScreenArea().width(), 700);
    window.close();
    const TSettings normal = StoredSettings();
    // After showNormal the stored state is 1 and the place is the window's own position and
    // height.
    EXPECT_EQ(normal.WindowState, 1);
    EXPECT_EQ(normal.WindowX, 5);
    EXPECT_EQ(normal.WindowY, 6);
    EXPECT_EQ(normal.WindowHeight, 700);
}

// Each case stores a place in the normal state and checks whether start-up centres the window on
// the primary screen or keeps that place.
TEST(Startup, AStoredPlaceOffEveryScreenIsCentredOnThePrimaryScreen) {
    struct TCase {
        int X, Y, State;
        bool Centred;
    };
    const TCase cases[] = {
        {-40000, -40000, 1, true}, {100000, 20, 1, true},
        {20, 100000, 1, true},     {0, -5000, 1, true}, // the title bar far above the screen
        {30, 40, 1, false},                             // on the screen: stays
        {-200, 40, 1, false},      // partly off to the left, title bar still reachable
        {-40000, -40000, 7, true}, // an unknown state is the normal state
    };
    // A fresh sandbox per case keeps one case's stored settings out of the next.
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.X << "," << c.Y << " state " << c.State);
        TGuiSandbox sandbox;
        TSettings stored;
        stored.WindowState = c.State;
        stored.WindowX = c.X;
        stored.WindowY = c.Y;
        stored.WindowWidth = ScreenArea().width();
        stored.WindowHeight = 600;
        StoreSettings(stored);
        TFormMain window;
        RunStartup(window);
        EXPECT_FALSE(window.isMaximized());
        if (c.Centred)
            EXPECT_LE((window.geometry().center() - ScreenArea().center()).manhattanLength(), 2);
        else
            EXPECT_EQ(window.pos(), QPoint(c.X, c.Y));
        // The window's minimum size is bigger than this screen; it is held to the screen.
        EXPECT_EQ(window.minimumSize(), QSize(1400, 600).boundedTo(ScreenArea().size()));
    }
}

// ApplyConfiguredScaling reads the settings file before any application exists and sets Qt's scale
// variables in the process environment.
TEST(Startup, ScalingReachesQtBeforeTheApplicationAndAbsurdValuesMeanAutomatic) {
    TGuiSandbox sandbox;
    // Both variables are saved here and restored after the loop because the cases change the
    // environment of the whole test process.
    const std::optional<QByteArray> savedFactor =
        qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
            ? std::optional<QByteArray>(qgetenv("QT_SCALE_FACTOR"))
            : std::nullopt;
    const std::optional<QByteArray> savedHighDpi =
        qEnvironmentVariableIsSet("QT_ENABLE_HIGHDPI_SCALING")
            ? std::optional<QByteArray>(qgetenv("QT_ENABLE_HIGHDPI_SCALING"))
            : std::nullopt;
    struct TCase {
        const char* Stored;
        int32_t Dpi;
        const char* Factor; // nullptr: Qt is left to follow the screen
    };
    // The factor is the stored dpi divided by 96: 144 gives 1.5, 120 gives 1.25, 192 gives 2.
    // Zero, 5, 100000, a negative number and text all return 0 and leave QT_SCALE_FACTOR unset.
    const TCase cases[] = {
        {"144", 144, "1.5"}, {"120", 120, "1.25"},   {"192", 192, "2"},   {"0", 0, nullptr},
        {"5", 0, nullptr},   {"100000", 0, nullptr}, {"-96", 0, nullptr}, {"large", 0, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Stored);
        // Cleared before each case so an earlier case's factor cannot satisfy the check.
        qunsetenv("QT_SCALE_FACTOR");
        qunsetenv("QT_ENABLE_HIGHDPI_SCALING");
        QFile::remove(SettingsFileName());
        // A plain-text file with the single key is enough for the scaling reader.
        WriteAll(SettingsFileName(), QByteArray("[Display]\nScaling=") + c.Stored + "\n");
        EXPECT_EQ(ApplyConfiguredScaling(SettingsFileName()), c.Dpi);
        if (c.Factor) {
            EXPECT_EQ(qgetenv("QT_SCALE_FACTOR"), QByteArray(c.Factor));
            // A fixed factor comes with QT_ENABLE_HIGHDPI_SCALING set to "0".
            EXPECT_EQ(qgetenv("QT_ENABLE_HIGHDPI_SCALING"), QByteArray("0"));
        } else {
            EXPECT_FALSE(qEnvironmentVariableIsSet("QT_SCALE_FACTOR"));
        }
    }
    if (savedFactor)
        qputenv("QT_SCALE_FACTOR", *savedFactor);
    else
        qunsetenv("QT_SCALE_FACTOR");
    if (savedHighDpi)
        qputenv("QT_ENABLE_HIGHDPI_SCALING", *savedHighDpi);
    else
        qunsetenv("QT_ENABLE_HIGHDPI_SCALING");
}

TEST(Startup, TheSplashEndsWithTheLibraryWarningWhenFreeImageIsMissing) {
    TGuiSandbox sandbox;
    TScriptedPrompts prompts;
    prompts.Answers = {TModalResult::OK};
    TFormMain window;
    window.SetPrompts(&prompts);
    // The splash is already visible once the window is constructed, before its timer ends it.
    auto* splash = window.findChild<QDialog*>(QStringLiteral("Splash"));
    ASSERT_TRUE(splash);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(splash->findChild<QLabel*>(QStringLiteral("LabelVersion"))->text(),
              QStringLiteral("Version " LOOKWISE_VERSION));

    // The program binds the library before it makes the window; the splash's end only tells
    // what that found and tries nothing itself.
    UnloadFreeImageLibrary();
    // Ending the splash with the library unloaded must show the warning, and the check right after
    // shows the timer did not load the library again.
    window.TimerSplashTimer();
    EXPECT_FALSE(FreeImageLibraryLoaded());
    // Loaded again at once so later tests in the process have the library.
    ASSERT_TRUE(LoadFreeImageLibrary());
    EXPECT_FALSE(splash->isVisible());
    // One warning with a single OK button, consumed by the scripted OK.
    ASSERT_EQ(prompts.Questions.size(), 1u);
    EXPECT_EQ(
        prompts.Questions[0].Text,
        QStringLiteral("Error loading libfreeimage.so.3, please re-install the application."));
    EXPECT_EQ(prompts.Questions[0].Kind, TMessageKind::Warning);
    EXPECT_EQ(prompts.Questions[0].Buttons, TMessageButtons(mbOK));
}

// A crash file left by a debug search names the picture being loaded; every start shows the
// reminder until the file is gone.
TEST(Startup, ACrashFileLeftByADebugSearchBringsTheReminderUntilItIsDealtWith) {
    TGuiSandbox sandbox;
    // Cyrillic folder and file names check that the stored name is read back intact.
    const QString picture = WriteTestPicture(
        sandbox.MakeFolder(QStringLiteral("Бумаги")) + QStringLiteral("/снимок.jpg"), 40, 30);
    const QString crashFile = DebugLoadCrashFileName();
    AppendDebugLine(crashFile, picture);

    TScriptedPrompts prompts;
    TFormMain window;
    window.SetPrompts(&prompts);
    QString named;
    OnModalDialog([&](QDialog* Dialog) {
        auto* reminder = qobject_cast<TFormDialogDebugLoad*>(Dialog);
        ASSERT_TRUE(reminder);
        named = reminder->LabelFileName->text();
        // Accepting is the OK button, which leaves the crash file in place.
        Dialog->accept();
    });
    window.TimerSplashTimer();
    EXPECT_EQ(named, picture);
    // OK leaves the crash file for the next start.
    EXPECT_TRUE(QFile::exists(crashFile));

    // With the crash file removed, the check must show nothing.
    QFile::remove(crashFile);
    bool shown = false;
    // Closes any modal widget that does open, so a wrong reminder cannot stall the test; shown
    // records that one appeared.
    QTimer::singleShot(0, &window, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            shown = true;
            modal->close();
        }
    });
    window.CheckDebugLoadCrashFileName();
    // Runs the zero-delay timer in case no modal loop ran it.
    QApplication::processEvents();
    EXPECT_FALSE(shown);
}

TEST(Startup, WithoutADisplayTheProgramSaysSoAndPointsToTheCommandLine) {
    // The window program is looked for in the same folder as lookwise-cli.
    const QString program =
        QFileInfo(QStringLiteral(LOOKWISE_CLI_PATH)).absolutePath() + QStringLiteral("/lookwise");
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removing every display variable leaves Qt no platform to connect to.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    process.setProcessEnvironment(environment);
    process.start(program, {});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    // Exit code 1, with a message that says there is no display and names lookwise-cli.
    EXPECT_EQ(process.exitCode(), 1);
    const QString error = QString::fromLocal8Bit(process.readAllStandardError());
    EXPECT_TRUE(error.contains(QStringLiteral("no display"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("lookwise-cli"))) << error.toStdString();
}

// A window that is shown and closed without RunStartup must not write back defaults it never
// loaded.
TEST(Startup, AWindowClosedBeforeItsStartupRanLeavesTheSettingsAndTheListAlone) {
    TGuiSandbox sandbox;
    TSettings stored;
    stored.ResampleX = 64;
    stored.PixelDifferenceTolerance = 300;
    StoreSettings(stored);
    TProfileFile list(DataBaseListFileName());
    list.WriteString(QStringLiteral("0"), QStringLiteral("File name"),
                     sandbox.Home() + QStringLiteral("/holiday.lkwdb"));
    ASSERT_TRUE(list.Save());
    const QByteArray settingsBefore = ReadAll(SettingsFileName());
    const QByteArray listBefore = ReadAll(DataBaseListFileName());

    TScriptedPrompts prompts;
    TFormMain window;
    window.SetPrompts(&prompts);
    window.show();
    window.close();
    // Compared byte for byte, so even a rewrite with the same values would fail.
    EXPECT_EQ(ReadAll(SettingsFileName()), settingsBefore);
    EXPECT_EQ(ReadAll(DataBaseListFileName()), listBefore);
}
