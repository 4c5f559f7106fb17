// Takes the pictures of docs/screenshots from the real main window and its dialogs: makes a
// folder of sample photos and two picture databases in the home folder it is given, starts the
// window over a stored configuration, runs a search through the location dialog and grabs the
// screen at each step. scripts/screenshots runs it under Xvfb at scale 1 and 2.
//
//   lookwise-screenshots OUTPUT-FOLDER [NAME-SUFFIX]

#include "app/FormMain.h"
#include "database/DataBaseList.h"
#include "platform/ProfileFile.h"
#include "review/PicturePanes.h"
#include "review/TesselPictures.h"
#include "search/DebugLoadCrashFile.h"
#include "search/Settings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QScreen>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <functional>
#include <random>

namespace {

QString OutputFolder;
QString Suffix;

// Runs a nested event loop instead of sleeping, so the window keeps painting and its timers keep
// firing during the pause; the quit timer is parented to the loop, so it goes with it.
void Wait(int Milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(Milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

void Save(const QPixmap& Shot, const QString& Name) {
    const QString file = OutputFolder + QLatin1Char('/') + Name + Suffix + QStringLiteral(".png");
    if (!Shot.save(file))
        std::fprintf(stderr, "could not write %s\n", qPrintable(file));
    else
        std::printf("%s\n", qPrintable(file));
}

// Window id 0 grabs the whole primary screen, so the shot shows the window exactly as the display
// has composed it.
void GrabScreen(const QString& Name) {
    Save(QGuiApplication::primaryScreen()->grabWindow(0), Name);
}

// Cuts the frame rectangle out of a screen grab rather than rendering the widget, so the window
// frame is included, and so is anything else lying over that area.
void GrabWidget(QWidget* Widget, const QString& Name) {
    const QRect area = Widget->frameGeometry();
    Save(QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(),
                                                      area.height()),
         Name);
}

// Runs Action on the next modal dialog once it has been painted.
void OnModalDialog(std::function<void(QDialog*)> Action) {
    // The callers open the dialog next through a blocking call, so they cannot act on it
    // themselves; this timer, parented to the application, polls every 50 ms from inside the
    // dialog's own event loop. On the first visible modal dialog it stops and deletes itself, so
    // Action runs once, and it waits a further 700 ms for painting. The dialog is the context of
    // that single shot, so Action is dropped if the dialog is gone first.
    auto* timer = new QTimer(qApp);
    timer->setInterval(50);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, Action] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        QTimer::singleShot(700, dialog, [dialog, Action] { Action(dialog); });
    });
    timer->start();
}

// Hues spread around the circle by the golden angle.
int SceneHue(unsigned Seed) {
    // Example: seed 7 gives 959 % 360 = 239, seed 101 gives 13837 % 360 = 157.
    return int(Seed * 137) % 360;
}

// Whether two scenes' colours are far enough apart that they never pass for each other.
bool FarApart(unsigned A, unsigned B) {
    // Distance around the hue circle, taking the shorter way: hues 350 and 10 give d = 340, but
    // min(340, 20) = 20, which is not far apart.
    const int d = std::abs(SceneHue(A) - SceneHue(B));
    return std::min(d, 360 - d) > 45;
}

