// The main window's responsiveness during a folder search of a few hundred 3-megapixel JPEGs:
// the gaps between the ticks of a 15 ms timer on the main thread, by stage of the search, next
// to the same timer in the idle window in the same run. The session's waits serve the window
// every 15 ms and its throttled walks every 50 ms, so no gap should pass 50 ms but for the
// loads that block on purpose (the search picture; none here, it is small).
//
// The pictures are made once into a cache folder (LOOKWISE_BENCH_CACHE, default
// ~/.cache/lookwise-bench/window-3mp) and reused by later runs. Runs offscreen unless
// QT_QPA_PLATFORM names another platform.

#include "app/FormMain.h"
#include "picture/FreeImageLibrary.h"
#include "platform/SystemInfo.h"
#include "review/PicturePanes.h"
#include "review/TesselPictures.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <vector>

namespace {

constexpr int PictureCount = 300;
constexpr int Width = 2048;
constexpr int Height = 1536;

// Broad shapes and soft gradients as photos have, different for every seed, with grain so the
// JPEGs are as large as a camera's.
QImage Picture(unsigned Seed) {
    QImage image(Width, Height, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, Width * 0.3, Height);
    sky.setColorAt(0, QColor::fromHsv(int(Seed * 47) % 360, 120, 230));
    sky.setColorAt(1, QColor::fromHsv(int(Seed * 47 + 90) % 360, 160, 90));
    p.fillRect(image.rect(), sky);
    p.setPen(Qt::NoPen);
    for (int k = 0; k < 6; ++k) {
        p.setBrush(QColor::fromHsv(int(Seed * 31 + k * 53) % 360, 150, 60 + k * 30, 200));
        p.drawEllipse(
            QPoint(int((Seed * 97 + k * 331) % Width), int((Seed * 57 + k * 241) % Height)),
            Width / (4 + k), Height / (5 + k));
    }
    p.end();
    uint32_t noise = Seed * 2654435761u + 1;
    for (int y = 0; y < Height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < Width; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int g = int(noise >> 28) - 8;
            line[x] =
                qRgb(std::clamp(qRed(line[x]) + g, 0, 255), std::clamp(qGreen(line[x]) + g, 0, 255),
                     std::clamp(qBlue(line[x]) + g, 0, 255));
        }
    }
    return image;
}

bool MakeCache(const QString& Folder, QString& SearchPicture) {
    SearchPicture = Folder + QStringLiteral("/search/search.jpg");
    const QImage search = Picture(7);
    if (!QFileInfo::exists(SearchPicture)) {
        QDir().mkpath(Folder + QStringLiteral("/search"));
        // Small, so loading it (which blocks the window on purpose) takes no part in the figures.
        if (!search.scaled(640, 480).save(SearchPicture, "JPEG", 90))
            return false;
    }
    for (int i = 0; i < PictureCount; ++i) {
        const QString name = QStringLiteral("%1/pictures/%2/p%3.jpg").arg(Folder).arg(i % 6).arg(i);
        if (QFileInfo::exists(name))
            continue;
        QDir().mkpath(QFileInfo(name).absolutePath());
        // Every 25th picture is a copy of the search picture, so the results list gets cards.
        const QImage picture = i % 25 == 0 ? search : Picture(1000u + unsigned(i));
        if (!picture.save(name, "JPEG", 90))
            return false;
    }
    return true;
}

// The questions a search asks, answered as a user who keeps nothing would.
class TAnswers : public TPrompts {
public:
    TModalResult MessageBox(const QString&, TMessageKind, TMessageButtons Buttons) override {
        return Buttons & mbNo ? TModalResult::No : TModalResult::Cancel;
    }
    QString OpenFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString SaveFileName(const QString&, const QString&, const QString&) override { return {}; }
    bool InputQuery(const QString&, const QString&, QString&) override { return false; }
};

// The gaps between ticks: as the user sees them (wall clock) and as the window's own work on
// the main thread makes them (that thread's processor time). On a busy machine the first grows
// with the other programs' load; the second is what the window controls.
struct TGaps {
    std::vector<double> Wall, Work;
    void Add(double WallMs, double WorkMs) {
        Wall.push_back(WallMs);
        Work.push_back(WorkMs);
    }
    static double Largest(const std::vector<double>& Values) {
        return Values.empty() ? 0 : *std::max_element(Values.begin(), Values.end());
    }
    static double Percentile(std::vector<double> Values, double P) {
        if (Values.empty())
            return 0;
        std::sort(Values.begin(), Values.end());
        return Values[std::min(Values.size() - 1, size_t(P * double(Values.size())))];
    }
    void Print(const char* What) const {
        std::printf("  %-30s %5zu gaps: largest %6.1f ms (99%% %5.1f), main thread's work in "
                    "one gap: largest %5.1f ms (99%% %4.1f)\n",
                    What, Wall.size(), Largest(Wall), Percentile(Wall, 0.99), Largest(Work),
                    Percentile(Work, 0.99));
    }
};

