/*
 * Tests the single-threaded comparison on small synthetic bitmaps. It checks verdicts, match
 * positions, differences and percentages, refusals that leave the result as it was, unknown
 * compare types, alpha-widened tolerance, and where the completion report goes. It also checks
 * agreement with a plain reference on every available kernel. Each check wraps its bitmaps in
 * self-freeing objects, builds tolerance parameters with SearchParameters, and runs them through
 * Compare, which copies the matches out before the result is freed. TKernelScope lets a block run
 * on one kernel and puts the previous one back on exit, even when an assertion ends the test
 * early.
 */
#include "engine/LumoCompare.h"
#include "ReferenceCompare.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace {

// A picture object that owns its image object for the length of a test.
struct TOwnedObject {
    // Released through LumoFreeObject when the wrapper goes out of scope, so no test has to free
    // its inputs by hand.
    TLumoObject Obj;
    explicit TOwnedObject(TBitmap32 Bitmap) {
        Obj.ImageObject = std::make_unique<TLumoImageObject>();
        Obj.ImageObject->Bitmap = std::move(Bitmap);
        // Processed dimensions are set to the bitmap's own size, unlike a bare TLumoObject whose
        // dimensions stay at their defaults.
        Obj.ProcessedDimensions = {Obj.ImageObject->Bitmap.Width, Obj.ImageObject->Bitmap.Height};
    }
    ~TOwnedObject() { LumoFreeObject(Obj); }
};

// Ceiling is the count of failing pixels a placement may have and still match, inclusive: in
// CeilingIsInclusive 100 failing pixels match under a ceiling of 100 and not under 99. The
// percentage the tests expect is (Ceiling - Difference) / Ceiling * 100, so 100 failing pixels
// give 0 % at 100 and 60 % at 250.
TLumoProcessParameters SearchParameters(uint8_t Tolerance, int32_t Ceiling, bool Multiple = false) {
    TLumoProcessParameters p;
    p.CompareType = ctARGBTolerance;
    p.ARGBATolerance = p.ARGBRTolerance = p.ARGBGTolerance = p.ARGBBTolerance = Tolerance;
    p.DifferenceTolerance = Ceiling;
    p.MultipleMatches = Multiple;
    return p;
}

struct TCompareRun {
    int32_t Code;
    TLumoResult Result;
    std::vector<TLumoResultMatches> Matches;
};

// Matches are copied into the vector and the result is freed only when the call returned lrOK with
// Success set. Otherwise Matches stays empty and Result keeps whatever the call left there.
TCompareRun Compare(const TBitmap32& In, const TBitmap32& For, const TLumoProcessParameters& P) {
    TOwnedObject a(In), b(For);
    // Value-initialised, so Code, Success and MatchCount read as zero when the comparison writes
    // nothing.
    TCompareRun run{};
    run.Code = LumoProcessObjects(a.Obj, b.Obj, P, run.Result, nullptr);
    if (run.Code == lrOK && run.Result.Success) {
        run.Matches.assign(run.Result.Matches, run.Result.Matches + run.Result.MatchCount);
        LumoFreeResult(run.Result);
    }
    return run;
}

// Runs the rest of a test on one kernel and goes back to the previous one afterwards.
class TKernelScope {
public:
    // The active kernel is recorded before the new one is selected, so the destructor can restore
    // it.
    explicit TKernelScope(TLumoKernel Kernel) : FPrevious(LumoActiveKernel()) {
        EXPECT_TRUE(LumoSelectKernel(Kernel));
    }
    ~TKernelScope() { LumoSelectKernel(FPrevious); }

private:
    TLumoKernel FPrevious;
};

TBitmap32 Uniform(int32_t W, int32_t H, uint32_t Colour) {
    TBitmap32 b;
    b.SetSize(W, H);
    std::fill(b.Bits.begin(), b.Bits.end(), Colour);
    return b;
}

} // namespace

