// Picture databases at scale, each figure next to a baseline measured in the same run:
// - SearchProcess: the whole `lookwise-cli search --database` process (wall time, peak memory)
//   next to `cat` of the same file, with a warm page cache;
// - SaveDataBase next to PlainFileCopy of the same file (1 MiB blocks, synced as the save is),
//   with the memory the save adds while it runs;
// - LoadDataBase and DataBaseSearch (one compare worker per processor) in this process.
//
// The databases are made once into a cache folder (LOOKWISE_BENCH_CACHE, default
// ~/.cache/lookwise-bench) by a writer of the file format of its own, and reused: 100,000
// pictures of 50 x 50 (about 1 GB); LOOKWISE_BENCH_DB_PICTURES=N uses N pictures instead, and
// LOOKWISE_BENCH_DB_MILLION=1 adds the search process over 1,000,000 pictures (about 10.4 GB of
// disk and page cache).
//
// The load and compare workers run at idle priority: while other processes keep the processors
// busy, the search process waits for them and its wall time says little; search_cpu_s is the
// work it did.

#include "database/DataBaseList.h"
#include "database/PictureDataBaseFile.h"
#include "database/StorageStreamSequential.h"
#include "picture/FreeImageLibrary.h"
#include "platform/SystemInfo.h"
#include "search/SearchSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int32_t Side = 50;
// Every this many pictures one is a near copy of the search picture.
constexpr int64_t NearCopyEvery = 9973;
QString CacheFolder;
QString ConfigFolder;
QString SearchPicture;
std::unique_ptr<TPictureDataBase> Loaded;

double MB(double Bytes) {
    return Bytes / (1024.0 * 1024.0);
}

double FileMB(const QString& FileName) {
    return MB(double(QFileInfo(FileName).size()));
}

