/*
 * Checks the text formatters behind the search progress display: durations with a day prefix,
 * elapsed seconds from day fractions, byte counts in units of 1024, and tenths of a percent. The
 * table tests loop over their cases and stream the input on failure, so a failing row names
 * itself.
 */
#include "search/ProgressTexts.h"

#include <gtest/gtest.h>

#include <limits>

TEST(ProgressTexts, DurationText) {
    // Below 86400 seconds only hh:mm:ss is shown; from a whole day on, a day count comes first,
    // singular only for 1, e.g. 90061 = 86400 + 3600 + 60 + 1 gives "1 day 01:01:01".
    const struct {
        int64_t seconds;
        const char* text;
    } cases[] = {{0, "00:00:00"},
                 {59, "00:00:59"},
                 {3600, "01:00:00"},
                 {86399, "23:59:59"},
                 {86400, "1 day 00:00:00"},
                 {90061, "1 day 01:01:01"},
                 {172800, "2 days 00:00:00"},
                 {3 * 86400 + 4 * 3600, "3 days 04:00:00"},
                 {2 * 3600 + 5 * 60 + 9, "02:05:09"}};
    for (const auto& c : cases)
        EXPECT_EQ(DurationText(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
}

TEST(ProgressTexts, ElapsedSecondsSplitsLikeATimeStamp) {
    const double t = 45000.25;
    // Inputs are in days: a span of 1.5 days is 1.5 × 86400 = 129600 seconds.
    EXPECT_EQ(ElapsedSeconds(t, t + 1.5), 129600);
    EXPECT_EQ(ElapsedSeconds(t, t), 0);
    // The remaining-time use: elapsed 0.1 days of an estimated 0.25 gives 03:36:00 left.
    EXPECT_EQ(DurationText(ElapsedSeconds(0.25, 0.1)), QStringLiteral("03:36:00"));
    // An estimate of 2 days after 0.1 days is negative: shown as "Calculating...".
    EXPECT_LT(ElapsedSeconds(2.0, 0.1), 0);
    // An infinite, NaN or very large span of days (1e12) is expected to yield 0.
    EXPECT_EQ(ElapsedSeconds(0, std::numeric_limits<double>::infinity()), 0);
    EXPECT_EQ(ElapsedSeconds(0, std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(ElapsedSeconds(0, 1e12), 0);
}

TEST(ProgressTexts, FileSizeText) {
    // Units step at each power of 1024, with two decimals, e.g. 12345 / 1024 = 12.056 gives "12.06
    // KB"; 1048575 bytes stays in KB and rounds to "1024.00 KB".
    const struct {
        int64_t bytes;
        const char* text;
    } cases[] = {{0, "0 Byte"},
                 {1023, "1023 Byte"},
                 {1024, "1.00 KB"},
                 {1536, "1.50 KB"},
                 {1048575, "1024.00 KB"},
                 {1048576, "1.00 MB"},
                 {1073741824, "1.00 GB"},
                 {int64_t(1) << 40, "1.00 TB"},
                 {int64_t(1) << 50, "1.00 PB"},
                 {int64_t(1) << 60, "1.00 EB"},
                 {123456789, "117.70 MB"},
                 {12345, "12.06 KB"}};
    for (const auto& c : cases)
        EXPECT_EQ(FileSizeText(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
}

TEST(ProgressTexts, AllowedPixelDifferenceText) {
    // The argument is in tenths of a percent: 155 gives "15.5 %", while a whole result drops its
    // decimal, so 100 gives "10 %".
    EXPECT_EQ(AllowedPixelDifferenceText(100), QStringLiteral("10 %"));
    EXPECT_EQ(AllowedPixelDifferenceText(155), QStringLiteral("15.5 %"));
    EXPECT_EQ(AllowedPixelDifferenceText(86), QStringLiteral("8.6 %"));
    EXPECT_EQ(AllowedPixelDifferenceText(900), QStringLiteral("90 %"));
}
