/*
 * Scans candidate positions of the template For over In, x in the outer loop and y in the inner
 * one, each axis running from Start up to 2 inclusive, and y restarting at Start.Y for every x. At
 * each position it counts the template pixels that fail under the chosen compare type. A position
 * matches while that count stays at or below DifferenceTolerance. Each match is recorded with its
 * position, size, count and percentage, and the scan returns at the first one unless
 * MultipleMatches is set.
 */
#pragma once
// A deliberately plain comparison, written pixel by pixel in the documented order, that the fast
// production comparison must agree with exactly.

#include "engine/LumoTypes.h"

#include <vector>

// Success turns true at the first matching position, and Matches keeps every match in scan order.
struct TReferenceOutcome {
    bool Success = false;
    std::vector<TLumoResultMatches> Matches;
};

inline TReferenceOutcome ReferenceCompare(const TBitmap32& In, const TBitmap32& For,
                                          const TLumoProcessParameters& P, TPoint Start = {0, 0}) {
    TReferenceOutcome out;
    // Every weight is 1, so the check below never skips a cell, and each of the nine neighbours is
    // examined.
    float weights[3][3];
    for (auto& row : weights)
        for (float& w : row)
            w = 1.0f;
    auto absDiff = [](int a, int b) { return a > b ? a - b : b - a; };

    for (int x = Start.X; x <= 2; ++x) {
        for (int y = Start.Y; y <= 2; ++y) {
            int counter = 0;
            bool matches = true;
            // Only the exact and alpha-tolerance modes reject a template that would run past the
            // right edge. The ARGB tolerance mode instead clips each neighbour against In's
            // bounds.
            if ((P.CompareType == ctExact || P.CompareType == ctARGBAlphaTolerance) &&
                x + For.Width > In.Width)
                matches = false;
            // Any other compare type never matches, so the outcome stays empty with Success false.
            if (P.CompareType != ctExact && P.CompareType != ctARGBTolerance &&
                P.CompareType != ctARGBAlphaTolerance)
                matches = false;
            for (int i = 0; matches && i < For.Height; ++i) {
                // A template row that falls below In rejects the whole position.
                if (y + i >= In.Height) {
                    matches = false;
                    break;
                }
                for (int j = 0; j < For.Width; ++j) {
                    const uint32_t t = For.Pixel(j, i);
                    bool fails = false;
                    if (P.CompareType == ctExact) {
                        fails = In.Pixel(x + j, y + i) != t;
                    } else if (P.CompareType == ctARGBTolerance) {
                        bool passes = false;
                        // A template pixel passes if any in-bounds pixel of the 3x3 block centred
                        // on its spot is within all four channel tolerances. For example, a red
                        // difference of 3 with ARGBRTolerance 2 still passes if a neighbour
                        // differs by 2 or less.
                        for (int r = 0; r < 3 && !passes; ++r) {
                            const int sy = y + i + r - 1;
                            if (sy < 0 || sy >= In.Height)
                                continue;
                            for (int c = 0; c < 3 && !passes; ++c) {
                                if (weights[r][c] != 1.0f)
                                    continue;
                                const int sx = x + j + c - 1;
                                if (sx < 0 || sx >= In.Width)
                                    continue;
                                const uint32_t s = In.Pixel(sx, sy);
                                passes = absDiff(AlphaOf(s), AlphaOf(t)) <= P.ARGBATolerance &&
                                         absDiff(RedOf(s), RedOf(t)) <= P.ARGBRTolerance &&
                                         absDiff(GreenOf(s), GreenOf(t)) <= P.ARGBGTolerance &&
                                         absDiff(BlueOf(s), BlueOf(t)) <= P.ARGBBTolerance;
                            }
                        }
                        fails = !passes;
                    } else {
                        // Fully transparent template pixels are skipped and never counted as
                        // failures.
                        if (AlphaOf(t) == 0)
                            continue;
                        // Lower template alpha widens every channel's tolerance: alpha 200 gives
                        // slack 55, so with ARGBRTolerance 10 red may differ by up to 65.
                        const int slack = 255 - AlphaOf(t);
                        const uint32_t s = In.Pixel(x + j, y + i);
                        fails = absDiff(AlphaOf(s), AlphaOf(t)) > P.ARGBATolerance + slack ||
                                absDiff(RedOf(s), RedOf(t)) > P.ARGBRTolerance + slack ||
                                absDiff(GreenOf(s), GreenOf(t)) > P.ARGBGTolerance + slack ||
                                absDiff(BlueOf(s), BlueOf(t)) > P.ARGBBTolerance + slack;
                    }
                    if (fails) {
                        ++counter;
                        if (counter > P.DifferenceTolerance) {
                            matches = false;
                            // This break leaves only the column loop; the row loop's condition
                            // then sees matches false and stops.
                            break;
                        }
                    }
                }
            }
            if (matches) {
                out.Success = true;
                TLumoResultMatches m;
                m.Position = {x, y};
                m.Dimensions = {For.Width, For.Height};
                m.Difference = counter;
                // With DifferenceTolerance 4 and one failing pixel this gives (4-1)/4*100 = 75;
                // with tolerance 0 a match needs no failures and reports 100.
                m.MatchPercentage = P.DifferenceTolerance == 0
                                        ? 100.0
                                        : double(P.DifferenceTolerance - counter) /
                                              double(P.DifferenceTolerance) * 100.0;
                out.Matches.push_back(m);
                if (!P.MultipleMatches)
                    return out;
            }
        }
    }
    return out;
}
