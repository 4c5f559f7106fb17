/*
 * Checks that an atomic write leaves the target untouched until Commit succeeds. A writer
 * destroyed without committing, or cancelled before Commit, keeps the old content. A completed
 * replacement leaves only the target in the folder.
 */
#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
QByteArray ReadAll(const QString& FileName) {
    QFile f(FileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
} // namespace

TEST(AtomicFile, ReplacesOnlyOnCommitAndLeavesNoTemporaryFile) {
    QTemporaryDir dir;
    const QString target = dir.filePath("target.ini");
    ASSERT_TRUE(WriteFileAtomically(target, "old"));
    {
        TAtomicFile file(target);
        ASSERT_TRUE(file.Open());
        file.Device()->write("half-written");
        EXPECT_EQ(ReadAll(target), "old");
        // Destroyed without Commit: the target keeps its content.
    }
    EXPECT_EQ(ReadAll(target), "old");
    {
        TAtomicFile file(target);
        ASSERT_TRUE(file.Open());
        file.Device()->write("new");
        file.Cancel();
        EXPECT_FALSE(file.Commit());
    }
    EXPECT_EQ(ReadAll(target), "old");
    ASSERT_TRUE(WriteFileAtomically(target, "new"));
    EXPECT_EQ(ReadAll(target), "new");
    // Hidden entries are listed too, so a leftover temporary file, dotted or not, would make this
    // list longer than the one name.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"target.ini"});
    // The parent folders do not exist and are not created, so the write fails.
    EXPECT_FALSE(WriteFileAtomically(dir.filePath("missing/folder/x"), "data"));
}
