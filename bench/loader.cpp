// Pictures loaded into 50 x 50 compare objects per second of processor time, for 12-megapixel JPEGs
// (full decode and the fast reduced decode), typical 3-megapixel JPEGs and PNGs, next to the
// time djpeg takes only to decode the same JPEGs at full size, measured in the same run.
//
// The pictures are made at start-up (smooth photo-like fields with grain). Set
// LOOKWISE_BENCH_PHOTOS to a folder of JPEGs to time real photos as well.

#include "picture/FreeImageLibrary.h"
#include "picture/PictureLoad.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <random>

namespace {

QTemporaryDir* Folder = nullptr;
QStringList Jpeg12, Jpeg3, Png3, RealPhotos;

// Builds a deterministic test picture: each channel is a sine wave along x plus a cosine wave
// along y, both around 0.5, and then normal grain with a standard deviation of 6 levels is added.
// The same Seed always gives the same picture, so every run times the same content.
QImage PhotoLike(int Width, int Height, unsigned Seed) {
    std::mt19937 rng(Seed);
    std::uniform_real_distribution<double> u(0, 1);
    std::normal_distribution<double> grain(0, 6);
    // Each channel takes four random numbers. f[k][0] and f[k][2] stretch the x and y frequency
    // between 1 and 4 times, and f[k][1] and f[k][3] shift the phase by up to 6 radians.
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
                // v stays within 0 to 1 before the grain is added. With all four numbers zero, at
                // x = 0 and y = 0, v = 0.5 + 0 + 0.25 = 0.75, which scales to about 191.
                const double v =
                    0.5 + 0.25 * std::sin(x * 6.0 / Width * (1 + 3 * f[k][0]) + 6 * f[k][1]) +
                    0.25 * std::cos(y * 6.0 / Height * (1 + 3 * f[k][2]) + 6 * f[k][3]);
                // The grain can push a value past either end of 0..255, so clamping keeps each
                // channel a valid byte.
                c[k] = std::clamp(int(v * 255 + grain(rng)), 0, 255);
            }
            line[x] = qRgb(c[0], c[1], c[2]);
        }
    }
    return image;
}

// Writes Count pictures into Folder, so main must set Folder before calling this. Picture i uses
// seed Seed + i, and its name carries the size and index, such as p4000x3000-0.jpeg, so files of
// different sets never collide.
QStringList Make(int Width, int Height, const char* Format, int Count, unsigned Seed) {
    QStringList files;
    for (int i = 0; i < Count; ++i) {
        const QString name = Folder->filePath(QStringLiteral("p%1x%2-%3.%4")
                                                  .arg(Width)
                                                  .arg(Height)
                                                  .arg(i)
                                                  .arg(QString::fromLatin1(Format).toLower()));
        PhotoLike(Width, Height, Seed + unsigned(i)).save(name, Format, 90);
        files << name;
    }
    return files;
}

// Times how fast pictures load into 50 x 50 compare objects, with Mode choosing the decode path.
// An empty set is reported as skipped and is not timed.
void LoadFiles(benchmark::State& State, const QStringList& Files, int32_t Mode) {
    if (Files.isEmpty()) {
        State.SkipWithError("no pictures");
        return;
    }
    const TLumoLoadParameters parameters{Mode, 50, 50, 2};
    // One iteration loads the whole set, so every figure covers the same pictures.
    for (auto _ : State)
        for (const QString& name : Files) {
            TLumoObject obj;
            // FileName points into the UTF-16 buffer of name, which lives until the load and the
            // free below have both finished.
            obj.FileName = reinterpret_cast<const char16_t*>(name.utf16());
            if (LumoLoadObject(obj, parameters) != lrOK)
                State.SkipWithError("load failed");
            // Each object is freed right after its load, so memory does not pile up over the
            // iterations.
            LumoFreeObject(obj);
        }
    // Counting one item per picture makes the reported rate pictures per second, not sets per
    // second.
    State.SetItemsProcessed(State.iterations() * Files.size());
}

