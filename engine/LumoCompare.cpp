/*
 * Decides whether a template picture appears in a search picture by trying placements from
 * SearchStart up to MaxPlacementOffset and counting the template pixels that fail. A placement is
 * accepted while that count stays at or below DifferenceTolerance. Three tests exist: exact pixel
 * equality; per-channel tolerance, where a template pixel passes if any masked cell of the 3 x 3
 * neighbourhood around its position is within tolerance; and an alpha-weighted tolerance.
 * Full-neighbourhood tolerance tests go through a kernel table whose widest supported entry is
 * picked at start-up. Matches are copied into a calloc block handed to the result.
 */
#include "engine/LumoCompare.h"

#include "engine/LumoCompareKernels.h"
#include "engine/LumoParallel.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Neighbour cells of the 3 x 3 neighbourhood, as a bit mask (bit r * 3 + c) of the cells whose
// weight is exactly 1.0. The centre cell is bit 4.
using TNeighbourMask = unsigned;
constexpr unsigned CentreCell = 4;
constexpr TNeighbourMask FullNeighbourhood = 0x1FF;

// Every weight here is 1.0, so the returned mask always equals FullNeighbourhood, and
// PlacementMatches sends every tolerance test to the active kernel.
TNeighbourMask BuildNeighbourhood() {
    std::array<std::array<float, 3>, 3> NeighbourhoodWeights{};
    for (auto& row : NeighbourhoodWeights)
        row.fill(1.0f);
    TNeighbourMask mask = 0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (NeighbourhoodWeights[r][c] == 1.0f)
                mask |= 1u << (r * 3 + c);
    return mask;
}

// Tolerances packed like a pixel, so one byte-wise test covers all four channels.
struct TTolerance {
    // Packed holds the four tolerances in pixel byte order for the SIMD tests; A, R, G and B hold
    // the same values for the scalar tests.
    uint32_t Packed;
    uint8_t A, R, G, B;
};

// A pixel passes only when every channel is within its own tolerance: red 100 against 110 with an
// R tolerance of 8 fails, whatever the other channels do.
inline bool WithinTolerance(uint32_t s, uint32_t t, const TTolerance& tol) {
    auto absDiff = [](int a, int b) { return a > b ? a - b : b - a; };
    return absDiff(AlphaOf(s), AlphaOf(t)) <= tol.A && absDiff(RedOf(s), RedOf(t)) <= tol.R &&
           absDiff(GreenOf(s), GreenOf(t)) <= tol.G && absDiff(BlueOf(s), BlueOf(t)) <= tol.B;
}

// One search-in row per neighbourhood row; nullptr where the row lies outside the picture.
struct TNeighbourRows {
    const uint32_t* Row[3];
};

// The tolerance verdict of one template pixel whose centre is search-in column cx.
inline bool PixelPassesTolerance(uint32_t t, int32_t cx, const TNeighbourRows& rows, int32_t wi,
                                 TNeighbourMask mask, const TTolerance& tol) {
    // Returns true at the first masked neighbour that lies inside the picture and is within
    // tolerance. Neighbours in missing rows or outside columns 0..wi-1 are skipped, so a pixel
    // with no usable neighbour fails.
    for (int r = 0; r < 3; ++r) {
        const uint32_t* row = rows.Row[r];
        if (!row)
            continue;
        for (int c = 0; c < 3; ++c) {
            if (!(mask & (1u << (r * 3 + c))))
                continue;
            const int32_t sx = cx + c - 1;
            if (sx < 0 || sx >= wi)
                continue;
            if (WithinTolerance(LoadPixel(row + sx), t, tol))
                return true;
        }
    }
    return false;
}

#if defined(__SSE2__)
// Lanes (32-bit) whose four channel differences are all within tolerance become all ones.
inline __m128i WithinTolerance4(__m128i s, __m128i t, __m128i tol) {
    // Saturating subtraction both ways leaves the true byte difference in one operand and zero in
    // the other, so the OR gives |s - t| per byte. Subtracting the tolerance then yields zero
    // exactly where the difference is within it, and the 32-bit compare needs all four bytes of a
    // lane to be zero.
    const __m128i diff = _mm_or_si128(_mm_subs_epu8(s, t), _mm_subs_epu8(t, s));
    return _mm_cmpeq_epi32(_mm_subs_epu8(diff, tol), _mm_setzero_si128());
}