// A landscape at dusk or noon: sky, sun, three ridges and a lake, different for every seed.
QImage Scene(int Width, int Height, unsigned Seed) {
    // All variation comes from this generator, so a seed yields the same picture on every run. The
    // order of the u(rng) draws fixes the layout, and an added draw would change every later part
    // of the scene. The horizon falls between 55 % and 70 % of the height.
    std::mt19937 rng(Seed);
    std::uniform_real_distribution<double> u(0, 1);
    const int hue = SceneHue(Seed);
    QImage image(Width, Height, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double horizon = Height * (0.55 + 0.15 * u(rng));
    QLinearGradient sky(0, 0, 0, horizon);
    sky.setColorAt(0, QColor::fromHsv(hue, 150, 170));
    sky.setColorAt(1, QColor::fromHsv((hue + 30) % 360, 70, 250));
    p.fillRect(image.rect(), sky);
    // The sun lies within 15 % to 85 % of the width and in the upper part of the sky. Its radius
    // is 5 % to 10 % of the shorter side, and the glow around it is four radii wide and fades to
    // transparent.
    const QPointF sun(Width * (0.15 + 0.7 * u(rng)), horizon * (0.25 + 0.4 * u(rng)));
    const double r = std::min(Width, Height) * (0.05 + 0.05 * u(rng));
    QRadialGradient glow(sun, r * 4);
    glow.setColorAt(0, QColor(255, 248, 220, 230));
    glow.setColorAt(0.25, QColor(255, 236, 180, 120));
    glow.setColorAt(1, QColor(255, 236, 180, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(sun, r * 4, r * 4);
    p.setBrush(QColor(255, 250, 235));
    p.drawEllipse(sun, r, r);
    // The ridges take a hue 150 to 210 degrees round from the sky's, so they stand out against it.
    const int ridgeHue = (hue + 150 + int(u(rng) * 60)) % 360;
    for (int layer = 0; layer < 3; ++layer) {
        // Layer 0 sits 18 % of the height above the horizon and layer 2 only 6 %. Later layers
        // paint over earlier ones with more saturation and less value (150, 110, 70), so the
        // nearer ridges come out lower and darker.
        const double base = horizon - Height * (0.18 - layer * 0.06);
        double phase[3], amplitude[3];
        for (int k = 0; k < 3; ++k) {
            phase[k] = u(rng) * 6.28;
            // Each crest sums three sine waves, with the amplitude divided by k + 1 and the
            // frequency rising with k, so the larger waves are the slower ones.
            amplitude[k] = Height * (0.03 + 0.05 * u(rng)) / (k + 1);
        }
        // The path starts at the bottom-left corner, runs along the crest in 81 points and closes
        // through the bottom-right corner, so the fill covers everything below the crest down to
        // the lower edge.
        QPainterPath ridge(QPointF(0, Height));
        for (int i = 0; i <= 80; ++i) {
            const double x = Width * i / 80.0;
            double y = base;
            for (int k = 0; k < 3; ++k)
                y -= amplitude[k] * std::sin(x / Width * 6.28 * (k + 1) * 1.3 + phase[k]);
            ridge.lineTo(x, y);
        }
        ridge.lineTo(Width, Height);
        ridge.closeSubpath();
        p.setBrush(QColor::fromHsv(ridgeHue, 90 + layer * 40, 150 - layer * 40));
        p.drawPath(ridge);
    }
    QLinearGradient lake(0, horizon, 0, Height);
    lake.setColorAt(0, QColor::fromHsv((hue + 200) % 360, 120, 150));
    lake.setColorAt(1, QColor::fromHsv((hue + 210) % 360, 160, 70));
    // The lake is painted after the ridges and covers them from the horizon down.
    p.fillRect(QRectF(0, horizon, Width, Height - horizon), lake);
    // The sun's reflection is seven bars centred on the sun's x. Each bar is narrower than the
    // last and lies 3.5 % of the height further down: widths run from 2.4 r to 1.68 r.
    p.setBrush(QColor(255, 250, 235, 90));
    for (int i = 0; i < 7; ++i)
        p.drawRect(QRectF(sun.x() - r * (1.2 - i * 0.12), horizon + i * Height * 0.035,
                          r * 2 * (1.2 - i * 0.12), Height * 0.008));
    return image;
}

// Creates any missing parent folders first. With no format given, Qt takes the format from the
// file suffix. The result of the save is not checked; the name is returned so that calls can nest
// inside other calls.
QString Write(const QImage& Image, const QString& FileName, int Quality = 88) {
    QDir().mkpath(QFileInfo(FileName).absolutePath());
    Image.save(FileName, nullptr, Quality);
    return FileName;
}

// Works on its own copy of Image. Each channel is raised by Shift and capped at 255, and qRgb
// makes every pixel opaque. This reads scanlines as 32-bit pixels, which holds for the RGB32
// images that Scene makes.
QImage Brighter(QImage Image, int Shift) {
    for (int y = 0; y < Image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(Image.scanLine(y));
        for (int x = 0; x < Image.width(); ++x)
            line[x] =
                qRgb(std::min(255, qRed(line[x]) + Shift), std::min(255, qGreen(line[x]) + Shift),
                     std::min(255, qBlue(line[x]) + Shift));
    }
    return Image;
}

// A window that is never shown loads the folder into its session and saves those pictures as a
// database file named Name. That window is destroyed before the caller writes the database list.
QString MakeDataBase(const QString& Folder, const QString& File, const QString& Name) {
    TFormMain maker;
    maker.Session().LoadLocationPictures(Folder);
    maker.DataBases().SaveDataBaseFile(File, Name);
    return File;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lookwise"));
    // Exit code 2 marks a usage error.
    if (argc < 2) {
        std::fprintf(stderr, "usage: lookwise-screenshots OUTPUT-FOLDER [NAME-SUFFIX]\n");
        return 2;
    }
    OutputFolder = QString::fromLocal8Bit(argv[1]);
    Suffix = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QDir().mkpath(OutputFolder);

    // The sample photos: a lake at dusk with five copies of it, and other landscapes.
    const QString home = QDir::homePath();
    const QString holiday = home + QStringLiteral("/Pictures/Holiday 2025");
    const QString family = home + QStringLiteral("/Pictures/Family");
    // Seed 7 is the search picture. The five copies below (resized, as PNG, at quality 40,
    // brightened, phone size) are the matches the search should find.
    const QImage lake = Scene(1600, 1067, 7);
    const QString search = Write(lake, home + QStringLiteral("/Pictures/Lake at dusk.jpg"));
    Write(lake.scaled(1200, 800, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
          holiday + QStringLiteral("/IMG_2041.jpg"));
    Write(lake.scaled(800, 533, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
          holiday + QStringLiteral("/shared/lake-small.png"));
    Write(lake, holiday + QStringLiteral("/edited/IMG_2041 (low quality).jpg"), 40);
    Write(Brighter(lake, 10), holiday + QStringLiteral("/edited/IMG_2041 brighter.jpg"));
    Write(lake.scaled(640, 427, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
          family + QStringLiteral("/from phone/lake.jpg"), 70);
    // Other landscapes, none of them in the lake's colours.
    unsigned seed = 100;
    // Skips every seed whose hue lies within 45 degrees of seed 7's hue of 239. Example: seed 101
    // has hue 157, a distance of 82, so it is kept.
    auto nextSeed = [&seed] {
        while (!FarApart(++seed, 7)) {
        }
        return seed;
    };
    // The names run IMG_2000, IMG_2003 and so on up to IMG_2039 at i = 13; from i = 14 one is
    // added, giving IMG_2043 up to IMG_2106. IMG_2009 exists, and the load-crash step below names
    // it.
    for (unsigned i = 0; i < 36; ++i)
        Write(Scene(1200, 800, nextSeed()),
              holiday + QStringLiteral("/IMG_%1.jpg").arg(2000 + i * 3 + (i > 13 ? 1 : 0)));
    for (unsigned i = 0; i < 12; ++i)
        Write(Scene(1000, 750, nextSeed()), family + QStringLiteral("/DSC%1.jpg").arg(4100 + i));

    const QString documents = home + QStringLiteral("/Documents");
    QDir().mkpath(documents);
    // The database list file has one section per database: "0" is Holiday 2025, marked selected,
    // and "1" is Family. It is written only after both database files exist.
    TProfileFile list(DataBaseListFileName());
    list.WriteString(QStringLiteral("0"), QStringLiteral("File name"),
                     MakeDataBase(holiday, documents + QStringLiteral("/Holiday 2025.lkwdb"),
                                  QStringLiteral("Holiday 2025")));
    list.WriteInteger(QStringLiteral("0"), QStringLiteral("Selected"), 1);
    list.WriteString(QStringLiteral("1"), QStringLiteral("File name"),
                     MakeDataBase(family, documents + QStringLiteral("/Family.lkwdb"),
                                  QStringLiteral("Family")));
    list.Save();

    // The settings file is written before the window is constructed. It holds the search picture,
    // the Pictures folder as the place to search, and window state 1 with the screen's available
    // geometry.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    TSettings settings;
    settings.FindPicture = search;
    settings.LocationMyPictures = false;
    settings.LocationSpecifiedFolder = true;
    settings.FindFolder = home + QStringLiteral("/Pictures");
    settings.WindowState = 1;
    settings.WindowX = screen.x();
    settings.WindowY = screen.y();
    settings.WindowWidth = screen.width();
    settings.WindowHeight = screen.height();
    settings.Save(SettingsFileName());

    TFormMain window;
    window.ShowWindow();
    // The splash is grabbed only if the window has a child dialog named "Splash"; the second wait
    // lets startup finish before the search.
    Wait(700);
    if (QWidget* splash = window.findChild<QDialog*>(QStringLiteral("Splash")))
        GrabWidget(splash, QStringLiteral("splash"));
    Wait(1800);

    // Registered before the Find click because that call blocks inside the location dialog;
    // accepting the dialog starts the search.
    OnModalDialog([](QDialog* Dialog) {
        GrabWidget(Dialog, QStringLiteral("location-dialog"));
        Dialog->accept();
    });
    // The question after the search: keep its pictures as a database? No.
    auto* answer = new QTimer(&window);
    QObject::connect(answer, &QTimer::timeout, &window, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->button(QMessageBox::No)->click();
    });
    answer->start(100);
    window.ToolButtonFindClick();
    answer->stop();
    Wait(3000);
    // Selecting the first result fills the picture panes before the full-screen grab.
    window.Results().SetEntrySelected(0, true);
    Wait(1500);
    GrabScreen(QStringLiteral("main-window"));

    OnModalDialog([](QDialog* Dialog) {
        GrabWidget(Dialog, QStringLiteral("settings-dialog"));
        Dialog->close();
    });
    window.ToolButtonSettingsClick();

    // A path appended to the load-crash file makes CheckDebugLoadCrashFileName show its reminder.
    // The file is removed afterwards so the next start shows no reminder.
    AppendDebugLine(DebugLoadCrashFileName(), holiday + QStringLiteral("/IMG_2009.jpg"));
    OnModalDialog([](QDialog* Dialog) {
        GrabWidget(Dialog, QStringLiteral("reminder-dialog"));
        Dialog->accept();
    });
    window.CheckDebugLoadCrashFileName();
    QFile::remove(DebugLoadCrashFileName());

    OnModalDialog([](QDialog* Dialog) {
        GrabWidget(Dialog, QStringLiteral("about"));
        Dialog->accept();
    });
    window.About1Click();
    window.close();
    return 0;
}
