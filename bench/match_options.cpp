// Recall, precision and cost of the compare options on the evaluation set that
// bench/make_match_set.sh builds: every original is the search picture once, against every
// picture of the set, for the plain comparison, each option alone and all together.
//
//   LOOKWISE_MATCH_SET=~/.cache/lookwise/match-set build/release/bench/bench_match_options
//   [--size WxH] [--tolerance N] [--difference N]
// LOOKWISE_BENCH_MATCHES=1 lists every match with its figures; LOOKWISE_BENCH_CONFIGS=a,b runs
// only those option sets beside the defaults.

#include "engine/LumoCompare.h"
#include "engine/MatchOptions.h"
#include "picture/FreeImageLibrary.h"
#include "picture/OptionSearchPicture.h"
#include "picture/PictureLoad.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <map>
#include <set>
#include <thread>
#include <vector>

namespace {

// One row of the manifest plus its loaded compare object. A match counts as true only when both
// entries carry the same Original id.
struct TEntry {
    QString File;
    QString Kind;     // "original", "distractor" or the kind of edit
    QString Original; // the original's id; "-" for distractors
    TLumoObject Object;
};

struct TConfig {
    const char* Name;
    TMatchOptions Options;
};

double Seconds(const QElapsedTimer& t) {
    return t.nsecsElapsed() / 1e9;
}

// Processor time, so that other work on a shared machine does not count.
double CpuSeconds(clockid_t Clock) {
    timespec t{};
    clock_gettime(Clock, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Without the variable, the set is read from the cache folder that make_match_set.sh fills by
    // default.
    const QString setDir = qEnvironmentVariable(
        "LOOKWISE_MATCH_SET", QDir::homePath() + QStringLiteral("/.cache/lookwise/match-set"));
    QFile manifest(setDir + QStringLiteral("/manifest.tsv"));
    if (!manifest.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "No evaluation set in %s: run bench/make_match_set.sh first\n",
                     qPrintable(setDir));
        return 1;
    }
    if (!LoadFreeImageLibrary()) {
        std::fprintf(stderr, "FreeImage did not load\n");
        return 1;
    }
    TLumoLoadParameters load;
    int32_t tolerance = 35, slider = 150;
    const QStringList args = app.arguments();
    // Arguments are read as name-value pairs. An unknown name is skipped together with its value,
    // and a lone trailing argument is ignored. For example, --size 64x48 sets Width to 64 and
    // Height to 48. Without --size, the load size stays at the defaults of TLumoLoadParameters.
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--size")) {
            load.Width = args[i + 1].section(QLatin1Char('x'), 0, 0).toInt();
            load.Height = args[i + 1].section(QLatin1Char('x'), 1, 1).toInt();
        } else if (args[i] == QLatin1String("--tolerance")) {
            tolerance = args[i + 1].toInt();
        } else if (args[i] == QLatin1String("--difference")) {
            slider = args[i + 1].toInt();
        }
    }

    std::vector<TEntry> entries;
    QTextStream in(&manifest);
    while (!in.atEnd()) {
        const QStringList f = in.readLine().split(QLatin1Char('\t'));
        // Each row holds a relative file path, a kind and an original id, separated by tabs. Rows
        // with any other number of fields are dropped.
        if (f.size() == 3)
            entries.push_back({setDir + QLatin1Char('/') + f[0], f[1], f[2], TLumoObject()});
    }

    // Stage 1 as the search runs it: every picture loaded on two threads.
    QElapsedTimer timer;
    timer.start();
    const double loadStart = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    // Both threads take indices from this shared counter with fetch_add, so each entry is loaded
    // by exactly one thread and no entry is written by both.
    std::atomic<size_t> next{0};
    auto loader = [&] {
        for (size_t i; (i = next.fetch_add(1)) < entries.size();) {
            TEntry& e = entries[i];
            // FileName points into e.File. The entries vector is never resized after this point,
            // so the pointer stays valid until the objects are freed.
            e.Object.FileName = reinterpret_cast<const char16_t*>(e.File.utf16());
            LumoLoadObject(e.Object, load);
        }
    };
    std::thread t1(loader), t2(loader);
    t1.join();
    t2.join();
    const double loadWallSeconds = Seconds(timer);
    // Process processor time covers both threads, so the per-picture figure printed below is
    // processor cost, not wall time divided by two.
    const double loadSeconds = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - loadStart;
    int failed = 0;
    for (const TEntry& e : entries)
        if (!e.Object.ImageObject || e.Object.ImageObject->Bitmap.Empty()) {
            ++failed;
            std::fprintf(stderr, "not loaded: %s\n", qPrintable(e.File));
        }
    std::printf("%zu pictures loaded in %.1f s on 2 threads, %.1f ms of processor time each, %d "
                "failed\n",
                entries.size(), loadWallSeconds, 1000 * loadSeconds / entries.size(), failed);

    if (qEnvironmentVariableIsSet("LOOKWISE_BENCH_CHROMA"))
        for (const TEntry& e : entries) {
            const TChromaStatistics c = ChromaStatisticsOf(e.Object.ImageObject->Bitmap);
            std::printf("chroma %-12s %s blue %6.1f red %6.1f residual %5.1f counted %d %s\n",
                        qPrintable(e.Kind), qPrintable(QFileInfo(e.File).fileName()), c.MeanBlue,
                        c.MeanRed, c.Residual, c.Counted, GreyOrSepia(c) ? "grey-or-sepia" : "");
        }
    TLumoProcessParameters p;
    p.CompareType = ctARGBTolerance;
    p.ARGBATolerance = p.ARGBRTolerance = p.ARGBGTolerance = p.ARGBBTolerance = uint8_t(tolerance);
    // The difference tolerance is derived from both the compare size and the --difference value,
    // so changing --size also changes this threshold.
    p.DifferenceTolerance = DifferenceToleranceFor(load.Width, load.Height, slider);

    // The three flags switch on orientations, brightness-only and crops, in that order. Defaults
    // must stay first, because the ratios at the end divide by the figures at index 0. The
    // erase_if below never removes defaults and keeps the order.
    std::vector<TConfig> configs = {{"defaults", {}},
                                    {"orientations", {true, false, false}},
                                    {"brightness-only", {false, true, false}},
                                    {"crops", {false, false, true}},
                                    {"all", {true, true, true}}};
    // LOOKWISE_BENCH_CONFIGS=all,crops runs only those (the defaults always, as the baseline).
    if (qEnvironmentVariableIsSet("LOOKWISE_BENCH_CONFIGS")) {
        const QStringList wanted =
            qEnvironmentVariable("LOOKWISE_BENCH_CONFIGS").split(QLatin1Char(','));
        std::erase_if(configs, [&](const TConfig& c) {
            return qstrcmp(c.Name, "defaults") != 0 && !wanted.contains(QLatin1String(c.Name));
        });
    }
    std::vector<QString> kinds;
    std::map<QString, int> kindTotals;
    // Edit kinds are listed in the order they first appear in the manifest. kindTotals counts how
    // many edited pictures each kind has and is the denominator of its recall. Originals and
    // distractors are left out of both.
    for (const TEntry& e : entries)
        if (e.Kind != QLatin1String("original") && e.Kind != QLatin1String("distractor") &&
            kindTotals[e.Kind]++ == 0)
            kinds.push_back(e.Kind);
    // Only originals serve as search pictures. Each one is compared against every other entry.
    std::vector<size_t> searches;
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].Kind == QLatin1String("original"))
            searches.push_back(i);

    std::printf("\n%-16s", "kind");
    for (const TConfig& c : configs)
        std::printf(" %15s", c.Name);
    std::printf("\n");
    std::map<QString, std::vector<int>> found;
    std::vector<int> trueMatches(configs.size()), falseMatches(configs.size());
    std::vector<double> prepareSeconds(configs.size()), compareSeconds(configs.size());
    std::vector<QStringList> falseList(configs.size());
    for (const QString& k : kinds)
        found[k].assign(configs.size(), 0);

    for (size_t c = 0; c < configs.size(); ++c) {
        const TMatchOptions& options = configs[c].Options;
        for (size_t s : searches) {
            const TEntry& search = entries[s];
            TOptionSearchPicture picture;
            picture.Options = options;
            double start = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
            // The option search picture is prepared only when some option is on. The plain
            // comparison reuses the object already loaded. A search whose preparation fails is
            // skipped, and none of its time is counted.
            if (options.Any() &&
                !LoadOptionSearchPicture(search.File, load, search.Object.ImageObject->Bitmap,
                                         picture)) {
                std::fprintf(stderr, "search picture did not load: %s\n", qPrintable(search.File));
                continue;
            }
            prepareSeconds[c] += CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - start;
            start = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
            for (size_t i = 0; i < entries.size(); ++i) {
                // Comparing a picture with itself would always match and inflate recall.
                if (i == s)
                    continue;
                const TEntry& e = entries[i];
                bool matched = false;
                TOptionMatch m;
                if (options.Any()) {
                    LumoProcessWithOptions(picture, e.Object, p, m, matched);
                    if (matched && qEnvironmentVariableIsSet("LOOKWISE_BENCH_MATCHES"))
                        std::printf(
                            "match %s %s %s~%s orientation %d cropped %d grey %d "
                            "difference %d crop difference %.1f\n",
                            configs[c].Name, e.Original == search.Original ? "true" : "false",
                            qPrintable(QFileInfo(search.File).fileName()),
                            qPrintable(e.Kind + QLatin1Char('/') + QFileInfo(e.File).fileName()),
                            m.Orientation, m.Cropped, m.OnBrightness, m.Difference,
                            m.Crop.MeanDifference);
                } else {
                    TLumoResult r;
                    const int32_t code = LumoProcessObjects(search.Object, e.Object, p, r, nullptr);
                    // A comparison matches only when it returns lrOK and reports success. The
                    // result is freed only in that case.
                    matched = code == lrOK && r.Success;
                    if (matched)
                        LumoFreeResult(r);
                }
                if (!matched)
                    continue;
                // Edits of this original share its id. Distractors carry "-" and other originals
                // carry their own ids, so any match with them counts as false.
                if (e.Original == search.Original) {
                    ++trueMatches[c];
                    ++found[e.Kind][c];
                } else {
                    ++falseMatches[c];
                    falseList[c] << QStringLiteral("%1 ~ %2").arg(QFileInfo(search.File).fileName(),
                                                                  e.Kind + QLatin1Char('/') +
                                                                      QFileInfo(e.File).fileName());
                }
            }
            compareSeconds[c] += CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - start;
        }
    }

    std::vector<int> allFound(configs.size());
    int allTotal = 0;
    for (const QString& k : kinds) {
        std::printf("%-16s", qPrintable(k));
        for (size_t c = 0; c < configs.size(); ++c) {
            std::printf(" %9d/%-2d%3s", found[k][c], kindTotals[k], "");
            allFound[c] += found[k][c];
        }
        allTotal += kindTotals[k];
        std::printf("\n");
    }
    std::printf("%-16s", "recall");
    for (size_t c = 0; c < configs.size(); ++c)
        std::printf(" %15.3f", double(allFound[c]) / allTotal);
    std::printf("\n%-16s", "false matches");
    for (size_t c = 0; c < configs.size(); ++c)
        std::printf(" %15d", falseMatches[c]);
    std::printf("\n%-16s", "precision");
    for (size_t c = 0; c < configs.size(); ++c)
        std::printf(" %15.3f",
                    double(trueMatches[c]) / std::max(1, trueMatches[c] + falseMatches[c]));
    // Each search compares every entry but itself.
    const double perSearchPictures = double(entries.size() - 1);
    std::printf("\n%-16s", "prepare ms");
    for (size_t c = 0; c < configs.size(); ++c)
        std::printf(" %15.1f", 1000 * prepareSeconds[c] / searches.size());
    std::printf("\n%-16s", "compare us");
    for (size_t c = 0; c < configs.size(); ++c)
        std::printf(" %15.1f", 1e6 * compareSeconds[c] / (searches.size() * perSearchPictures));
    // A folder search loads every picture and compares it once, both on two cores; prepare and
    // compare times are processor times of this thread.
    const double loadPerPicture = loadSeconds / entries.size();
    std::printf("\n%-16s", "search s");
    std::vector<double> searchSeconds(configs.size());
    for (size_t c = 0; c < configs.size(); ++c) {
        // Estimates one folder search as one preparation, plus the load and compare of every other
        // picture split over two cores. For example, 20 ms of load per picture over 999 pictures
        // adds about 10 s.
        searchSeconds[c] = prepareSeconds[c] / searches.size() +
                           loadPerPicture * perSearchPictures / 2 +
                           compareSeconds[c] / searches.size() / 2;
        std::printf(" %15.2f", searchSeconds[c]);
    }
    std::printf("\n%-16s", "x defaults");
    for (size_t c = 0; c < configs.size(); ++c)
        std::printf(" %15.2f", searchSeconds[c] / searchSeconds[0]);
    // A picture database search loads nothing: each picture costs its comparison.
    std::printf("\n%-16s", "compare x");
    for (size_t c = 0; c < configs.size(); ++c)
        std::printf(" %15.1f", compareSeconds[c] / compareSeconds[0]);
    std::printf("\n");
    for (size_t c = 0; c < configs.size(); ++c)
        for (const QString& f : falseList[c])
            std::printf("false match (%s): %s\n", configs[c].Name, qPrintable(f));
    // Every object was loaded once, whether or not the load succeeded, so each one is freed once
    // here.
    for (TEntry& e : entries)
        LumoFreeObject(e.Object);
    return 0;
}