inline int PassCount4(__m128i pass) {
    // movemask takes the top bit of each 32-bit lane; lanes are all ones or all zeros, so the
    // popcount is the number of passing pixels, 0 to 4.
    return __builtin_popcount(static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(pass))));
}
#endif

// Failing pixels of one template row at placement column x under the tolerance test. Rows may
// start at any byte (pictures borrowed from a database file), so pixels are loaded unaligned. The
// verdict of a pixel does not depend on the order its neighbours are tried in, so the centre goes
// first and the interior of the row is tested four pixels at a time.
int32_t RowFailsTolerance(const uint32_t* t, int32_t wf, int32_t x, const TNeighbourRows& rows,
                          int32_t wi, TNeighbourMask mask, const TTolerance& tol) {
    int32_t fails = 0;
    // Pixels whose three neighbour columns all lie inside the search-in picture.
    int32_t lo = 1 - x;
    if (lo < 0)
        lo = 0;
    int32_t hi = wi - 1 - x;
    if (hi > wf)
        hi = wf;
    if (hi < lo)
        hi = lo;
    if (lo > wf)
        lo = hi = wf;

    // Edge pixels take the scalar test, which checks each neighbour column itself.
    for (int32_t j = 0; j < lo; ++j)
        fails += !PixelPassesTolerance(LoadPixel(t + j), x + j, rows, wi, mask, tol);

    int32_t j = lo;
#if defined(__SSE2__)
    // The vector path starts with the centre cell as a quick all-pass check, so it needs the
    // centre bit and the centre row. Otherwise every pixel goes to the scalar loop below.
    if (mask & (1u << CentreCell) && rows.Row[1]) {
        const __m128i tolv = _mm_set1_epi32(static_cast<int>(tol.Packed));
        for (; j + 4 <= hi; j += 4) {
            const __m128i tv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + j));
            const uint32_t* centre = rows.Row[1] + x + j;
            __m128i pass = WithinTolerance4(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(centre)), tv, tolv);
            // All four pixels already pass on their centre cell, so their neighbours need no test.
            if (PassCount4(pass) == 4)
                continue;
            for (int r = 0; r < 3; ++r) {
                const uint32_t* row = rows.Row[r];
                if (!row)
                    continue;
                // base is column x + j - 1, so base + c covers the left, centre and right columns
                // of all four lanes. Because j >= lo and j + 4 <= hi, every one of these loads
                // stays inside the row.
                const uint32_t* base = row + x + j - 1;
                for (int c = 0; c < 3; ++c) {
                    const unsigned cell = r * 3 + c;
                    if (cell == CentreCell || !(mask & (1u << cell)))
                        continue;
                    // ORing the lane masks passes a pixel when any of its neighbours passes, the
                    // same verdict as the scalar early return.
                    pass = _mm_or_si128(
                        pass,
                        WithinTolerance4(
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + c)), tv, tolv));
                }
            }
            fails += 4 - PassCount4(pass);
        }
    }
#endif
    // Finishes the columns from hi onward, plus any that the vector loop skipped.
    for (; j < wf; ++j)
        fails += !PixelPassesTolerance(LoadPixel(t + j), x + j, rows, wi, mask, tol);
    return fails;
}

// Whole 32-bit values are compared, so a difference in alpha alone also fails a pixel.
int32_t RowFailsExact(const uint32_t* t, const uint32_t* s, int32_t wf) {
    int32_t fails = 0;
    for (int32_t j = 0; j < wf; ++j)
        fails += LoadPixel(t + j) != LoadPixel(s + j);
    return fails;
}

