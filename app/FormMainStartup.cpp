// The main window's start-up, configuration and close: the window state and panel widths, the
// deferred loading of the settings and the database list, the splash, the library warning and
// the crash reminder, and what closing ends and writes.

#include "app/FormAbout.h"
#include "app/FormDialogDebugLoad.h"
#include "app/FormMain.h"
#include "app/FormSelectLocation.h"
#include "app/FormSettings.h"
#include "app/StatusValueLabel.h"
#include "picture/FreeImageLibrary.h"
#include "review/PicturePanes.h"
#include "review/TesselPictures.h"
#include "search/DebugLoadCrashFile.h"
#include "search/Settings.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QTimer>

namespace {

// The window's first size and its smallest size, in the 96-DPI pixels Qt lays out in.
constexpr QSize FirstSize(1882, 942);
constexpr QSize SmallestSize(1400, 600);

#ifdef Q_OS_WIN
const QString FreeImageWarning =
    QStringLiteral("Error loading FreeImage.dll, please re-install the application.");
#else
const QString FreeImageWarning =
    QStringLiteral("Error loading libfreeimage.so.3, please re-install the application.");
#endif

QRect PrimaryArea() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(QPoint(0, 0), FirstSize);
}

} // namespace

void TFormMain::ShowWindow() {
    if (FStartMaximized)
        showMaximized();
    else
        show();
}

void TFormMain::showEvent(QShowEvent* Event) {
    QMainWindow::showEvent(Event);
    // Without a window manager the window is never activated: the first show starts up too.
    FormActivate();
}

void TFormMain::changeEvent(QEvent* Event) {
    if (Event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
    QMainWindow::changeEvent(Event);
}

void TFormMain::FormActivate() {
    if (!Startup)
        return;
    Startup = false;
    TimerStartup->start();
    // The panels get their widths once the window has its first size.
    QTimer::singleShot(0, this, &TFormMain::ApplyPanelWidths);
}

void TFormMain::TimerStartupTimer() {
    TimerStartup->stop();
    Startup = false;
    LoadSettings();
    FSettingsLoaded = true;
    ++FDataBaseCommandDepth;
    UpdateCommandStates();
    Guarded([this] { FDataBases->LoadDataBaseList(); });
    FDataBaseListLoaded = true;
    UpdateDataBaseListView();
    if (!FClosed && FFormSettings->AutoSaveLoadDataBase())
        Guarded([this] { FDataBases->LoadLastUsedDatabase(); });
    --FDataBaseCommandDepth;
    UpdateCommandStates();
}

void TFormMain::TimerSplashTimer() {
    TimerSplash->stop();
    if (FSplash) {
        FSplash->close();
        FSplash->deleteLater();
        FSplash = nullptr;
    }
    if (FClosed)
        return;
    if (!FreeImageLibraryLoaded())
        MessageBox(FreeImageWarning, TMessageKind::Warning, mbOK);
    CheckDebugLoadCrashFileName();
}

void TFormMain::CheckDebugLoadCrashFileName() {
    const QString crashFile = FSession->DebugLoadCrashFileName();
    if (crashFile.isEmpty() || !QFileInfo::exists(crashFile))
        return;
    TFormDialogDebugLoad dialog(ReadDebugLoadCrashFile(crashFile), crashFile, *this, this);
    dialog.exec();
}

void TFormMain::LoadWindowSettings() {
    TSettings settings;
    settings.Load(SettingsFileName());
    const QRect area = PrimaryArea();
    QSize size = FirstSize.boundedTo(area.size());
    if (settings.WindowWidth)
        size.setWidth(*settings.WindowWidth);
    if (settings.WindowHeight)
        size.setHeight(*settings.WindowHeight);
    resize(size);
    if (settings.WindowX && settings.WindowY)
        move(*settings.WindowX, *settings.WindowY);
    else
        move(area.center() - QPoint(size.width() / 2, size.height() / 2));
    FStartMaximized = settings.WindowState == 0;
    FPanelInfoWidth = settings.InformationPanelWidth.value_or(-1);
    FPanelReferenceWidth = settings.ReferenceInformationPanelWidth.value_or(-1);
    FitWindowToScreens();
}

void TFormMain::FitWindowToScreens() {
    // A window counts as reachable when a piece of its title bar lies on a screen.
    const QRect titleBar(pos(), QSize(width(), 32));
    const int needed = std::min(100, width());
    bool reachable = false;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect common = titleBar & screen->availableGeometry();
        reachable = reachable || (common.width() >= needed && common.height() > 0);
    }
    const QRect area = PrimaryArea();
    if (!reachable)
        move(area.center() - QPoint(width() / 2, height() / 2));
    QScreen* screen = QGuiApplication::screenAt(geometry().center());
    const QRect home = screen ? screen->availableGeometry() : area;
    setMinimumSize(SmallestSize.boundedTo(home.size()));
}