// A field of /proc/self/status in MB ("VmHWM", "RssAnon", ...).
double StatusMB(const char* Field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray key = QByteArray(Field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return double(line.mid(key.size()).trimmed().split(' ').value(0).toLongLong()) / 1024.0;
    return 0;
}

// The highest anonymous (heap) memory while it runs, sampled every millisecond: what an
// operation allocates, apart from the file pages the kernel keeps in its cache.
class TAnonPeak {
public:
    TAnonPeak() : FBefore(StatusMB("RssAnon")), FPeak(FBefore) {
        FThread = std::thread([this] {
            while (!FStop.load()) {
                FPeak = std::max(FPeak.load(), StatusMB("RssAnon"));
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    double Growth() {
        if (FThread.joinable()) {
            FStop = true;
            FThread.join();
            FPeak = std::max(FPeak.load(), StatusMB("RssAnon"));
        }
        return FPeak - FBefore;
    }
    ~TAnonPeak() { Growth(); }

private:
    double FBefore;
    std::atomic<double> FPeak;
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

// ---- the databases, made once

uint32_t Next(uint32_t& State) {
    State ^= State << 13;
    State ^= State >> 17;
    State ^= State << 5;
    return State;
}

// A smooth colour field with grain, like a downscaled photo; Seed picks it.
void PhotoLike(uint32_t Seed, uint32_t* Pixels) {
    uint32_t state = Seed * 2654435761u + 12345u;
    int corner[4][3];
    for (auto& c : corner)
        for (int& v : c)
            v = int(Next(state) % 256);
    for (int y = 0; y < Side; ++y)
        for (int x = 0; x < Side; ++x) {
            int ch[3];
            for (int k = 0; k < 3; ++k) {
                const int top = corner[0][k] * (Side - 1 - x) + corner[1][k] * x;
                const int bottom = corner[2][k] * (Side - 1 - x) + corner[3][k] * x;
                const int v = (top * (Side - 1 - y) + bottom * y) / ((Side - 1) * (Side - 1));
                ch[k] = std::clamp(v + int(Next(state) % 9) - 4, 0, 255);
            }
            Pixels[y * Side + x] =
                0xFF000000u | uint32_t(ch[0] << 16) | uint32_t(ch[1] << 8) | uint32_t(ch[2]);
        }
}

QString PictureName(int64_t Index) {
    return QStringLiteral("/home/user/Pictures/%1/IMG_%2.jpg")
        .arg(Index / 1000)
        .arg(Index, 7, 10, QChar('0'));
}

bool IsNearCopy(int64_t Index) {
    return Index % NearCopyEvery == 7;
}

// The search picture: picture 0's field; near copies are it with a few pixels changed.
void SearchPixels(uint32_t* Pixels) {
    PhotoLike(0, Pixels);
}

void Picture(int64_t Index, uint32_t* Pixels) {
    if (!IsNearCopy(Index)) {
        PhotoLike(uint32_t(Index) + 1, Pixels);
        return;
    }
    SearchPixels(Pixels);
    for (int k = 0; k < 40; ++k)
        Pixels[(Index * 31 + k * 61) % (Side * Side)] ^= 0x00404040u;
}

// Writes the file with the container's sequential writer, frame by frame, in the layout of a
// picture database file; nothing of the database code takes part.
bool MakeDataBase(const QString& FileName, int64_t Count) {
    using W = TStorageStreamSequentialWriter;
    auto text = [](const QString& t) { return StorageStreamTextPayload(t); };
    auto entryChildren = [&](int64_t i) {
        return W::FrameLength(QStringLiteral("File name"), text(PictureName(i)).size()) +
               W::FrameLength(QStringLiteral("Bitmap"), Side * Side * 4) +
               W::FrameLength(QStringLiteral("Original width"), 4) +
               W::FrameLength(QStringLiteral("Original height"), 4) +
               W::FrameLength(QStringLiteral("Processed width"), 4) +
               W::FrameLength(QStringLiteral("Processed height"), 4) +
               W::FrameLength(QStringLiteral("File last modified ft"), 8);
    };
    int64_t entries = 0;
    for (int64_t i = 0; i < Count; ++i)
        entries += W::FrameLength(QString::number(i), 0, entryChildren(i));
    const QByteArray name = text(QStringLiteral("Benchmark")),
                     root = text(QStringLiteral("/home/user/Pictures"));
    const int64_t top = W::FrameLength(QStringLiteral("Database name"), name.size()) +
                        W::FrameLength(QStringLiteral("Root folder"), root.size()) +
                        W::FrameLength(QStringLiteral("Picture width"), 4) +
                        W::FrameLength(QStringLiteral("Picture height"), 4) +
                        W::FrameLength(QStringLiteral("Pictures count"), 4) +
                        W::FrameLength(QStringLiteral("Pictures"), 0, Count > 0 ? entries : -1);

    const QString partial = FileName + QStringLiteral(".part");
    QFile file(partial);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    TDeviceStream device(&file, false);
    W out(device);
    auto value = [&](const QString& ID, TStorageStreamFrameType Type, const QByteArray& P) {
        out.WriteFrameStart(ID, Type, P.size());
        out.WriteBytes(P.constData(), P.size());
    };
    out.WriteHeader(StorageStreamSSFID("LKWD"), 3, 2, top);
    value(QStringLiteral("Database name"), ssftText, name);
    value(QStringLiteral("Root folder"), ssftText, root);
    value(QStringLiteral("Picture width"), ssftInteger32, StorageStreamInteger32Payload(Side));
    value(QStringLiteral("Picture height"), ssftInteger32, StorageStreamInteger32Payload(Side));
    value(QStringLiteral("Pictures count"), ssftInteger32,
          StorageStreamInteger32Payload(int32_t(Count)));
    out.WriteFrameStart(QStringLiteral("Pictures"), ssftUnknown, 0, Count > 0 ? entries : -1);
    std::vector<uint32_t> pixels(Side * Side);
    for (int64_t i = 0; i < Count; ++i) {
        out.WriteFrameStart(QString::number(i), ssftUnknown, 0, entryChildren(i));
        value(QStringLiteral("File name"), ssftText, text(PictureName(i)));
        Picture(i, pixels.data());
        out.WriteFrameStart(QStringLiteral("Bitmap"), ssftBinary, Side * Side * 4);
        out.WriteBytes(pixels.data(), Side * Side * 4);
        value(QStringLiteral("Original width"), ssftInteger32, StorageStreamInteger32Payload(4000));
        value(QStringLiteral("Original height"), ssftInteger32,
              StorageStreamInteger32Payload(3000));
        value(QStringLiteral("Processed width"), ssftInteger32,
              StorageStreamInteger32Payload(Side));
        value(QStringLiteral("Processed height"), ssftInteger32,
              StorageStreamInteger32Payload(Side));
        value(QStringLiteral("File last modified ft"), ssftIntegerU64,
              StorageStreamIntegerU64Payload(133000000000000000ull + uint64_t(i)));
    }
    out.Flush();
    file.close();
    QFile::remove(FileName);
    return QFile::rename(partial, FileName);
}

QString DataBaseFor(int64_t Count) {
    const QString file = CacheFolder + QStringLiteral("/pictures-%1.lkwdb").arg(Count);
    if (!QFileInfo::exists(file)) {
        std::fprintf(stderr, "Making %s ...\n", qPrintable(file));
        if (!MakeDataBase(file, Count))
            return {};
    }
    return file;
}

// Whether every near copy of the search picture is among the matches (other pictures may match
// too: some fields lie close to the search picture's by chance).
bool FoundNearCopies(int64_t Count, const QSet<QString>& Matches) {
    for (int64_t i = 7; i < Count; i += NearCopyEvery)
        if (!Matches.contains(PictureName(i)))
            return false;
    return true;
}

// ---- whole processes

struct TRun {
    double Seconds = 0;
    double CpuSeconds = 0; // user and system time of the process, all its threads
    double PeakMB = 0;
    int Status = -1;
    QByteArray Output;
};

// Runs a program to its end; its standard output goes to a file (or /dev/null).
TRun Run(const QStringList& Arguments, bool KeepOutput) {
    TRun run;
    const QString outName = ConfigFolder + QStringLiteral("/stdout.txt");
    const QByteArray outPath = KeepOutput ? QFile::encodeName(outName) : QByteArray("/dev/null");
    std::vector<QByteArray> args;
    for (const QString& a : Arguments)
        args.push_back(QFile::encodeName(a));
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.constData(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        run.Seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        run.PeakMB = double(usage.ru_maxrss) / 1024.0;
        run.CpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    if (KeepOutput)
        run.Output = [&] {
            QFile f(outName);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
    return run;
}

// The search process and cat, alternately, a few times; the best time of each counts, the
// highest peak memory of the search.
void SearchProcess(benchmark::State& State, int64_t Count) {
    const QString file = DataBaseFor(Count);
    if (file.isEmpty()) {
        State.SkipWithError("database not made");
        return;
    }
    const QStringList search{QStringLiteral(LOOKWISE_CLI_PATH), QStringLiteral("search"),
                             QStringLiteral("--picture"),       SearchPicture,
                             QStringLiteral("--database"),      file};
    const QStringList cat{QStringLiteral("/bin/cat"), file};
    Run(cat, false); // the page cache holds the file from here on
    double best = 1e9, bestCat = 1e9, peak = 0, cpu = 1e9, catCpu = 1e9;
    int64_t matches = -1;
    for (auto _ : State) {
        const TRun c = Run(cat, false);
        const TRun s = Run(search, true);
        if (s.Status != 0 || c.Status != 0) {
            State.SkipWithError("a process failed");
            return;
        }
        bestCat = std::min(bestCat, c.Seconds);
        best = std::min(best, s.Seconds);
        catCpu = std::min(catCpu, c.CpuSeconds);
        cpu = std::min(cpu, s.CpuSeconds);
        peak = std::max(peak, s.PeakMB);
        matches = s.Output.count('\n');
        QSet<QString> found;
        for (const QByteArray& line : s.Output.split('\n'))
            found.insert(QString::fromUtf8(line));
        if (!FoundNearCopies(Count, found)) {
            State.SkipWithError("a near copy of the search picture was not found");
            return;
        }
    }
    const double fileMB = FileMB(file);
    State.counters["file_MB"] = fileMB;
    State.counters["cat_s"] = bestCat;
    State.counters["search_s"] = best;
    State.counters["x_cat"] = best / bestCat;
    // Processor time does not grow with other work on the machine as wall time does.
    State.counters["cat_cpu_s"] = catCpu;
    State.counters["search_cpu_s"] = cpu;
    State.counters["peak_MB"] = peak;
    State.counters["peak_over_file_MB"] = peak - fileMB;
    State.counters["matches"] = double(matches);
}

// ---- in this process

void LoadDataBase(benchmark::State& State, int64_t Count) {
    const QString file = DataBaseFor(Count);
    Loaded.reset();
    TAnonPeak anon;
    for (auto _ : State) {
        Loaded = std::make_unique<TPictureDataBase>();
        TPictureDataBase& d = *Loaded;
        if (!ReadPictureDataBase(file, d.DataBaseName, d.FileNames, d.PictureObjects, 0, 0,
                                 d.RootFolder, d.Dimensions.Width, d.Dimensions.Height, nullptr) ||
            int64_t(d.PictureObjects.size()) != Count)
            State.SkipWithError("not read");
    }
    State.counters["MB_per_s"] =
        benchmark::Counter(FileMB(file), benchmark::Counter::kIsIterationInvariantRate);
    State.counters["heap_growth_MB"] = anon.Growth();
    State.counters["resident_MB"] = StatusMB("VmRSS");
    // What closing a database gives back, measured on a copy read for this purpose.
    const double anonBefore = StatusMB("RssAnon"), residentBefore = StatusMB("VmRSS");
    {
        TPictureDataBase d;
        ReadPictureDataBase(file, d.DataBaseName, d.FileNames, d.PictureObjects, 0, 0, d.RootFolder,
                            d.Dimensions.Width, d.Dimensions.Height, nullptr);
        for (const TLumoObject& o : d.PictureObjects) // every page of the file in use
            benchmark::DoNotOptimize(o.ImageObject->Bitmap.Pixel(0, 0));
        State.counters["second_copy_resident_MB"] = StatusMB("VmRSS") - residentBefore;
    }
    State.counters["heap_left_after_close_MB"] = StatusMB("RssAnon") - anonBefore;
    State.counters["resident_left_after_close_MB"] = StatusMB("VmRSS") - residentBefore;
}

// What the disk and the page cache give: the file read and written in 1 MiB blocks to a new
// file, synced to disk as the database's atomic save is.
bool PlainFileCopy(const QString& Source, const QString& Target) {
    QByteArray block(1 << 20, Qt::Uninitialized);
    QFile in(Source), out(Target);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    qint64 n = 0;
    while ((n = in.read(block.data(), block.size())) > 0)
        if (out.write(block.constData(), n) != n)
            return false;
    out.flush();
    return fsync(out.handle()) == 0;
}

double Seconds(const std::function<bool()>& Work) {
    const auto start = std::chrono::steady_clock::now();
    if (!Work())
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Saving the loaded database and a plain copy of its file, alternately, each iteration with
// one of each; the best time of each counts. Alternating matters on a virtual machine, where
// memory the guest never touched before costs far more to write the first time.
void SaveDataBase(benchmark::State& State, int64_t Count) {
    const QString source = DataBaseFor(Count);
    const QString saved = CacheFolder + QStringLiteral("/saved.lkwdb");
    const QString copied = CacheFolder + QStringLiteral("/copy.bin");
    if (!Loaded || int64_t(Loaded->PictureObjects.size()) != Count) {
        State.SkipWithError("no loaded database");
        return;
    }
    double save = 1e9, copy = 1e9, growth = 0;
    for (auto _ : State) {
        const double c = Seconds([&] { return PlainFileCopy(source, copied); });
        QFile::remove(copied);
        TAnonPeak anon;
        const double s = Seconds([&] {
            return WritePictureDataBase(saved, QStringLiteral("Benchmark"), Loaded->FileNames,
                                        Loaded->PictureObjects, Side, Side,
                                        QStringLiteral("/home/user/Pictures"), nullptr);
        });
        growth = std::max(growth, anon.Growth());
        QFile::remove(saved);
        if (s < 0 || c < 0) {
            State.SkipWithError("not written");
            return;
        }
        save = std::min(save, s);
        copy = std::min(copy, c);
    }
    const double mb = FileMB(source);
    State.counters["file_MB"] = mb;
    State.counters["save_MB_per_s"] = mb / save;
    State.counters["copy_MB_per_s"] = mb / copy;
    State.counters["save_of_copy_speed"] = copy / save;
    State.counters["save_heap_growth_MB"] = growth;
}

// A window that shows nothing and searches the databases it is given.
class TBenchHost : public TSearchHost {
public:
    int32_t Matches = 0;
    QSet<QString> Found;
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
    void AddResult(const QString& FileName) override {
        ++Matches;
        Found.insert(FileName);
    }
    void ClearResults() override {
        Matches = 0;
        Found.clear();
    }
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

void DataBaseSearch(benchmark::State& State, int64_t Count) {
    if (!Loaded || int64_t(Loaded->PictureObjects.size()) != Count) {
        State.SkipWithError("no loaded database");
        return;
    }
    // The row lends the loaded database to the search and hands it back afterwards.
    TDataBaseListEntry row(std::move(Loaded), true);
    TBenchList list(row);
    TBenchHost host;
    for (auto _ : State) {
        TSearchSession session(host);
        session.DatabaseList = &list;
        session.EditPictureFileName = SearchPicture;
        session.ToolButtonFindClick();
        if (session.WorkDone() != Count)
            State.SkipWithError("not every picture was compared");
    }
    State.counters["comparisons_per_s"] =
        benchmark::Counter(double(Count), benchmark::Counter::kIsIterationInvariantRate);
    State.counters["matches"] = host.Matches;
    if (!FoundNearCopies(Count, host.Found))
        State.SkipWithError("a near copy of the search picture was not found");
    Loaded = std::move(row.DataBase);
}

void Register(const char* Name, void (*Function)(benchmark::State&, int64_t), int64_t Count,
              int Iterations) {
    benchmark::RegisterBenchmark(
        QStringLiteral("%1/%2").arg(QLatin1String(Name)).arg(Count).toStdString().c_str(), Function,
        Count)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(Iterations)
        ->UseRealTime();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    LoadFreeImageLibrary();
    CacheFolder = qEnvironmentVariable("LOOKWISE_BENCH_CACHE");
    if (CacheFolder.isEmpty())
        CacheFolder = QDir::homePath() + QStringLiteral("/.cache/lookwise-bench");
    CacheFolder += QStringLiteral("/databases");
    QDir().mkpath(CacheFolder);
    QTemporaryDir config;
    ConfigFolder = config.path();
    qputenv("LOOKWISE_CONFIG_DIR", QFile::encodeName(ConfigFolder));

    bool ok = false;
    int64_t count = qEnvironmentVariableIntValue("LOOKWISE_BENCH_DB_PICTURES", &ok);
    if (!ok || count <= 0)
        count = 100000;
    SearchPicture = CacheFolder + QStringLiteral("/search.png");
    if (!QFileInfo::exists(SearchPicture)) {
        QImage image(Side, Side, QImage::Format_ARGB32);
        SearchPixels(reinterpret_cast<uint32_t*>(image.bits()));
        image.save(SearchPicture);
    }
    std::fprintf(stderr, "%lld pictures of %d x %d on %d processors, files in %s\n",
                 static_cast<long long>(count), Side, Side, ProcessorCount(),
                 qPrintable(CacheFolder));

    // In this order: the save and the search work on the loaded database.
    Register("SearchProcess", SearchProcess, count, 3);
    Register("LoadDataBase", LoadDataBase, count, 1);
    Register("SaveDataBase", SaveDataBase, count, 3);
    Register("DataBaseSearch", DataBaseSearch, count, 1);
    if (qEnvironmentVariableIntValue("LOOKWISE_BENCH_DB_MILLION") == 1)
        Register("SearchProcess", SearchProcess, 1000000, 3);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Loaded.reset();
    return 0;
}