int32_t RowFailsAlphaTolerance(const uint32_t* t, const uint32_t* s, int32_t wf,
                               const TTolerance& tol) {
    int32_t fails = 0;
    for (int32_t j = 0; j < wf; ++j) {
        const uint32_t tp = LoadPixel(t + j), sp = LoadPixel(s + j);
        const int ta = AlphaOf(tp);
        if (ta == 0)
            continue;
        // Lower template alpha widens every channel's tolerance: alpha 255 adds nothing, and alpha
        // 200 adds 55. With an R tolerance of 10, a red difference of 60 then passes (60 <= 65).
        // Template pixels with alpha 0 are never counted.
        const int slack = 255 - ta;
        auto absDiff = [](int a, int b) { return a > b ? a - b : b - a; };
        if (absDiff(AlphaOf(sp), ta) > tol.A + slack ||
            absDiff(RedOf(sp), RedOf(tp)) > tol.R + slack ||
            absDiff(GreenOf(sp), GreenOf(tp)) > tol.G + slack ||
            absDiff(BlueOf(sp), BlueOf(tp)) > tol.B + slack)
            ++fails;
    }
    return fails;
}

// The tolerance test of one placement with any neighbourhood, four pixels at a time where SSE2
// is there: the failing-pixel count, or -1 once it passes the ceiling.
int32_t TolerancePlacementMasked(const TBitmap32& in, const TBitmap32& tf, int32_t x, int32_t y,
                                 TNeighbourMask mask, const TTolerance& tol, int32_t ceiling) {
    const int32_t wi = in.Width, hi = in.Height, wf = tf.Width, hf = tf.Height;
    int32_t counter = 0;
    // Rows above or below the search picture become null and are skipped as neighbours. A template
    // row whose own centre row lies outside the picture can still pass through its upper or lower
    // neighbours.
    for (int32_t i = 0; i < hf; ++i) {
        TNeighbourRows rows;
        for (int r = 0; r < 3; ++r) {
            const int32_t sy = y + i + r - 1;
            rows.Row[r] = (sy >= 0 && sy < hi) ? in.ScanLineInPlace(sy) : nullptr;
        }
        const int32_t fails = RowFailsTolerance(tf.ScanLineInPlace(i), wf, x, rows, wi, mask, tol);
        // The ceiling is tested after each failing pixel; a count only grows, so testing it
        // once per row that had failures gives the same verdict.
        counter += fails;
        if (fails > 0 && counter > ceiling)
            return -1;
    }
    return counter;
}

struct TKernelEntry {
    TLumoKernel Kernel;
    const char* Name;
    TTolerancePlacementFn Placement;
};

// BestKernel keeps the last supported entry, so the table must list kernels from narrowest to
// widest.
const TKernelEntry Kernels[] = {
    {TLumoKernel::SSE2, "sse2", TolerancePlacementSSE2},
#if defined(__x86_64__) || defined(__i386__)
    {TLumoKernel::AVX2, "avx2", TolerancePlacementAVX2},
    {TLumoKernel::AVX512, "avx512", TolerancePlacementAVX512},
#endif
};

// SSE2 is taken as always present. The wider kernels are checked against the running processor and
// also require popcnt.
bool KernelSupported(TLumoKernel Kernel) {
    switch (Kernel) {
    case TLumoKernel::SSE2:
        return true;
#if defined(__x86_64__) || defined(__i386__)
    case TLumoKernel::AVX2:
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
    case TLumoKernel::AVX512:
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("popcnt");
#endif
    default:
        return false;
    }
}

// A kernel missing from the table falls back to the first entry, so LumoKernelName gives "sse2"
// for it.
const TKernelEntry& Entry(TLumoKernel Kernel) {
    for (const TKernelEntry& e : Kernels)
        if (e.Kernel == Kernel)
            return e;
    return Kernels[0];
}

// The widest kernel the processor runs, chosen once before the first comparison.
const TKernelEntry* BestKernel() {
    const TKernelEntry* best = &Kernels[0];
    for (const TKernelEntry& e : Kernels)
        if (KernelSupported(e.Kernel))
            best = &e;
    return best;
}

std::atomic<const TKernelEntry*> ActiveKernel{BestKernel()};

