// End to end: lookwise-cli database and search --database over folders of generated pictures.

#include "platform/FileInfo.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "CliTestSupport.h"
#include "TestSupport.h"

namespace {

// Fixture that builds a folder of six pictures under Root: two copies of picture 0 (a JPEG in a
// subfolder and a 400 x 300 PNG whose name holds a space) and four other pictures. The picture
// searched for is saved beside Root, not in it, so it is never indexed. Out and Err hold the
// output of the last Run.
class DataBaseCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        Root = Dir.path() + "/pics";
        Config = Sandbox.Config();
        QDir().mkpath(Root + "/sub");
        ASSERT_TRUE(Picture(0).save(Dir.path() + "/search.png"));
        ASSERT_TRUE(Picture(0).save(Root + "/sub/copy.jpg", "JPG", 90));
        ASSERT_TRUE(Picture(0).scaled(400, 300).save(Root + "/big copy.png"));
        for (int i = 1; i <= 4; ++i)
            ASSERT_TRUE(Picture(i).save(Root + QStringLiteral("/other%1.png").arg(i)));
    }

    // Runs lookwise-cli to its end; returns the exit code.
    int Run(const QStringList& Arguments) {
        // Out and Err are kept on the fixture so Lines() and the checks after a call read this
        // run's output.
        const TCliRun run = RunCli(Arguments);
        Out = run.Out;
        Err = run.Err;
        return run.ExitCode;
    }

    // Database files go beside Root, not under it, so later scans of Root never meet them. EXPECT
    // rather than ASSERT lets the path come back even when creation fails, so the test goes on to
    // report later errors too.
    QString Create(const QString& Name, const QStringList& Extra = {}) {
        const QString file = Dir.path() + "/" + Name + ".lkwdb";
        EXPECT_EQ(Run(QStringList{"database", "create", "--folder", Root, "--output", file,
                                  "--name", Name, "--quiet"} +
                      Extra),
                  0)
            << qPrintable(Err);
        return file;
    }

    QJsonObject Info(const QString& File) {
        // An output that isn't JSON gives an empty object, so the key checks after it fail instead
        // of crashing.
        EXPECT_EQ(Run({"database", "info", File, "--format", "json"}), 0) << qPrintable(Err);
        return QJsonDocument::fromJson(Out.toUtf8()).object();
    }

    // Blank lines are dropped, so the counts below are of text lines only.
    QStringList Lines() const { return Out.split('\n', Qt::SkipEmptyParts); }

    TTestSandbox Sandbox;
    QTemporaryDir Dir;
    QString Root, Config, Out, Err;
};

