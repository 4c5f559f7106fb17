// Saving and loading a large picture database (50 x 50 pictures made in memory, not from
// picture files), next to a plain copy of a file of the same size in the same run, and a
// database search over it on one compare worker per processor.
//
// LOOKWISE_BENCH_DB_PICTURES sets the picture count (default 20,000, about 200 MB; 100,000
// makes the 1 GB database). LOOKWISE_BENCH_DIR sets the folder of the files (default a
// temporary folder in the system's temporary location).

#include "database/DataBaseList.h"
#include "database/PictureDataBaseFile.h"
#include "picture/FreeImageLibrary.h"
#include "platform/SystemInfo.h"
#include "search/SearchSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int32_t Side = 50;
int64_t PictureCount = 20000;
QString Folder;
QString DataBaseFile;
TFileNames Names;
TPictureObjects Objects;
std::unique_ptr<TPictureDataBase> Loaded;

double PeakMemoryMB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

// Resident memory now, which unlike the peak can go down again.
double CurrentMemoryMB() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1
               ? double(fields[1].toLongLong()) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0)
               : 0;
}

double FileMB(const QString& FileName) {
    return double(QFileInfo(FileName).size()) / (1024.0 * 1024.0);
}

void Report(benchmark::State& State, double MB) {
    State.counters["MB"] = MB;
    State.counters["MB_per_s"] = benchmark::Counter(MB, benchmark::Counter::kIsRate);
    State.counters["peak_MB"] = PeakMemoryMB();
    State.counters["rss_MB"] = CurrentMemoryMB();
}

// Pictures that differ from one another in every pixel, cheap enough for 100,000.
void MakeRecords() {
    Names.reserve(PictureCount);
    Objects.assign(size_t(PictureCount), TLumoObject{});
    uint32_t state = 2463534242u;
    for (int64_t i = 0; i < PictureCount; ++i) {
        Names << QStringLiteral("/home/user/Pictures/%1/IMG_%2.jpg")
                     .arg(i / 1000)
                     .arg(i, 6, 10, QChar('0'));
        TLumoObject& o = Objects[size_t(i)];
        o.ImageObject = new TLumoImageObject;
        o.ImageObject->Bitmap.SetSize(Side, Side);
        for (uint32_t& p : o.ImageObject->Bitmap.Bits) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            p = 0xFF000000u | (state & 0x00FFFFFFu);
        }
        o.OriginalDimensions = {4000, 3000};
        o.ProcessedDimensions = {Side, Side};
        o.FileLastModifiedTFileTime = 133000000000000000ull + uint64_t(i);
    }
}

void SaveDataBase(benchmark::State& State) {
    for (auto _ : State)
        if (!WritePictureDataBase(DataBaseFile, QStringLiteral("Benchmark"), Names, Objects, Side,
                                  Side, QStringLiteral("/home/user/Pictures"), nullptr))
            State.SkipWithError("not written");
    Report(State, FileMB(DataBaseFile));
}

// What the disk and the page cache give: the database file read and written in 1 MiB blocks
// to a new file, synced to disk as the database's atomic save is.
void PlainFileCopy(benchmark::State& State) {
    const QString target = Folder + QStringLiteral("/copy.bin");
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (auto _ : State) {
        QFile in(DataBaseFile), out(target);
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            State.SkipWithError("cannot open");
        qint64 n = 0;
        while ((n = in.read(block.data(), block.size())) > 0)
            if (out.write(block.constData(), n) != n)
                State.SkipWithError("cannot write");
        out.flush();
        fsync(out.handle());
    }
    Report(State, FileMB(target));
    QFile::remove(target);
}

void LoadDataBase(benchmark::State& State) {
    // The generated records go first, so the memory figures show the reader's own.
    FreePictureObjectArray(Objects);
    Names.clear();
    for (auto _ : State) {
        Loaded = std::make_unique<TPictureDataBase>();
        TPictureDataBase& d = *Loaded;
        if (!ReadPictureDataBase(DataBaseFile, d.DataBaseName, d.FileNames, d.PictureObjects, 0, 0,
                                 d.RootFolder, d.Dimensions.Width, d.Dimensions.Height, nullptr))
            State.SkipWithError("not read");
        if (int64_t(d.PictureObjects.size()) != PictureCount)
            State.SkipWithError("wrong count");
    }
    Report(State, FileMB(DataBaseFile));
}

