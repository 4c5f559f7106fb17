/*
 * Checks how compare options and the file type option are read from a command line into a
 * TCompareOptions and a file type table. Each test builds a fresh parser through Parse and starts
 * from DefaultCompareOptions or CompareOptionsFromSettings. It then inspects the load parameters,
 * the process parameters and the extension list. The cases cover the defaults, applied values with
 * the tolerance derived from size and slider, refused values that leave everything untouched, and
 * settings overridden by the command line.
 */
#include "cli/CompareOptions.h"
#include "cli/CliParser.h"

#include "picture/PictureLoad.h"
#include "search/Settings.h"

#include <gtest/gtest.h>

#include "picture/PictureFileTypes.h"

namespace {

// Parses Arguments as a command with compare options and file types does; false with Error for
// a usage error. Positional gets what is left.
bool Parse(const QStringList& Arguments, TCompareOptions& Options, QString& Error,
           QStringList* Positional = nullptr, TFileTypeRows* Types = nullptr) {
    // A parser result that converts to true is reported as the plain "usage" error before any
    // option is read.
    TCliParser parser("compare", "", "");
    parser.AddPositional("FILES", "");
    AddCompareOptions(parser);
    AddFileTypesOption(parser);
    if (parser.Parse(Arguments)) {
        Error = "usage";
        return false;
    }
    if (Positional)
        *Positional = parser.Positional();
    // Scratch table read into when the caller passes no Types, so the file type option is still
    // checked.
    TFileTypeRows rows = DefaultFileTypeRows();
    // File types are read only once the compare options were accepted, so a bad compare option
    // leaves Types untouched.
    if (!ReadCompareOptions(parser, Options, Error) ||
        !ReadFileTypes(parser, Types ? *Types : rows, Error))
        return false;
    return true;
}

} // namespace

