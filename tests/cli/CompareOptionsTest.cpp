#include "cli/CompareOptions.h"

#include "picture/PictureLoad.h"

#include <gtest/gtest.h>

TEST(CompareOptions, DefaultsAreTheSearchDefaults) {
    QStringList args = {QStringLiteral("a.jpg"), QStringLiteral("b.jpg")};
    TCompareOptions o = DefaultCompareOptions();
    QString error;
    ASSERT_TRUE(ParseCompareOptions(args, o, error));
    EXPECT_EQ(args, QStringList({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")}));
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
    QStringList args = QString("x --size 64x32 --red 10 --difference 333 y --tolerance 80 "
                               "--resampler 5 --multiple --fast-jpeg --alpha 0 z")
                           .split(' ');
    TCompareOptions o = DefaultCompareOptions();
    QString error;
    ASSERT_TRUE(ParseCompareOptions(args, o, error)) << error.toStdString();
    EXPECT_EQ(args, QString("x y z").split(' '));
    EXPECT_EQ(o.LoadParameters.Width, 64);
    EXPECT_EQ(o.LoadParameters.Height, 32);
    EXPECT_EQ(o.LoadParameters.Resampler, 5);
    EXPECT_EQ(o.LoadParameters.Mode, lmFastResampled);
    EXPECT_EQ(o.DifferenceSlider, 333);
    EXPECT_EQ(o.ProcessParameters.DifferenceTolerance, 681); // 64 x 32 x 0.333 = 681.98
    // A channel's own value wins over --tolerance, before or after it.
    EXPECT_EQ(o.ProcessParameters.ARGBATolerance, 0);
    EXPECT_EQ(o.ProcessParameters.ARGBRTolerance, 10);
    EXPECT_EQ(o.ProcessParameters.ARGBGTolerance, 80);
    EXPECT_EQ(o.ProcessParameters.ARGBBTolerance, 80);
    EXPECT_TRUE(o.ProcessParameters.MultipleMatches);
}

TEST(CompareOptions, BadValuesAreRefusedAndChangeNothing) {
    const char* bad[] = {"--size 0x50",    "--size 50",       "--size 10001x5",
                         "--size axb",     "--difference 9",  "--difference 901",
                         "--difference x", "--tolerance 101", "--tolerance -1",
                         "--blue 256",     "--resampler 6",   "--resampler -1",
                         "--size",         "--green",         "--size 50x50 --red"};
    for (const char* line : bad) {
        QStringList args = QString::fromLatin1(line).split(' ');
        const QStringList before = args;
        TCompareOptions o = DefaultCompareOptions();
        QString error;
        EXPECT_FALSE(ParseCompareOptions(args, o, error)) << line;
        EXPECT_FALSE(error.isEmpty()) << line;
        EXPECT_EQ(args, before) << line;
        EXPECT_EQ(o.LoadParameters.Width, 50) << line;
        EXPECT_EQ(o.ProcessParameters.ARGBRTolerance, 35) << line;
    }
}
