// The picture panes and the search picture input: displaying files, the edit box, the browse
// button, the Edit menu's paste and copy commands, drops, and the picture views' mouse commands.

#include "review/PicturePanes.h"
#include "PanesTestSupport.h"
#include "TestSupport.h"
#include "picture/FreeImageLibrary.h"
#include "platform/FileInfo.h"
#include "review/InfoListViews.h"
#include "review/PictureDropTarget.h"
#include "review/PictureView.h"
#include "search/ProgressTexts.h"

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// The text the search edit box holds before any file is chosen. The filename copy command copies
// it as it stands.
const QString NoPictureYet = QStringLiteral("Please select a picture to search for...");

class PicturePanes : public ::testing::Test {
protected:
    // Every test starts with the library loaded; TWithoutFreeImage takes it away only within its
    // own scope.
    void SetUp() override { ASSERT_TRUE(LoadFreeImageLibrary()); }

    TGuiSandbox Sandbox;
    // Temporary pictures go into the sandbox.
    TEnvironmentVariable TempDir{"TMPDIR",
                                 QFile::encodeName(Sandbox.MakeFolder(QStringLiteral("tmp")))};
    TRecordingPrompts Prompts;
    QWidget Window;
    // Panes is built after Prompts and Window, which it is given. S and M are bound right after it
    // and refer into it.
    TPicturePanes Panes{Prompts, &Window};
    const TPicturePanes::TPaneControls& S = Panes.SearchControls();
    const TPicturePanes::TPaneControls& M = Panes.MatchControls();

    // Builds a path under the sandbox home.
    QString File(const QString& Name) const { return Sandbox.Home() + QLatin1Char('/') + Name; }
    QString TempFolder() const { return Sandbox.Home() + QStringLiteral("/tmp"); }
    // Lists the regular, system and hidden files of the temporary folder, sorted, so tests compare
    // whole lists.
    QStringList TempFiles() const {
        QStringList files = QDir(TempFolder()).entryList(QDir::Files | QDir::System | QDir::Hidden);
        files.sort();
        return files;
    }
    // The four information labels of one side: file name, folder, size and dimensions.
    static QStringList Labels(const TPicturePanes::TPaneControls& C) {
        return {C.FileNameValue->text(), C.FolderValue->text(), C.FileSizeValue->text(),
                C.DimensionsValue->text()};
    }
};

// Joins the captions with '|', so a list with a single row reads as that caption alone.
QString TopLevelTexts(const QTreeWidget& List) {
    QStringList texts;
    for (int i = 0; i < List.topLevelItemCount(); ++i)
        texts << List.topLevelItem(i)->text(0);
    return texts.join(u'|');
}

// Red, with green rising from 0 across the width. The top half is opaque and the bottom half has
// alpha 96. For example, 40x30 gives opaque rows 0 to 14 and translucent rows 15 to 29.
QImage Translucent(int Width, int Height) {
    QImage image(Width, Height, QImage::Format_ARGB32);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            image.setPixel(x, y, qRgba(255, x * 255 / Width, 0, y < Height / 2 ? 255 : 96));
    return image;
}

// Encodes the image as PNG in memory, so tests can offer raw file bytes.
QByteArray PngBytes(const QImage& Image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    Image.save(&buffer, "PNG");
    return bytes;
}

