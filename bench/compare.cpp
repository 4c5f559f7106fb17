// Comparisons per second on one core for 50 x 50 pairs: the production comparison on every
// instruction-set path this processor runs, next to the plain reference the tests check it
// against, in the same run.

#include "engine/LumoCompare.h"
#include "tests/engine/ReferenceCompare.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>

namespace {

// Both bitmaps of every pair have this size, and the difference tolerance is computed for the same
// size.
constexpr int Size = 50;

// Smooth colour fields with a few soft blobs: close enough to a downscaled photo that unrelated
// pictures still share some pixels within tolerance.
TBitmap32 PhotoLike(unsigned Seed) {
    // Four random numbers per channel set the frequency and phase of one sine along x and one
    // cosine along y. Each adds at most ±0.25 to 0.5, so v stays within 0 to 1; the clamp only
    // guards rounding at the ends.
    std::mt19937 rng(Seed);
    std::uniform_real_distribution<double> u(0, 1);
    double f[3][4];
    for (auto& ch : f)
        for (double& v : ch)
            v = u(rng);
    TBitmap32 b;
    b.SetSize(Size, Size);
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x) {
            uint8_t c[3];
            for (int k = 0; k < 3; ++k) {
                const double v = 0.5 + 0.25 * std::sin(x * 0.15 * f[k][0] + 6 * f[k][1]) +
                                 0.25 * std::cos(y * 0.15 * f[k][2] + 6 * f[k][3]);
                c[k] = uint8_t(std::clamp(v * 255.0, 0.0, 255.0));
            }
            b.SetPixel(x, y, Color32(255, c[0], c[1], c[2]));
        }
    return b;
}

// Every pixel is opaque with random red, green and blue, so almost no pixels agree within
// tolerance.
TBitmap32 Noise(unsigned Seed) {
    std::mt19937 rng(Seed);
    TBitmap32 b;
    b.SetSize(Size, Size);
    for (uint32_t& p : b.Bits)
        p = 0xFF000000u | (rng() & 0xFFFFFFu);
    return b;
}

// The search picture with Count pixels, spread over the whole picture, pushed far off.
TBitmap32 Damaged(const TBitmap32& From, int Count) {
    // With a 50 x 50 picture and Count 380, step = 2500 / 380 = 6, so pixels 0, 6, …, 2274 have
    // their RGB inverted and their alpha kept. That puts the count just above the allowed
    // difference, a verdict that is decided late in the comparison.
    TBitmap32 b = From;
    const int step = int(b.Bits.size()) / Count;
    for (int k = 0; k < Count; ++k)
        b.Bits[size_t(k * step)] ^= 0x00FFFFFFu;
    return b;
}

TLumoProcessParameters SearchDefaults() {
    TLumoProcessParameters p;
    p.CompareType = ctARGBTolerance;
    p.ARGBATolerance = p.ARGBRTolerance = p.ARGBGTolerance = p.ARGBBTolerance = 35;
    p.DifferenceTolerance = DifferenceToleranceFor(Size, Size, 150); // 375
    return p;
}

enum TPair { Identical, Unrelated, RandomNoise, NearMiss };

// Seeds 1 and 2 give two different photo-like fields, and seeds 3 and 4 two different noise
// fields. The near miss uses the same search picture as the identical pair.
void MakePair(TPair Kind, TBitmap32& In, TBitmap32& For) {
    switch (Kind) {
    case Identical:
        In = PhotoLike(1);
        For = In;
        break;
    case Unrelated:
        In = PhotoLike(1);
        For = PhotoLike(2);
        break;
    case RandomNoise:
        In = Noise(3);
        For = Noise(4);
        break;
    case NearMiss:
        In = PhotoLike(1);
        For = Damaged(In, 380);
        break;
    }
}

void BM_Production(benchmark::State& State, TLumoKernel Kernel) {
    // Selecting a kernel switches the process-wide comparison path, so each registered benchmark
    // sets its own kernel before timing.
    if (!LumoSelectKernel(Kernel)) {
        State.SkipWithError("kernel not available");
        return;
    }
    TBitmap32 in, tf;
    MakePair(TPair(State.range(0)), in, tf);
    // The objects are built once, outside the timed loop, so only the comparison itself is
    // measured.
    TLumoObject a, b;
    a.ImageObject = std::make_unique<TLumoImageObject>();
    b.ImageObject = std::make_unique<TLumoImageObject>();
    a.ImageObject->Bitmap = in;
    b.ImageObject->Bitmap = tf;
    const TLumoProcessParameters p = SearchDefaults();
    bool matched = false;
    for (auto _ : State) {
        TLumoResult r;
        benchmark::DoNotOptimize(LumoProcessObjects(a, b, p, r, nullptr));
        matched = r.Success;
        // A result is freed only when it reports success.
        if (r.Success)
            LumoFreeResult(r);
    }
    // One item per comparison, so the items-per-second figure reads as comparisons per second. The
    // label shows the last iteration's verdict, for checking that each pair kind behaves as
    // intended.
    State.SetItemsProcessed(State.iterations());
    State.SetLabel(matched ? "match" : "no match");
}

void BM_Reference(benchmark::State& State) {
    TBitmap32 in, tf;
    MakePair(TPair(State.range(0)), in, tf);
    const TLumoProcessParameters p = SearchDefaults();
    bool matched = false;
    for (auto _ : State) {
        TReferenceOutcome r = ReferenceCompare(in, tf, p);
        benchmark::DoNotOptimize(r);
        matched = r.Success;
    }
    State.SetItemsProcessed(State.iterations());
    State.SetLabel(matched ? "match" : "no match");
}

void Pairs(benchmark::internal::Benchmark* B) {
    B->ArgName("pair"); // 0 identical, 1 unrelated photo-like, 2 random noise, 3 near miss
    for (int k = Identical; k <= NearMiss; ++k)
        B->Arg(k);
}

} // namespace

int main(int argc, char** argv) {
    // Read before any benchmark runs, because BM_Production switches the active kernel; this keeps
    // the kernel the library chose for this processor.
    const TLumoKernel chosen = LumoActiveKernel();
    // One production benchmark per kernel this processor can run, named after the kernel, each
    // over all four pair kinds.
    for (TLumoKernel kernel : LumoAvailableKernels())
        benchmark::RegisterBenchmark(
            (std::string("BM_Production/") + LumoKernelName(kernel)).c_str(), BM_Production, kernel)
            ->Apply(Pairs);
    benchmark::RegisterBenchmark("BM_Reference", BM_Reference)->Apply(Pairs);
    benchmark::Initialize(&argc, argv);
    benchmark::AddCustomContext("chosen_kernel", LumoKernelName(chosen));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
