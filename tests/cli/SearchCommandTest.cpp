// End to end: lookwise-cli search over folders of generated pictures.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "CliTestSupport.h"
#include "TestSupport.h"

#include <csignal>

namespace {

// Fixture that fills a temporary pics folder with two near copies of the search picture and six
// pictures from other seeds, which the search must not return. One copy is a JPEG in a subfolder.
// The other is a scaled PNG whose name holds spaces and an ampersand. The search picture itself is
// kept outside the searched folder.
class SearchCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        Root = Dir.path() + "/pics";
        QDir().mkpath(Root + "/sub");
        // Saved one level above Root, so the search picture never appears among the files
        // searched.
        ASSERT_TRUE(Picture(0).save(Dir.path() + "/search.png"));
        ASSERT_TRUE(Picture(0).save(Root + "/sub/copy.jpg", "JPG", 90));
        // A name with spaces and '&' checks that such paths come back unchanged in both line and
        // JSON output.
        ASSERT_TRUE(Picture(0).scaled(400, 300).save(Root + "/big copy & more.png"));
        for (int i = 1; i <= 6; ++i)
            ASSERT_TRUE(Picture(i).save(Root + QStringLiteral("/other%1.png").arg(i)));
    }

    // Runs to the end; returns the exit code.
    int Run(const QStringList& Arguments, QString& Out, QString& Err) {
        // Each call puts the search command in front, so tests pass only its options.
        const TCliRun run = RunCli(QStringList{"search"} + Arguments);
        Out = run.Out;
        Err = run.Err;
        return run.ExitCode;
    }

    TTestSandbox Sandbox;
    QTemporaryDir Dir;
    QString Root;
};

TEST_F(SearchCommandTest, FindsTheNearCopiesAsLinesAndAsJson) {
    QString out, err;
    ASSERT_EQ(Run({"--picture", Dir.path() + "/search.png", "--folder", Root}, out, err), 0)
        << qPrintable(err);
    QStringList lines = out.split('\n', Qt::SkipEmptyParts);
    // Two compare workers report in the order they finish, so only the set is fixed.
    lines.sort();
    EXPECT_EQ(lines, (QStringList{Root + "/big copy & more.png", Root + "/sub/copy.jpg"}));
    // Progress and status lines go to standard error, leaving standard output for the result paths
    // alone.
    const QStringList status = err.split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(status.isEmpty());
    EXPECT_EQ(status.first(), "Counting pictures...");
    EXPECT_TRUE(status.contains("Stage 2 of 2 - Comparing pictures..."));
    // Only the 00:00: prefix of the elapsed time is checked, so the run must finish within a
    // minute.
    EXPECT_TRUE(status.last().startsWith("Search completed in 00:00:")) << qPrintable(err);

    // With --quiet, standard error must stay empty. The JSON form puts matches, counts and timing
    // into one object on standard output.
    ASSERT_EQ(Run({"--picture", Dir.path() + "/search.png", "--folder", Root, "--format", "json",
                   "--quiet", "--difference", "150", "--tolerance", "35"},
                  out, err),
              0);
    EXPECT_TRUE(err.isEmpty()) << qPrintable(err);
    const QJsonObject json = QJsonDocument::fromJson(out.toUtf8()).object();
    ASSERT_FALSE(json.isEmpty()) << qPrintable(out);
    QStringList files;
    for (const QJsonValue& m : json["matches"].toArray())
        files << m.toObject()["file"].toString();
    files.sort();
    EXPECT_EQ(files, (QStringList{Root + "/big copy & more.png", Root + "/sub/copy.jpg"}));
    // 8 pictures is the two copies plus the six other pictures under Root.
    EXPECT_EQ(json["pictures"].toInt(), 8);
    EXPECT_EQ(json["failed"].toInt(), 0);
    EXPECT_FALSE(json["aborted"].toBool());
    EXPECT_GE(json["seconds"].toDouble(), 0.0);
}