// One match only at the origin, whatever the tolerance, because MultipleMatches is left off.
TEST(LumoCompare, IdenticalPicturesMatchAtOriginOnly) {
    std::mt19937 rng(1);
    const TBitmap32 pic = RandomBitmap(50, 50, rng);
    for (uint8_t tol : {0, 35, 255}) {
        TCompareRun run = Compare(pic, pic, SearchParameters(tol, 375));
        ASSERT_EQ(run.Code, lrOK);
        EXPECT_EQ(run.Result.Success, LongTrue);
        ASSERT_EQ(run.Matches.size(), 1u);
        EXPECT_EQ(run.Matches[0].Position.X, 0);
        EXPECT_EQ(run.Matches[0].Position.Y, 0);
        EXPECT_EQ(run.Matches[0].Dimensions.Width, 50);
        EXPECT_EQ(run.Matches[0].Difference, 0);
        EXPECT_EQ(run.Matches[0].MatchPercentage, 100.0);
    }
}

// With MultipleMatches the search keeps reporting placements along row 0 after the origin: x = 1
// still costs nothing and x = 2 costs 50. The third match's 80 % is (250 - 50) / 250 of the
// ceiling.
TEST(LumoCompare, MultipleMatchesWalkTheRightEdgeAndFailAtTheBottom) {
    std::mt19937 rng(2);
    const TBitmap32 pic = RandomBitmap(50, 50, rng);
    TCompareRun run = Compare(pic, pic, SearchParameters(255, 250, true));
    ASSERT_EQ(run.Code, lrOK);
    ASSERT_EQ(run.Matches.size(), 3u);
    const int expectedX[] = {0, 1, 2};
    const int expectedDiff[] = {0, 0, 50};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(run.Matches[k].Position.X, expectedX[k]);
        EXPECT_EQ(run.Matches[k].Position.Y, 0);
        EXPECT_EQ(run.Matches[k].Difference, expectedDiff[k]);
    }
    EXPECT_EQ(run.Matches[2].MatchPercentage, 80.0);
}

TEST(LumoCompare, CeilingIsInclusive) {
    // 100 pixels of the candidate are far off; everything else equal.
    TBitmap32 in = Uniform(50, 50, Color32(255, 10, 10, 10));
    // Every seventh pixel, up to index 693 of 2500, is changed by 240 on each colour channel, far
    // beyond the tolerance of 35, so exactly 100 pixels fail.
    TBitmap32 cand = in;
    for (int k = 0; k < 100; ++k)
        cand.Bits[k * 7] = Color32(255, 250, 250, 250);

    TCompareRun atCeiling = Compare(in, cand, SearchParameters(35, 100));
    ASSERT_EQ(atCeiling.Code, lrOK);
    ASSERT_EQ(atCeiling.Matches.size(), 1u);
    EXPECT_EQ(atCeiling.Matches[0].Difference, 100);
    EXPECT_EQ(atCeiling.Matches[0].MatchPercentage, 0.0);

    // One below the failing count: the call still succeeds with lrOK but reports no match.
    TCompareRun above = Compare(in, cand, SearchParameters(35, 99));
    EXPECT_EQ(above.Code, lrOK);
    EXPECT_EQ(above.Result.Success, LongFalse);
    EXPECT_EQ(above.Result.MatchCount, 0);

    TCompareRun share = Compare(in, cand, SearchParameters(35, 250));
    ASSERT_EQ(share.Matches.size(), 1u);
    EXPECT_EQ(share.Matches[0].MatchPercentage, 60.0);
}

// Only the red channel differs, by 200, at one pixel; a ceiling of 0 allows no failing pixel even
// with multiple matches on.
TEST(LumoCompare, ZeroCeilingRejectsOneFailingPixel) {
    TBitmap32 in = Uniform(8, 8, Color32(255, 0, 0, 0));
    TBitmap32 cand = in;
    cand.SetPixel(4, 4, Color32(255, 200, 0, 0));
    TCompareRun run = Compare(in, cand, SearchParameters(35, 0, true));
    EXPECT_EQ(run.Code, lrOK);
    EXPECT_EQ(run.Result.Success, LongFalse);
    EXPECT_EQ(run.Result.MatchCount, 0);
}

