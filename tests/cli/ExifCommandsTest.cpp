// lookwise-cli exif and details, end to end.

#include "metadata/ExifTestFiles.h"

#include <QJsonArray>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "CliTestSupport.h"
#include "TestSupport.h"

namespace {

// Dates and numbers as an English desktop shows them.
TCliRun RunInEnglish(const QStringList& Arguments, const QString& MediaInfoLibrary = QString()) {
    // LC_ALL and LC_TIME are emptied so LANG alone picks the language and date format, whatever
    // the machine running the tests has set.
    std::map<QString, QString> env{{"LANG", "en_US.UTF-8"}, {"LC_ALL", ""}, {"LC_TIME", ""}};
    // An empty MediaInfoLibrary leaves this variable unset.
    if (!MediaInfoLibrary.isEmpty())
        env["LOOKWISE_MEDIAINFO_LIBRARY"] = MediaInfoLibrary;
    return RunCli(Arguments, env);
}

class ExifCommands : public ::testing::Test {
protected:
    void SetUp() override {
        Jpeg = Dir.filePath("camera.jpg");
        ASSERT_TRUE(MakePicture(Jpeg));
        ASSERT_TRUE(WriteTags(Jpeg, {"-ExifByteOrder=II", "-Make=TestCam",
                                     "-ModifyDate=2021:05:04 15:04:05", "-FNumber=2.8",
                                     "-GPSLatitude=1.5", "-GPSLatitudeRef=N"}));
    }
    TTestSandbox Sandbox;
    QTemporaryDir Dir;
    QString Jpeg;
};

TEST_F(ExifCommands, ExifAsTextAndJson) {
    const TCliRun text = RunInEnglish({"exif", Jpeg});
    EXPECT_EQ(text.ExitCode, 0) << qPrintable(text.Err);
    const QStringList lines = text.Out.split('\n');
    ASSERT_GE(lines.size(), 6);
    // The first five lines are fixed: headings are printed flush left and each value row is
    // indented three spaces.
    EXPECT_EQ(lines.mid(0, 5),
              QStringList({"General", "   Byte order: Intel (small endian)", "Main IFD",
                           "   Loaded cleanly: Yes", "   Camera make: TestCam"}));
    EXPECT_TRUE(lines.contains("   Date/time: Tuesday, May 4, 2021 at 3:04:05 PM"));
    EXPECT_TRUE(lines.contains("Exif sub-IFD"));
    // The f-number line ends with a space, and the match keeps it.
    EXPECT_TRUE(lines.contains("   F number: 2.8 "));
    // 1.5 degrees is written out as 1 degree and 30 minutes, with the reference letter turned into
    // a word.
    EXPECT_TRUE(
        lines.contains(QString::fromUtf8("   GPS latitude: 1°, 30 minutes and 0 seconds north")));

    const TCliRun json = RunInEnglish({"exif", Jpeg, "--format", "json"});
    EXPECT_EQ(json.ExitCode, 0);
    const QJsonObject root = QJsonDocument::fromJson(json.Out.toUtf8()).object();
    EXPECT_EQ(root["file"].toString(), Jpeg);
    const QJsonArray rows = root["rows"].toArray();
    ASSERT_GE(rows.size(), 5);
    // Heading rows carry no value key; value rows keep the three-space indent in their caption.
    EXPECT_EQ(rows[0].toObject(), QJsonObject({{"caption", "General"}, {"heading", true}}));
    EXPECT_EQ(
        rows[4].toObject(),
        QJsonObject({{"caption", "   Camera make"}, {"heading", false}, {"value", "TestCam"}}));
}

TEST_F(ExifCommands, ExifOfAPngWithoutExifAndErrors) {
    const QString png = Dir.filePath("plain.png");
    ASSERT_TRUE(MakePicture(png));
    const TCliRun plain = RunInEnglish({"exif", png});
    EXPECT_EQ(plain.ExitCode, 0);
    // A picture without Exif is not an error: exit code 0 and one line of text.
    EXPECT_EQ(plain.Out, "No Exif metadata found.\n");

    const TCliRun missing = RunInEnglish({"exif", Dir.filePath("missing.jpg")});
    // A missing file fails with exit code 1; the three calls after it are usage errors with exit
    // code 2: no file, an unknown format and a second file.
    EXPECT_EQ(missing.ExitCode, 1);
    EXPECT_TRUE(missing.Err.startsWith("File not found: ")) << qPrintable(missing.Err);
    EXPECT_EQ(RunInEnglish({"exif"}).ExitCode, 2);
    EXPECT_EQ(RunInEnglish({"details", Jpeg, "--format", "xml"}).ExitCode, 2);
    EXPECT_EQ(RunInEnglish({"exif", Jpeg, Jpeg}).ExitCode, 2);
}

TEST_F(ExifCommands, DetailsAsTextAndJson) {
    const TCliRun text = RunInEnglish({"details", Jpeg});
    EXPECT_EQ(text.ExitCode, 0) << qPrintable(text.Err);
    const QStringList lines = text.Out.split('\n');
    ASSERT_GE(lines.size(), 8);
    EXPECT_EQ(lines[0], "General");
    EXPECT_EQ(lines[1], "Complete name: " + Jpeg);
    EXPECT_TRUE(lines.contains("Image"));
    EXPECT_TRUE(lines.contains("Width: 64 pixels"));
    EXPECT_TRUE(text.Out.endsWith("\n\n")); // each group ends with an empty line

    const TCliRun json = RunInEnglish({"details", Jpeg, "--format", "json"});
    EXPECT_EQ(json.ExitCode, 0);
    const QJsonArray groups =
        QJsonDocument::fromJson(json.Out.toUtf8()).object()["groups"].toArray();
    // The JSON form holds two groups, the second named Image, with rows of name and value.
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[1].toObject()["name"].toString(), "Image");
    EXPECT_TRUE(groups[1].toObject()["rows"].toArray().contains(
        QJsonObject({{"name", "Height"}, {"value", "48 pixels"}})));

    const TCliRun complete = RunInEnglish({"details", Jpeg, "--complete"});
    // The complete listing is checked only for growth, more than ten lines beyond the normal text,
    // not for its content.
    EXPECT_GT(complete.Out.count('\n'), text.Out.count('\n') + 10);
}

TEST_F(ExifCommands, DetailsWithoutMediaInfo) {
    // The library variable points at a file that doesn't exist; details still exits with 0 and
    // prints only the Image group below, with no General group or complete name.
    const TCliRun run = RunInEnglish({"details", Jpeg}, Dir.filePath("libmissing.so.0"));
    EXPECT_EQ(run.ExitCode, 0) << qPrintable(run.Err);
    EXPECT_EQ(run.Out, "Image\n"
                       "Format: JPEG - JFIF Compliant\n"
                       "Width: 64 pixels\n"
                       "Height: 48 pixels\n"
                       "Bit depth: 24 bits\n"
                       "Compression mode: Lossy\n"
                       "\n");
}

} // namespace