TEST_F(DataBaseCommandTest, CreatedDatabaseDescribesTheFolderAndSearchesLikeIt) {
    const QString db = Create("Holiday");
    const QJsonObject info = Info(db);
    // QJsonObject lists its keys sorted, so this checks the exact set of keys with no extra field.
    EXPECT_EQ(info.keys(),
              (QStringList{"count", "entries", "height", "name", "rootFolder", "width"}));
    EXPECT_EQ(info["name"].toString(), "Holiday");
    EXPECT_EQ(info["rootFolder"].toString(), Root);
    EXPECT_EQ(info["width"].toInt(), 50);
    EXPECT_EQ(info["height"].toInt(), 50);
    // Six: the two copies and the four others; search.png lies outside Root.
    EXPECT_EQ(info["count"].toInt(), 6);
    QSet<QString> files;
    for (const QJsonValue& v : info["entries"].toArray()) {
        const QJsonObject e = v.toObject();
        const QString file = e["file"].toString();
        files.insert(file);
        // Every picture except the scaled copy is expected at 200 x 150, and every entry is
        // processed at the 50 x 50 size.
        EXPECT_EQ(e["originalWidth"].toInt(), file.endsWith("big copy.png") ? 400 : 200)
            << qPrintable(file);
        EXPECT_EQ(e["originalHeight"].toInt(), file.endsWith("big copy.png") ? 300 : 150);
        EXPECT_EQ(e["processedWidth"].toInt(), 50);
        EXPECT_EQ(e["processedHeight"].toInt(), 50);
        // The stored time must equal the file's write time; the refresh test below relies on it to
        // see a changed file.
        EXPECT_EQ(e["lastModified"].toInteger(), qint64(FileLastWriteTime(file)))
            << qPrintable(file);
    }
    QSet<QString> expected{Root + "/sub/copy.jpg", Root + "/big copy.png"};
    for (int i = 1; i <= 4; ++i)
        expected.insert(Root + QStringLiteral("/other%1.png").arg(i));
    EXPECT_EQ(files, expected);

    ASSERT_EQ(Run({"database", "info", db, "--entries"}), 0);
    EXPECT_TRUE(Out.startsWith("Name: Holiday\nRoot folder: " + Root +
                               "\nDimensions: 50 x 50\nPictures: 6\n"))
        << qPrintable(Out);
    // Four header lines plus one line per entry: 4 + 6 = 10.
    EXPECT_EQ(Lines().size(), 4 + 6);

    // The database gives the same matches as the folder, without decoding a picture.
    ASSERT_EQ(Run({"search", "--picture", Dir.path() + "/search.png", "--folder", Root, "--quiet"}),
              0);
    QStringList fromFolder = Lines();
    ASSERT_EQ(Run({"search", "--picture", Dir.path() + "/search.png", "--database", db, "--quiet",
                   "--format", "json"}),
              0)
        << qPrintable(Err);
    const QJsonObject result = QJsonDocument::fromJson(Out.toUtf8()).object();
    QStringList fromDataBase;
    for (const QJsonValue& v : result["matches"].toArray())
        fromDataBase << v.toObject()["file"].toString();
    // Both lists are sorted because the two searches need not report matches in the same order.
    fromFolder.sort();
    fromDataBase.sort();
    EXPECT_EQ(fromDataBase, fromFolder);
    // Only the JPEG copy and the scaled copy match; the four other pictures don't.
    EXPECT_EQ(fromDataBase, (QStringList{Root + "/big copy.png", Root + "/sub/copy.jpg"}));
    EXPECT_EQ(result["pictures"].toInt(), 6);

    // A database at another size is refused with the window's warning.
    const QString small = Create("Small", {"--size", "32x32"});
    // Mixing the 50 x 50 and 32 x 32 databases under the default size ends with exit code 1.
    EXPECT_EQ(Run({"search", "--picture", Dir.path() + "/search.png", "--database", db,
                   "--database", small}),
              1);
    EXPECT_TRUE(Err.contains("Selected picture database(s) dimensions do not match to currently "
                             "set processing dimensions."))
        << qPrintable(Err);
    // With --size matching the database the search runs and finds the two copies.
    ASSERT_EQ(Run({"search", "--picture", Dir.path() + "/search.png", "--database", small, "--size",
                   "32x32", "--quiet"}),
              0)
        << qPrintable(Err);
    EXPECT_EQ(Lines().size(), 2);
}

TEST_F(DataBaseCommandTest, RefreshReportsAddedRemovedAndUpdatedEntries) {
    const QString db = Create("Folder");
    // A refresh straight after create finds nothing to change.
    ASSERT_EQ(Run({"database", "refresh", db, "--quiet"}), 0) << qPrintable(Err);
    EXPECT_EQ(Out, "Picture database successfully updated. Added 0 entries, removed 0 entries, "
                   "updated 0 entries.\n");

    // One file added, one removed and one touched, so each counter in the report should reach one.
    ASSERT_TRUE(Picture(9).save(Root + "/sub/new.png"));
    ASSERT_TRUE(QFile::remove(Root + "/other1.png"));
    {
        QFile touched(Root + "/other2.png");
        ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
        // The new time is five seconds ahead so it can't equal the stored one even on a coarse
        // clock; QFileDevice::setFileTime works only on an open file, hence the ReadWrite open.
        ASSERT_TRUE(touched.setFileTime(QDateTime::currentDateTime().addSecs(5),
                                        QFileDevice::FileModificationTime));
    }
    ASSERT_EQ(Run({"database", "refresh", db}), 0) << qPrintable(Err);
    EXPECT_EQ(Out, "Picture database successfully updated. Added 1 entries, removed 1 entries, "
                   "updated 1 entries.\n");
    // Without --quiet the progress text goes to Err, leaving the report alone on Out.
    EXPECT_TRUE(Err.contains("Checking new picture files...")) << qPrintable(Err);

    const QJsonObject info = Info(db);
    // One added and one removed keeps the count at six, and the name survives the refresh.
    EXPECT_EQ(info["count"].toInt(), 6);
    EXPECT_EQ(info["name"].toString(), "Folder");
    bool foundNew = false;
    for (const QJsonValue& v : info["entries"].toArray()) {
        const QJsonObject e = v.toObject();
        EXPECT_NE(e["file"].toString(), Root + "/other1.png");
        if (e["file"].toString() == Root + "/sub/new.png") {
            foundNew = true;
            EXPECT_EQ(e["processedWidth"].toInt(), 50);
        }
        if (e["file"].toString() == Root + "/other2.png") {
            // The updated entry carries the file's new write time.
            EXPECT_EQ(e["lastModified"].toInteger(),
                      qint64(FileLastWriteTime(Root + "/other2.png")));
        }
    }
    EXPECT_TRUE(foundNew);
}