TEST(LumoCompare, RefusalsLeaveTheResultUntouched) {
    TLumoResult sentinel;
    sentinel.Success = 7;
    sentinel.MatchCount = 9;
    // The marker is only compared and never read through. Finding it unchanged shows that a
    // refused call left Matches as it was.
    auto* marker = reinterpret_cast<PLumoResultMatches>(uintptr_t(0x1234));
    sentinel.Matches = marker;

    std::mt19937 rng(3);
    struct Case {
        const char* Name;
        int InW, InH, ForW, ForH;
        int32_t Expected;
    } cases[] = {{"narrower and taller search-in", 40, 60, 50, 50, lrBadDimensions},
                 {"empty search-in", 0, 0, 5, 5, lrBadDimensions},
                 {"empty search-for", 5, 5, 0, 0, lrBadDimensions},
                 {"lower search-in", 50, 49, 50, 50, lrBadDimensions}};
    for (const Case& c : cases) {
        TOwnedObject a(RandomBitmap(c.InW, c.InH, rng)), b(RandomBitmap(c.ForW, c.ForH, rng));
        TLumoResult result = sentinel;
        EXPECT_EQ(LumoProcessObjects(a.Obj, b.Obj, SearchParameters(35, 375), result, nullptr),
                  c.Expected)
            << c.Name;
        EXPECT_EQ(result.Success, 7) << c.Name;
        EXPECT_EQ(result.MatchCount, 9) << c.Name;
        EXPECT_EQ(result.Matches, marker) << c.Name;
    }

    // A TLumoObject without an image object is refused with lrNoObject on either side of the call.
    TOwnedObject a(RandomBitmap(4, 4, rng));
    TLumoObject none;
    TLumoResult result = sentinel;
    EXPECT_EQ(LumoProcessObjects(a.Obj, none, SearchParameters(35, 375), result, nullptr),
              lrNoObject);
    EXPECT_EQ(LumoProcessObjects(none, a.Obj, SearchParameters(35, 375), result, nullptr),
              lrNoObject);
    EXPECT_EQ(result.Matches, marker);
}

// Even identical pictures at full tolerance do not match under these types; the call still returns
// lrOK. Two of the values lie between known types.
TEST(LumoCompare, UnknownCompareTypeNeverMatches) {
    std::mt19937 rng(4);
    const TBitmap32 pic = RandomBitmap(10, 10, rng);
    for (int32_t type : {2, 4, -1, 100}) {
        TLumoProcessParameters p = SearchParameters(255, 100, true);
        p.CompareType = type;
        TCompareRun run = Compare(pic, pic, p);
        EXPECT_EQ(run.Code, lrOK) << type;
        EXPECT_EQ(run.Result.Success, LongFalse) << type;
    }
}

// Unlike the tolerance search, which walks on past the origin, an exact compare of equal sizes
// yields a single placement.
TEST(LumoCompare, ExactMatchesOnlyAtOriginForEqualSizes) {
    std::mt19937 rng(5);
    const TBitmap32 pic = RandomBitmap(12, 9, rng);
    TLumoProcessParameters p = SearchParameters(0, 1000, true);
    p.CompareType = ctExact;
    TCompareRun run = Compare(pic, pic, p);
    ASSERT_EQ(run.Matches.size(), 1u);
    EXPECT_EQ(run.Matches[0].Position.X, 0);
    EXPECT_EQ(run.Matches[0].Position.Y, 0);
}

