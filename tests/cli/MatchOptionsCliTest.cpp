/*
 * Runs the compare and search commands end to end on pictures made from one generated scene,
 * checking the orientation, crop, difference and match percentage they report. Scene draws the
 * picture, and the fixture's Compare runs a compare with JSON output and returns the parsed
 * object. Each test saves its copies into the fixture's temporary folder before calling the
 * program. One test also shows that missing HEIF and JPEG XL libraries turn only their own files
 * into load errors.
 */
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTransform>

#include <gtest/gtest.h>

#include "search/Settings.h"

#include "CliTestSupport.h"
#include "TestSupport.h"

namespace {

// Soft shapes on a gradient, so that turned and shrunk copies stay near copies.
QImage Scene(int Width, int Height) {
    // Each channel is an integer ramp: for the 480 x 320 scene red runs from 0 to 254 across,
    // green from 90 to 209 down and blue from 200 to 51 across.
    QImage image(Width, Height, QImage::Format_RGB32);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            image.setPixel(x, y,
                           qRgb(x * 255 / Width, 90 + y * 120 / Height, 200 - x * 150 / Width));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(250, 220, 40));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(Width * 0.3, Height * 0.35), Width * 0.15, Height * 0.2);
    p.setBrush(QColor(20, 60, 30));
    p.drawRect(QRectF(Width * 0.55, Height * 0.5, Width * 0.3, Height * 0.35));
    return image;
}

class MatchOptionsCli : public ::testing::Test {
protected:
    TTestSandbox Sandbox;
    QTemporaryDir Dir;
    QString Path(const char* Name) const { return Dir.filePath(QString::fromLatin1(Name)); }

    // The output is parsed from the RawOut bytes; exit code 0 is expected even when nothing
    // matches, as the first compare in the test below shows.
    QJsonObject Compare(const QStringList& Files, const QStringList& Options) {
        const TCliRun run =
            RunCli(QStringList{"compare"} + Files + Options + QStringList{"--format", "json"});
        EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        return QJsonDocument::fromJson(run.RawOut).object();
    }
};

} // namespace

// compare takes the options from the command line or the settings, and tells the orientation a
// copy was found in and whether it was a crop.
TEST_F(MatchOptionsCli, CompareFindsTurnedGreyAndCroppedCopiesWithTheOptions) {
    const QImage scene = Scene(480, 320);
    ASSERT_TRUE(scene.save(Path("scene.png")));
    // Rotated by 90 degrees and saved as JPEG, so the copy differs in both orientation and
    // encoding.
    ASSERT_TRUE(scene.transformed(QTransform().rotate(90)).save(Path("turned.jpg"), "JPEG", 90));
    ASSERT_TRUE(scene.convertToFormat(QImage::Format_Grayscale8).save(Path("grey.png")));
    // A centred crop: 60 and 40 pixels are cut on each side, leaving 360 x 240 of the 480 x 320
    // scene.
    ASSERT_TRUE(scene.copy(60, 40, 360, 240).save(Path("cropped.png")));
    const struct {
        const char* Copy;
        const char* Option;
        int Orientation;
        bool Cropped;
    } cases[] = {{"turned.jpg", "--orientations", 8, false},
                 {"grey.png", "--brightness-only", 1, false},
                 {"cropped.png", "--crops", 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Copy);
        const QStringList files{Path("scene.png"), Path(c.Copy)};
        // Without the option each copy is reported as no match, so the option is what finds it.
        EXPECT_FALSE(Compare(files, {}).value("success").toBool());
        const QJsonObject json = Compare(files, {QString::fromLatin1(c.Option)});
        ASSERT_TRUE(json.value("success").toBool());
        const QJsonObject match = json.value("matches").toArray().at(0).toObject();
        EXPECT_EQ(match.value("orientation").toInt(), c.Orientation);
        EXPECT_EQ(match.value("cropped").toBool(), c.Cropped);
        EXPECT_TRUE(match.contains("difference"));
        EXPECT_GT(match.value("matchPercentage").toDouble(), 0.0);
    }
    // The settings' "Compare options" keys switch them on too.
    TSettings settings;
    settings.FindOrientations = true;
    // The settings are saved in the sandbox's configuration folder, where the next run reads them
    // without any option given.
    ASSERT_TRUE(settings.Save(Sandbox.Config() + "/lookwise.ini"));
    EXPECT_TRUE(Compare({Path("scene.png"), Path("turned.jpg")}, {}).value("success").toBool());
}