TEST(CompareOptions, DefaultsAreTheSearchDefaults) {
    QStringList rest;
    TCompareOptions o = DefaultCompareOptions();
    QString error;
    ASSERT_TRUE(Parse({"a.jpg", "b.jpg"}, o, error, &rest));
    EXPECT_EQ(rest, QStringList({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")}));
    EXPECT_EQ(o.LoadParameters.Mode, 1);
    EXPECT_EQ(o.LoadParameters.Width, 50);
    EXPECT_EQ(o.LoadParameters.Height, 50);
    EXPECT_EQ(o.LoadParameters.Resampler, 2);
    const TLumoProcessParameters& p = o.ProcessParameters;
    EXPECT_EQ(p.CompareType, ctARGBTolerance);
    EXPECT_EQ(p.ARGBATolerance, 35);
    EXPECT_EQ(p.ARGBRTolerance, 35);
    EXPECT_EQ(p.ARGBGTolerance, 35);
    EXPECT_EQ(p.ARGBBTolerance, 35);
    EXPECT_EQ(p.DifferenceTolerance, 375);
    EXPECT_FALSE(p.MultipleMatches);
    EXPECT_EQ(p.MultiThreadedProcessing, 0);
    EXPECT_FALSE(p.StretchCompare);
    EXPECT_EQ(p.StatusCallback, nullptr);
}

TEST(CompareOptions, ValuesAreTakenOutAndApplied) {
    QStringList rest;
    TCompareOptions o = DefaultCompareOptions();
    QString error;
    // The string is split on single spaces, so the file names x, y and z sit between options and
    // must come back as positional arguments in their order.
    ASSERT_TRUE(Parse(QString("x --size 64x32 --red 10 --difference 333 y --tolerance 80 "
                              "--resampler 5 --multiple --fast-jpeg --alpha 0 z")
                          .split(' '),
                      o, error, &rest))
        << error.toStdString();
    EXPECT_EQ(rest, QString("x y z").split(' '));
    EXPECT_EQ(o.LoadParameters.Width, 64);
    EXPECT_EQ(o.LoadParameters.Height, 32);
    EXPECT_EQ(o.LoadParameters.Resampler, 5);
    EXPECT_EQ(o.LoadParameters.Mode, lmFastResampled);
    // The slider is kept as given, while the tolerance derived from it drops the fraction: 681.98
    // becomes 681, not 682.
    EXPECT_EQ(o.DifferenceSlider, 333);
    EXPECT_EQ(o.ProcessParameters.DifferenceTolerance, 681); // 64 x 32 x 0.333 = 681.98
    // A channel's own value wins over --tolerance, before or after it.
    EXPECT_EQ(o.ProcessParameters.ARGBATolerance, 0);
    EXPECT_EQ(o.ProcessParameters.ARGBRTolerance, 10);
    // Green and blue have no value of their own, so they take the 80 of --tolerance; --alpha 0
    // shows that zero counts as a channel's own value.
    EXPECT_EQ(o.ProcessParameters.ARGBGTolerance, 80);
    EXPECT_EQ(o.ProcessParameters.ARGBBTolerance, 80);
    EXPECT_TRUE(o.ProcessParameters.MultipleMatches);
}

TEST(CompareOptions, BadValuesAreRefusedAndChangeNothing) {
    // Each line holds one refusal: values just outside a range (0 or 10001 pixels, a difference of
    // 9 or 901, a tolerance of 101 or -1, a channel of 256, a resampler of 6 or -1), text where a
    // number belongs, an option with no value, and type lists that are refused.
    const char* bad[] = {"--size 0x50",    "--size 50",       "--size 10001x5",
                         "--size axb",     "--difference 9",  "--difference 901",
                         "--difference x", "--tolerance 101", "--tolerance -1",
                         "--blue 256",     "--resampler 6",   "--resampler -1",
                         "--size",         "--green",         "--size 50x50 --red",
                         "--types ico",    "--types ,",       "--types jpg,gif,raw"};
    for (const char* line : bad) {
        // Fresh defaults each round, so a value changed by an earlier line can't hide a change
        // made by this one.
        TCompareOptions o = DefaultCompareOptions();
        TFileTypeRows types = DefaultFileTypeRows();
        QString error;
        EXPECT_FALSE(Parse(QString::fromLatin1(line).split(' '), o, error, nullptr, &types))
            << line;
        EXPECT_FALSE(error.isEmpty()) << line;
        EXPECT_EQ(o.LoadParameters.Width, 50) << line;
        EXPECT_EQ(o.ProcessParameters.ARGBRTolerance, 35) << line;
        // The untouched default table lists every picture file type, so a partial --types change
        // before the refusal would shrink this count.
        EXPECT_EQ(CreateExtensionList(types).size(), qsizetype(PictureFileTypes().size())) << line;
    }
}

TEST(CompareOptions, SettingsAreTheDefaultsAndTheCommandLineWins) {
    TSettings settings;
    settings.ResampleX = 20;
    settings.ResampleY = 10;
    settings.PixelDifferenceTolerance = 500;
    settings.GreenTolerance = 7;
    settings.Resampler = 4;
    settings.FastJPEGLoading = true;
    settings.FileTypes[16].Checked = false; // *.JPG
    // The settings take the place of the defaults before the command line is read.
    TCompareOptions o = CompareOptionsFromSettings(settings);
    TFileTypeRows types = settings.FileTypes;
    QString error;
    ASSERT_TRUE(Parse({"--red", "9", "--resampler", "1"}, o, error, nullptr, &types));
    EXPECT_EQ(o.LoadParameters.Width, 20);
    EXPECT_EQ(o.LoadParameters.Height, 10);
    // FastJPEGLoading in the settings gives the same mode as --fast-jpeg.
    EXPECT_EQ(o.LoadParameters.Mode, lmFastResampled);
    EXPECT_EQ(o.LoadParameters.Resampler, 1);
    EXPECT_EQ(o.DifferenceSlider, 500);
    // 20 x 10 pixels times a slider of 500 per thousand gives a tolerance of 100, the same formula
    // that gave 681 for 64 x 32 at 333.
    EXPECT_EQ(o.ProcessParameters.DifferenceTolerance, 100);
    EXPECT_EQ(o.ProcessParameters.ARGBGTolerance, 7);
    EXPECT_EQ(o.ProcessParameters.ARGBRTolerance, 9);
    // Alpha was set neither in the settings nor on the command line, so it keeps the 35 seen among
    // the defaults.
    EXPECT_EQ(o.ProcessParameters.ARGBATolerance, 35);
    EXPECT_FALSE(CreateExtensionList(types).contains(".JPG"));

    // --types replaces the checked rows for the run, in any spelling of the extension.
    ASSERT_TRUE(Parse({"--types", "jpg, .PNG,*.tif"}, o, error, nullptr, &types));
    EXPECT_EQ(CreateExtensionList(types), (QStringList{".JPG", ".PNG", ".TIF"}));
}
