/*
 * Exercises the picture-file filter helpers and the TFilesProcess folder walker: which names count
 * as pictures, the order and rules of the walk, how it copes with unusual entries, and how
 * cancelling, counting and a throwing callback behave. Walk runs a walker over a root and gathers
 * the file names its process callback receives, optionally filtered by extension, while Touch
 * creates the files each test walks.
 */
#include "search/FilesProcess.h"
#include "search/PictureFileFilter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Creates any missing parent folders, then a one-byte file; an ASSERT here only returns from this
// function.
void Touch(const QString& Path) {
    // Drops the last path segment: "/t/sub/a.jpg" gives "/t/sub".
    QDir().mkpath(Path.section(QLatin1Char('/'), 0, -2));
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(Path);
    f.write("x");
}

// With no extensions every file the walker hands to the callback is recorded; the callback never
// sets Abort, so the walk runs to the end.
QStringList Walk(const QString& Root, const QStringList& Extensions = {}) {
    QStringList names;
    TFilesProcess walker;
    walker.Path = Root;
    walker.FileProcessCallback = [&](TFilesProcess*, const QString& FileName, int64_t, bool&) {
        if (Extensions.isEmpty() || IsPictureFile(FileName, Extensions))
            names.append(FileName);
        return true;
    };
    // Execute is expected to report a normal end in every test that uses this helper, even for a
    // missing root.
    EXPECT_TRUE(walker.Execute());
    return names;
}

QString Relative(const QString& Root, const QString& Path) {
    return QDir(Root).relativeFilePath(Path);
}

} // namespace