// Processor time of the calling thread, in milliseconds.
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

// The machine's load over the last minute, from /proc/loadavg (0 when unknown).
double LoadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readLine().split(' ').value(0).toDouble();
}

// The stage of the search a status text belongs to.
QString StageOf(const QString& Status) {
    if (Status.startsWith(QStringLiteral("Counting")) ||
        Status.startsWith(QStringLiteral("Initializing")))
        return QStringLiteral("counting and listing");
    if (Status.startsWith(QStringLiteral("Stage 1")))
        return QStringLiteral("stage 1 (loading)");
    if (Status.startsWith(QStringLiteral("Stage 2")) ||
        Status.startsWith(QStringLiteral("Comparing")))
        return QStringLiteral("stage 2 (comparing)");
    return QStringLiteral("start and end of the search");
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("LOOKWISE_CONFIG_DIR", QFile::encodeName(home.path()));
    QApplication app(argc, argv);
    if (!LoadFreeImageLibrary()) {
        std::fprintf(stderr, "The FreeImage library could not be loaded.\n");
        return 1;
    }
    QString cache = qEnvironmentVariable("LOOKWISE_BENCH_CACHE");
    if (cache.isEmpty())
        cache = QDir::homePath() + QStringLiteral("/.cache/lookwise-bench/window-3mp");
    std::fprintf(stderr, "Pictures in %s (made once)...\n", qPrintable(cache));
    QString search;
    if (!MakeCache(cache, search)) {
        std::fprintf(stderr, "Could not write the pictures.\n");
        return 1;
    }

    TAnswers answers;
    TFormMain window;
    window.SetPrompts(&answers);
    window.SelectLocationOverride = [&](TSearchLocation& Location) {
        Location.Kind = TSearchLocationKind::Folder;
        Location.Folder = cache + QStringLiteral("/pictures");
        return true;
    };
    window.ShowWindow();
    window.showNormal();
    window.resize(1920, 1080);
    window.TimerStartupTimer();
    window.TimerSplashTimer();
    window.Panes().SetSearchEditText(search);

    // The ticks: each records how long it came after the one before.
    QElapsedTimer clock;
    clock.start();
    qint64 last = -1;
    double lastWork = 0;
    bool searching = false;
    TGaps idle, during;
    std::map<QString, TGaps> byStage;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(15);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        const double work = ThreadCpuMs();
        if (last >= 0) {
            const double gap = double(now - last) / 1e6;
            if (searching) {
                during.Add(gap, work - lastWork);
                byStage[StageOf(window.Label(TStatusLabel::CurrentFileName))].Add(gap,
                                                                                  work - lastWork);
            } else {
                idle.Add(gap, work - lastWork);
            }
        }
        last = now;
        lastWork = work;
    });
    tick.start();

    QEventLoop settle;
    QTimer::singleShot(3000, &settle, &QEventLoop::quit);
    settle.exec();

    searching = true;
    last = -1;
    QElapsedTimer searchTime;
    searchTime.start();
    window.ToolButtonFindClick();
    const double seconds = double(searchTime.elapsed()) / 1000.0;
    searching = false;
    tick.stop();

    std::printf("Main window during a folder search of %d pictures (%d x %d JPEG) on %d "
                "processors, %.1f s, %s matches, load average %.1f:\n",
                PictureCount, Width, Height, ProcessorCount(), seconds,
                qPrintable(window.Label(TStatusLabel::SimilarPicturesFound)), LoadAverage());
    idle.Print("idle window, 3 s (baseline)");
    during.Print("during the search");
    for (const auto& [stage, gaps] : byStage)
        gaps.Print(qPrintable(QStringLiteral("  ") + stage));
    std::printf("  largest gap during the search / idle: %.2f\n",
                TGaps::Largest(idle.Wall) > 0
                    ? TGaps::Largest(during.Wall) / TGaps::Largest(idle.Wall)
                    : 0.0);
    std::printf("  no gap above 50 ms: %s\n",
                TGaps::Largest(during.Wall) <= 50.0 ? "met" : "NOT met");
    window.close();
    return 0;
}