// Compared as the views hold them, with premultiplied alpha.
bool SamePixels(const QImage& A, const QImage& B) {
    return A.convertToFormat(QImage::Format_ARGB32_Premultiplied) ==
           B.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Keeps opening a FIFO for writing, so a reader that opens it gets end-of-file instead of
// hanging the test.
class TFifoReleaser {
public:
    explicit TFifoReleaser(const QString& Fifo) : FPath(QFile::encodeName(Fifo)) {
        FThread = std::thread([this] {
            while (!FStop) {
                // The FIFO is opened with O_NONBLOCK so the writer never waits: the open fails
                // while no reader is there. When a reader is there, opening and closing at once
                // lets it see end-of-file.
                const int fd = ::open(FPath.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    ::close(fd);
                // Polls every 20 ms until the destructor sets FStop.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    // Stops and joins the thread before the members it reads are destroyed.
    ~TFifoReleaser() {
        FStop = true;
        FThread.join();
    }

private:
    QByteArray FPath;
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

// Picks a command of the next pop-up menu as a person would, once the menu is open.
void ChooseFromNextMenu(const QString& Text, QStringList* Seen = nullptr) {
    // Queued to the event loop, so it runs inside the menu's own loop after the press that opens
    // the menu. With no open pop-up it does nothing.
    QTimer::singleShot(0, [Text, Seen] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            // Records every action text when a list is given, even when no action matches.
            if (Seen)
                *Seen << action->text();
            if (action->text() == Text)
                chosen = action;
        }
        if (chosen) {
            menu->setActiveAction(chosen);
            QTest::keyClick(menu, Qt::Key_Return);
        }
        // Closes the menu in every case, so a missing command cannot leave the test waiting inside
        // the menu.
        menu->close();
    });
}

} // namespace

TEST_F(PicturePanes, DisplayFillsEachSideForItsFile) {
    // The folder name holds a space.
    const QString jpeg = WriteCameraJpeg(File(QStringLiteral("camera shots/cam.jpg")), 96, 64);
    QImage alpha = Translucent(40, 30);
    const QString png = File(QStringLiteral("plain.png"));
    ASSERT_TRUE(alpha.save(png));

    Panes.DisplaySearchPicture(jpeg);
    EXPECT_EQ(Panes.CurrentSearchFileName(), jpeg);
    // The folder label ends in a slash, and the size label is the program's size text for the
    // file's length.
    EXPECT_EQ(Labels(S), QStringList({"cam.jpg", Sandbox.Home() + "/camera shots/",
                                      FileSizeText(FileSizeOf(jpeg)), "96 x 64 x 24 bits"}));
    EXPECT_EQ(S.View->Picture().size(), QSize(96, 64));
    const QStringList exif = TopLevelTexts(*S.ExifList).split(u'|');
    ASSERT_GE(exif.size(), 4);
    EXPECT_EQ(exif.mid(0, 4),
              QStringList({"General", "   Byte order", "Main IFD", "   Loaded cleanly"}));
    const auto make = S.ExifList->findItems(QStringLiteral("   Camera make"), Qt::MatchExactly);
    ASSERT_EQ(make.size(), 1);
    EXPECT_EQ(make[0]->text(1), QStringLiteral("Lookwise Cam"));
    // The media information comes in groups; the picture's own group names its format.
    ASSERT_GE(S.DetailsList->topLevelItemCount(), 1);
    const auto format =
        S.DetailsList->findItems(QStringLiteral("Format"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_FALSE(format.isEmpty());
    EXPECT_EQ(format[0]->text(1), QStringLiteral("JPEG"));
    // A non-null parent shows that Format sits inside a group, not at the top.
    EXPECT_NE(format[0]->parent(), nullptr);

    // The other side shows its own file, and the search side stays as it was.
    Panes.DisplayMatchPicture(png);
    EXPECT_EQ(Panes.CurrentMatchFileName(), png);
    // The translucent PNG reads as 32 bits, while the camera JPEG reads as 24.
    EXPECT_EQ(M.DimensionsValue->text(), QStringLiteral("40 x 30 x 32 bits"));
    EXPECT_EQ(TopLevelTexts(*M.ExifList), QStringLiteral("No Exif metadata found."));
    EXPECT_TRUE(SamePixels(M.View->Picture(), alpha));
    // Showing the match leaves the search side as it was.
    EXPECT_EQ(Panes.CurrentSearchFileName(), jpeg);
    EXPECT_EQ(S.DimensionsValue->text(), QStringLiteral("96 x 64 x 24 bits"));

    EXPECT_EQ(S.PageControl->tabText(0), QStringLiteral("Picture preview"));
    EXPECT_EQ(S.PageControl->tabText(1), QStringLiteral("EXIF information"));
    EXPECT_EQ(S.PageControl->tabText(2), QStringLiteral("Media information"));
    EXPECT_EQ(M.GroupBox->title(), QStringLiteral(" Picture information: "));
    EXPECT_EQ(S.View->toolTip(),
              QStringLiteral("Double-click the picture to open the file in the system default "
                             "application, right mouse button click for the context menu."));
}

TEST_F(PicturePanes, AnUndecodableFileLeavesNoPictureBehind) {
    const QString good = WriteTestPicture(File(QStringLiteral("good.png")), 30, 20);
    const QString bad = File(QStringLiteral("bad.jpg"));
    WriteAll(bad, "not a picture at all");
    Panes.DisplayMatchPicture(good);
    ASSERT_TRUE(M.View->HasPicture());

    // After a failed decode the view no longer has a picture. The labels give name, folder and
    // size, where the 20-character text gives "20 Byte", but "..." for dimensions.
    Panes.DisplayMatchPicture(bad);
    EXPECT_FALSE(M.View->HasPicture());
    EXPECT_EQ(Labels(M), QStringList({"bad.jpg", Sandbox.Home() + "/", "20 Byte", "..."}));
    EXPECT_EQ(Panes.CurrentMatchFileName(), bad);
    EXPECT_EQ(TopLevelTexts(*M.ExifList), QStringLiteral("No Exif metadata found."));
    // So copying the match picture finds nothing to copy.
    Prompts.Answers = {TModalResult::Cancel};
    Panes.CopyMatchPictureToClipboard1Click();
    ASSERT_EQ(Prompts.Questions.size(), 1u);
    EXPECT_EQ(Prompts.Questions[0].Text, QStringLiteral("Match picture is empty."));
}

TEST_F(PicturePanes, OnlyRegularFilesAreShownOrOpened) {
    TShellOpenCatcher catcher;
    const QString good = WriteTestPicture(File(QStringLiteral("good.png")), 30, 20);
    const QString folder = Sandbox.MakeFolder(QStringLiteral("folder.jpg"));
    const QString fifo = File(QStringLiteral("fifo.jpg"));
    // A FIFO with a picture extension; the releaser keeps any open of it from blocking.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    TFifoReleaser releaser(fifo);

    Panes.DisplaySearchPicture(good);
    const QStringList shown = Labels(S);
    // A missing file, a folder, the FIFO and an empty name. None of them replaces the shown good
    // file, and a double-click opens nothing even with the name in the edit box.
    for (const QString& name : {File(QStringLiteral("missing.png")), folder, fifo, QString()}) {
        Panes.DisplaySearchPicture(name);
        Panes.SetSearchEditText(name);
        QTest::mouseDClick(S.View, Qt::LeftButton);
        EXPECT_EQ(Labels(S), shown) << name.toStdString();
        EXPECT_EQ(Panes.CurrentSearchFileName(), good);
        EXPECT_TRUE(S.View->HasPicture());
    }
    // Not one of the four names reached the desktop.
    EXPECT_TRUE(catcher.Urls.empty());
}

TEST_F(PicturePanes, EditBoxShowsItsFileOnEnterAndOnLeavingEvenUnchanged) {
    // The edit box and a second line edit share the window, so focus can leave the box.
    QVBoxLayout column(&Window);
    column.addWidget(Panes.SearchInput());
    QLineEdit other;
    column.addWidget(&other);
    Window.show();
    Window.activateWindow();
    // Focus events are only delivered once the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));

    QSignalSpy changed(&Panes, &TPicturePanes::SearchEditTextChanged);
    EXPECT_EQ(Panes.SearchEditText(), NoPictureYet);
    const QString a = WriteTestPicture(File(QStringLiteral("a.png")), 30, 20);

    QLineEdit* edit = Panes.EditBox();
    edit->setFocus();
    edit->clear();
    // Typing emits a change for each key, but nothing is shown until Enter.
    QTest::keyClicks(edit, a);
    // The session sees every change as it happens.
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_EQ(changed.last().at(0).toString(), a);
    EXPECT_EQ(Panes.CurrentSearchFileName(), QString());
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(Panes.CurrentSearchFileName(), a);
    EXPECT_EQ(S.DimensionsValue->text(), QStringLiteral("30 x 20 x 24 bits"));

    // The file changes on disk; leaving the box with the same text shows it anew.
    WriteTestPicture(a, 50, 40);
    // Moving focus away shows the file again although the text is the same, so the new 50x40
    // appears.
    other.setFocus();
    EXPECT_FALSE(edit->hasFocus());
    EXPECT_EQ(S.DimensionsValue->text(), QStringLiteral("50 x 40 x 24 bits"));
    WriteTestPicture(a, 60, 40);
    edit->setFocus();
    // The keypad's Enter acts like Return.
    QTest::keyClick(edit, Qt::Key_Enter);
    EXPECT_EQ(S.DimensionsValue->text(), QStringLiteral("60 x 40 x 24 bits"));

    // A name of a missing file stays in the box and shows nothing.
    const QString missing = File(QStringLiteral("none.png"));
    edit->setText(missing);
    // setText emits the change signal too, not only typing.
    EXPECT_EQ(changed.last().at(0).toString(), missing);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(Panes.SearchEditText(), missing);
    // The earlier file stays current.
    EXPECT_EQ(Panes.CurrentSearchFileName(), a);
}

TEST_F(PicturePanes, BrowseButtonSetsTheBoxAndShowsTheChosenFile) {
    const QString a = WriteTestPicture(File(QStringLiteral("chosen.png")), 30, 20);
    // The first dialog is cancelled with an empty name and changes nothing; the second returns the
    // file.
    Prompts.FileNames = {QString(), a};
    QTest::mouseClick(Panes.BrowseButton(), Qt::LeftButton);
    EXPECT_EQ(Panes.SearchEditText(), NoPictureYet);
    QTest::mouseClick(Panes.BrowseButton(), Qt::LeftButton);
    EXPECT_EQ(Panes.SearchEditText(), a);
    EXPECT_EQ(Panes.CurrentSearchFileName(), a);
    // Each click opened its own file dialog.
    EXPECT_EQ(Prompts.FileDialogs.size(), 2);
}

TEST_F(PicturePanes, PastedPictureBecomesTheSearchPictureInOneTemporaryPng) {
    // Runs once with the library and once with it unloaded, and the paste must work both times.
    for (const bool withLibrary : {true, false}) {
        SCOPED_TRACE(withLibrary ? "with the picture library" : "without the picture library");
        std::optional<TWithoutFreeImage> without;
        if (!withLibrary)
            without.emplace();
        // Two widths, so the second paste has to replace the first temporary file rather than add
        // one.
        for (const int width : {24, 36}) {
            const QImage picture = Translucent(width, 18);
            QGuiApplication::clipboard()->setImage(picture);
            Panes.PasteSearchPictureFromClipboard1Click();
            const QString temp = Panes.TempFileNameSearch();
            EXPECT_EQ(QFileInfo(temp).absolutePath(), TempFolder());
            // The temporary file is named tmp*.tmp in the folder TMPDIR names, yet it holds PNG
            // bytes.
            EXPECT_TRUE(QFileInfo(temp).fileName().startsWith(QLatin1String("tmp")));
            EXPECT_TRUE(temp.endsWith(QLatin1String(".tmp")));
            EXPECT_TRUE(ReadAll(temp).startsWith("\x89PNG")) << temp.toStdString();
            EXPECT_TRUE(SamePixels(QImage(temp, "PNG"), picture));
            EXPECT_EQ(Panes.SearchEditText(), temp);
            EXPECT_EQ(Panes.CurrentSearchFileName(), temp);
            // Pasting again replaces the previous temporary file.
            EXPECT_EQ(TempFiles(), QStringList({QFileInfo(temp).fileName()}));
        }
        // Dimensions are only checked while the library is loaded, after the second, 36-pixel-wide
        // paste.
        if (withLibrary) {
            EXPECT_EQ(S.DimensionsValue->text(), QStringLiteral("36 x 18 x 32 bits"));
        }
    }
    EXPECT_TRUE(Prompts.Questions.empty());
}

TEST_F(PicturePanes, PasteRefusesNonPicturesAndReportsAMissingTemporaryFolder) {
    // One scripted answer for each of the two errors expected.
    Prompts.Answers = {TModalResult::Cancel, TModalResult::OK};
    QGuiApplication::clipboard()->setText(QStringLiteral("just text"));
    Panes.PasteSearchPictureFromClipboard1Click();
    ASSERT_EQ(Prompts.Questions.size(), 1u);
    EXPECT_EQ(Prompts.Questions[0].Text,
              QStringLiteral("Unable to paste from clipboard, clipboard content is not a picture "
                             "or is not supported."));
    EXPECT_EQ(Prompts.Questions[0].Kind, TMessageKind::Error);
    EXPECT_EQ(Prompts.Questions[0].Buttons, mbCancel);

    // Not a folder, so no file can be made in it.
    const QString notAFolder = File(QStringLiteral("not a folder"));
    WriteAll(notAFolder, "x");
    // TMPDIR names a regular file for the rest of this test.
    TEnvironmentVariable gone("TMPDIR", QFile::encodeName(notAFolder));
    QGuiApplication::clipboard()->setImage(Translucent(8, 8));
    Panes.PasteSearchPictureFromClipboard1Click();
    ASSERT_EQ(Prompts.Questions.size(), 2u);
    EXPECT_TRUE(Prompts.Questions[1].Text.startsWith(
        QStringLiteral("Could not create a temporary file in ") + notAFolder));
    EXPECT_EQ(Prompts.Questions[1].Kind, TMessageKind::Error);
    // The failed paste leaves the box and the current file as they were and leaves no temporary
    // file.
    EXPECT_EQ(Panes.SearchEditText(), NoPictureYet);
    EXPECT_EQ(Panes.CurrentSearchFileName(), QString());
    EXPECT_TRUE(TempFiles().isEmpty());
}

TEST_F(PicturePanes, CopyCommandsPutPicturesAndNamesOnTheClipboard) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // With nothing shown, both picture copies fail and each one asks once.
    Prompts.Answers = {TModalResult::Cancel, TModalResult::Cancel};
    Panes.CopySearchPictureToClipboard1Click();
    Panes.CopyMatchPictureToClipboard1Click();
    ASSERT_EQ(Prompts.Questions.size(), 2u);
    EXPECT_EQ(Prompts.Questions[0].Text,
              QStringLiteral("Could not copy search picture to clipbaord, as no picture is "
                             "loaded."));
    EXPECT_EQ(Prompts.Questions[1].Text, QStringLiteral("Match picture is empty."));
    for (const auto& q : Prompts.Questions) {
        EXPECT_EQ(q.Kind, TMessageKind::Error);
        EXPECT_EQ(q.Buttons, mbCancel);
    }

    // With no file chosen, the search filename copy takes the box's placeholder text, while the
    // match filename copy empties the clipboard.
    Panes.CopySearchPictureFilenameToClipboard1Click();
    EXPECT_EQ(clipboard->text(), NoPictureYet);
    clipboard->setText(QStringLiteral("x"));
    Panes.CopyMatchPictureFilenameToClipboard1Click();
    EXPECT_EQ(clipboard->text(), QString());

    // At 20x10, row 8 lies in the translucent half and row 2 in the opaque half.
    const QImage picture = Translucent(20, 10);
    const QString png = File(QStringLiteral("alpha.png"));
    ASSERT_TRUE(picture.save(png));
    const QString other = WriteTestPicture(File(QStringLiteral("other.png")), 12, 12, 4);
    Panes.DisplayMatchPicture(png);
    Panes.DisplaySearchPicture(other);
    Panes.CopyMatchPictureToClipboard1Click();
    const QMimeData* data = clipboard->mimeData();
    ASSERT_NE(data, nullptr);
    // The image data keeps its alpha.
    EXPECT_TRUE(SamePixels(qvariant_cast<QImage>(data->imageData()), picture));
    QImage overWhite;
    // The BMP data is the picture flattened onto white.
    ASSERT_TRUE(overWhite.loadFromData(data->data(QStringLiteral("image/bmp")), "BMP"));
    ASSERT_EQ(overWhite.size(), picture.size());
    EXPECT_EQ(overWhite.pixel(2, 2), picture.pixel(2, 2)); // opaque: unchanged
    const QColor blended = overWhite.pixelColor(15, 8);    // alpha 96 over white
    EXPECT_EQ(blended.alpha(), 255);
    EXPECT_EQ(blended.red(), 255);
    // Blue starts at 0, so over white it becomes 255 minus the alpha, which is 159. Red is 255 and
    // stays 255.
    EXPECT_NEAR(blended.blue(), 255 - 96, 2);

    Panes.CopySearchPictureToClipboard1Click();
    // The search copy gives the search file's pixels.
    EXPECT_TRUE(SamePixels(clipboard->image(), QImage(other)));
    Panes.CopyMatchPictureFilenameToClipboard1Click();
    EXPECT_EQ(clipboard->text(), png);
    // The search filename copy takes the edit box's text, so the box is set first.
    Panes.SetSearchEditText(other);
    Panes.CopySearchPictureFilenameToClipboard1Click();
    EXPECT_EQ(clipboard->text(), other);
    // Nothing after the first two failures asked a question.
    EXPECT_EQ(Prompts.Questions.size(), 2u);
}

TEST_F(PicturePanes, EditMenuHasTheFiveCommands) {
    QMenu menu;
    Panes.FillEditMenu(&menu);
    QStringList texts;
    // Separators are skipped; only the command texts and their order are checked.
    for (const QAction* a : menu.actions())
        if (!a->isSeparator())
            texts << a->text();
    EXPECT_EQ(
        texts,
        QStringList({"Paste Search Picture From Clipboard", "Copy Search Picture To Clipboard",
                     "Copy Search Picture Filename To Clipboard", "Copy Match Picture To Clipboard",
                     "Copy Match Picture Filename To Clipboard"}));
}

TEST_F(PicturePanes, DroppedFilesShowTheFirstOnTheirSide) {
    const QString a = WriteTestPicture(File(QStringLiteral("a.png")), 30, 20, 1);
    const QString b = WriteTestPicture(File(QStringLiteral("b.png")), 40, 20, 2);
    const QString c = WriteTestPicture(File(QStringLiteral("c.png")), 50, 20, 3);
    const QString text = File(QStringLiteral("notes.txt"));
    WriteAll(text, "plain words");

    // Three URLs dropped on the search tabs: only the first is taken.
    std::unique_ptr<QMimeData> three(FileUrlsMimeData({a, b, c}));
    ASSERT_TRUE(SendDrop(S.PageControl, QPoint(5, 5), *three));
    EXPECT_EQ(Panes.SearchEditText(), a);
    EXPECT_EQ(Panes.CurrentSearchFileName(), a);

    std::unique_ptr<QMimeData> one(FileUrlsMimeData({b}));
    // A drop on the match group box fills the match side only.
    ASSERT_TRUE(SendDrop(M.GroupBox, QPoint(5, 5), *one));
    EXPECT_EQ(Panes.CurrentMatchFileName(), b);
    EXPECT_EQ(Panes.SearchEditText(), a);
    EXPECT_EQ(Panes.CurrentSearchFileName(), a);

    // A file the picture library does not know is still named and shown.
    std::unique_ptr<QMimeData> notes(FileUrlsMimeData({text}));
    ASSERT_TRUE(SendDrop(S.GroupBox, QPoint(5, 5), *notes));
    EXPECT_EQ(Panes.SearchEditText(), text);
    EXPECT_EQ(Panes.CurrentSearchFileName(), text);
    EXPECT_EQ(S.DimensionsValue->text(), QStringLiteral("..."));

    // Remote addresses are not fetched: a drag offering nothing else is refused.
    QMimeData remote;
    remote.setUrls({QUrl(QStringLiteral("http://pictures.invalid/x.png"))});
    EXPECT_FALSE(SendDrop(M.PageControl, QPoint(5, 5), remote));
    // The match side keeps b and no temporary file was made.
    EXPECT_EQ(Panes.CurrentMatchFileName(), b);
    EXPECT_TRUE(TempFiles().isEmpty());
}

TEST_F(PicturePanes, DropsOnTheEditBoxGoWhereDropsOnTheSearchPaneGo) {
    QLineEdit* edit = Panes.EditBox();
    const QString a = WriteTestPicture(File(QStringLiteral("a.png")), 30, 20, 1);
    const QString b = WriteTestPicture(File(QStringLiteral("b.png")), 40, 20, 2);

    // File managers offer the path as text beside the URL; the box takes the file, not the text
    // at the cursor.
    std::unique_ptr<QMimeData> files(FileUrlsMimeData({a, b}));
    // The text names a as a file URL, while the cursor sits inside the box's current text.
    files->setText(QUrl::fromLocalFile(a).toString());
    edit->setCursorPosition(3);
    ASSERT_TRUE(SendDrop(edit, QPoint(5, 5), *files));
    // The box holds the first file's path alone, not text inserted at the cursor.
    EXPECT_EQ(edit->text(), a);
    EXPECT_EQ(Panes.CurrentSearchFileName(), a);
    EXPECT_EQ(S.DimensionsValue->text(), QStringLiteral("30 x 20 x 24 bits"));
    // A drop on the edit box leaves the match side empty.
    EXPECT_EQ(Panes.CurrentMatchFileName(), QString());

    // Picture data lands in the search side's temporary file.
    QMimeData image;
    image.setImageData(MakeTestPicture(20, 14, 5));
    // Image data without URLs goes into the search side's temporary file.
    ASSERT_TRUE(SendDrop(edit, QPoint(5, 5), image));
    EXPECT_FALSE(Panes.TempFileNameSearch().isEmpty());
    EXPECT_EQ(edit->text(), Panes.TempFileNameSearch());
    EXPECT_EQ(S.DimensionsValue->text(), QStringLiteral("20 x 14 x 24 bits"));

    // Plain text and remote addresses are refused and change nothing.
    QMimeData text;
    text.setText(b);
    // Plain text is refused even when it names a real file.
    EXPECT_FALSE(SendDrop(edit, QPoint(5, 5), text));
    QMimeData remote;
    remote.setUrls({QUrl(QStringLiteral("http://pictures.invalid/x.png"))});
    remote.setText(QStringLiteral("http://pictures.invalid/x.png"));
    EXPECT_FALSE(SendDrop(edit, QPoint(5, 5), remote));
    // The box still names the temporary file from the image drop.
    EXPECT_EQ(edit->text(), Panes.TempFileNameSearch());
    EXPECT_TRUE(Prompts.Questions.empty());
}

TEST_F(PicturePanes, DroppedPictureDataGoesIntoTheSidesTemporaryFile) {
    const QImage first = Translucent(16, 12);
    const QImage second = MakeTestPicture(20, 14, 5);
    const QByteArray firstPng = PngBytes(first);
    const QString file = WriteTestPicture(File(QStringLiteral("f.png")), 10, 10);

    // Picture file bytes are kept as they came.
    QMimeData bytes;
    // Raw PNG bytes offered under the image/png type.
    bytes.setData(QStringLiteral("image/png"), firstPng);
    ASSERT_TRUE(SendDrop(M.PageControl, QPoint(5, 5), bytes));
    const QString matchTemp = Panes.TempFileNameMatch();
    // The match temporary file holds exactly the bytes offered, not a new encoding.
    EXPECT_EQ(ReadAll(matchTemp), firstPng);
    EXPECT_EQ(Panes.CurrentMatchFileName(), matchTemp);
    // The search box still shows its placeholder.
    EXPECT_EQ(Panes.SearchEditText(), NoPictureYet);
    EXPECT_EQ(M.DimensionsValue->text(), QStringLiteral("16 x 12 x 32 bits"));

    // Image data is stored as PNG.
    QMimeData image;
    image.setImageData(second);
    // Image data is written out as PNG, so pixels are compared rather than bytes.
    ASSERT_TRUE(SendDrop(S.GroupBox, QPoint(5, 5), image));
    const QString searchTemp = Panes.TempFileNameSearch();
    EXPECT_TRUE(SamePixels(QImage(searchTemp, "PNG"), second));
    EXPECT_EQ(Panes.SearchEditText(), searchTemp);
    EXPECT_EQ(Panes.CurrentSearchFileName(), searchTemp);

    // All three at once: files, then bytes, then image data; the last one is shown, and each
    // side keeps one temporary file of its own.
    std::unique_ptr<QMimeData> all(FileUrlsMimeData({file}));
    all->setData(QStringLiteral("image/png"), firstPng);
    all->setImageData(second);
    // Files, then bytes, then image data are handled in that order, so the image data ends up
    // shown.
    ASSERT_TRUE(SendDrop(S.PageControl, QPoint(5, 5), *all));
    const QString lastTemp = Panes.TempFileNameSearch();
    // The search side gets a new temporary file name. The earlier one is gone, since only the
    // match file and the last search file remain.
    EXPECT_NE(lastTemp, searchTemp);
    EXPECT_TRUE(SamePixels(QImage(lastTemp, "PNG"), second));
    EXPECT_EQ(Panes.SearchEditText(), lastTemp);
    EXPECT_EQ(Panes.CurrentSearchFileName(), lastTemp);
    QStringList expected{QFileInfo(matchTemp).fileName(), QFileInfo(lastTemp).fileName()};
    expected.sort();
    EXPECT_EQ(TempFiles(), expected);
    EXPECT_TRUE(Prompts.Questions.empty());
}

TEST_F(PicturePanes, DoubleClickOpensAndRightClickShowsTheFileMenu) {
    TShellOpenCatcher catcher;
    const QString a = WriteTestPicture(File(QStringLiteral("a.png")), 30, 20, 1);
    const QString b = WriteTestPicture(File(QStringLiteral("b.png")), 30, 20, 2);
    Panes.DisplayMatchPicture(b);
    // The search view opens what the edit box names, the match view what it shows.
    Panes.SetSearchEditText(a);
    QTest::mouseDClick(S.View, Qt::LeftButton);
    // The two double-clicks give two URLs, in order.
    QTest::mouseDClick(M.View, Qt::LeftButton);
    ASSERT_EQ(catcher.Urls.size(), 2u);
    EXPECT_EQ(catcher.Urls[0].toLocalFile(), a);
    EXPECT_EQ(catcher.Urls[1].toLocalFile(), b);

    QStringList menuTexts;
    // Set up before the press, because the press opens the menu and the queued chooser runs inside
    // it.
    ChooseFromNextMenu(QStringLiteral("&Copy path"), &menuTexts);
    // Cleared, so the path found on the clipboard can only come from the chosen command.
    QGuiApplication::clipboard()->clear();
    QTest::mousePress(M.View, Qt::RightButton);
    EXPECT_TRUE(menuTexts.contains(QStringLiteral("&Copy path")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), b);

    // A file renamed through the menu is followed by its pane and by the edit box.
    Panes.DisplaySearchPicture(a);
    // The scripted answer to the rename prompt.
    Prompts.Inputs = {QStringLiteral("renamed.png")};
    ChooseFromNextMenu(QStringLiteral("&Rename..."));
    QTest::mousePress(S.View, Qt::RightButton);
    const QString renamed = File(QStringLiteral("renamed.png"));
    EXPECT_TRUE(QFileInfo::exists(renamed));
    // The search side and the edit box both follow the new name.
    EXPECT_EQ(Panes.CurrentSearchFileName(), renamed);
    EXPECT_EQ(Panes.SearchEditText(), renamed);
    EXPECT_EQ(S.FileNameValue->text(), QStringLiteral("renamed.png"));

    // Without a shown file a view has no menu to show.
    QFile::remove(renamed);
    QTest::mousePress(S.View, Qt::RightButton);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(PicturePanes, ScreenReadersHearCaptionsAndValues) {
    const QString png = WriteTestPicture(File(QStringLiteral("seen.png")), 30, 20);
    Panes.DisplayMatchPicture(png);
    // Reads an object's accessible name, or empty when it has no interface.
    const auto name = [](QObject* Object) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(Object);
        return a ? a->text(QAccessible::Name) : QString();
    };
    // Value labels are heard together with their caption, and a side without a file says "...".
    EXPECT_EQ(name(M.FileNameValue), QStringLiteral("File name: seen.png"));
    EXPECT_EQ(name(M.DimensionsValue), QStringLiteral("Dimensions: 30 x 20 x 24 bits"));
    EXPECT_EQ(name(S.FileNameValue), QStringLiteral("File name: ..."));
    EXPECT_EQ(name(M.ExifList), QStringLiteral("Match picture EXIF information"));
    EXPECT_EQ(name(S.DetailsList), QStringLiteral("Search picture media information"));
    // The tab names are read from the accessible children of the tab bar.
    QAccessibleInterface* tabs = QAccessible::queryAccessibleInterface(S.PageControl->tabBar());
    ASSERT_NE(tabs, nullptr);
    QStringList tabNames;
    for (int i = 0; i < tabs->childCount(); ++i)
        tabNames << tabs->child(i)->text(QAccessible::Name);
    EXPECT_TRUE(tabNames.contains(QStringLiteral("EXIF information")))
        << tabNames.join('|').toStdString();
    // Each side says which picture it shows, to the eye and to screen readers.
    for (const auto* c : {&S, &M}) {
        EXPECT_TRUE(c->Caption->isVisibleTo(c->PageControl));
        EXPECT_EQ(c->PageControl->cornerWidget(Qt::TopRightCorner), c->Caption);
    }
    EXPECT_EQ(name(S.Caption), QStringLiteral("Search picture"));
    EXPECT_EQ(name(M.Caption), QStringLiteral("Match picture"));
}
