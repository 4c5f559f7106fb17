// The results list with 10,000 cards: one frame of a full view painted, frames while scrolling a
// wheel notch at a time and while paging through all of them (mean, 99th percentile and worst
// frame), next to the frame of an empty list of the same size measured in the same run. The cards
// come from real files through AddItem and the thumbnail loaders, as in a search; the list's memory
// bound (decoded thumbnails far off screen are dropped) holds while they are taken in. Target:
// under 16 ms a frame.
//
// Offscreen by default; QT_SCALE_FACTOR=2 measures a dense screen.

#include "review/Prompts.h"
#include "review/TesselPictures.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int CardCount = 10000;

class TSilentPrompts : public TPrompts {
public:
    TModalResult MessageBox(const QString&, TMessageKind, TMessageButtons) override {
        return TModalResult::Cancel;
    }
    QString OpenFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString SaveFileName(const QString&, const QString&, const QString&) override { return {}; }
    bool InputQuery(const QString&, const QString&, QString&) override { return false; }
};

TSilentPrompts Prompts;
TTesselPictures* List = nullptr;
QImage* Frame = nullptr;
double FullViewMs = 0, ScrollMs = 0, PageMs = 0, EmptyMs = 0;
double ScrollWorstMs = 0, PageWorstMs = 0, ScrollWorstCpuMs = 0, PageWorstCpuMs = 0;

long PeakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// Pictures like photos: gradients and a few shapes, saved as JPEG.
QStringList MakePictures(const QString& Folder) {
    QStringList files;
    for (int i = 0; i < 40; ++i) {
        QImage image(i % 3 == 0 ? 360 : 480, i % 3 == 0 ? 480 : 360, QImage::Format_RGB32);
        QPainter p(&image);
        QLinearGradient g(0, 0, image.width(), image.height());
        g.setColorAt(0, QColor::fromHsv(i * 37 % 360, 150, 230));
        g.setColorAt(1, QColor::fromHsv(i * 53 % 360, 200, 90));
        p.fillRect(image.rect(), g);
        p.setBrush(QColor::fromHsv(i * 71 % 360, 220, 250));
        p.drawEllipse(QPoint(image.width() / 3, image.height() / 2), 60, 60);
        p.end();
        const QString name = QDir(Folder).filePath(QStringLiteral("photo %1.jpg").arg(i));
        image.save(name, "JPG", 88);
        files << name;
    }
    return files;
}

void RenderFrame() {
    List->viewport()->render(Frame);
}

void FullView(benchmark::State& State) {
    List->verticalScrollBar()->setValue(List->verticalScrollBar()->maximum() / 2);
    RenderFrame(); // text layers of the cards in view are made once
    for (auto _ : State)
        RenderFrame();
}

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Worst and 99th-percentile frame of a run, in wall time and in the main thread's own processor
// time (on a busy machine the two part), next to the means the library reports.
class TFrameTimes {
public:
    void Start() {
        FTimer.start();
        FCpuStart = ThreadCpuMs();
    }
    void Stop() {
        FWallMs.push_back(double(FTimer.nsecsElapsed()) / 1e6);
        FCpuMs.push_back(ThreadCpuMs() - FCpuStart);
    }
    void Report(benchmark::State& State) {
        Put(State, FWallMs, "");
        Put(State, FCpuMs, "cpu_");
    }

private:
    static void Put(benchmark::State& State, std::vector<double>& Ms, const std::string& Prefix) {
        if (Ms.empty())
            return;
        std::sort(Ms.begin(), Ms.end());
        State.counters[Prefix + "p99_ms"] = Ms[std::min(Ms.size() - 1, Ms.size() * 99 / 100)];
        State.counters[Prefix + "worst_ms"] = Ms.back();
    }

    QElapsedTimer FTimer;
    double FCpuStart = 0;
    std::vector<double> FWallMs, FCpuMs;
};

// One frame after the view moved: painted, then the window's tick (reloaded thumbnails come
// in, far ones are dropped).
void MovedFrame(TFrameTimes& Times) {
    Times.Start();
    RenderFrame();
    List->ParseInQueue();
    List->UpdateDisplay(false);
    Times.Stop();
}

void ScrollThrough(benchmark::State& State) {
    QScrollBar* bar = List->verticalScrollBar();
    const int step = std::max(List->viewport()->height() / 12, 1);
    bar->setValue(0);
    TFrameTimes times;
    for (auto _ : State) {
        int value = bar->value() + step;
        if (value > bar->maximum())
            value = 0;
        bar->setValue(value);
        MovedFrame(times);
    }
    times.Report(State);
}

