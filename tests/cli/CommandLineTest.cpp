// End to end: help, version, the settings file as the defaults of lookwise-cli, and the warning
// about a crash file left by a debug run.

#include "platform/FileNames.h"
#include "search/DebugLoadCrashFile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "picture/PictureFileTypes.h"

#include <cstdio>
#include <unistd.h>

#include "CliTestSupport.h"
#include "TestSupport.h"

namespace {

// Checks that each command and subcommand answers --help with its usage on stdout and nothing on
// stderr, and that "help COMMAND" prints the same text.
TEST(CommandLine, EveryCommandAnswersHelpAndTheProgramItsVersion) {
    TTestSandbox sandbox;
    const QStringList commands[] = {{},
                                    {"search"},
                                    {"compare"},
                                    {"probe"},
                                    {"exif"},
                                    {"details"},
                                    {"settings"},
                                    {"database"},
                                    {"database", "create"},
                                    {"database", "info"},
                                    {"database", "refresh"},
                                    {"database", "list"},
                                    {"database", "add"},
                                    {"database", "remove"}};
    for (const QStringList& command : commands) {
        const QString name = command.join(' ');
        const TCliRun help = RunCli(command + QStringList{"--help"});
        EXPECT_EQ(help.ExitCode, 0) << qPrintable(name);
        EXPECT_TRUE(help.Err.isEmpty()) << qPrintable(help.Err);
        const QString usage =
            name.isEmpty() ? "Usage: lookwise-cli COMMAND" : "Usage: lookwise-cli " + name + " ";
        EXPECT_TRUE(help.Out.startsWith(usage)) << qPrintable(help.Out);
        if (!command.isEmpty()) {
            const TCliRun asked = RunCli(QStringList{"help"} + command);
            EXPECT_EQ(asked.ExitCode, 0) << qPrintable(name);
            EXPECT_EQ(asked.Out, help.Out) << qPrintable(name);
        }
    }
    const TCliRun search = RunCli({"search", "-h"});
    EXPECT_TRUE(search.Out.contains("--picture <FILE>"));
    EXPECT_TRUE(search.Out.contains("--types <LIST>"));
    EXPECT_TRUE(search.Out.contains("--tolerance <N>"));

    const TCliRun version = RunCli({"--version"});
    EXPECT_EQ(version.ExitCode, 0);
    EXPECT_EQ(version.Out, "lookwise-cli " LOOKWISE_VERSION "\n");

    // Every misuse ends with exit code 2 and names the problem on stderr.
    struct TBad {
        QStringList Arguments;
        const char* Message;
    } const bad[] = {{{"help", "nope"}, "Unknown command: nope"},
                     {{"nope"}, "Unknown command: nope"},
                     {{"database", "list", "--bogus"}, "Unknown option: --bogus"},
                     {{"search", "--types", "png,xyz"}, "Unknown file type: xyz"},
                     {{"settings", "--format", "xml"}, "Bad value for --format"},
                     {{"database", "info", "--format"}, "Missing value after '--format'"}};
    for (const TBad& b : bad) {
        const TCliRun run = RunCli(b.Arguments);
        EXPECT_EQ(run.ExitCode, 2) << qPrintable(b.Arguments.join(' '));
        EXPECT_TRUE(run.Err.contains(b.Message)) << qPrintable(run.Err);
    }
    // No arguments at all is also a usage error, unlike a bare --help.
    EXPECT_EQ(RunCli({}).ExitCode, 2);
}

// The fixture builds a folder of near copies and different pictures, plus a stored settings file
// that narrows the CLI's defaults.
class SettingsAsDefaults : public ::testing::Test {
protected:
    void SetUp() override {
        Root = Sandbox.Path() + "/pics";
        ASSERT_TRUE(QDir().mkpath(Root + "/sub"));
        ASSERT_TRUE(QDir().mkpath(Sandbox.Config()));
        ASSERT_TRUE(Picture(0).save(Sandbox.Path() + "/search.png"));
        // The JPEG at quality 90 and the 400 × 300 PNG stay near copies of the search picture;
        // seeds 3 and 4 give pictures that differ.
        ASSERT_TRUE(Picture(0).save(Root + "/sub/copy.jpg", "JPG", 90));
        ASSERT_TRUE(Picture(0).scaled(400, 300).save(Root + "/big copy.png"));
        ASSERT_TRUE(Picture(3).save(Root + "/other.png"));
        ASSERT_TRUE(Picture(4).save(Root + "/other.bmp"));
        // "*.PNG" is row 29 of the file type list.
        WriteAll(Sandbox.Config() + "/lookwise.ini",
                 QStringEncoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom)(
                     QStringLiteral("[Compare options]\r\nResample X=40\r\nResample Y=30\r\n"
                                    "[File types]\r\nFile type 29=0\r\n")));
    }

