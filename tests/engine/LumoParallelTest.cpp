/*
 * Tests the multi-threaded comparison, called directly with a worker count and through
 * LumoProcessObjects with MultiThreadedProcessing set. Its matches are checked against the
 * reference and the single-threaded path. The worker results are merged into one TLumoResult, and
 * per-worker progress reaches a captureless callback that records into gProgress. Each test frees
 * its objects and results by hand.
 */
#include "engine/LumoParallel.h"
#include "ReferenceCompare.h"
#include "TestSupport.h"
#include "engine/LumoCompare.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Unlike TOwnedObject, this leaves ProcessedDimensions unset and does not free itself; each test
// calls LumoFreeObject.
TLumoObject ObjectOf(TBitmap32 Bitmap) {
    TLumoObject o;
    o.ImageObject = std::make_unique<TLumoImageObject>();
    o.ImageObject->Bitmap = std::move(Bitmap);
    return o;
}

TLumoProcessParameters Parallel(uint8_t Tolerance, int32_t Ceiling, bool Multiple) {
    TLumoProcessParameters p;
    p.CompareType = ctARGBTolerance;
    p.ARGBATolerance = p.ARGBRTolerance = p.ARGBGTolerance = p.ARGBBTolerance = Tolerance;
    p.DifferenceTolerance = Ceiling;
    p.MultipleMatches = Multiple;
    // Without this flag LumoProcessObjects takes the single-threaded path, as the last test shows
    // by clearing it.
    p.MultiThreadedProcessing = LongTrue;
    return p;
}

// Global because the callback captures nothing; it is cleared before each use.
std::vector<double> gProgress;

} // namespace

TEST(LumoParallel, EightWorkersGiveTheSingleThreadedResultAndAverageProgress) {
    std::mt19937 rng(11);
    TLumoObject a = ObjectOf(RandomBitmap(50, 50, rng));
    TLumoObject b = ObjectOf(a.ImageObject->Bitmap);
    TLumoProcessParameters p = Parallel(255, 250, true);
    gProgress.clear();
    p.StatusCallback = [](double Progress, int32_t StatusType, void*) {
        EXPECT_EQ(StatusType, 1);
        gProgress.push_back(Progress);
    };

    TLumoResult result;
    ASSERT_EQ(LumoProcessParallel(a, b, p, result, nullptr, 8), lrOK);
    // 50 rows over 8 workers: 6 rows each, so only worker 0 starts within the offsets.
    const TReferenceOutcome ref = ReferenceCompare(a.ImageObject->Bitmap, b.ImageObject->Bitmap, p);
    ASSERT_EQ(result.Success != 0, ref.Success);
    ASSERT_EQ(size_t(result.MatchCount), ref.Matches.size());
    for (size_t k = 0; k < ref.Matches.size(); ++k) {
        EXPECT_EQ(result.Matches[k].Position.X, ref.Matches[k].Position.X);
        EXPECT_EQ(result.Matches[k].Position.Y, ref.Matches[k].Position.Y);
        EXPECT_EQ(result.Matches[k].Difference, ref.Matches[k].Difference);
    }
    LumoFreeResult(result);

    // One report per worker, each expected one eighth further: 12.5, 25, through 100.
    ASSERT_EQ(gProgress.size(), 8u);
    std::vector<double> sorted = gProgress;
    for (size_t k = 0; k < sorted.size(); ++k)
        EXPECT_DOUBLE_EQ(sorted[k], 12.5 * double(k + 1));
    LumoFreeObject(a);
    LumoFreeObject(b);
}

TEST(LumoParallel, FewerRowsThanWorkersRepeatsPlacements) {
    std::mt19937 rng(12);
    TLumoObject a = ObjectOf(RandomBitmap(6, 1, rng));
    TLumoObject b = ObjectOf(a.ImageObject->Bitmap);
    TLumoResult result;
    ASSERT_EQ(LumoProcessParallel(a, b, Parallel(0, 0, false), result, nullptr, 3), lrOK);
    // Every worker starts at row 0 and reports the same first placement.
    ASSERT_EQ(result.Success, LongTrue);
    // Three matches from a single-match search: one from each worker, all at the same placement.
    ASSERT_EQ(result.MatchCount, 3);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(result.Matches[k].Position.X, 0);
        EXPECT_EQ(result.Matches[k].Position.Y, 0);
    }
    LumoFreeResult(result);
    LumoFreeObject(a);
    LumoFreeObject(b);
}

// Identical pictures at full tolerance still give no match once StretchCompare is set, and the
// call still returns lrOK.
TEST(LumoParallel, StretchCompareSkipsEveryWorker) {
    std::mt19937 rng(13);
    TLumoObject a = ObjectOf(RandomBitmap(20, 20, rng));
    TLumoObject b = ObjectOf(a.ImageObject->Bitmap);
    TLumoProcessParameters p = Parallel(255, 400, true);
    p.StretchCompare = true;
    TLumoResult result;
    ASSERT_EQ(LumoProcessObjects(a, b, p, result, nullptr), lrOK);
    EXPECT_EQ(result.Success, LongFalse);
    EXPECT_EQ(result.MatchCount, 0);
    LumoFreeObject(a);
    LumoFreeObject(b);
}

TEST(LumoParallel, ThroughLumoProcessObjectsMatchesLikeTheDirectPath) {
    std::mt19937 rng(14);
    TLumoObject a = ObjectOf(RandomBitmap(50, 50, rng));
    TBitmap32 near = a.ImageObject->Bitmap;
    // Each colour channel changes by at most 3, well inside the tolerance of 35, so both paths
    // must match.
    for (uint32_t& px : near.Bits)
        px ^= 0x00030303u;
    TLumoObject b = ObjectOf(near);
    TLumoProcessParameters p = Parallel(35, 375, false);
    TLumoResult parallel, direct;
    ASSERT_EQ(LumoProcessObjects(a, b, p, parallel, nullptr), lrOK);
    p.MultiThreadedProcessing = LongFalse;
    ASSERT_EQ(LumoProcessObjects(a, b, p, direct, nullptr), lrOK);
    ASSERT_EQ(direct.Success, LongTrue);
    ASSERT_EQ(parallel.Success, LongTrue);
    // Worker 0 alone reaches the offsets on a processor count up to 16.
    EXPECT_GE(parallel.MatchCount, 1);
    EXPECT_EQ(parallel.Matches[0].Position.X, direct.Matches[0].Position.X);
    EXPECT_EQ(parallel.Matches[0].Difference, direct.Matches[0].Difference);
    LumoFreeResult(parallel);
    LumoFreeResult(direct);
    LumoFreeObject(a);
    LumoFreeObject(b);
}