TEST(PictureFileFilter, ExtensionRules) {
    // Only enabled rows are kept, in their order, with the leading "*" dropped, so the disabled
    // PNG row is absent.
    const QStringList extensions =
        CreateExtensionList({{"*.JPG", true}, {"*.JPEG", true}, {"*.PNG", false}, {"*.TIF", true}});
    EXPECT_EQ(extensions, (QStringList{".JPG", ".JPEG", ".TIF"}));
    const struct {
        const char* name;
        bool picture;
    } cases[] = {{"/a/photo.jpeg", true}, {"/a/photo.tar.jpg", true}, {"/a/a.JPG", true},
                 {"/a/c.Jpeg", true},     {"/a/d.txt", false},        {"/a/noext", false},
                 {"/a.jpg/noext", false}, {"/a/b.png", false},        {"/a/.jpg", true},
                 {"/a/x.jpg.", false},    {"/a/x.tiff", false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsPictureFile(QString::fromUtf8(c.name), extensions), c.picture) << c.name;
    // Only ASCII letters are folded: a dotless-i lookalike stays different.
    EXPECT_FALSE(IsPictureFile(QStringLiteral("/a/x.t\u0131f"), extensions));
    // Without configuration every one of the 42 types and the later formats is searched.
    const QStringList all = CreateExtensionList(DefaultFileTypeRows());
    EXPECT_EQ(all.size(), 47);
    EXPECT_EQ(all.first(), ".BMP");
    EXPECT_TRUE(all.contains(".JPE") && all.contains(".TIFF") && all.contains(".XPM"));
    EXPECT_TRUE(all.contains(".WEBP") && all.contains(".HEIC") && all.contains(".AVIF") &&
                all.contains(".JXL"));
    // File names are compared exactly, so a difference in letter case means a different file.
    EXPECT_TRUE(FileAlreadyOnList("/a/b.jpg", {"/a/c.jpg", "/a/b.jpg"}));
    EXPECT_FALSE(FileAlreadyOnList("/a/B.jpg", {"/a/b.jpg"}));
}

TEST(FilesProcess, SubfoldersFirstThenOwnFilesAndHiddenRules) {
    QTemporaryDir dir;
    const QString root = dir.path();
    // Nine entries give six matches: the text file and the PNG are filtered out, and the hidden
    // folder is never entered.
    for (const char* f : {"a.JPG", "b.jpg", "c.Jpeg", "d.txt", "sub/s1.jpg", "sub/deeper/s2.jpg",
                          ".hidden/h.jpg", ".dotfile.jpg", "other/o.png"})
        Touch(root + "/" + f);
    const QStringList extensions = CreateExtensionList({{"*.JPEG", true}, {"*.JPG", true}});
    const QStringList found = Walk(root, extensions);
    QStringList relative;
    for (const QString& f : found)
        relative.append(Relative(root, f));

    // Dot-folders are hidden and not entered; dot-files in a walked folder are listed.
    EXPECT_FALSE(relative.contains(".hidden/h.jpg"));
    EXPECT_TRUE(relative.contains(".dotfile.jpg"));
    EXPECT_EQ(relative.size(), 6) << relative.join(", ").toStdString();
    // Every file of a subfolder comes before the folder's own files, deeper ones first.
    const qsizetype firstOwn =
        std::min({relative.indexOf("a.JPG"), relative.indexOf("b.jpg"), relative.indexOf("c.Jpeg"),
                  relative.indexOf(".dotfile.jpg")});
    EXPECT_LT(relative.indexOf("sub/s1.jpg"), firstOwn);
    EXPECT_LT(relative.indexOf("sub/deeper/s2.jpg"), relative.indexOf("sub/s1.jpg"));

    // With or without a trailing separator the same full paths come out.
    EXPECT_EQ(Walk(root + "/", extensions), found);
}

TEST(FilesProcess, HostileEntriesNeitherHangNorReachTheCallback) {
    QTemporaryDir dir;
    const QString root = dir.path();
    Touch(root + "/real.jpg");
    Touch(root + "/target/t.jpg");
    QDir().mkpath(root + "/empty/emptier");
    // A named pipe with a picture extension; opening it to read could block, so it must not reach
    // the callback.
    ASSERT_EQ(mkfifo(QFile::encodeName(root + "/pipe.jpg").constData(), 0600), 0);
    // A folder symlink pointing at its own parent would loop forever if followed.
    ASSERT_EQ(symlink(QFile::encodeName(root).constData(),
                      QFile::encodeName(root + "/target/loop").constData()),
              0);
    // A dangling link and a folder named like a picture must both be left out.
    ASSERT_EQ(symlink("nowhere.jpg", QFile::encodeName(root + "/dangling.jpg").constData()), 0);
    ASSERT_EQ(symlink(QFile::encodeName(root + "/real.jpg").constData(),
                      QFile::encodeName(root + "/link.jpg").constData()),
              0);
    ASSERT_EQ(mkdir(QFile::encodeName(root + "/folder.jpg").constData(), 0700), 0);

    QStringList relative;
    for (const QString& f : Walk(root))
        relative.append(Relative(root, f));
    relative.sort();
    // Of all the entries only the real file, the link to it and the file behind the self-pointing
    // folder link reach the callback; the pipe, the dangling link, the folder named like a picture
    // and the empty folders do not.
    EXPECT_EQ(relative, (QStringList{"link.jpg", "real.jpg", "target/t.jpg"}));

    // A root that does not exist yields nothing and still reports a normal end.
    EXPECT_TRUE(Walk(root + "/missing").isEmpty());
}

// Twenty files at the top and five in a subfolder, so the counting walk below sees 25 files in
// all.
TEST(FilesProcess, CancelStopsAtTheNextFileAndCountCounts) {
    QTemporaryDir dir;
    for (int i = 0; i < 20; ++i)
        Touch(dir.path() + QStringLiteral("/f%1.jpg").arg(i));
    for (int i = 0; i < 5; ++i)
        Touch(dir.path() + QStringLiteral("/sub/g%1.jpg").arg(i));

    TFilesProcess walker;
    walker.Path = dir.path();
    int calls = 0;
    bool finished = false;
    walker.OnProcessingFinished = [&](TFilesProcess*) { finished = true; };
    walker.FileProcessCallback = [&](TFilesProcess*, const QString&, int64_t Progress,
                                     bool& Abort) {
        ++calls;
        EXPECT_EQ(Progress, calls); // accepted files so far in this subtree
        // Setting Abort on the third file stops the walk before a fourth call, yet Execute still
        // returns true and the finished callback runs.
        if (calls == 3)
            Abort = true;
        return true;
    };
    EXPECT_TRUE(walker.Execute());
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(finished);

    // The next walk starts uncancelled; Count adds rejected files to nothing.
    walker.FileProcessCallback = nullptr;
    walker.OnFileAcceptCallback = [](TFilesProcess*, const QString& FileName, bool&, bool& Accept) {
        // Rejects the five subfolder files, leaving the twenty top-level ones.
        Accept = !FileName.contains(QLatin1String("/sub/"));
        return true;
    };
    int64_t lastProgress = -1;
    int progressCalls = 0;
    walker.FileCountProgressCallback = [&](TFilesProcess*, int64_t Progress, bool&) {
        lastProgress = Progress;
        ++progressCalls;
        return true;
    };
    // Only accepted files are counted, so the last progress value equals the count, 20, even
    // though progress is reported 25 times.
    EXPECT_EQ(walker.Count(), 20);
    EXPECT_EQ(lastProgress, 20);
    EXPECT_EQ(progressCalls, 25); // after every file, accepted or not
}

TEST(FilesProcess, ThrowingCallbackSkipsOnlyThatFile) {
    QTemporaryDir dir;
    for (int i = 0; i < 4; ++i)
        Touch(dir.path() + QStringLiteral("/f%1.jpg").arg(i));
    TFilesProcess walker;
    walker.Path = dir.path();
    int calls = 0;
    // The second call throws; the walker is expected to swallow it, go on to the remaining files
    // and still return true, so all four calls happen.
    walker.FileProcessCallback = [&](TFilesProcess*, const QString&, int64_t, bool&) -> bool {
        if (++calls == 2)
            throw std::runtime_error("callback failed");
        return true;
    };
    EXPECT_TRUE(walker.Execute());
    EXPECT_EQ(calls, 4);
}
