/*
 * Runs the load and compare workers directly. Each test fills a shared state block with file names
 * and picture slots, then starts several threads that differ only in ThreadNumber. It joins them
 * and checks the shared counters and the messages queued in Shared.Messages. The load test expects
 * every file counted once, one message per file, LoadedBytes equal to the files' sizes, and an
 * empty list to end with no work. The compare test expects every picture counted, failed loads
 * included, and a message only for matches.
 */
#include "SearchTestSupport.h"

#include "picture/PictureLoad.h"
#include "search/SearchWorkers.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <random>

namespace {

// Starts Count workers of a kind and joins them all.
template <typename TThread, typename TParameters>
void RunWorkers(TSearchShared& Shared, int Count, std::atomic<int32_t>& Running,
                TParameters Parameters) {
    std::vector<std::unique_ptr<TThread>> threads;
    for (int i = 0; i < Count; ++i) {
        Parameters.ThreadNumber = i;
        // Running is raised before each start; once all workers are joined, the test expects each
        // of them to have lowered it back to zero.
        Running.fetch_add(1);
        threads.push_back(StartWorker<TThread>(Shared, Parameters));
    }
    for (auto& t : threads)
        t->WaitFor();
    EXPECT_EQ(Running.load(), 0);
}

} // namespace

TEST(SearchWorkers, LoadWorkersLoadEveryIndexExactlyOnce) {
    QTemporaryDir dir;
    TSearchShared shared;
    // 37 does not divide evenly among 4 workers, so a split that dropped or repeated the last
    // indices would show in WorkDone and the message count.
    constexpr int M = 37;
    TFileNames names;
    TPictureObjects pictures(M);
    for (int i = 0; i < M; ++i) {
        const QString name = dir.path() + QStringLiteral("/p%1.png").arg(i);
        SavePicture(PatternPicture(i, 40, 30), name);
        names.append(name);
    }
    shared.FileNames = &names;
    shared.PictureObjects = &pictures;
    TLoadThreadParameters parameters;
    parameters.Step = 4;
    parameters.TargetHandle = &shared.Messages;
    RunWorkers<TLoadThread>(shared, 4, shared.RunningLoadThreads, parameters);

    EXPECT_EQ(shared.WorkDone.load(), M);
    EXPECT_EQ(shared.Messages.Size(), size_t(M)); // one load message per file
    int64_t bytes = 0;
    for (int i = 0; i < M; ++i) {
        const TLumoObject& o = pictures[size_t(i)];
        EXPECT_EQ(o.FileName, reinterpret_cast<const char16_t*>(names[i].constData()));
        ASSERT_NE(o.ImageObject, nullptr);
        EXPECT_EQ(o.OriginalDimensions.Width, 40);
        bytes += QFileInfo(names[i]).size();
    }
    EXPECT_EQ(shared.LoadedBytes.load(), bytes);

    // An empty list: every worker ends at once.
    TSearchShared empty;
    const TFileNames noNames;
    TPictureObjects noPictures;
    empty.FileNames = &noNames;
    empty.PictureObjects = &noPictures;
    RunWorkers<TLoadThread>(empty, 3, empty.RunningLoadThreads, parameters);
    EXPECT_EQ(empty.WorkDone.load(), 0);
}

TEST(SearchWorkers, CompareWorkersCountEveryPictureAndPostOnlyMatches) {
    TSearchShared shared;
    constexpr int M = 100;
    std::mt19937 rng(5);
    TLumoObject search;
    search.ImageObject = std::make_unique<TLumoImageObject>();
    search.ImageObject->Bitmap.SetSize(50, 50);
    for (uint32_t& p : search.ImageObject->Bitmap.Bits)
        p = 0xFF808080u;
    TFileNames names;
    TPictureObjects pictures(M);
    for (int i = 0; i < M; ++i) {
        names.append(QStringLiteral("/p/%1.png").arg(i));
        TLumoObject& o = pictures[size_t(i)];
        shared.ComparePictures.push_back(&o);
        // Every tenth slot from index 3 is left without an image object, as a failed load would
        // be, yet it is still listed for comparison.
        if (i % 10 == 3)
            continue; // failed load: no image object
        o.ImageObject = std::make_unique<TLumoImageObject>();
        o.ImageObject->Bitmap.SetSize(50, 50);
        for (uint32_t& p : o.ImageObject->Bitmap.Bits)
            p = i % 7 == 0 ? 0xFF808080u : static_cast<uint32_t>(rng());
    }
    shared.FileNames = &names;
    shared.SearchPictureObject = &search;
    // Up to 375 of the 50 × 50 = 2500 pixels may differ.
    shared.MaxDifferentPixels = 375;
    TCompareThreadParameters parameters;
    parameters.NoOfThreads = parameters.Step = 8;
    parameters.TargetHandle = &shared.Messages;
    RunWorkers<TCompareThread>(shared, 8, shared.RunningCompareThreads, parameters);

    // No thread reached a batch of 64, yet every comparison is counted.
    EXPECT_EQ(shared.WorkDone.load(), M);
    QStringList matches;
    std::unique_ptr<TWorkerMessage> m;
    while (shared.Messages.Take(m)) {
        ASSERT_EQ(m->Msg, WM_COMPARE_MATCH);
        matches.append(static_cast<TCompareResult&>(*m).FileNameFound);
    }
    matches.sort();
    QStringList expected;
    // Multiples of 7 up to 98 give 15 names; 63 is the one failed load among them, which leaves 14
    // expected matches.
    for (int i = 0; i < M; i += 7)
        if (i % 10 != 3)
            expected.append(QStringLiteral("/p/%1.png").arg(i));
    expected.sort();
    EXPECT_EQ(matches, expected);
}