// A page a frame from the first card to the last: every frame shows cards not seen before, whose
// text layers are made and whose dropped thumbnails are asked for again.
void PageThrough(benchmark::State& State) {
    QScrollBar* bar = List->verticalScrollBar();
    const int page = std::max(List->viewport()->height(), 1);
    bar->setValue(0);
    TFrameTimes times;
    for (auto _ : State) {
        bar->setValue(bar->value() + page > bar->maximum() ? 0 : bar->value() + page);
        MovedFrame(times);
    }
    times.Report(State);
}

void EmptyView(benchmark::State& State) {
    TTesselPictures empty(Prompts);
    empty.resize(List->size());
    empty.show();
    QApplication::processEvents();
    for (auto _ : State)
        empty.viewport()->render(Frame);
}

class TFrameReporter : public benchmark::ConsoleReporter {
    static double Worst(const Run& R, const char* Name = "worst_ms") {
        const auto found = R.counters.find(Name);
        return found == R.counters.end() ? 0.0 : double(found->second);
    }

public:
    void ReportRuns(const std::vector<Run>& Runs) override {
        ConsoleReporter::ReportRuns(Runs);
        for (const Run& run : Runs) {
            const double ms = run.GetAdjustedRealTime(); // unit is milliseconds
            const std::string name = run.benchmark_name();
            if (name.rfind("FullView", 0) == 0)
                FullViewMs = ms;
            else if (name.rfind("ScrollThrough", 0) == 0) {
                ScrollMs = ms;
                ScrollWorstMs = Worst(run);
                ScrollWorstCpuMs = Worst(run, "cpu_worst_ms");
            } else if (name.rfind("PageThrough", 0) == 0) {
                PageMs = ms;
                PageWorstMs = Worst(run);
                PageWorstCpuMs = Worst(run, "cpu_worst_ms");
            } else if (name.rfind("EmptyView", 0) == 0)
                EmptyMs = ms;
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    std::fprintf(stderr, "Making the pictures...\n");
    const QStringList pictures = MakePictures(folder.path());

    TTesselPictures list(Prompts);
    List = &list;
    list.resize(1300, 1000);
    list.show();
    list.ItemParseMode = TTessel::sipmAll;
    std::fprintf(stderr, "Adding %d cards...\n", CardCount);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < CardCount; ++i)
        list.AddItem(pictures[i % pictures.size()]);
    const qint64 addMs = timer.elapsed();
    // Take everything in as the window's ticks would, only faster.
    while (list.LoaderPool()->WorkToDo() > 0 || list.InQueue().Count() > 0) {
        list.ParseInQueue();
        list.UpdateDisplay(false);
        QThread::msleep(5);
    }
    list.ParseInQueue();
    const qint64 loadMs = timer.elapsed();
    std::fprintf(stderr,
                 "%d cards: AddItem %.3f ms each, all thumbnails in after %lld ms on %d loaders; "
                 "thumbnails held %lld MB, peak RSS %ld MB\n",
                 list.Count(), double(addMs) / CardCount, loadMs, list.LoaderPool()->ThreadCount(),
                 (long long)(list.ThumbnailBytes() >> 20), PeakRssMb());

    const qreal ratio = list.devicePixelRatioF();
    QImage frame(list.viewport()->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(ratio);
    Frame = &frame;

    benchmark::RegisterBenchmark("EmptyView", EmptyView)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("FullView/10000", FullView)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("ScrollThrough/10000", ScrollThrough)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2000)
        ->UseRealTime();
    // Enough pages to pass every card once.
    const int pages =
        list.verticalScrollBar()->maximum() / std::max(list.viewport()->height(), 1) + 1;
    benchmark::RegisterBenchmark("PageThrough/10000", PageThrough)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(pages)
        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    TFrameReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf(
        "Viewport %dx%d at pixel ratio %.0f, %d columns. Frame of a full view: %.2f ms "
        "(%.1fx the empty list's %.2f ms); scrolling a notch a frame: %.2f ms (worst %.2f, in "
        "the main thread's own time %.2f); a page a frame through all %d cards: %.2f ms (worst "
        "%.2f, own time %.2f); target 16 ms. Thumbnails held %lld MB, peak RSS %ld MB.\n",
        list.viewport()->width(), list.viewport()->height(), ratio, list.MultiColumnCount(),
        FullViewMs, EmptyMs > 0 ? FullViewMs / EmptyMs : 0.0, EmptyMs, ScrollMs, ScrollWorstMs,
        ScrollWorstCpuMs, list.Count(), PageMs, PageWorstMs, PageWorstCpuMs,
        (long long)(list.ThumbnailBytes() >> 20), PeakRssMb());
    List = nullptr;
    return 0;
}
