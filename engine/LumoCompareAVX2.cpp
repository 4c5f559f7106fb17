// The tolerance test eight pixels at a time. Only the functions marked for AVX2 use it, and the
// dispatcher calls them only on processors that have it.

#include "engine/LumoCompareKernels.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#define LOOKWISE_AVX2 __attribute__((target("avx2,popcnt")))

namespace {

constexpr int32_t Lanes = 8;
// Groups of a row that touch an edge: the first and the last two for the offsets a search
// uses; more only for start points far left, which take the narrow path.
constexpr int MaxEdgeGroups = 4;

// Zero in a lane whose four channels all lie within [Low, High], byte by byte.
LOOKWISE_AVX2 inline __m256i Excess(__m256i S, __m256i Low, __m256i High) {
    return _mm256_or_si256(_mm256_subs_epu8(Low, S), _mm256_subs_epu8(S, High));
}

// A lane's address may lie outside its row where the lane is masked off; it is never read.
LOOKWISE_AVX2 inline const int* At(const uint32_t* Row, int32_t Column) {
    return reinterpret_cast<const int*>(reinterpret_cast<uintptr_t>(Row) +
                                        static_cast<intptr_t>(Column) * 4);
}

// A group of lanes next to an edge: which template lanes exist, and for each neighbour column
// which lanes see a search-in column inside the picture. The same for every row.
struct TEdgeGroup {
    int32_t J;
    __m256i Present;
    __m256i Inside[3];
};

// Every neighbour of every lane lies inside the picture.
LOOKWISE_AVX2 inline bool Interior(int32_t N, int32_t Centre, int32_t Wi) {
    return N == Lanes && Centre >= 1 && Centre + Lanes < Wi;
}

LOOKWISE_AVX2 TEdgeGroup MakeEdgeGroup(int32_t J, int32_t N, int32_t Centre, int32_t Wi) {
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i below = _mm256_set1_epi32(-1);
    TEdgeGroup g;
    g.J = J;
    g.Present = _mm256_cmpgt_epi32(_mm256_set1_epi32(N), lanes);
    for (int c = 0; c < 3; ++c) {
        const __m256i column = _mm256_add_epi32(_mm256_set1_epi32(Centre + c - 1), lanes);
        g.Inside[c] =
            _mm256_and_si256(_mm256_and_si256(_mm256_cmpgt_epi32(column, below),
                                              _mm256_cmpgt_epi32(_mm256_set1_epi32(Wi), column)),
                             g.Present);
    }
    return g;
}

// Failing lanes of a group at an edge, centre first.
LOOKWISE_AVX2 inline int32_t EdgeGroupFails(const TEdgeGroup& G, int32_t N, const uint32_t* T,
                                            const uint32_t* const* Rows, int32_t Centre,
                                            __m256i Tol) {
    const __m256i none = _mm256_set1_epi32(-1);
    const __m256i tv = _mm256_maskload_epi32(At(T, G.J), G.Present);
    const __m256i low = _mm256_subs_epu8(tv, Tol);
    const __m256i high = _mm256_adds_epu8(tv, Tol);
    __m256i acc = none;
    if (Rows[1]) {
        const __m256i s = _mm256_maskload_epi32(At(Rows[1], Centre), G.Inside[1]);
        acc = _mm256_or_si256(Excess(s, low, high), _mm256_xor_si256(G.Inside[1], none));
        // Lanes that do not exist count as passing for this test only.
        if (_mm256_testz_si256(acc, G.Present))
            return 0;
    }
    for (int r = 0; r < 3; ++r) {
        if (!Rows[r])
            continue;
        for (int c = 0; c < 3; ++c) {
            if (r == 1 && c == 1)
                continue;
            const __m256i s = _mm256_maskload_epi32(At(Rows[r], Centre + c - 1), G.Inside[c]);
            acc = _mm256_min_epu32(
                acc, _mm256_or_si256(Excess(s, low, high), _mm256_xor_si256(G.Inside[c], none)));
        }
    }
    const unsigned pass = static_cast<unsigned>(
        _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(acc, _mm256_setzero_si256()))));
    return N - __builtin_popcount(pass & ((1u << N) - 1));
}

// Failing lanes of a group whose every neighbour lies inside, centre first.
LOOKWISE_AVX2 inline int32_t InteriorGroupFails(const uint32_t* T, const uint32_t* const* Rows,
                                                int32_t Centre, __m256i Tol) {
    const __m256i tv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(T));
    const __m256i low = _mm256_subs_epu8(tv, Tol);
    const __m256i high = _mm256_adds_epu8(tv, Tol);
    __m256i acc = _mm256_set1_epi32(-1);
    if (Rows[1]) {
        acc = Excess(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(Rows[1] + Centre)), low,
                     high);
        if (_mm256_testz_si256(acc, acc))
            return 0;
    }
    for (int r = 0; r < 3; ++r) {
        if (!Rows[r])
            continue;
        for (int c = 0; c < 3; ++c) {
            if (r == 1 && c == 1)
                continue;
            const __m256i s =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Rows[r] + Centre + c - 1));
            acc = _mm256_min_epu32(acc, Excess(s, low, high));
        }
    }
    const unsigned pass = static_cast<unsigned>(
        _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(acc, _mm256_setzero_si256()))));
    return Lanes - __builtin_popcount(pass);
}

} // namespace

LOOKWISE_AVX2 int32_t TolerancePlacementAVX2(const TBitmap32& In, const TBitmap32& For, int32_t X,
                                             int32_t Y, uint32_t Tolerance, int32_t Ceiling) {
    const int32_t wi = In.Width, hi = In.Height, wf = For.Width, hf = For.Height;
    const __m256i tol = _mm256_set1_epi32(static_cast<int>(Tolerance));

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