// Returns the user and system time of child processes that have ended and been waited for.
// QProcess::execute waits for each djpeg run, so all of them are counted. The microsecond fields
// can add up past one second, which the division by 1e6 handles.
double ChildCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// djpeg's full decode to nowhere, timed by the processor time of the djpeg process itself (its
// start-up included, about a millisecond), so a busy machine does not inflate it.
void Djpeg(benchmark::State& State, const QStringList& Files) {
    if (Files.isEmpty()) {
        State.SkipWithError("no pictures");
        return;
    }
    for (auto _ : State) {
        const double before = ChildCpuSeconds();
        for (const QString& name : Files)
            if (QProcess::execute(QStringLiteral("djpeg"), {QStringLiteral("-outfile"),
                                                            QStringLiteral("/dev/null"), name}) !=
                0)
                State.SkipWithError("djpeg failed (is libjpeg-turbo-progs installed?)");
        // The change across one iteration is the processor time of that iteration's djpeg runs.
        // UseManualTime reports this figure in place of wall time.
        State.SetIterationTime(ChildCpuSeconds() - before);
    }
    State.SetItemsProcessed(State.iterations() * Files.size());
}

// Registers one load benchmark for each set that has pictures. JPEG sets also get a fast-decode
// benchmark and a djpeg baseline, so all three share the same pictures.
void RegisterAll() {
    struct Set {
        const char* Name;
        const QStringList* Files;
        bool Jpeg;
    } sets[] = {{"12MP_JPEG", &Jpeg12, true},
                {"3MP_JPEG", &Jpeg3, true},
                {"3MP_PNG", &Png3, false},
                {"RealPhotos_JPEG", &RealPhotos, true}};
    for (const Set& s : sets) {
        if (s.Files->isEmpty())
            continue;
        // The lambdas capture a pointer to the global list, not a copy. That list is filled in
        // main before this runs and stays alive while the benchmarks run.
        const QStringList* files = s.Files;
        benchmark::RegisterBenchmark(
            (std::string("Load_Mode1/") + s.Name).c_str(),
            [files](benchmark::State& st) { LoadFiles(st, *files, lmResampled); })
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1.0);
        if (!s.Jpeg)
            continue;
        benchmark::RegisterBenchmark(
            (std::string("Load_Mode2_FastJPEG/") + s.Name).c_str(),
            [files](benchmark::State& st) { LoadFiles(st, *files, lmFastResampled); })
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1.0);
        benchmark::RegisterBenchmark((std::string("Djpeg_FullDecode/") + s.Name).c_str(),
                                     [files](benchmark::State& st) { Djpeg(st, *files); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->MinTime(1.0);
    }
}

} // namespace

// FreeImage must be loaded before any picture is decoded. The temporary folder stays alive until
// main returns, and then its destructor deletes the pictures.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (!LoadFreeImageLibrary()) {
        std::fprintf(stderr, "The FreeImage library could not be loaded.\n");
        return 1;
    }
    QTemporaryDir folder;
    Folder = &folder;
    std::fprintf(stderr, "Making the pictures...\n");
    // 4000 x 3000 is 12 megapixels and 2048 x 1536 is about 3.1 megapixels. The seeds 1, 11 and 21
    // keep the sets' pictures apart as long as each set has fewer than 10 pictures.
    Jpeg12 = Make(4000, 3000, "JPEG", 2, 1);
    Jpeg3 = Make(2048, 1536, "JPEG", 3, 11);
    Png3 = Make(2048, 1536, "PNG", 3, 21);
    const QString real = qEnvironmentVariable("LOOKWISE_BENCH_PHOTOS");
    if (!real.isEmpty()) {
        QDir dir(real);
        for (const QString& name : dir.entryList(
                 {QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.JPG")},
                 QDir::Files))
            RealPhotos << dir.filePath(name);
    }
    // Benchmarks must be registered before Initialize. Initialize reads the benchmark flags from
    // the command line, and RunSpecifiedBenchmarks then runs only the ones that match.
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