TEST_F(DataBaseCommandTest, ListAddAndRemoveKeepTheListFile) {
    // The list file lives in the sandbox's configuration folder, which starts out with no list
    // here.
    const QString listFile = Config + "/Picture database list.ini";
    ASSERT_EQ(Run({"database", "list"}), 0) << qPrintable(Err);
    EXPECT_EQ(Out, "");

    const QString first = Create("First");
    const QString second = Create("Second");
    // The first is added without --checked, so it is listed unchecked; rows keep the order in
    // which they were added.
    ASSERT_EQ(Run({"database", "add", first, "--quiet"}), 0) << qPrintable(Err);
    ASSERT_EQ(Run({"database", "add", second, "--checked", "--quiet"}), 0) << qPrintable(Err);
    EXPECT_TRUE(QFileInfo::exists(listFile));

    ASSERT_EQ(Run({"database", "list", "--format", "json", "--quiet"}), 0);
    const QJsonArray rows = QJsonDocument::fromJson(Out.toUtf8()).array();
    ASSERT_EQ(rows.size(), 2) << qPrintable(Out);
    EXPECT_EQ(rows[0].toObject()["name"].toString(), "First");
    EXPECT_FALSE(rows[0].toObject()["checked"].toBool());
    EXPECT_EQ(rows[1].toObject()["name"].toString(), "Second");
    EXPECT_TRUE(rows[1].toObject()["checked"].toBool());
    EXPECT_EQ(rows[1].toObject()["pictures"].toInt(), 6);
    EXPECT_EQ(rows[1].toObject()["file"].toString(), second);

    // Row 0 leaves the list but keeps its file; the other row moves up.
    ASSERT_EQ(Run({"database", "remove", "0", "--quiet"}), 0) << qPrintable(Err);
    EXPECT_TRUE(QFileInfo::exists(first));
    ASSERT_EQ(Run({"database", "list", "--quiet"}), 0);
    ASSERT_EQ(Lines().size(), 1);
    // Text rows are tab-separated: row number, [x] for checked, name, picture count, size and root
    // folder.
    EXPECT_TRUE(Lines()[0].startsWith("0\t[x]\tSecond\t6 pictures\t50 x 50\t" + Root));

    // Row 3 is past the single remaining row, so the remove fails with exit code 1.
    EXPECT_EQ(Run({"database", "remove", "3"}), 1);
    EXPECT_TRUE(Err.contains("No picture database in row 3")) << qPrintable(Err);

    // --delete-file removes the database file along with its row.
    ASSERT_EQ(Run({"database", "remove", "0", "--delete-file", "--quiet"}), 0) << qPrintable(Err);
    EXPECT_FALSE(QFileInfo::exists(second));
    EXPECT_FALSE(QFileInfo::exists(listFile)); // an empty list leaves no file
}

TEST_F(DataBaseCommandTest, FolderSearchSavesAndListsTheDatabase) {
    const QString saved = Dir.path() + "/saved.lkwdb";
    // A folder search with --save-database writes a database of the scanned folder under the given
    // name and adds it to the list.
    ASSERT_EQ(Run({"search", "--picture", Dir.path() + "/search.png", "--folder", Root,
                   "--save-database", saved, "--name", "Saved"}),
              0)
        << qPrintable(Err);
    // The two matches still go to Out while the save message goes to Err.
    EXPECT_EQ(Lines().size(), 2);
    EXPECT_TRUE(
        Err.contains("Picture database successfully saved and added to the picture database list."))
        << qPrintable(Err);
    const QJsonObject info = Info(saved);
    EXPECT_EQ(info["name"].toString(), "Saved");
    EXPECT_EQ(info["count"].toInt(), 6);
    EXPECT_EQ(info["rootFolder"].toString(), Root);

    ASSERT_EQ(Run({"database", "list", "--quiet"}), 0);
    ASSERT_EQ(Lines().size(), 1);
    EXPECT_TRUE(Lines()[0].endsWith("\t" + saved)) << qPrintable(Out);
}

