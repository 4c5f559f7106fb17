/*
 * Tests the functions behind a picture file's context menu: rename, trash, open the file or its
 * folder, and copy the path. Each test works inside a TGuiSandbox, so the renamed files and the
 * trash folder stay under it. TShellOpenCatcher collects the URLs handed to the desktop, so the
 * open commands can be checked by what they asked to open.
 */
#include "review/FileContextMenu.h"
#include "GuiTestSupport.h"
#include "TestSupport.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <gtest/gtest.h>

TEST(FileContextMenu, RenameRefusesBadNamesAndNeverOverwrites) {
    TGuiSandbox sandbox;
    const QString folder = sandbox.MakeFolder(QStringLiteral("pictures"));
    const QString file = WriteTestPicture(folder + QStringLiteral("/a.png"), 20, 20);
    WriteTestPicture(folder + QStringLiteral("/taken.png"), 20, 20, 3);
    const QByteArray takenBytes = ReadAll(folder + QStringLiteral("/taken.png"));

    // Each bad name must fail, give a message and leave the source in place. The names are: empty,
    // the two dot names, one with a folder part, one with an embedded NUL, and the name of a file
    // that already exists.
    for (const QString& bad :
         {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("sub/b.png"),
          QStringLiteral("b") + QChar(0) + QStringLiteral(".png"), QStringLiteral("taken.png")}) {
        QString newName, error;
        EXPECT_FALSE(RenamePictureFile(file, bad, newName, &error)) << bad.toStdString();
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(QFileInfo::exists(file));
    }
    // The existing file still has its own bytes, so refusing the duplicate name wrote nothing to
    // it.
    EXPECT_EQ(ReadAll(folder + QStringLiteral("/taken.png")), takenBytes);

    QString newName, error;
    ASSERT_TRUE(RenamePictureFile(file, QStringLiteral("b.png"), newName, &error))
        << error.toStdString();
    // The new name comes back as a full path in the source's folder, not as the bare name that was
    // passed in.
    EXPECT_EQ(newName, folder + QStringLiteral("/b.png"));
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(QFileInfo::exists(newName));

    // A source that does not exist is refused as well.
    EXPECT_FALSE(RenamePictureFile(folder + QStringLiteral("/gone.png"), QStringLiteral("c.png"),
                                   newName, &error));
}

TEST(FileContextMenu, TrashMovesTheFileIntoTheSandboxTrash) {
    TGuiSandbox sandbox;
    const QString file =
        WriteTestPicture(sandbox.MakeFolder(QStringLiteral("p")) + QStringLiteral("/x.png"), 8, 8);
    const QByteArray bytes = ReadAll(file);
    QString error;
    ASSERT_TRUE(TrashPictureFile(file, &error)) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(file));
    // The trashed file keeps its name and bytes in the sandbox's trash files folder.
    EXPECT_EQ(ReadAll(sandbox.TrashFilesFolder() + QStringLiteral("/x.png")), bytes);
    // A second trash of the file, now gone, fails and says why.
    EXPECT_FALSE(TrashPictureFile(file, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(FileContextMenu, OpenCommandsGoThroughTheDesktopAndCopyPutsThePathOnTheClipboard) {
    TGuiSandbox sandbox;
    TShellOpenCatcher catcher;
    // The folder name holds a space, so the path has to survive the round trip through a file URL.
    const QString file = WriteTestPicture(
        sandbox.MakeFolder(QStringLiteral("p q")) + QStringLiteral("/y.png"), 8, 8);
    QString error;
    EXPECT_TRUE(OpenPictureFile(file, &error));
    EXPECT_TRUE(OpenPictureFolder(file, &error));
    // The missing file is refused before anything reaches the desktop, which is why exactly two
    // URLs are caught.
    EXPECT_FALSE(OpenPictureFile(file + QStringLiteral(".missing"), &error));
    ASSERT_EQ(catcher.Urls.size(), 2u);
    EXPECT_EQ(catcher.Urls[0].toLocalFile(), file);
    // cleanPath drops a trailing slash or dot parts from the folder URL's path before it is
    // compared with the absolute folder.
    EXPECT_EQ(QDir::cleanPath(catcher.Urls[1].toLocalFile()), QFileInfo(file).absolutePath());

    CopyPathToClipboard(file);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), file);
}
