#include "SearchTestSupport.h"

#include "picture/PictureLoad.h"
#include "search/SearchWorkers.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <random>

namespace {

void FreeAll(TPictureObjects& Objects) {
    for (TLumoObject& o : Objects)
        LumoFreeObject(o);
}

// Starts Count workers of a kind and joins them all.
template <typename TThread, typename TParameters>
void RunWorkers(TSearchShared& Shared, int Count, std::atomic<int32_t>& Running,
                TParameters Parameters) {
    std::vector<std::unique_ptr<TThread>> threads;
    for (int i = 0; i < Count; ++i) {
        Parameters.ThreadNumber = i;
        Running.fetch_add(1);
        threads.push_back(std::make_unique<TThread>(Shared, Parameters));
    }
    for (auto& t : threads)
        t->WaitFor();
    EXPECT_EQ(Running.load(), 0);
}

} // namespace

TEST(SearchWorkers, LoadWorkersLoadEveryIndexExactlyOnce) {
    QTemporaryDir dir;
    TSearchShared shared;
    constexpr int M = 37;
    for (int i = 0; i < M; ++i) {
        const QString name = dir.path() + QStringLiteral("/p%1.png").arg(i);
        SavePicture(PatternPicture(i, 40, 30), name);
        shared.SessionFileNames.append(name);
    }
    shared.SessionPictureObjects.assign(M, TLumoObject{});
    TLoadThreadParameters parameters;
    parameters.Step = 4;
    parameters.TargetHandle = &shared.Messages;
    RunWorkers<TLoadThread>(shared, 4, shared.RunningLoadThreads, parameters);

    EXPECT_EQ(shared.WorkDone.load(), M);
    EXPECT_EQ(shared.Messages.Size(), size_t(M)); // one load message per file
    int64_t bytes = 0;
    for (int i = 0; i < M; ++i) {
        const TLumoObject& o = shared.SessionPictureObjects[size_t(i)];
        EXPECT_EQ(o.FileName,
                  reinterpret_cast<const char16_t*>(shared.SessionFileNames[i].constData()));
        ASSERT_NE(o.ImageObject, nullptr);
        EXPECT_EQ(o.OriginalDimensions.Width, 40);
        bytes += QFileInfo(shared.SessionFileNames[i]).size();
    }
    EXPECT_EQ(shared.LoadedBytes.load(), bytes);
    FreeAll(shared.SessionPictureObjects);

    // An empty list: every worker ends at once.
    TSearchShared empty;
    RunWorkers<TLoadThread>(empty, 3, empty.RunningLoadThreads, parameters);
    EXPECT_EQ(empty.WorkDone.load(), 0);
}

TEST(SearchWorkers, CompareWorkersCountEveryPictureAndPostOnlyMatches) {
    TSearchShared shared;
    constexpr int M = 100;
    std::mt19937 rng(5);
    shared.SearchPictureObject.ImageObject = new TLumoImageObject;
    shared.SearchPictureObject.ImageObject->Bitmap.SetSize(50, 50);
    for (uint32_t& p : shared.SearchPictureObject.ImageObject->Bitmap.Bits)
        p = 0xFF808080u;
    shared.SessionPictureObjects.resize(M);
    for (int i = 0; i < M; ++i) {
        shared.SessionFileNames.append(QStringLiteral("/p/%1.png").arg(i));
        TLumoObject& o = shared.SessionPictureObjects[size_t(i)];
        if (i % 10 == 3)
            continue; // failed load: no image object
        o.ImageObject = new TLumoImageObject;
        o.ImageObject->Bitmap.SetSize(50, 50);
        for (uint32_t& p : o.ImageObject->Bitmap.Bits)
            p = i % 7 == 0 ? 0xFF808080u : static_cast<uint32_t>(rng());
    }
    shared.MaxDifferentPixels = 375;
    TCompareThreadParameters parameters;
    parameters.NoOfThreads = parameters.Step = 8;
    parameters.TargetHandle = &shared.Messages;
    RunWorkers<TCompareThread>(shared, 8, shared.RunningCompareThreads, parameters);

    // No thread reached a batch of 64, yet every comparison is counted.
    EXPECT_EQ(shared.WorkDone.load(), M);
    QStringList matches;
    while (std::unique_ptr<TWorkerMessage> m = shared.Messages.Take()) {
        ASSERT_EQ(m->Msg, WM_COMPARE_MATCH);
        matches.append(static_cast<TCompareResult&>(*m).FileNameFound);
    }
    matches.sort();
    QStringList expected;
    for (int i = 0; i < M; i += 7)
        if (i % 10 != 3)
            expected.append(QStringLiteral("/p/%1.png").arg(i));
    expected.sort();
    EXPECT_EQ(matches, expected);

    FreeAll(shared.SessionPictureObjects);
    LumoFreeObject(shared.SearchPictureObject);
}