TEST_F(DataBaseCommandTest, RefusalsAndUsageErrors) {
    // A text file with the database extension, showing that loading judges the content, not the
    // file name.
    const QString text = Dir.path() + "/notes.lkwdb";
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("just some text, not a picture database\n");
    }
    const QString db = Create("Good");
    // Each case gives the arguments, the exit code expected (1 for a failure while running, 2 for
    // a usage error) and a piece of the message expected on Err.
    struct Case {
        const char* Name;
        QStringList Arguments;
        int Exit;
        QString Message;
    } cases[] = {
        {"text file",
         {"database", "info", text},
         1,
         "Error while loading picture database: Not valid Storage Stream found."},
        {"missing file",
         {"database", "info", Dir.path() + "/none.lkwdb"},
         1,
         "Error while loading picture database: Error opening file."},
        {"text file added",
         {"database", "add", text},
         1,
         "Error while loading picture database: Not valid Storage Stream found."},
        {"text file searched",
         {"search", "--picture", Dir.path() + "/search.png", "--database", text},
         1,
         "Error while loading picture database: Not valid Storage Stream found."},
        {"text file refreshed",
         {"database", "refresh", text},
         1,
         "Error while loading picture database: Not valid Storage Stream found."},
        {"missing folder",
         {"database", "create", "--folder", Dir.path() + "/none", "--output", db},
         1,
         "Folder not found: " + Dir.path() + "/none"},
        {"output in a missing folder",
         {"database", "create", "--folder", Root, "--output", Dir.path() + "/none/x.lkwdb"},
         1,
         "Error while saving picture database: " + Dir.path() +
             "/none/x.lkwdb: No such file or directory"},
        {"output over a folder",
         {"database", "create", "--folder", Root, "--output", Root},
         1,
         "Error while saving picture database: " + Root + ": Is a directory"},
        {"output in a read-only place",
         {"database", "create", "--folder", Root, "--output", "/sys/x.lkwdb"},
         1,
         "Error while saving picture database: /sys/x.lkwdb: Permission denied"},
        {"search saving into a missing folder",
         {"search", "--picture", Dir.path() + "/search.png", "--folder", Root, "--save-database",
          Dir.path() + "/none/y.lkwdb"},
         1,
         "Error while saving picture database: " + Dir.path() +
             "/none/y.lkwdb: No such file or directory"},
        {"no subcommand", {"database"}, 2, "database needs a subcommand"},
        {"unknown subcommand", {"database", "frob"}, 2, "Unknown database subcommand: frob"},
        {"create without output",
         {"database", "create", "--folder", Root},
         2,
         "database create needs --folder DIR and --output FILE"},
        {"bad row", {"database", "remove", "x"}, 2, "Bad row number: \"x\""},
        {"info without file", {"database", "info"}, 2, "Missing FILE"},
        {"save with database search",
         {"search", "--picture", Dir.path() + "/search.png", "--database", db, "--save-database",
          Dir.path() + "/x.lkwdb"},
         2,
         "--save-database goes with a search that loads picture files"},
    };
    for (const Case& c : cases) {
        // Err only has to contain the message, so text printed around it doesn't matter.
        EXPECT_EQ(Run(c.Arguments), c.Exit) << c.Name << ": " << qPrintable(Err);
        EXPECT_TRUE(Err.contains(c.Message)) << c.Name << ": " << qPrintable(Err);
        // Refused before a single picture was looked for.
        EXPECT_FALSE(Err.contains("Counting pictures...")) << c.Name;
    }
    // Nothing was added by the refused add.
    ASSERT_EQ(Run({"database", "list"}), 0);
    // Neither the create of Good nor the refused add put a row in the list, so it prints nothing.
    EXPECT_EQ(Out, "");
    // The refused create left the good database whole.
    EXPECT_EQ(Info(db)["count"].toInt(), 6);
}

} // namespace