// A fully transparent template widens every channel's tolerance by 255, so it matches any picture
// with no failing pixel at tolerance and ceiling 0.
TEST(LumoCompare, TransparentTemplateMatchesAnythingUnderAlphaTolerance) {
    std::mt19937 rng(6);
    const TBitmap32 in = RandomBitmap(20, 20, rng);
    const TBitmap32 clear = Uniform(20, 20, Color32(0, 255, 255, 255));
    TLumoProcessParameters p = SearchParameters(0, 0);
    p.CompareType = ctARGBAlphaTolerance;
    TCompareRun run = Compare(in, clear, p);
    ASSERT_EQ(run.Matches.size(), 1u);
    EXPECT_EQ(run.Matches[0].Difference, 0);

    // Half-transparent pixels widen every channel's tolerance by 255 - alpha.
    TBitmap32 base = Uniform(4, 4, Color32(255, 100, 100, 100));
    TBitmap32 veiled = Uniform(4, 4, Color32(155, 100, 100, 100));
    p.ARGBATolerance = p.ARGBRTolerance = p.ARGBGTolerance = p.ARGBBTolerance = 0;
    EXPECT_EQ(Compare(base, veiled, p).Result.Success, LongTrue); // alpha diff 100 <= 0 + 100
    veiled = Uniform(4, 4, Color32(154, 100, 100, 100)); // 101 > 101 is false: still passes
    EXPECT_EQ(Compare(base, veiled, p).Result.Success, LongTrue);
    base = Uniform(4, 4, Color32(255, 0, 100, 100));
    veiled = Uniform(4, 4, Color32(200, 100, 100, 100)); // red diff 100 > 55
    EXPECT_EQ(Compare(base, veiled, p).Result.Success, LongFalse);
}

TEST(LumoCompare, StatusCallbackOnceWithoutTarget) {
    struct TCalls {
        int Count = 0;
        double Progress = -1;
        int32_t Type = -1;
        void* User = nullptr;
    } calls;
    TLumoProcessParameters p = SearchParameters(0, 0);
    // A captureless lambda becomes a plain function pointer, so its state reaches it through the
    // user pointer given as the last argument of LumoProcessObjects.
    p.StatusCallback = [](double Progress, int32_t StatusType, void* User) {
        auto* c = static_cast<TCalls*>(User);
        ++c->Count;
        c->Progress = Progress;
        c->Type = StatusType;
        c->User = User;
    };
    std::mt19937 rng(7);
    TOwnedObject a(RandomBitmap(10, 10, rng)), b(RandomBitmap(10, 10, rng));
    TLumoResult result;
    ASSERT_EQ(LumoProcessObjects(a.Obj, b.Obj, p, result, &calls), lrOK);
    // Random pictures at tolerance 0 and ceiling 0 do not match, yet the completion report with
    // progress 100 and type 1 still arrives exactly once.
    EXPECT_EQ(result.Success, LongFalse);
    EXPECT_EQ(calls.Count, 1);
    EXPECT_EQ(calls.Progress, 100.0);
    EXPECT_EQ(calls.Type, 1);
    EXPECT_EQ(calls.User, &calls);

    // With a target the completion goes there instead of to the callback.
    TLumoMessageQueue target;
    calls.Count = 0;
    // The fifth argument comes back as the message's WParam, and progress 100 as its LParam. The
    // queue then holds nothing more.
    EXPECT_EQ(LumoProcessBitmaps(a.Obj.ImageObject->Bitmap, b.Obj.ImageObject->Bitmap, p, result, 5,
                                 TPoint{0, 0}, 10, &target),
              lrOK);
    EXPECT_EQ(calls.Count, 0);
    TLumoMessage m;
    ASSERT_TRUE(target.Take(m));
    EXPECT_EQ(m.Msg, WM_LUMO_PROGRESS);
    EXPECT_EQ(m.WParam, 5u);
    EXPECT_EQ(m.LParam, 100);
    EXPECT_FALSE(target.Take(m));
}

