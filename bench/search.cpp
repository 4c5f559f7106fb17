// A whole folder search (count, list, load on one worker per processor, compare) over a few
// hundred 3-megapixel JPEGs, in pictures per second, next to loading the same files on one
// core in the same run. On N cores the search should come close to N times the one-core rate.
//
// The pictures are made once into a cache folder (LOOKWISE_BENCH_CACHE, default
// ~/.cache/lookwise-bench/search-3mp) and reused by later runs.

#include "picture/FreeImageLibrary.h"
#include "picture/PictureLoad.h"
#include "platform/SystemInfo.h"
#include "search/SearchSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>

#include <sys/resource.h>

namespace {

constexpr int PictureCount = 240;
QString CacheFolder;
QStringList Files;
double OneCoreRate = 0;
double SearchRate = 0;

// CPU seconds of the whole process, every thread included.
double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU milliseconds per picture over all threads: independent of how busy the machine is, so
// it shows what the parallel search costs beyond the loading itself.
void ReportCpuPerPicture(benchmark::State& State, double CpuSeconds) {
    State.counters["cpu_ms_per_picture"] =
        CpuSeconds * 1000.0 / (double(Files.size()) * double(State.iterations()));
}

QImage PhotoLike(int Width, int Height, unsigned Seed) {
    std::mt19937 rng(Seed);
    std::uniform_real_distribution<double> u(0, 1);
    std::normal_distribution<double> grain(0, 6);
    double f[3][4];
    for (auto& ch : f)
        for (double& v : ch)
            v = u(rng);
    QImage image(Width, Height, QImage::Format_RGB32);
    for (int y = 0; y < Height; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < Width; ++x) {
            int c[3];
            for (int k = 0; k < 3; ++k) {
                const double v =
                    0.5 + 0.25 * std::sin(x * 6.0 / Width * (1 + 3 * f[k][0]) + 6 * f[k][1]) +
                    0.25 * std::cos(y * 6.0 / Height * (1 + 3 * f[k][2]) + 6 * f[k][3]);
                c[k] = std::clamp(int(v * 255 + grain(rng)), 0, 255);
            }
            line[x] = qRgb(c[0], c[1], c[2]);
        }
    }
    return image;
}

bool MakeCache() {
    QDir().mkpath(CacheFolder);
    for (int i = 0; i < PictureCount; ++i) {
        // Two levels of subfolders, as photo collections have.
        const QString name = QStringLiteral("%1/%2/p%3.jpg").arg(CacheFolder).arg(i % 8).arg(i);
        if (!QFileInfo::exists(name)) {
            QDir().mkpath(QFileInfo(name).absolutePath());
            if (!PhotoLike(2048, 1536, 1000u + unsigned(i)).save(name, "JPEG", 90))
                return false;
        }
        Files << name;
    }
    return true;
}

// A window that shows nothing and answers No.
class TSilentHost : public TSearchHost {
public:
    void SetLabel(TStatusLabel Label, const QString& Text) override { FLabels[int(Label)] = Text; }
    QString Label(TStatusLabel Label) const override { return FLabels[int(Label)]; }
    void SetStatusBarText(const QString&) override {}
    void SetProgress(int32_t) override {}
    TModalResult MessageBox(TMessageId, const QString&, TMessageKind, TMessageButtons) override {
        return TModalResult::No;
    }
    bool SelectLocation(TSearchLocation& Location) override {
        Location.Kind = TSearchLocationKind::Folder;
        Location.Folder = CacheFolder;
        return true;
    }
    int32_t ResultCount() const override { return 0; }
    bool ResultListed(const QString&) const override { return false; }
    void AddResult(const QString&) override {}
    void ClearResults() override {}
    void ProcessEvents() override { QCoreApplication::processEvents(); }

private:
    QString FLabels[5];
};

void LoadOneCore(benchmark::State& State) {
    const TLumoLoadParameters parameters{lmResampled, 50, 50, 2};
    const double cpu = ProcessCpuSeconds();
    for (auto _ : State) {
        for (const QString& name : Files) {
            TLumoObject obj;
            obj.FileName = reinterpret_cast<const char16_t*>(name.utf16());
            if (LumoLoadObject(obj, parameters) != lrOK)
                State.SkipWithError("load failed");
            LumoFreeObject(obj);
        }
    }
    ReportCpuPerPicture(State, ProcessCpuSeconds() - cpu);
    State.counters["pictures_per_s"] = benchmark::Counter(
        double(Files.size()) * double(State.iterations()), benchmark::Counter::kIsRate);
}

void WholeSearch(benchmark::State& State) {
    TSilentHost host;
    const double cpu = ProcessCpuSeconds();
    for (auto _ : State) {
        TSearchSession session(host);
        session.EditPictureFileName = Files.first();
        session.ToolButtonFindClick();
        if (session.WorkDone() != Files.size())
            State.SkipWithError("not every picture was compared");
    }
    ReportCpuPerPicture(State, ProcessCpuSeconds() - cpu);
    State.counters["pictures_per_s"] = benchmark::Counter(
        double(Files.size()) * double(State.iterations()), benchmark::Counter::kIsRate);
}

// Keeps the rates of the two benchmarks to print their ratio at the end.
class TRateReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& Reports) override {
        ConsoleReporter::ReportRuns(Reports);
        for (const Run& r : Reports) {
            const double seconds = r.GetAdjustedRealTime() / 1000.0; // ms per iteration
            const double rate = seconds > 0 ? double(Files.size()) / seconds : 0;
            if (r.benchmark_name().find("LoadOneCore") != std::string::npos)
                OneCoreRate = rate;
            else if (r.benchmark_name().find("WholeSearch") != std::string::npos)
                SearchRate = rate;
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (!LoadFreeImageLibrary()) {
        std::fprintf(stderr, "The FreeImage library could not be loaded.\n");
        return 1;
    }
    QTemporaryDir config;
    qputenv("LOOKWISE_CONFIG_DIR", QFile::encodeName(config.path()));
    CacheFolder = qEnvironmentVariable("LOOKWISE_BENCH_CACHE");
    if (CacheFolder.isEmpty())
        CacheFolder = QDir::homePath() + QStringLiteral("/.cache/lookwise-bench/search-3mp");
    std::fprintf(stderr, "Pictures in %s (made once)...\n", qPrintable(CacheFolder));
    if (!MakeCache()) {
        std::fprintf(stderr, "Could not write the pictures.\n");
        return 1;
    }
    benchmark::RegisterBenchmark("LoadOneCore/3MP_JPEG", LoadOneCore)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseRealTime();
    benchmark::RegisterBenchmark("WholeSearch/3MP_JPEG", WholeSearch)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    TRateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (OneCoreRate > 0 && SearchRate > 0)
        std::printf("Search on %d processors: %.1f pictures/s; one core loading: %.1f pictures/s; "
                    "ratio %.2f\n",
                    ProcessorCount(), SearchRate, OneCoreRate, SearchRate / OneCoreRate);
    return 0;
}
