#pragma once
// Texts and clock of the search's progress reporting, shared with the rest of the program.

#include <QString>

#include <cstdint>

// A point in time in days, as the progress arithmetic works in days. Taken from a monotonic
// clock, so only differences mean something; 0 lies long before any value Now() returns.
using TDateTime = double;
TDateTime Now();
constexpr TDateTime MillisecondsToDays(double Ms) {
    return Ms / 86400000.0;
}

// "hh:mm:ss", "1 day hh:mm:ss" or "N days hh:mm:ss".
QString DurationText(int64_t Seconds);

// Whole seconds of B - A, split like a time stamp: days truncated toward zero plus the rounded
// milliseconds of the absolute fraction, so -1 < B - A <= 0 gives a positive figure and
// B - A <= -1 a negative one. 0 when the difference is not a finite value in range.
int64_t ElapsedSeconds(TDateTime A, TDateTime B);

// "1023 Byte", "1.50 KB", "1.00 MB", ... with the user's decimal separator.
QString FileSizeText(int64_t Bytes);

// The text beside the "Allowed pixel difference" slider: position 155 gives "15.5 %".
QString AllowedPixelDifferenceText(int32_t Position);