namespace {

// The production comparison must agree with the plain reference on every field, for pictures
// from unrelated noise to near copies, every compare type and ceilings from 0 to all pixels.
void AgreeWithReferenceOnRandomPairs() {
    // Fixed seed, so a failing round number names the same inputs on every run.
    std::mt19937 rng(20261212);
    std::uniform_int_distribution<int> size(1, 64), tol(0, 255), pct(0, 100);
    // The tolerance compare appears three times to get half of the rounds. Type 2, which never
    // matches, checks that both sides reject it.
    const int32_t types[] = {ctARGBTolerance, ctARGBTolerance,      ctARGBTolerance,
                             ctExact,         ctARGBAlphaTolerance, 2};
    int matched = 0, rejected = 0;
    for (int round = 0; round < 6000; ++round) {
        const int inW = size(rng), inH = size(rng);
        // The search-for picture is never larger than the search-in picture on either side, so no
        // round is refused with lrBadDimensions.
        const int forW = 1 + int(rng() % unsigned(inW)), forH = 1 + int(rng() % unsigned(inH));
        TBitmap32 in;
        in.SetSize(inW, inH);
        // A small palette at times, so exact equalities and edge neighbours happen.
        const bool palette = rng() % 3 == 0;
        for (uint32_t& p : in.Bits)
            p = palette ? Color32(uint8_t(rng() % 2 * 255), uint8_t(rng() % 3 * 100),
                                  uint8_t(rng() % 2 * 50), uint8_t(rng() % 4 * 60))
                        : uint32_t(rng());
        // Usually a perturbed crop of the search-in picture, sometimes unrelated noise.
        TBitmap32 cand;
        cand.SetSize(forW, forH);
        const bool unrelated = rng() % 5 == 0;
        const int ox = int(rng() % unsigned(inW - forW + 1)),
                  oy = int(rng() % unsigned(inH - forH + 1));
        // Half of the rounds perturb lightly (0 to 7 per channel), the rest heavily (up to 119). A
        // noise of 0 leaves an exact crop.
        const int noise = pct(rng) < 50 ? int(rng() % 8) : int(rng() % 120);
        for (int y = 0; y < forH; ++y)
            for (int x = 0; x < forW; ++x) {
                if (unrelated) {
                    cand.SetPixel(x, y, uint32_t(rng()));
                    continue;
                }
                uint32_t p = in.Pixel(ox + x, oy + y);
                if (noise && rng() % 4 == 0) {
                    uint8_t ch[4] = {AlphaOf(p), RedOf(p), GreenOf(p), BlueOf(p)};
                    for (uint8_t& c : ch)
                        c = uint8_t(
                            std::clamp(int(c) + int(rng() % (2 * noise + 1)) - noise, 0, 255));
                    p = Color32(ch[0], ch[1], ch[2], ch[3]);
                }
                cand.SetPixel(x, y, p);
            }

        TLumoProcessParameters p;
        p.CompareType = types[rng() % std::size(types)];
        const bool sameTol = rng() % 2 == 0;
        p.ARGBATolerance = uint8_t(tol(rng));
        p.ARGBRTolerance = sameTol ? p.ARGBATolerance : uint8_t(tol(rng));
        // Green and blue tolerances are divided down (0 to 63 and 0 to 31) so that single channels
        // decide verdicts.
        p.ARGBGTolerance = sameTol ? p.ARGBATolerance : uint8_t(tol(rng) / 4);
        p.ARGBBTolerance = sameTol ? p.ARGBATolerance : uint8_t(tol(rng) / 8);
        const int all = forW * forH;
        // One round in ten allows every pixel to fail. The others scale a random count by a
        // percentage, so ceilings lean low. The product stays below 4097 * 100.
        p.DifferenceTolerance =
            rng() % 10 == 0 ? all : int(rng() % unsigned(all + 1)) * pct(rng) / 100;
        p.MultipleMatches = rng() % 2 == 0;

        const TCompareRun run = Compare(in, cand, p);
        const TReferenceOutcome ref = ReferenceCompare(in, cand, p);
        ASSERT_EQ(run.Code, lrOK) << "round " << round;
        ASSERT_EQ(run.Result.Success != 0, ref.Success) << "round " << round;
        ASSERT_EQ(run.Matches.size(), ref.Matches.size()) << "round " << round;
        for (size_t k = 0; k < ref.Matches.size(); ++k) {
            EXPECT_EQ(run.Matches[k].Position.X, ref.Matches[k].Position.X) << "round " << round;
            EXPECT_EQ(run.Matches[k].Position.Y, ref.Matches[k].Position.Y) << "round " << round;
            EXPECT_EQ(run.Matches[k].Dimensions.Width, forW);
            EXPECT_EQ(run.Matches[k].Dimensions.Height, forH);
            EXPECT_EQ(run.Matches[k].Difference, ref.Matches[k].Difference) << "round " << round;
            EXPECT_EQ(run.Matches[k].MatchPercentage, ref.Matches[k].MatchPercentage)
                << "round " << round;
        }
        (ref.Success ? matched : rejected)++;
        // Stops after the first failing round so that one fault does not repeat itself through
        // thousands of rounds.
        if (::testing::Test::HasFailure())
            return;
    }
    // The generator must exercise both outcomes, or the agreement says little.
    EXPECT_GT(matched, 1000);
    EXPECT_GT(rejected, 1000);
}

// Compares from shifted start points, including x = -40, against the reference given the same
// start. Each ceiling stays below the pixel count.
void AgreeWithReferenceFromOtherStartPoints() {
    std::mt19937 rng(99);
    for (int round = 0; round < 500; ++round) {
        const int w = 3 + int(rng() % 20), h = 3 + int(rng() % 20);
        const TBitmap32 in = RandomBitmap(w, h, rng);
        TBitmap32 cand = in;
        for (uint32_t& p : cand.Bits)
            if (rng() % 6 == 0)
                p ^= 0x00101010u;
        TLumoProcessParameters p =
            SearchParameters(uint8_t(rng() % 40), int(rng() % unsigned(w * h)), true);
        // Now and then far to the left, where every group of pixels of a row is at an edge.
        const TPoint start{round % 25 == 0 ? -40 : int(rng() % 4), int(rng() % 4)};
        TLumoResult result;
        // Work item 0 and no message target. The result is freed only on success, which the
        // assertion ties to the reference.
        ASSERT_EQ(LumoProcessBitmaps(in, cand, p, result, 0, start, h, nullptr), lrOK);
        const TReferenceOutcome ref = ReferenceCompare(in, cand, p, start);
        ASSERT_EQ(result.Success != 0, ref.Success) << round;
        if (ref.Success) {
            ASSERT_EQ(size_t(result.MatchCount), ref.Matches.size()) << round;
            for (size_t k = 0; k < ref.Matches.size(); ++k) {
                EXPECT_EQ(result.Matches[k].Position.X, ref.Matches[k].Position.X);
                EXPECT_EQ(result.Matches[k].Position.Y, ref.Matches[k].Position.Y);
                EXPECT_EQ(result.Matches[k].Difference, ref.Matches[k].Difference);
            }
            LumoFreeResult(result);
        }
    }
}

} // namespace

