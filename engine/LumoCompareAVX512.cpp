// The tolerance test sixteen pixels at a time, with lane masks at the picture's edges. Only the
// functions marked for AVX-512 use it, and the dispatcher calls them only on processors that
// have it.

#include "engine/LumoCompareKernels.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#define LOOKWISE_AVX512 __attribute__((target("avx2,avx512f,avx512bw,popcnt")))

namespace {

constexpr int32_t Lanes = 16;
// Groups of a row that touch an edge: the first and the last two for the offsets a search
// uses; more only for start points far left, which take the narrow path.
constexpr int MaxEdgeGroups = 4;

// Zero in a lane whose four channels all lie within [Low, High], byte by byte.
LOOKWISE_AVX512 inline __m512i Excess(__m512i S, __m512i Low, __m512i High) {
    return _mm512_or_si512(_mm512_subs_epu8(Low, S), _mm512_subs_epu8(S, High));
}

// A lane's address may lie outside its row where the lane is masked off; it is never read.
LOOKWISE_AVX512 inline const void* At(const uint32_t* Row, int32_t Column) {
    return reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(Row) +
                                         static_cast<intptr_t>(Column) * 4);
}

// Every neighbour of every lane lies inside the picture.
LOOKWISE_AVX512 inline bool Interior(int32_t N, int32_t Centre, int32_t Wi) {
    return N == Lanes && Centre >= 1 && Centre + Lanes < Wi;
}

// The lanes whose search-in column First + lane lies inside [0, Width).
LOOKWISE_AVX512 inline __mmask16 InsideLanes(int32_t First, int32_t Width) {
    const int32_t from = First < 0 ? -First : 0;
    const int32_t to = Width - First < Lanes ? Width - First : Lanes;
    if (to <= from)
        return 0;
    return __mmask16(((1u << to) - 1) & ~((1u << from) - 1));
}

// A group of lanes next to an edge: which template lanes exist, and for each neighbour column
// which lanes see a search-in column inside the picture. The same for every row.
struct TEdgeGroup {
    int32_t J;
    __mmask16 Present;
    __mmask16 Inside[3];
};

LOOKWISE_AVX512 TEdgeGroup MakeEdgeGroup(int32_t J, int32_t N, int32_t Centre, int32_t Wi) {
    TEdgeGroup g;
    g.J = J;
    g.Present = __mmask16((1u << N) - 1);
    for (int c = 0; c < 3; ++c)
        g.Inside[c] = g.Present & InsideLanes(Centre + c - 1, Wi);
    return g;
}

// Failing lanes of a group at an edge, centre first. The neighbours are tested independently
// of one another, so their tests overlap.
LOOKWISE_AVX512 inline int32_t EdgeGroupFails(const TEdgeGroup& G, int32_t N, const uint32_t* T,
                                              const uint32_t* const* Rows, int32_t Centre,
                                              __m512i Tol) {
    const __m512i tv = _mm512_maskz_loadu_epi32(G.Present, T + G.J);
    const __m512i low = _mm512_subs_epu8(tv, Tol);
    const __m512i high = _mm512_adds_epu8(tv, Tol);
    __m512i acc = _mm512_set1_epi32(-1);
    if (Rows[1]) {
        const __m512i s = _mm512_maskz_loadu_epi32(G.Inside[1], At(Rows[1], Centre));
        acc = _mm512_mask_mov_epi32(acc, G.Inside[1], Excess(s, low, high));
        if (_mm512_mask_testn_epi32_mask(G.Present, acc, acc) == G.Present)
            return 0;
    }
    for (int r = 0; r < 3; ++r) {
        if (!Rows[r])
            continue;
        for (int c = 0; c < 3; ++c) {
            if (r == 1 && c == 1)
                continue;
            const __m512i s = _mm512_maskz_loadu_epi32(G.Inside[c], At(Rows[r], Centre + c - 1));
            acc = _mm512_mask_min_epu32(acc, G.Inside[c], acc, Excess(s, low, high));
        }
    }
    const __mmask16 pass = _mm512_mask_testn_epi32_mask(G.Present, acc, acc);
    return N - __builtin_popcount(static_cast<unsigned>(pass));
}

// Failing lanes of a group whose every neighbour lies inside, centre first.
LOOKWISE_AVX512 inline int32_t InteriorGroupFails(const uint32_t* T, const uint32_t* const* Rows,
                                                  int32_t Centre, __m512i Tol) {
    const __m512i tv = _mm512_loadu_si512(T);
    const __m512i low = _mm512_subs_epu8(tv, Tol);
    const __m512i high = _mm512_adds_epu8(tv, Tol);
    __m512i acc = _mm512_set1_epi32(-1);
    if (Rows[1]) {
        acc = Excess(_mm512_loadu_si512(Rows[1] + Centre), low, high);
        if (_mm512_test_epi32_mask(acc, acc) == 0)
            return 0;
    }
    for (int r = 0; r < 3; ++r) {
        if (!Rows[r])
            continue;
        for (int c = 0; c < 3; ++c) {
            if (r == 1 && c == 1)
                continue;
            // The masked form with every lane set, as GCC 12 warns on the plain one.
            acc = _mm512_mask_min_epu32(
                acc, __mmask16(0xFFFF), acc,
                Excess(_mm512_loadu_si512(Rows[r] + Centre + c - 1), low, high));
        }
    }
    return Lanes - __builtin_popcount(static_cast<unsigned>(_mm512_testn_epi32_mask(acc, acc)));
}

} // namespace

LOOKWISE_AVX512 int32_t TolerancePlacementAVX512(const TBitmap32& In, const TBitmap32& For,
                                                 int32_t X, int32_t Y, uint32_t Tolerance,
                                                 int32_t Ceiling) {
    const int32_t wi = In.Width, hi = In.Height, wf = For.Width, hf = For.Height;
    const __m512i tol = _mm512_set1_epi32(static_cast<int>(Tolerance));

    // The edge groups are the same in every row, so they are worked out once.
    TEdgeGroup edges[MaxEdgeGroups];
    int edgeCount = 0;
    for (int32_t j = 0; j < wf; j += Lanes) {
        const int32_t n = wf - j < Lanes ? wf - j : Lanes;
        if (Interior(n, X + j, wi))
            continue;
        if (edgeCount == MaxEdgeGroups)
            return TolerancePlacementSSE2(In, For, X, Y, Tolerance, Ceiling);
        edges[edgeCount++] = MakeEdgeGroup(j, n, X + j, wi);
    }

    int32_t counter = 0;
    for (int32_t i = 0; i < hf; ++i) {
        const uint32_t* t = For.ScanLineInPlace(i);
        const uint32_t* rows[3];
        for (int r = 0; r < 3; ++r) {
            const int32_t sy = Y + i + r - 1;
            rows[r] = (sy >= 0 && sy < hi) ? In.ScanLineInPlace(sy) : nullptr;
        }
        int32_t fails = 0;
        int edge = 0;
        for (int32_t j = 0; j < wf; j += Lanes) {
            const int32_t n = wf - j < Lanes ? wf - j : Lanes;
            const int32_t centre = X + j; // search-in column of lane 0's centre
            if (Interior(n, centre, wi)) {
                fails += InteriorGroupFails(t + j, rows, centre, tol);
            } else {
                fails += EdgeGroupFails(edges[edge++], n, t, rows, centre, tol);
            }
        }
        // A count only grows, so testing the ceiling once per row with failures gives the
        // verdict of testing it after every failing pixel.
        counter += fails;
        if (fails > 0 && counter > Ceiling)
            return -1;
    }
    return counter;
}

#endif