// Without libheif and libjxl the program runs and reports their files as not loadable.
TEST_F(MatchOptionsCli, RunsWithoutTheNewFormatLibraries) {
    ASSERT_TRUE(Scene(64, 48).save(Path("scene.png")));
    QProcess convert;
    // The HEIC file is made by the external convert program, given up to 60 seconds.
    convert.start("convert", {Path("scene.png"), Path("scene.heic")});
    ASSERT_TRUE(convert.waitForFinished(60000));
    ASSERT_EQ(convert.exitCode(), 0);
    // Both library variables point at a file that doesn't exist.
    const std::map<QString, QString> missing{{"LOOKWISE_HEIF_LIBRARY", Path("none.so")},
                                             {"LOOKWISE_JXL_LIBRARY", Path("none.so")}};
    TCliRun run = RunCli({"compare", Path("scene.heic"), Path("scene.png")}, missing);
    // The HEIC file then can't load and the run ends with exit code 1, while two PNGs still
    // compare; without the variables the same HEIC file loads again.
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Err.contains("Error while loading picture file: ")) << run.Err.toStdString();
    run = RunCli({"compare", Path("scene.png"), Path("scene.png")}, missing);
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    run = RunCli({"compare", Path("scene.heic"), Path("scene.png")});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
}

// A search lists each match with its figures; the options add the turned copy and leave the
// plain matches as they were.
TEST_F(MatchOptionsCli, SearchGivesEachMatchItsFigures) {
    const QImage scene = Scene(480, 320);
    ASSERT_TRUE(scene.save(Path("scene.png")));
    ASSERT_TRUE(scene.save(Path("copy.jpg"), "JPEG", 80));
    ASSERT_TRUE(scene.mirrored(true, false).save(Path("mirrored.png")));
    ASSERT_TRUE(Picture(3).save(Path("other.png")));
    // Runs a search over the temporary folder and keys each match by its file name.
    auto search = [&](const QStringList& Options) {
        const TCliRun run = RunCli(QStringList{"search", "--picture", Path("scene.png"), "--folder",
                                               Dir.path(), "--format", "json", "--quiet"} +
                                   Options);
        EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        std::map<QString, QJsonObject> matches;
        for (const QJsonValue& m : QJsonDocument::fromJson(run.RawOut)["matches"].toArray())
            matches[QFileInfo(m["file"].toString()).fileName()] = m.toObject();
        return matches;
    };
    const auto plain = search({});
    // scene.png itself is in the folder, yet only the JPEG copy is listed; the mirrored copy and
    // the other picture don't match without options.
    ASSERT_EQ(plain.size(), 1u);
    const QJsonObject copy = plain.at("copy.jpg");
    EXPECT_EQ(copy["orientation"].toInt(), 1);
    EXPECT_FALSE(copy["cropped"].toBool());
    EXPECT_GE(copy["difference"].toInt(), 0);
    // The percentage is how far the difference stays below the 375 default tolerance: a difference
    // of 75 gives (375 - 75) / 375 x 100 = 80.
    EXPECT_DOUBLE_EQ(copy["matchPercentage"].toDouble(),
                     (375.0 - copy["difference"].toInt()) / 375.0 * 100.0);
    const auto turned = search({"--orientations"});
    ASSERT_EQ(turned.size(), 2u);
    // Adding --orientations leaves the plain match identical, figure for figure, and adds the
    // mirrored copy.
    EXPECT_EQ(turned.at("copy.jpg"), copy);
    EXPECT_EQ(turned.at("mirrored.png")["orientation"].toInt(), 2);
}