TEST_F(SearchCommandTest, RefusalsAndUsageErrors) {
    QString out, err;
    // A missing search picture is exit code 1 and writes nothing to standard output. A missing
    // --folder, --my-pictures combined with --folder, and an unknown option are usage errors with
    // code 2.
    EXPECT_EQ(Run({"--picture", Dir.path() + "/missing.png", "--folder", Root}, out, err), 1);
    EXPECT_TRUE(err.contains("Search for picture not found: " + Dir.path() + "/missing.png"));
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(Run({"--picture", Dir.path() + "/search.png"}, out, err), 2);
    EXPECT_EQ(
        Run({"--picture", Dir.path() + "/search.png", "--folder", Root, "--my-pictures"}, out, err),
        2);
    EXPECT_EQ(Run({"--picture", Dir.path() + "/search.png", "--folder", Root, "--bogus"}, out, err),
              2);
    EXPECT_TRUE(err.contains("--bogus"));
    // A folder without pictures completes with nothing found.
    QDir().mkpath(Dir.path() + "/empty");
    EXPECT_EQ(
        Run({"--picture", Dir.path() + "/search.png", "--folder", Dir.path() + "/empty"}, out, err),
        0);
    // The empty folder still exits with 0 and reports on standard error instead of printing
    // results.
    EXPECT_TRUE(err.contains("No pictures found."));
    EXPECT_TRUE(out.isEmpty());
    // A folder that does not exist is refused before anything is searched.
    const QString missing = Dir.path() + "/no/such/folder";
    EXPECT_EQ(Run({"--picture", Dir.path() + "/search.png", "--folder", missing}, out, err), 1);
    EXPECT_TRUE(err.contains("Folder not found: " + missing)) << qPrintable(err);
    // The absence of the counting message shows the folder check happens before the scan starts.
    EXPECT_FALSE(err.contains("Counting pictures..."));
    EXPECT_TRUE(out.isEmpty());
}

TEST_F(SearchCommandTest, InterruptStopsTheSearchCleanly) {
    // Many small files keep a one-thread debug load busy long enough to be interrupted.
    QFile seed(Root + "/other1.png");
    ASSERT_TRUE(seed.open(QIODevice::ReadOnly));
    const QByteArray bytes = seed.readAll();
    QDir().mkpath(Dir.path() + "/many");
    // 1500 byte-for-byte copies of one picture; only their number matters, to keep the loading
    // stage running.
    for (int i = 0; i < 1500; ++i) {
        QFile f(Dir.path() + QStringLiteral("/many/p%1.png").arg(i));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The process is started without waiting for it, so the test can signal it while it runs.
    const auto process = StartCli({"search", "--picture", Dir.path() + "/search.png", "--folder",
                                   Dir.path() + "/many", "--debug", "--format", "json"});
    QProcess* p = process.get();
    p->setReadChannel(QProcess::StandardError);
    QByteArray err;
    // Reads standard error in 5 s waits until the loading stage has begun, or until the process
    // ends by itself. The assertion that follows reports the second case as a failure.
    while (!err.contains("Stage 1 of 2 - Loading: ") && p->state() == QProcess::Running) {
        p->waitForReadyRead(5000);
        err += p->readAllStandardError();
    }
    ASSERT_EQ(p->state(), QProcess::Running) << err.constData();
    ::kill(pid_t(p->processId()), SIGINT);
    ASSERT_TRUE(p->waitForFinished(30000));
    err += p->readAllStandardError();
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 130) << err.constData();
    EXPECT_TRUE(err.contains("Search aborted.")) << err.constData();
    const QJsonObject json = QJsonDocument::fromJson(p->readAllStandardOutput()).object();
    EXPECT_TRUE(json["aborted"].toBool());
    // The worker stopped between two pictures: no crash file names a picture that never failed.
    EXPECT_FALSE(QFile::exists(Sandbox.Config() + "/Debug loading crash file name.txt"));
}

} // namespace
