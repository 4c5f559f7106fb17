#pragma once
// Finding a candidate that shows a part of the search picture: up to MaxCropPerSide of each side
// cut away and the rest stretched to the compare size. The search picture is kept at a few
// scales; the candidate slides over every placement of every scale, first small and coarse,
// then finer around the best few fits, and the engine's own comparison judges the best fit.

#include "engine/LumoTypes.h"

#include <cstdint>
#include <vector>

// The part of each side a crop may cut away.
constexpr double MaxCropPerSide = 0.25;
// The crop master is the search picture at this many times the compare size.
constexpr int32_t CropMasterScale = 4;

// Where a crop was found, as fractions of the search picture.
struct TCropPlacement {
    double Left = 0;
    double Top = 0;
    double Width = 1;
    double Height = 1;
    double MeanDifference = 0; // of the candidate and the crop, per colour channel
};

// A candidate shrunk to the sizes the crop search slides, made once and used by every
// orientation's search (they share the compare size).
struct TCropCandidate {
    TBitmap32 Coarse;
    TBitmap32 Middle;
};

class TCropSearch {
public:
    // Master: the search picture at CropMasterScale times the compare size Width x Height (as
    // loaded, grey when brightness alone is compared). Builds the scaled pictures.
    void Prepare(const TBitmap32& Master, int32_t Width, int32_t Height);
    bool Prepared() const { return !FMaster.Empty(); }

    // Compares Candidate (the compare size) with the best-fitting crop of the search picture.
    // lrOK with Result.Success set and its match block (released with LumoFreeResult) when the
    // engine matched it; Where tells the crop. Shrunk holds Candidate's shrunk copies: empty at
    // first, then kept for further searches of the same candidate with the same compare size.
    int32_t Find(const TBitmap32& Candidate, const TLumoProcessParameters& Parameters,
                 TLumoResult& Result, TCropPlacement& Where, TCropCandidate& Shrunk) const;

    // One level of the coarse-to-fine search: the candidate at Width x Height, the search
    // picture at every pair of scales of the grid (index: vertical * Scales.size() + horizontal).
    struct TLevel {
        int32_t Width = 0;
        int32_t Height = 0;
        std::vector<double> ScalesX, ScalesY;
        std::vector<TBitmap32> Pictures;
        const TBitmap32& Picture(size_t X, size_t Y) const {
            return Pictures[Y * ScalesX.size() + X];
        }
    };

private:
    TBitmap32 FMaster;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    TLevel FCoarse;
    TLevel FMiddle;
};

// Sum of absolute byte differences of Small placed at (X, Y) inside Big (all four channels).
// Stops after a row where the sum exceeds Limit: a result above Limit is then a part of the sum.
uint32_t SumOfDifferences(const TBitmap32& Big, int32_t X, int32_t Y, const TBitmap32& Small,
                          uint32_t Limit = UINT32_MAX);