    // Returns the non-empty output lines sorted, so the tests compare matches without depending on
    // the order of the search.
    QStringList Search(const QStringList& Extra = {}) {
        const TCliRun run =
            RunCli(QStringList{"search", "--picture", Sandbox.Path() + "/search.png", "--folder",
                               Root, "--quiet"} +
                   Extra);
        EXPECT_EQ(run.ExitCode, 0) << qPrintable(run.Err);
        QStringList found = run.Out.split('\n', Qt::SkipEmptyParts);
        found.sort();
        return found;
    }

    // Builds the database and returns what the info command reports about it as JSON.
    QJsonObject Create(const QStringList& Extra = {}) {
        const QString db = Sandbox.Path() + "/pics.lkwdb";
        const TCliRun run = RunCli(
            QStringList{"database", "create", "--folder", Root, "--output", db, "--quiet"} + Extra);
        EXPECT_EQ(run.ExitCode, 0) << qPrintable(run.Err);
        const TCliRun info = RunCli({"database", "info", db, "--format", "json"});
        return QJsonDocument::fromJson(info.RawOut).object();
    }

    TTestSandbox Sandbox;
    QString Root;
};

TEST_F(SettingsAsDefaults, SearchAndCreateTakeTheStoredFileTypesAndCompareSize) {
    // With PNG off in the settings, only the JPEG copy is found; --types replaces the stored
    // types, and both "PNG" and "png" name the PNG type.
    EXPECT_EQ(Search(), QStringList{Root + "/sub/copy.jpg"});
    EXPECT_EQ(Search({"--types", "png"}), QStringList{Root + "/big copy.png"});
    EXPECT_EQ(Search({"--types", "PNG,jpg"}),
              (QStringList{Root + "/big copy.png", Root + "/sub/copy.jpg"}));

    QJsonObject info = Create();
    EXPECT_EQ(info["width"].toInt(), 40);
    EXPECT_EQ(info["height"].toInt(), 30);
    EXPECT_EQ(info["count"].toInt(), 2); // copy.jpg and other.bmp
    // Options override the settings: a 50 × 50 size and three types take in all four pictures
    // under Root.
    info = Create({"--size", "50x50", "--types", "png,jpg,bmp"});
    EXPECT_EQ(info["width"].toInt(), 50);
    EXPECT_EQ(info["count"].toInt(), 4);
}

// The settings command reports the file it read and the effective values: stored keys and defaults
// for keys the file leaves out, such as the 150 tolerance.
TEST_F(SettingsAsDefaults, SettingsCommandShowsTheEffectiveValuesAndTheirFile) {
    TCliRun run = RunCli({"settings", "--format", "json"});
    ASSERT_EQ(run.ExitCode, 0) << qPrintable(run.Err);
    const QJsonObject json = QJsonDocument::fromJson(run.RawOut).object();
    EXPECT_EQ(json["file"].toString(), Sandbox.Config() + "/lookwise.ini");
    EXPECT_TRUE(json["exists"].toBool());
    const QJsonObject sections = json["sections"].toObject();
    EXPECT_EQ(sections["Compare options"].toObject()["Resample X"].toInt(), 40);
    EXPECT_EQ(sections["Compare options"].toObject()["Pixel difference tolerance"].toInt(), 150);
    EXPECT_EQ(sections["File types"].toObject()["File type 29"].toBool(true), false);
    const QJsonArray types = json["fileTypes"].toArray();
    ASSERT_EQ(types.size(), qsizetype(PictureFileTypes().size()));
    EXPECT_EQ(types[29].toObject(), QJsonObject({{"pattern", "*.PNG"}, {"checked", false}}));

    run = RunCli({"settings"});
    // The text form starts with the file name as a "; " comment and prints LF lines, although the
    // file uses CRLF.
    EXPECT_TRUE(run.Out.startsWith("; " + Sandbox.Config() + "/lookwise.ini\n"));
    EXPECT_TRUE(run.Out.contains("[Compare options]\nResample X=40\nResample Y=30\n"));
    EXPECT_TRUE(run.Out.contains("File type 29=0\nFile type 30=1\n"));

    // Without the file, the command says the defaults apply and shows the default Resample X of
    // 50.
    QFile::remove(Sandbox.Config() + "/lookwise.ini");
    run = RunCli({"settings"});
    EXPECT_TRUE(run.Out.contains("(not found: the defaults apply)")) << qPrintable(run.Out);
    EXPECT_TRUE(run.Out.contains("Resample X=50\n"));
}

