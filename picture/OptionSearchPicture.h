#pragma once
// Loading the search picture for the compare options: decoded once, resampled like a compare
// object to the compare size (and to the crop master size), and turned into each orientation
// the options ask for. Turning happens on the resampled pictures, which were resampled to the
// turned sides, so compare sizes that are not square work too.

#include "engine/MatchOptions.h"

#include <QString>

// Fills Picture (whose Options are set) for the file. Normal is the plain compare object of the
// same file as the search loads it; the plain orientation uses it as it is, so it compares
// exactly as the plain search. False when the file does not decode.
bool LoadOptionSearchPicture(const QString& FileName, const TLumoLoadParameters& Parameters,
                             const TBitmap32& Normal, TOptionSearchPicture& Picture);