// SCOPED_TRACE names the kernel in any failure, and the scope restores the previous kernel after
// each pass.
TEST(LumoCompare, AgreesWithPlainReferenceOnRandomPairs) {
    for (TLumoKernel kernel : LumoAvailableKernels()) {
        SCOPED_TRACE(LumoKernelName(kernel));
        TKernelScope scope(kernel);
        AgreeWithReferenceOnRandomPairs();
    }
}

// Start points other than the origin, as the parallel workers use them.
TEST(LumoCompare, AgreesWithReferenceFromOtherStartPoints) {
    for (TLumoKernel kernel : LumoAvailableKernels()) {
        SCOPED_TRACE(LumoKernelName(kernel));
        TKernelScope scope(kernel);
        AgreeWithReferenceFromOtherStartPoints();
    }
}

// Kernels are listed narrowest first, and the widest is active at start. This holds only while
// every test that switches kernels switches back, as TKernelScope and the loops that save
// LumoActiveKernel do.
TEST(LumoCompare, WidestKernelIsChosenAtStart) {
    const std::vector<TLumoKernel> kernels = LumoAvailableKernels();
    ASSERT_FALSE(kernels.empty());
    EXPECT_EQ(kernels.front(), TLumoKernel::SSE2);
    EXPECT_EQ(LumoActiveKernel(), kernels.back());
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2")) {
        EXPECT_NE(std::find(kernels.begin(), kernels.end(), TLumoKernel::AVX2), kernels.end());
    }
#endif
}