// A crash file named with a non-ASCII picture must be reported by any command, but only a search
// removes it.
TEST_F(SettingsAsDefaults, ACrashFileLeftByADebugRunIsReportedBeforeItGoes) {
    const QString crashFile = Sandbox.Config() + "/Debug loading crash file name.txt";
    const QString culprit = Root + "/b\u00e4d \u5199\u771f.jpg";
    AppendDebugLine(crashFile, culprit);

    TCliRun run = RunCli({"compare", Root + "/other.png", Root + "/other.png"});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_TRUE(run.Err.contains("Warning: an earlier debug run ended while it was loading this "
                                 "picture: " +
                                 culprit + "\n"))
        << qPrintable(run.Err);
    EXPECT_TRUE(run.Err.contains("--debug")) << qPrintable(run.Err);
    EXPECT_TRUE(QFile::exists(crashFile)); // only a search starts afresh

    // A search reports the name once more and then deletes the file, so the next search prints
    // nothing on stderr.
    run = RunCli(
        {"search", "--picture", Sandbox.Path() + "/search.png", "--folder", Root, "--quiet"});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_TRUE(run.Err.contains(culprit)) << qPrintable(run.Err);
    EXPECT_FALSE(QFile::exists(crashFile));
    run = RunCli(
        {"search", "--picture", Sandbox.Path() + "/search.png", "--folder", Root, "--quiet"});
    EXPECT_TRUE(run.Err.isEmpty()) << qPrintable(run.Err);
}

} // namespace

namespace {

// A Latin-1 file name, as old archives hold them: not valid UTF-8.
TEST(CommandLine, NamesThatAreNotUtf8AreFoundLoadedMatchedAndPrintedAsTheyAre) {
    TTestSandbox sandbox;
    const QString root = sandbox.Path() + "/pics";
    ASSERT_TRUE(QDir().mkpath(root));
    ASSERT_TRUE(Picture(0).save(sandbox.Path() + "/search.png"));
    ASSERT_TRUE(Picture(0).save(root + "/copy.jpg", "JPG", 90));
    ASSERT_TRUE(Picture(2).save(root + "/other.png"));
    const QByteArray latin1 = EncodeFileName(root) + "/caf\xE9.jpg";
    // Renamed through the POSIX call with the encoded bytes, so the name on disk holds the single
    // byte as it stands.
    ASSERT_EQ(::rename(EncodeFileName(root + "/copy.jpg").constData(), latin1.constData()), 0);

    TCliRun run = RunCli(
        {"search", "--picture", sandbox.Path() + "/search.png", "--folder", root, "--quiet"});
    EXPECT_EQ(run.ExitCode, 0) << qPrintable(run.Err);
    // Text output is compared as raw bytes: the name comes out unchanged, not recoded.
    EXPECT_EQ(run.RawOut, latin1 + "\n");
    run = RunCli({"search", "--picture", sandbox.Path() + "/search.png", "--folder", root,
                  "--quiet", "--format", "json"});
    const QJsonObject json = QJsonDocument::fromJson(run.RawOut).object();
    // Two pictures are loaded, the Latin-1 copy and other.png, and none fails.
    EXPECT_EQ(json["pictures"].toInt(), 2);
    EXPECT_EQ(json["failed"].toInt(), 0);
    ASSERT_EQ(json["matches"].toArray().size(), 1);
    // The JSON string, encoded back as a file name, gives the original bytes.
    EXPECT_EQ(EncodeFileName(json["matches"][0]["file"].toString()), latin1);

    // A picture database keeps the name, and a refresh still finds the file.
    const QString db = sandbox.Path() + "/pics.lkwdb";
    ASSERT_EQ(RunCli({"database", "create", "--folder", root, "--output", db, "--quiet"}).ExitCode,
              0);
    // A refresh that adds, removes and updates nothing shows that the stored name still locates
    // the file.
    run = RunCli({"database", "refresh", db, "--quiet"});
    EXPECT_EQ(run.ExitCode, 0) << qPrintable(run.Err);
    EXPECT_TRUE(run.Out.contains("Added 0 entries, removed 0 entries, updated 0 entries."))
        << qPrintable(run.Out);
    run = RunCli({"database", "info", db, "--entries"});
    // The entry line shows the name bytes, the 200 × 150 picture size and the default 50 × 50
    // compare size.
    EXPECT_TRUE(run.RawOut.contains(latin1 + "\t200 x 150\t50 x 50\t")) << run.RawOut.constData();

    // Named on the command line with its own bytes.
    QProcess shell;
    // The shell's printf turns the octal escape 351 into the same single byte, so the probe
    // command receives the name as raw bytes; $0 is the CLI path and $1 the folder.
    shell.start("/bin/sh", {"-c", "exec \"$0\" probe \"$(printf '%s/caf\\351.jpg' \"$1\")\"",
                            LOOKWISE_CLI_PATH, root});
    ASSERT_TRUE(shell.waitForFinished(60000));
    EXPECT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().constData();
    EXPECT_TRUE(shell.readAllStandardOutput().contains("File: " + latin1 + "\nFormat: 2 "));
    ::unlink(latin1.constData()); // Qt could not remove it with the folder
}

} // namespace