void TFormMain::ApplyPanelWidths() {
    const int total = LowerArea->width() - LowerArea->handleWidth();
    // Without a stored width the results list gets room for whole columns of cards: two when
    // the picture sides keep a useful width beside them, else one.
    const TTesselGeometry& cards = TesselPictures1->Geometry();
    const int chrome = 2 * TesselPictures1->frameWidth() + 2 * cards.MarginHorizontal +
                       style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int twoColumns = 2 * (cards.CardWidth + cards.SpacingX) + chrome;
    const int oneColumn = cards.CardWidth + cards.SpacingX + chrome;
    const int results = total - twoColumns >= 760 ? twoColumns : oneColumn;
    const int info =
        FPanelInfoWidth > 0 ? FPanelInfoWidth : std::max(total - results, std::min(560, total / 2));
    LowerArea->setSizes({info, std::max(0, total - info)});
    const int reference = FPanelReferenceWidth > 0 ? FPanelReferenceWidth : info / 2;
    PanelInfo->setSizes({reference, std::max(0, info - reference - PanelInfo->handleWidth())});
}

void TFormMain::LoadSettings() {
    TFormSelectLocation& location = *FFormSelectLocation;
    QRadioButton* const buttons[5] = {location.RadioButtonMyPictures,
                                      location.RadioButtonMyDocuments,
                                      location.RadioButtonWholeComputer,
                                      location.RadioButtonDataBases, location.RadioButtonFolder};
    TSettings settings;
    bool* const stored[5] = {&settings.LocationMyPictures, &settings.LocationMyDocuments,
                             &settings.LocationComputer, &settings.LocationDatabases,
                             &settings.LocationSpecifiedFolder};
    for (int i = 0; i < 5; ++i)
        *stored[i] = buttons[i]->isChecked();
    settings.Load(SettingsFileName());

    // Checking one button unchecks the others; the last one stored checked wins.
    for (int i = 0; i < 5; ++i)
        if (*stored[i])
            buttons[i]->setChecked(true);
    location.EditFolder->setText(settings.FindFolder);
    FPanes->SetSearchEditText(settings.FindPicture);
    if (QFileInfo(settings.FindPicture).isFile())
        FPanes->DisplaySearchPicture(settings.FindPicture);

    SpinEditResampleX->setValue(settings.ResampleX);
    SpinEditResampleY->setValue(settings.ResampleY);
    TrackBarDefference->setValue(settings.PixelDifferenceTolerance);
    const int32_t tolerances[4] = {settings.AlphaTolerance, settings.RedTolerance,
                                   settings.GreenTolerance, settings.BlueTolerance};
    for (int c = 0; c < 4; ++c)
        TrackBarTolerance[c]->setValue(tolerances[c]);
    // The handlers run even for positions that did not change, so the session and the labels
    // follow the loaded values.
    SpinEditResampleXChange();
    TrackBarDefferenceChange();
    for (int c = 0; c < 4; ++c)
        TrackBarToleranceChange(c);
}

void TFormMain::SaveSettings() {
    const QString file = SettingsFileName();
    TSettings settings;
    settings.Load(file);
    const TFormSelectLocation& location = *FFormSelectLocation;
    settings.LocationMyPictures = location.RadioButtonMyPictures->isChecked();
    settings.LocationMyDocuments = location.RadioButtonMyDocuments->isChecked();
    settings.LocationComputer = location.RadioButtonWholeComputer->isChecked();
    settings.LocationDatabases = location.RadioButtonDataBases->isChecked();
    settings.LocationSpecifiedFolder = location.RadioButtonFolder->isChecked();
    settings.FindFolder = location.EditFolder->text();
    settings.FindPicture = FPanes->SearchEditText();
    settings.ResampleX = SpinEditResampleX->value();
    settings.ResampleY = SpinEditResampleY->value();
    settings.PixelDifferenceTolerance = TrackBarDefference->value();
    settings.AlphaTolerance = TrackBarTolerance[0]->value();
    settings.RedTolerance = TrackBarTolerance[1]->value();
    settings.GreenTolerance = TrackBarTolerance[2]->value();
    settings.BlueTolerance = TrackBarTolerance[3]->value();
    // Panel widths exist once the window was laid out.
    if (!Startup) {
        settings.InformationPanelWidth = LowerArea->sizes().value(0);
        settings.ReferenceInformationPanelWidth = PanelInfo->sizes().value(0);
    }
    if (isMaximized() || isMinimized()) {
        settings.WindowState = 0;
    } else {
        settings.WindowState = 1;
        settings.WindowX = x();
        settings.WindowY = y();
        settings.WindowWidth = width();
        settings.WindowHeight = height();
    }
    settings.Save(file);
}

void TFormMain::closeEvent(QCloseEvent* Event) {
    if (FClosed) {
        Event->accept();
        return;
    }
    FClosed = true;
    TimerStartup->stop();
    TimerSplash->stop();
    if (FSplash)
        FSplash->close();
    // A search, refresh or database command still running is abandoned: its workers end
    // without questions and the held pictures, possibly half made, are not saved.
    const bool busy = Busy();
    FSession->AbortForClose();
    if (FSettingsLoaded)
        SaveSettings();
    if (FDataBaseListLoaded)
        FDataBases->SaveDataBaseList();
    if (!busy)
        Guarded([this] { FDataBases->SaveLastUsedDatabaseAtExit(); });
    SetLabel(TStatusLabel::CurrentFileName, QStringLiteral("Quitting..."));
    LabelCurrentFileNameValue->repaint();
    Event->accept();
}