// Also right for a comparison made while static objects are still being constructed.
const TKernelEntry& Active() {
    // Static storage is zero-initialized before ActiveKernel's initializer runs, so an earlier
    // caller sees null here and chooses the kernel itself. Relaxed order is enough because the
    // entries it points to are constant.
    const TKernelEntry* e = ActiveKernel.load(std::memory_order_relaxed);
    if (!e) {
        e = BestKernel();
        ActiveKernel.store(e, std::memory_order_relaxed);
    }
    return *e;
}

// Tries one placement; true when it matches, with the failing-pixel count in Difference.
bool PlacementMatches(const TBitmap32& in, const TBitmap32& tf, const TLumoProcessParameters& p,
                      TNeighbourMask mask, const TTolerance& tol, int32_t x, int32_t y,
                      int32_t& Difference) {
    const int32_t wi = in.Width, hi = in.Height, wf = tf.Width, hf = tf.Height;
    // A placement passes while its failing count is at most DifferenceTolerance; the tolerance
    // routines report going past this ceiling as -1.
    const int32_t ceiling = p.DifferenceTolerance;
    Difference = 0;

    // A template that reaches past the bottom edge fails there, whatever it counted before.
    if (int64_t(y) + hf > hi)
        return false;

    switch (p.CompareType) {
    case ctExact:
    case ctARGBAlphaTolerance:
        // Exact and alpha tests read the search row directly, so the whole template must lie
        // inside the picture. The tolerance path instead handles outside columns through its
        // neighbour checks.
        if (int64_t(x) + wf > wi || x < 0 || y < 0)
            return false;
        break;
    case ctARGBTolerance: {
        const int32_t count = mask == FullNeighbourhood
                                  ? Active().Placement(in, tf, x, y, tol.Packed, ceiling)
                                  : TolerancePlacementMasked(in, tf, x, y, mask, tol, ceiling);
        if (count < 0)
            return false;
        Difference = count;
        return true;
    }
    default:
        return false;
    }

    int32_t counter = 0;
    for (int32_t i = 0; i < hf; ++i) {
        const uint32_t* t = tf.ScanLineInPlace(i);
        const int32_t cy = y + i;
        const int32_t fails = p.CompareType == ctExact
                                  ? RowFailsExact(t, in.ScanLineInPlace(cy) + x, wf)
                                  : RowFailsAlphaTolerance(t, in.ScanLineInPlace(cy) + x, wf, tol);
        counter += fails;
        // The count only grows, so testing the ceiling after each row with failures rejects the
        // same placements as testing after each failing pixel.
        if (fails > 0 && counter > ceiling)
            return false;
    }
    Difference = counter;
    return true;
}

} // namespace

int32_t TolerancePlacementSSE2(const TBitmap32& In, const TBitmap32& For, int32_t X, int32_t Y,
                               uint32_t Tolerance, int32_t Ceiling) {
    // Unpacks the packed tolerance into per-channel bytes and runs the full-neighbourhood test;
    // this is the baseline entry of the kernel table.
    const TTolerance tol{Tolerance, AlphaOf(Tolerance), RedOf(Tolerance), GreenOf(Tolerance),
                         BlueOf(Tolerance)};
    return TolerancePlacementMasked(In, For, X, Y, FullNeighbourhood, tol, Ceiling);
}

std::vector<TLumoKernel> LumoAvailableKernels() {
    std::vector<TLumoKernel> out;
    for (const TKernelEntry& e : Kernels)
        if (KernelSupported(e.Kernel))
            out.push_back(e.Kernel);
    return out;
}

TLumoKernel LumoActiveKernel() {
    return Active().Kernel;
}

const char* LumoKernelName(TLumoKernel Kernel) {
    return Entry(Kernel).Name;
}

bool LumoSelectKernel(TLumoKernel Kernel) {
    if (!KernelSupported(Kernel))
        return false;
    // Only supported kernels are stored; later calls to Active pick up the new choice.
    ActiveKernel.store(&Entry(Kernel));
    return true;
}

