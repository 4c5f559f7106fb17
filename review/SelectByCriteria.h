#pragma once
// Selecting the entries of the results list that fall short of the best one by a criterion:
// every entry whose value is below the largest value is selected, so the entries that reach it
// stay unselected. A value that cannot be found out takes no part: it neither sets the largest
// value nor gets its entry selected.

#include "review/ResultsEntries.h"

#include <QStringList>

#include <cstdint>

enum class TSelectionCriterion {
    SmallerFileSize,
    SmallerPictureDimensions,
    EarlierFileDateTime,
    EarlierEXIFDateTimeTaken,
};

// One entry's value under a criterion. Dimensions use both fields (width, height); the others
// only Value (bytes, FILETIME, milliseconds since 1970).
struct TCriterionValue {
    bool Known = false;
    int64_t Value = 0;
    int64_t Value2 = 0;
};

// Reads the value from the entry's record or its file. Unreadable is set when the file could
// not be opened to read it (only the EXIF date reads the file's contents).
TCriterionValue CriterionValue(TSelectionCriterion Criterion, const TResultEntryData& Entry,
                               bool* Unreadable = nullptr);

struct TCriterionOutcome {
    int32_t NewlySelected = 0;
    QStringList UnreadableFiles; // each once, in list order
};

// Reads every entry's value in list order, then selects the entries below the largest value one
// at a time in list order. Entries already selected stay selected.
TCriterionOutcome SelectByCriterion(TResultsEntries& Results, TSelectionCriterion Criterion);
