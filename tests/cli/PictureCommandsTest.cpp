/*
 * Runs the command-line program's compare and probe commands on pictures generated in a temporary
 * folder, and checks their text output, JSON output and exit codes. The fixture writes three
 * gradients. A is the reference. NearA is a larger JPEG of the same gradient. Other is shifted and
 * mirrored. Each test starts the program through RunCli and reads back its exit code, standard
 * output and standard error. JSON replies are parsed from the raw output bytes rather than from
 * the decoded text.
 */
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "CliTestSupport.h"
#include "TestSupport.h"

namespace {

// Red ramps across the width and is offset by Shift, wrapping at 256. Green ramps down the height,
// and blue stays at 128. Example: with Width 400, x 200 and Shift 128, red is 200*255/400 = 127,
// plus 128 = 255. At x 399 red is 254 + 128 = 382, which wraps to 126.
QImage Gradient(int Width, int Height, int Shift) {
    QImage image(Width, Height, QImage::Format_RGB32);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            image.setPixel(x, y, qRgb((x * 255 / Width + Shift) % 256, y * 255 / Height, 128));
    return image;
}

class PictureCommands : public ::testing::Test {
protected:
    TTestSandbox Sandbox; // settings of the user's own would change the defaults
    QTemporaryDir Dir;
    QString A, NearA, Other;
    void SetUp() override {
        A = Dir.filePath("a.png");
        NearA = Dir.filePath("a-copy.jpg");
        Other = Dir.filePath("other.bmp");
        ASSERT_TRUE(Gradient(400, 300, 0).save(A));
        // The copy is twice the size and saved lossy at quality 85, so it can match A only within
        // tolerance, never exactly.
        ASSERT_TRUE(Gradient(800, 600, 0).save(NearA, "JPEG", 85));
        // A half-range red shift plus a flip on both axes gives a picture that the default
        // settings do not match. The loose tolerance and difference case below does match it.
        ASSERT_TRUE(Gradient(400, 300, 128).mirrored(true, true).save(Other));
    }
};

} // namespace

TEST_F(PictureCommands, CompareReportsMatchesAsJson) {
    // Each case names the second file, the extra options and whether a match is expected.
    struct Case {
        QString SearchFor;
        QStringList Options;
        bool Success;
    } cases[] = {{NearA, {}, true},
                 {Other, {}, false},
                 {NearA, {"--fast-jpeg", "--size", "32x24"}, true},
                 {Other, {"--tolerance", "100", "--difference", "900"}, true}};
    for (const Case& c : cases) {
        const TCliRun run =
            RunCli(QStringList{"compare", A, c.SearchFor, "--format", "json"} + c.Options);
        // Exit code 0 is expected whether or not a match is found; the success field in the JSON
        // tells the two apart.
        ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        const QJsonObject json = QJsonDocument::fromJson(run.RawOut).object();
        EXPECT_EQ(json.value("code").toInt(-1), 0);
        EXPECT_EQ(json.value("success").toBool(), c.Success) << run.Out.toStdString();
        const QJsonArray matches = json.value("matches").toArray();
        // Matches must be listed exactly when success is true and be absent otherwise.
        EXPECT_EQ(matches.isEmpty(), !c.Success);
        for (const QJsonValue& m : matches) {
            const QJsonObject o = m.toObject();
            EXPECT_GE(o.value("matchPercentage").toDouble(-1), 0.0);
            // The bound on difference is 32*24*150/1000 = 115 with --size 32x24, and 375*900/150 =
            // 2250 otherwise. The reported width is 32 with --size and 50 without.
            EXPECT_LE(o.value("difference").toInt(-1),
                      c.Options.contains("--size") ? 32 * 24 * 150 / 1000 : 375 * 900 / 150);
            EXPECT_EQ(o.value("width").toInt(), c.Options.contains("--size") ? 32 : 50);
        }
    }
}

TEST_F(PictureCommands, CompareTextAndFailures) {
    // Comparing a file with itself must report zero difference and a 100.00 % match in the default
    // text output.
    TCliRun run = RunCli({"compare", A, A});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_TRUE(run.Out.contains("Match: yes")) << run.Out.toStdString();
    EXPECT_TRUE(run.Out.contains("difference 0; match 100.00 %")) << run.Out.toStdString();

    const QString missing = Dir.filePath("missing.jpg");
    run = RunCli({"compare", A, missing});
    EXPECT_EQ(run.ExitCode, 1);
    // A missing file is exit code 1, not a usage error, and its path is named on standard error.
    EXPECT_TRUE(run.Err.contains(("File not found: " + missing)));

    const QString broken = Dir.filePath("broken.jpg");
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file has a picture extension but text content, so loading fails rather than the lookup.
    f.write("no picture here");
    f.close();
    run = RunCli({"compare", broken, A});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Err.contains(("Error while loading picture file: " + broken)));

    // A missing second file, a zero size, an unknown option and an unknown format are all usage
    // errors with exit code 2 and a message on standard error. Missing or unreadable files give
    // code 1 instead.
    for (const QStringList& bad :
         {QStringList{"compare", A}, QStringList{"compare", A, A, "--size", "0x1"},
          QStringList{"compare", A, A, "--bogus"},
          QStringList{"compare", A, A, "--format", "xml"}}) {
        run = RunCli(bad);
        EXPECT_EQ(run.ExitCode, 2) << bad.join(' ').toStdString();
        EXPECT_FALSE(run.Err.isEmpty());
    }
}

TEST_F(PictureCommands, ProbeTellsFormatSizesAndDepth) {
    TCliRun run = RunCli({"probe", NearA, "--format", "json"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    const QJsonObject json = QJsonDocument::fromJson(run.RawOut).object();
    EXPECT_EQ(json.value("format").toInt(), 2);
    EXPECT_EQ(json.value("formatText").toString(), "JPEG - JFIF Compliant");
    EXPECT_EQ(json.value("compression").toString(), "(lossy)");
    EXPECT_EQ(json.value("headerWidth").toInt(), 800);
    EXPECT_EQ(json.value("headerHeight").toInt(), 600);
    EXPECT_EQ(json.value("width").toInt(), 800);
    // The JPEG is expected to report the same 800 x 600 in its header and after decoding, at 24
    // bits per pixel.
    EXPECT_EQ(json.value("bitsPerPixel").toInt(), 24);

    run = RunCli({"probe", A});
    EXPECT_EQ(run.ExitCode, 0);
    // Without --format the same facts come as labelled text lines.
    EXPECT_TRUE(run.Out.contains("Format: 13 Portable Network Graphics")) << run.Out.toStdString();
    EXPECT_TRUE(run.Out.contains("Header size: 400 x 300"));
    EXPECT_TRUE(run.Out.contains("Decoded size: 400 x 300"));

    // libtiff's warnings stay off the terminal.
    const QString tiff = Dir.filePath("deep.tif");
    // Saved from a 64-bit RGBA image so the TIFF is deep. The expected header size for it is 0 x
    // 0, while probing still exits with 0.
    ASSERT_TRUE(Gradient(64, 48, 9).convertToFormat(QImage::Format_RGBA64).save(tiff));
    run = RunCli({"probe", tiff});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_TRUE(run.Out.contains("Format: 18 Tagged Image File Format")) << run.Out.toStdString();
    EXPECT_TRUE(run.Out.contains("Header size: 0 x 0"));
    EXPECT_TRUE(run.Err.isEmpty()) << run.Err.toStdString();

    // A missing file gives exit code 1 and the not-found message.
    run = RunCli({"probe", Dir.filePath("none.png")});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Err.contains("File not found: "));
}
