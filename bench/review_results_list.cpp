// The results list with 10,000 cards: one frame of a full view painted, and frames while
// scrolling through all of them a wheel notch at a time, next to the frame of an empty list of
// the same size measured in the same run. The cards come from real files through AddItem and the
// thumbnail loaders, as in a search; the list's memory bound (decoded thumbnails far off screen
// are dropped) holds while they are taken in. Target: under 16 ms a frame.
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

#include <cstdio>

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
double FullViewMs = 0, ScrollMs = 0, EmptyMs = 0;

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

void ScrollThrough(benchmark::State& State) {
    QScrollBar* bar = List->verticalScrollBar();
    const int step = std::max(List->viewport()->height() / 12, 1);
    bar->setValue(0);
    for (auto _ : State) {
        int value = bar->value() + step;
        if (value > bar->maximum())
            value = 0;
        bar->setValue(value);
        RenderFrame();
        // The window's tick: reloaded thumbnails come in, far ones are dropped.
        List->ParseInQueue();
        List->UpdateDisplay(false);
    }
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
public:
    void ReportRuns(const std::vector<Run>& Runs) override {
        ConsoleReporter::ReportRuns(Runs);
        for (const Run& run : Runs) {
            const double ms = run.GetAdjustedRealTime(); // unit is milliseconds
            const std::string name = run.benchmark_name();
            if (name.rfind("FullView", 0) == 0)
                FullViewMs = ms;
            else if (name.rfind("ScrollThrough", 0) == 0)
                ScrollMs = ms;
            else if (name.rfind("EmptyView", 0) == 0)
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
    benchmark::Initialize(&argc, argv);
    TFrameReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("Viewport %dx%d at pixel ratio %.0f, %d columns. Frame of a full view: %.2f ms "
                "(%.1fx the empty list's %.2f ms); scrolling a notch a frame: %.2f ms; target "
                "16 ms. Thumbnails held %lld MB, peak RSS %ld MB.\n",
                list.viewport()->width(), list.viewport()->height(), ratio, list.MultiColumnCount(),
                FullViewMs, EmptyMs > 0 ? FullViewMs / EmptyMs : 0.0, EmptyMs, ScrollMs,
                (long long)(list.ThumbnailBytes() >> 20), PeakRssMb());
    List = nullptr;
    return 0;
}