// A window that shows nothing and searches the databases it is given.
class TBenchHost : public TSearchHost {
public:
    int32_t Matches = 0;
    void SetLabel(TStatusLabel Label, const QString& Text) override { FLabels[int(Label)] = Text; }
    QString Label(TStatusLabel Label) const override { return FLabels[int(Label)]; }
    void SetStatusBarText(const QString&) override {}
    void SetProgress(int32_t) override {}
    TModalResult MessageBox(TMessageId, const QString& Text, TMessageKind,
                            TMessageButtons) override {
        std::fprintf(stderr, "%s\n", qPrintable(Text));
        return TModalResult::No;
    }
    bool SelectLocation(TSearchLocation& Location) override {
        Location.Kind = TSearchLocationKind::DataBases;
        return true;
    }
    int32_t ResultCount() const override { return Matches; }
    bool ResultListed(const QString&) const override { return false; }
    void AddResult(const QString&) override { ++Matches; }
    void ClearResults() override { Matches = 0; }
    void ProcessEvents() override { QCoreApplication::processEvents(); }

private:
    QString FLabels[5];
};

class TBenchList : public TSearchDatabaseList {
public:
    explicit TBenchList(const TSearchDatabase& DataBase) : FDataBase(DataBase) {}
    std::vector<const TSearchDatabase*> CheckedDatabases() const override { return {&FDataBase}; }
    void SaveDataBase(bool) override {}

private:
    const TSearchDatabase& FDataBase;
};

void DataBaseSearch(benchmark::State& State) {
    // The row lends the loaded database to the search and hands it back afterwards.
    TDataBaseListEntry row(std::move(Loaded), true);
    TBenchList list(row);
    const QString picture = Folder + QStringLiteral("/search.png");
    QImage image(Side, Side, QImage::Format_ARGB32);
    if (!row.DataBase || row.DataBase->PictureObjects.size() < 8) {
        State.SkipWithError("no loaded database");
        return;
    }
    std::memcpy(image.bits(), row.DataBase->PictureObjects[7].ImageObject->Bitmap.Bits.data(),
                size_t(Side * Side * 4));
    image.save(picture);
    TBenchHost host;
    for (auto _ : State) {
        TSearchSession session(host);
        session.DatabaseList = &list;
        session.EditPictureFileName = picture;
        session.ToolButtonFindClick();
        if (session.WorkDone.load() != PictureCount)
            State.SkipWithError("not every picture was compared");
    }
    State.counters["comparisons_per_s"] = benchmark::Counter(
        double(PictureCount) * double(State.iterations()), benchmark::Counter::kIsRate);
    State.counters["matches"] = host.Matches;
    State.counters["peak_MB"] = PeakMemoryMB();
    Loaded = std::move(row.DataBase);
}

struct TNamedBenchmark {
    const char* Name;
    void (*Function)(benchmark::State&);
};

void Register(std::initializer_list<TNamedBenchmark> Benchmarks) {
    for (const TNamedBenchmark& b : Benchmarks)
        benchmark::RegisterBenchmark(b.Name, b.Function)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->UseRealTime();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    LoadFreeImageLibrary();
    bool ok = false;
    const int64_t count = qEnvironmentVariableIntValue("LOOKWISE_BENCH_DB_PICTURES", &ok);
    if (ok && count > 0)
        PictureCount = count;
    QTemporaryDir temporary;
    Folder = qEnvironmentVariable("LOOKWISE_BENCH_DIR");
    if (Folder.isEmpty())
        Folder = temporary.path();
    QDir().mkpath(Folder);
    DataBaseFile = Folder + QStringLiteral("/bench.lkwdb");
    std::fprintf(stderr, "%lld pictures of %d x %d on %d processors, files in %s\n",
                 static_cast<long long>(PictureCount), Side, Side, ProcessorCount(),
                 qPrintable(Folder));
    MakeRecords();
    std::fprintf(stderr, "Records made; peak memory %.0f MB\n", PeakMemoryMB());

    // In this order: the load needs the saved file, the search the loaded database.
    Register({{"SaveDataBase", SaveDataBase},
              {"PlainFileCopy", PlainFileCopy},
              {"LoadDataBase", LoadDataBase},
              {"DataBaseSearch", DataBaseSearch}});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Loaded.reset();
    QFile::remove(DataBaseFile);
    return 0;
}
