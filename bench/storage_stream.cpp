// Writing and reading a container shaped like a 100,000-picture database (one 10,000-byte bitmap
// and six small values per picture), next to a plain copy of a file of the same size in the same
// run. LOOKWISE_BENCH_PICTURES changes the picture count.

#include "database/StorageStream.h"
#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

// Reads the picture count from LOOKWISE_BENCH_PICTURES. An unset variable gives 100,000. Zero, a
// negative number or text that atoi turns into 0 all become 1.
int PictureCount() {
    const char* env = std::getenv("LOOKWISE_BENCH_PICTURES");
    return env ? std::max(1, std::atoi(env)) : 100000;
}

// Built once, on first use, and shared by all four benchmarks. It keeps the container in memory
// for the save benchmark and its saved copy as Source for the others. Target is rewritten by every
// copy or save.
struct TFixture {
    QTemporaryDir Dir{QDir::tempPath() + "/lookwise-bench-XXXXXX"};
    std::unique_ptr<TStorageStream> Container;
    QString Source() const { return Dir.filePath("source.lkwdb"); }
    QString Target() const { return Dir.filePath("target.lkwdb"); }

    TFixture() {
        Container = std::make_unique<TStorageStream>("LKWD");
        TStorageStream& s = *Container;
        s.MinorVersion = 2;
        s.SetText("Database name", "bench");
        s.SetText("Root folder", "/pictures");
        s.SetInteger32("Picture width", 50);
        s.SetInteger32("Picture height", 50);
        const int n = PictureCount();
        s.SetInteger32("Pictures count", n);
        TStorageStreamFrame* pictures = s.AddFrame("Pictures");
        // One 10,000-byte buffer (50 × 50 × 4) serves every bitmap.
        QByteArray pixels(50 * 50 * 4, '\0');
        for (int i = 0; i < n; ++i) {
            TStorageStreamFrame* e = pictures->AddFrame(QString::number(i));
            e->AddFrame("File name")->SetText(QString("/pictures/folder/picture_%1.jpg").arg(i));
            // Before each bitmap is set, one byte changes, at index i modulo 10,000. For example,
            // picture 10,003 writes byte 3.
            pixels[i % pixels.size()] = char(i);
            e->AddFrame("Bitmap")->SetBytes(pixels);
            e->AddFrame("Original width")->SetInteger32(4000);
            e->AddFrame("Original height")->SetInteger32(3000);
            e->AddFrame("Processed width")->SetInteger32(50);
            e->AddFrame("Processed height")->SetInteger32(50);
            e->AddFrame("File last modified ft")->SetIntegerU64(133000000000000000ull + i);
        }
        // Every other benchmark reads Source, so a failed save ends the whole run.
        if (s.SaveToFile(Source(), true) != 0)
            std::abort();
    }
};

TFixture& Fixture() {
    static TFixture f;
    return f;
}

void Report(benchmark::State& State, int64_t Bytes) {
    State.SetBytesProcessed(State.iterations() * Bytes);
    State.counters["MB"] = double(Bytes) / 1e6;
}

void BM_PlainFileCopy(benchmark::State& State) {
    TFixture& f = Fixture();
    // A 1 MiB block is reused across iterations. Each copy reads until read returns 0 or less.
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (auto _ : State) {
        QFile in(f.Source());
        TAtomicFile out(f.Target());
        if (!in.open(QIODevice::ReadOnly) || !out.Open())
            std::abort();
        for (;;) {
            const qint64 n = in.read(block.data(), block.size());
            if (n <= 0)
                break;
            if (out.Device()->write(block.constData(), n) != n)
                std::abort();
        }
        // Commit sits inside the timed loop, so finishing the atomic file counts in the copy's
        // time.
        if (!out.Commit())
            std::abort();
    }
    // Reports the Source size, the same figure the load benchmarks use, so all rates rest on equal
    // bytes. Report multiplies it by the iteration count.
    Report(State, QFileInfo(f.Source()).size());
}

void BM_SaveToFile(benchmark::State& State) {
    TFixture& f = Fixture();
    for (auto _ : State)
        if (f.Container->SaveToFile(f.Target(), true) != 0)
            std::abort();
    // The size is taken after the loop, from the last Target written.
    Report(State, QFileInfo(f.Target()).size());
}

void BM_LoadFromFile(benchmark::State& State) {
    TFixture& f = Fixture();
    for (auto _ : State) {
        TStorageStream s("LKWD");
        s.OpenFilterID = StorageStreamSSFID("LKWD");
        // A load only passes if the Pictures frame exists and holds at least one entry.
        // PictureCount never goes below 1, so that entry is always present.
        if (s.LoadFromFile(f.Source(), true) != 0 || s.FindFrame("Pictures")->Frames.empty())
            std::abort();
        benchmark::DoNotOptimize(s.Frames.data());
    }
    Report(State, QFileInfo(f.Source()).size());
}

void BM_OpenFileThenReadEveryBitmap(benchmark::State& State) {
    TFixture& f = Fixture();
    for (auto _ : State) {
        TStorageStream s("LKWD");
        // OpenFile is followed by reading byte 5 of each bitmap through its stream, and the sum
        // stops the reads from being optimized away.
        if (s.OpenFile(f.Source(), true) != 0)
            std::abort();
        int64_t sum = 0;
        for (const auto& e : s.FindFrame("Pictures")->Frames)
            sum += e->FindFrame("Bitmap")->Stream->Bytes().at(5);
        benchmark::DoNotOptimize(sum);
    }
    Report(State, QFileInfo(f.Source()).size());
}

} // namespace

// Fixture() is first called outside the timed loop, so building and saving the container never
// counts. Each benchmark runs exactly two iterations.
BENCHMARK(BM_PlainFileCopy)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveToFile)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadFromFile)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenFileThenReadEveryBitmap)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