int32_t LumoProcessBitmaps(const TBitmap32& SearchIn, const TBitmap32& SearchFor,
                           TLumoProcessParameters Parameters, TLumoResult& Result, uintptr_t User,
                           TPoint SearchStart, int32_t SearchLength,
                           TLumoMessageQueue* Target) noexcept {
    (void)SearchLength;
    try {
        Result.Success = LongFalse;
        const TNeighbourMask mask = BuildNeighbourhood();
        const TTolerance tol{Color32(Parameters.ARGBATolerance, Parameters.ARGBRTolerance,
                                     Parameters.ARGBGTolerance, Parameters.ARGBBTolerance),
                             Parameters.ARGBATolerance, Parameters.ARGBRTolerance,
                             Parameters.ARGBGTolerance, Parameters.ARGBBTolerance};

        std::vector<TLumoResultMatches> found;
        bool done = false;
        // x is the outer loop, so placements are tried column by column, and the first match has
        // the lowest x, then the lowest y. The bound MaxPlacementOffset is inclusive; placements
        // that reach past the picture are rejected by PlacementMatches. Setting done lets the
        // break also end the outer loop.
        for (int32_t x = SearchStart.X; x <= MaxPlacementOffset && !done; ++x) {
            for (int32_t y = SearchStart.Y; y <= MaxPlacementOffset; ++y) {
                int32_t difference = 0;
                if (!PlacementMatches(SearchIn, SearchFor, Parameters, mask, tol, x, y, difference))
                    continue;
                Result.Success = LongTrue;
                TLumoResultMatches m;
                m.Position = {x, y};
                m.Dimensions = {SearchFor.Width, SearchFor.Height};
                m.Difference = difference;
                // With a tolerance of 10 and 4 failing pixels, the match is 60 percent. A zero
                // tolerance accepts only 0 failures, reported as 100.
                m.MatchPercentage = Parameters.DifferenceTolerance == 0
                                        ? 100.0
                                        : double(Parameters.DifferenceTolerance - difference) /
                                              double(Parameters.DifferenceTolerance) * 100.0;
                found.push_back(m);
                if (!Parameters.MultipleMatches) {
                    done = true;
                    break;
                }
            }
        }

        int32_t code = lrOK;
        if (Result.Success) {
            // The matches are copied into a C-allocated block so that the caller owns it through
            // Result.Matches.
            auto* block = static_cast<TLumoResultMatches*>(
                std::calloc(found.size(), sizeof(TLumoResultMatches)));
            if (!block) {
                code = lrFailed;
            } else {
                for (size_t k = 0; k < found.size(); ++k)
                    block[k] = found[k];
                Result.Matches = block;
                Result.MatchCount = static_cast<int32_t>(found.size());
            }
        } else {
            Result.MatchCount = 0;
        }

        // Progress is reported once, at 100, when the search ends; a message queue takes
        // precedence over the status callback.
        if (Target)
            Target->Post({WM_LUMO_PROGRESS, User, 100, nullptr});
        else if (Parameters.StatusCallback)
            Parameters.StatusCallback(100.0, 1, reinterpret_cast<void*>(User));
        return code;
    } catch (...) {
        return lrException;
    }
}

int32_t LumoProcessObjects(const TLumoObject& SearchIn, const TLumoObject& SearchFor,
                           TLumoProcessParameters Parameters, TLumoResult& Result,
                           void* User) noexcept {
    // Returns lrNoObject for a missing image and lrBadDimensions for an empty picture or a
    // template larger than the search picture. Otherwise it searches either in parallel or in one
    // pass from the origin.
    if (!SearchIn.ImageObject || !SearchFor.ImageObject)
        return lrNoObject;
    const TBitmap32& in = SearchIn.ImageObject->Bitmap;
    const TBitmap32& tf = SearchFor.ImageObject->Bitmap;
    if (in.Width <= 0 || in.Height <= 0 || tf.Width <= 0 || tf.Height <= 0)
        return lrBadDimensions;
    if (in.Width < tf.Width || in.Height < tf.Height)
        return lrBadDimensions;
    try {
        if (Parameters.MultiThreadedProcessing)
            return LumoProcessParallel(SearchIn, SearchFor, Parameters, Result, User);
        return LumoProcessBitmaps(in, tf, Parameters, Result, reinterpret_cast<uintptr_t>(User),
                                  TPoint{0, 0}, in.Height, nullptr);
    } catch (...) {
        return lrException;
    }
}
