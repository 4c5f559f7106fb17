/*
 * Checks that files are moved into the desktop trash with their .trashinfo records, and that files
 * which cannot be moved are reported and never deleted. The fixture runs each test from a scratch
 * working folder, so a trash folder wrongly created relative to the current directory would show
 * up there. Shell-open requests are sent through a handler that can be replaced; the test swaps it
 * to capture the file URLs that would be opened.
 */
#include "platform/Trash.h"
#include "platform/FileNames.h"
#include "platform/ShellOpen.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Runs the test from inside the sandbox, where a misplaced "files/" folder would show.
class TrashTest : public ::testing::Test {
protected:
    // The working folder is made current before any trash call, so a relative "files" path would
    // land here and be caught.
    void SetUp() override {
        Previous = QDir::currentPath();
        ASSERT_TRUE(QDir().mkpath(Sandbox.Path() + "/work"));
        ASSERT_TRUE(QDir::setCurrent(Sandbox.Path() + "/work"));
        ASSERT_TRUE(QDir().mkpath(Sandbox.Path() + "/pictures"));
    }
    // Restores the previous working folder so later tests are not affected.
    void TearDown() override { QDir::setCurrent(Previous); }

    // Each file holds its own name in UTF-8, so finding it in the trash proves it is the same
    // file.
    QString Make(const QString& Name) {
        const QString file = Sandbox.Path() + "/pictures/" + Name;
        WriteAll(file, Name.toUtf8());
        return file;
    }

    TTestSandbox Sandbox;
    QString Previous;
};

TEST_F(TrashTest, MovesIntoTheTrashEvenBeforeTheDataFolderExists) {
    // The trash must create its data folder and subfolders itself.
    ASSERT_FALSE(QFileInfo::exists(Sandbox.Data()));
    const QString file = Make("caf\u00e9 1.jpg");
    QString reason = "untouched";
    ASSERT_TRUE(MoveFileToTrash(file, &reason)) << qPrintable(reason);
    // On success the reason string is left untouched.
    EXPECT_EQ(reason, "untouched");
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(ReadAll(Sandbox.Data() + "/Trash/files/caf\u00e9 1.jpg"), "caf\u00e9 1.jpg");
    const QString info =
        QString::fromUtf8(ReadAll(Sandbox.Data() + "/Trash/info/caf\u00e9 1.jpg.trashinfo"));
    EXPECT_TRUE(info.contains("Path=")) << qPrintable(info);
    EXPECT_FALSE(QFileInfo::exists(Sandbox.Path() + "/work/files"));
}

TEST_F(TrashTest, ReportsEachFileThatStayedWithItsReason) {
    const QString a = Make("a.png"), b = Make("b.png");
    const QString missing = Sandbox.Path() + "/pictures/missing.png";
    // The missing file sits between two real ones, so a failure must not stop the files after it.
    const auto failures = MoveFilesToTrash({a, missing, b});
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].FileName, missing);
    EXPECT_FALSE(failures[0].Reason.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(a));
    EXPECT_FALSE(QFileInfo::exists(b));
    EXPECT_TRUE(QFileInfo::exists(Sandbox.Data() + "/Trash/files/b.png"));
}

TEST_F(TrashTest, NeverDeletesWhenTheTrashCannotBeUsed) {
    // A plain file where the trash folder belongs: nothing can be moved there.
    ASSERT_TRUE(QDir().mkpath(Sandbox.Data()));
    // A regular file named Trash means no trash folder can be created.
    WriteAll(Sandbox.Data() + "/Trash", "not a folder");
    const QString file = Make("keep.jpg");
    const auto failures = MoveFilesToTrash({file});
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_FALSE(failures[0].Reason.isEmpty());
    // The file stays in place with its content, not deleted as a fallback.
    EXPECT_EQ(ReadAll(file), "keep.jpg");
    EXPECT_FALSE(QFileInfo::exists(Sandbox.Path() + "/work/files"));
}

TEST(ShellOpen, RequestsReachTheReplacedHandlerAsFileUrls) {
    std::vector<QUrl> seen;
    SetShellOpenHandler([&seen](const QUrl& Url) {
        seen.push_back(Url);
        return true;
    });
    EXPECT_TRUE(OpenWithDefaultApplication("/pics/holiday 1/b\u00e9ach.jpg"));
    EXPECT_TRUE(OpenContainingFolder("/pics/holiday 1/b\u00e9ach.jpg"));
    EXPECT_TRUE(OpenUrl(QUrl("https://example.org/help")));
    EXPECT_TRUE(OpenWithDefaultApplication(DecodeFileName("/old/caf\xE9 1.jpg")));
    // An empty name and a bare name with no folder are refused before the handler is called, so
    // only four URLs are recorded.
    EXPECT_FALSE(OpenWithDefaultApplication(QString()));
    EXPECT_FALSE(OpenContainingFolder("no-folder.jpg"));
    SetShellOpenHandler(nullptr);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].toLocalFile(), "/pics/holiday 1/b\u00e9ach.jpg");
    // The containing folder is passed as a URL with a trailing slash.
    EXPECT_EQ(seen[1].toLocalFile(), "/pics/holiday 1/");
    EXPECT_EQ(seen[2].toString(), "https://example.org/help");
    // A name that is not UTF-8 keeps its bytes in the URL.
    EXPECT_EQ(seen[3].toEncoded(), "file:///old/caf%E9%201.jpg");
    // The desktop's own handler needs a GUI application; these tests have none.
    EXPECT_FALSE(OpenWithDefaultApplication("/pics/holiday 1/b\u00e9ach.jpg"));
}

} // namespace
