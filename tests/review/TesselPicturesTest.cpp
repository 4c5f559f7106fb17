// The results list driven as a user and the window drive it: entries and their late parts,
// selection by mouse and keys, type-to-find, rename, the file menu, wheel, memory bounds and the
// accessibility tree. The list's clock is a variable, so animations end when a test says so.

#include "review/TesselPictures.h"
#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "picture/FreeImageLibrary.h"
#include "platform/SystemInfo.h"
#include "search/ProgressTexts.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <set>
#include <sys/stat.h>

namespace {

// Starts the program and waits up to 60 seconds for it. The result is true only if it exited
// normally with code 0, so a tool that is not installed, fails to start, times out or reports an
// error yields false and the caller's ASSERT stops the test.
bool RunTool(const QString& Program, const QStringList& Arguments) {
    QProcess p;
    p.start(Program, Arguments);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Each test gets a fresh sandbox folder, a shown list wired to scripted prompts, and a clock
// variable the list reads. Tests push time forward by raising Clock and calling UpdateDisplay, so
// fades, glides and the type-to-find buffer end exactly when a test says so.
class TesselPicturesTest : public ::testing::Test {
protected:
    // The clock is installed before any entry exists, so every animation start time is read from
    // Clock. Showing and activating the widget lets QTest key and mouse events reach it. At scale
    // 1.0, 1400 pixels fit two columns, since two need 1226 and three need 1831; AddGrid checks
    // that two columns come out.
    void SetUp() override {
        Folder = Sandbox.MakeFolder(QStringLiteral("cards"));
        List = std::make_unique<TTesselPictures>(Prompts);
        // The lambda reads the member on every call, so a later "Clock += n" is seen by the list
        // at once.
        List->SetClock([this] { return Clock; });
        List->setFrameShape(QFrame::NoFrame);
        List->resize(1400, 700);
        List->show();
        List->activateWindow();
    }

    // The seed varies the pixels, so pictures of the same size still differ; the returned path is
    // the file that was written.
    QString Picture(const QString& Name, int Width = 100, int Height = 50, int Seed = 0) {
        return WriteTestPicture(Folder + QLatin1Char('/') + Name, Width, Height, Seed);
    }
    // Adds pictures and takes every entry and part in, thumbnails included.
    void Add(const QStringList& Files) {
        // Every file must be accepted; a refusal stops the helper before Settle runs, and the
        // failure names the file.
        for (const QString& f : Files)
            ASSERT_TRUE(List->AddItem(f)) << f.toStdString();
        Settle();
    }
    // Loader threads deliver parts through the in-queue, so the helper alternates taking parts in
    // with short waits. It stops once no loader work is left and the queue is empty, or after 20
    // seconds. The last ParseInQueue takes in anything delivered after the final check, and
    // EndAnimations finishes any fade or glide the new parts started.
    void Settle() {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 20000) {
            List->ParseInQueue();
            // A missing pool counts as having no work left, the same as an idle one.
            TPictureLoaderPool* pool = List->LoaderPool();
            // Both conditions are needed: an idle pool can still have parts waiting in the queue,
            // and an empty queue can still have loaders decoding.
            if ((!pool || pool->WorkToDo() == 0) && List->InQueue().Count() == 0)
                break;
            QTest::qWait(2);
        }
        List->ParseInQueue();
        EndAnimations();
    }
    // 1000 ms is longer than the 300 ms fades the tests rely on, so one call completes any running
    // animation. UpdateDisplay then applies the new time.
    void EndAnimations() {
        Clock += 1000;
        List->UpdateDisplay(false);
    }
    // ItemRect is relative to the scrolled view, since adding TopPosition gives content
    // coordinates elsewhere, so this centre is a viewport point that a mouse click can use.
    QPoint CardPoint(int Index) const { return List->ItemRect(Index).center(); }
    // A point of the list where no card lies.
    QPoint EmptyPoint() const {
        // In the two-column layout the cards end at x = 1208, so a point 3 pixels inside the right
        // edge of a 1400-wide viewport lies beside every card.
        return QPoint(List->viewport()->width() - 3, List->viewport()->height() - 3);
    }
    // An index of -1 clicks the empty point instead of a card.
    void Click(int Index, Qt::MouseButton Button = Qt::LeftButton,
               Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
        QTest::mouseClick(List->viewport(), Button, Modifiers,
                          Index < 0 ? EmptyPoint() : CardPoint(Index));
    }
    // The set is built from EntrySelected for each entry, independently of SelCount and
    // CurrentIndex, so tests can check that all three agree.
    std::set<int> SelectedSet() const {
        std::set<int> s;
        for (int i = 0; i < List->Count(); ++i)
            if (List->EntrySelected(i))
                s.insert(i);
        return s;
    }
    // Equal cards, two columns: 0 1 / 2 3 / 4 5 / ...
    void AddGrid(int Count) {
        // A 100 x 50 picture is not enlarged, so its card gets the 120-pixel minimum height and
        // every grid card is the same size. The seed i makes each file different.
        QStringList files;
        for (int i = 0; i < Count; ++i)
            files << Picture(QStringLiteral("grid %1.png").arg(i), 100, 50, i);
        Add(files);
        // The grid tests' expected indices assume two columns.
        ASSERT_EQ(List->MultiColumnCount(), 2);
    }

    // Members are destroyed in reverse order, so List goes first, before Prompts and the sandbox
    // folder it was given.
    TGuiSandbox Sandbox;
    TScriptedPrompts Prompts;
    QString Folder;
    // The starting value is in milliseconds; only its changes matter to the animations.
    int64_t Clock = 1000;
    std::unique_ptr<TTesselPictures> List;
};

} // namespace

// Three formats follow one entry from queue to finished card: a JPEG with EXIF tags, a small PNG,
// and a TIFF that has no header probe.
TEST_F(TesselPicturesTest, AnEntryArrivesWithItsTextsThenItsThumbnailSizeAndExifSummary) {
    const QString jpeg = Picture(QStringLiteral("camera.jpg"), 640, 480, 3);
    // Writes camera, exposure, author and flash tags into the JPEG with exiftool, so the card can
    // build its EXIF summary; the test needs the tool installed.
    ASSERT_TRUE(RunTool("exiftool",
                        {"-q", "-overwrite_original", "-Make=Norvelt", "-Model=NV 300",
                         "-FNumber=2.8", "-ISO=200", "-ExifIFD:Flash#=1", "-Artist=K. Nord",
                         "-Copyright=Norvelt", "-FocalLength=35", "-ExposureTime=1/250", jpeg}));
    const QString png = Picture(QStringLiteral("small.png"), 100, 50);
    const QString tiff = Folder + QStringLiteral("/scan.tif");
    // ImageMagick's convert writes a 300 x 200 TIFF, used as a format whose size only decoding
    // reveals.
    ASSERT_TRUE(RunTool("convert", {"-size", "300x200", "gradient:red-blue", tiff}));

    // AddItem only queues the entry. It is not listed until ParseInQueue takes it in, but
    // CountWithQueued already includes it.
    ASSERT_TRUE(List->AddItem(jpeg));
    EXPECT_EQ(List->Count(), 0);
    EXPECT_EQ(List->CountWithQueued(), 1);
    List->ParseInQueue();
    ASSERT_EQ(List->Count(), 1);

    // Before the loaders delivered anything: the texts and the height from the header.
    const TTesselItem& entry = *List->Item(0);
    QStringList texts;
    for (const auto& t : entry.TextItems)
        texts << t->Text;
    // Six text items make up the card. The sixth is only checked for being non-empty.
    ASSERT_EQ(texts.size(), 6);
    EXPECT_EQ(texts.mid(0, 5),
              (QStringList{"camera.jpg", Folder + "/", "JPEG - JFIF Compliant (lossy)",
                           "Loading...", FileSizeText(QFileInfo(jpeg).size())}));
    EXPECT_FALSE(texts[5].isEmpty());
    // The header probe already knows 640 x 480. Fitting it into 256 x 256 scales by 256/640 = 0.4,
    // giving 256 x 192, and 192 + 46 gives a card height of 238 before any pixel is decoded.
    EXPECT_EQ(entry.Height, 192 + 46);
    const TResultEntryData before = List->EntryData(0);
    EXPECT_EQ(before.FileName, jpeg);
    EXPECT_EQ(QSize(before.Width, before.Height), QSize(640, 480));
    // DecodedWidth stays 0 until a loader has decoded the picture.
    EXPECT_EQ(before.DecodedWidth, 0);

    // Adding and settling the other two files also waits for the JPEG's loader, so its late parts
    // are in place afterwards.
    Add({png, tiff});
    ASSERT_EQ(List->Count(), 3);
    // The "Loading..." text at index 3 is replaced by the size the decoder found.
    EXPECT_EQ(entry.TextItems[3]->Text, QStringLiteral("640 x 480"));
    ASSERT_EQ(entry.PictureItems.size(), 1u);
    EXPECT_EQ(entry.PictureItems[0]->LogicalSize, QSize(256, 192));
    EXPECT_FALSE(entry.PictureItems[0]->Bitmap.isNull());
    const TResultEntryData after = List->EntryData(0);
    EXPECT_EQ(QSize(after.DecodedWidth, after.DecodedHeight), QSize(640, 480));
    // The EXIF summary arrives as one multi-line item, checked line by line below.
    ASSERT_EQ(entry.TextMultiLineItems.size(), 1u);
    const QStringList exif = entry.TextMultiLineItems[0]->Text;
    EXPECT_TRUE(exif.contains("Camera make: Norvelt")) << exif.join('|').toStdString();
    EXPECT_TRUE(exif.contains("Author: K. Nord"));
    EXPECT_TRUE(exif.contains("Flash fired: Yes"));

    // A small picture is not enlarged; its card has the minimum height and no EXIF text.
    const TTesselItem& small = *List->Item(1);
    // 50 + 46 = 96 is below the minimum, so the card is raised to 120.
    EXPECT_EQ(small.Height, 120);
    EXPECT_EQ(small.PictureItems[0]->LogicalSize, QSize(100, 50));
    EXPECT_EQ(small.TextItems[3]->Text, QStringLiteral("100 x 50"));
    EXPECT_TRUE(small.TextMultiLineItems.empty());

    // A format without a header probe: the default height, 0 x 0 recorded, size from decoding.
    const TTesselItem& scan = *List->Item(2);
    // Without a probe the card gets the default 260, and the recorded header size stays 0 x 0
    // while the decoded size is filled in.
    EXPECT_EQ(scan.Height, 260);
    EXPECT_EQ(List->EntryData(2).Width, 0);
    EXPECT_EQ(List->EntryData(2).Height, 0);
    EXPECT_EQ(scan.TextItems[3]->Text, QStringLiteral("300 x 200"));
    EXPECT_EQ(List->EntryData(2).DecodedWidth, 300);
}

// Only regular picture files are taken. A FIFO, a folder, a missing path, a text file and an empty
// path are refused before anything is queued, while a symbolic link to a picture is followed and
// accepted.
TEST_F(TesselPicturesTest, AddItemTakesOnlyRegularPictureFiles) {
    const QString fifo = Folder + QStringLiteral("/pipe.jpg");
    // Creates a named pipe with a picture extension, mode 0600; the test fails at once if it
    // cannot be made.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString text = Folder + QStringLiteral("/notes.txt");
    WriteAll(text, "not a picture at all");
    const QString picture = Picture(QStringLiteral("real.png"));
    const QString link = Folder + QStringLiteral("/link.png");
    // On Unix, QFile::link creates a symbolic link.
    ASSERT_TRUE(QFile::link(picture, link));

    // Opening the FIFO to probe it would block here for good.
    EXPECT_FALSE(List->AddItem(fifo));
    EXPECT_FALSE(List->AddItem(Folder));
    EXPECT_FALSE(List->AddItem(Folder + QStringLiteral("/missing.png")));
    EXPECT_FALSE(List->AddItem(text));
    EXPECT_FALSE(List->AddItem(QString()));
    // None of the refused paths may leave anything in the queue.
    EXPECT_EQ(List->CountWithQueued(), 0);
    EXPECT_TRUE(List->AddItem(link));
    EXPECT_EQ(List->CountWithQueued(), 1);
}

// ListedOrQueued and CountWithQueued cover entries in all three states: still queued, listed, and
// fading out after a clear.
TEST_F(TesselPicturesTest, EntriesStillQueuedCountAsListed) {
    const QString a = Picture(QStringLiteral("a.png")), b = Picture(QStringLiteral("b.png"));
    ASSERT_TRUE(List->AddItem(a));
    // A second match of the same file in the same tick is recognised before any take-in.
    EXPECT_TRUE(List->ListedOrQueued(a));
    EXPECT_FALSE(List->ListedOrQueued(b));
    EXPECT_EQ(List->CountWithQueued(), 1);
    ASSERT_TRUE(List->AddItem(b));
    // A single ParseInQueue takes in only the first entry here, so b is still queued yet already
    // counts as listed.
    List->ParseInQueue();
    EXPECT_EQ(List->Count(), 1);
    EXPECT_EQ(List->CountWithQueued(), 2);
    EXPECT_TRUE(List->ListedOrQueued(b));
    Settle();
    EXPECT_EQ(List->Count(), 2);
    EXPECT_EQ(List->CountWithQueued(), 2);

    // Fading cards still count until they are gone.
    List->Clear(true);
    EXPECT_EQ(List->CountWithQueued(), 2);
    // 299 ms into the fade both cards remain; one more millisecond, 300 in all, removes them.
    Clock += 299;
    List->UpdateDisplay(false);
    EXPECT_EQ(List->Count(), 2);
    Clock += 1;
    List->UpdateDisplay(false);
    EXPECT_EQ(List->Count(), 0);
    EXPECT_EQ(List->CountWithQueued(), 0);
    EXPECT_FALSE(List->ListedOrQueued(a));

    // Clearing also forgets entries that never left the queue.
    ASSERT_TRUE(List->AddItem(a));
    // Clear(false) acts at once and also drops an entry that is still queued.
    List->Clear(false);
    EXPECT_EQ(List->CountWithQueued(), 0);
    EXPECT_FALSE(List->ListedOrQueued(a));
}

// Late parts are matched to their entry by parent pointer and GUID together, so a recycled address
// or a foreign GUID cannot attach a part to the wrong card.
TEST_F(TesselPicturesTest, LatePartsOfRemovedEntriesAreDropped) {
    Add({Picture(QStringLiteral("old.png"))});
    const TTesselItem* old = List->Item(0);
    const QUuid oldGuid = old->GUID;
    // Builds a text part for slot 0, the file name slot, addressed to the given parent and GUID.
    const auto part = [](const TTesselItem* Parent, const QUuid& Guid, const QString& Text) {
        auto text = std::make_unique<TTesselItemText>();
        text->Parent = Parent;
        text->ParentGUID = Guid;
        text->Index = 0;
        text->Text = Text;
        return text;
    };
    // Clear(false) destroys the old entry, so the new entry may reuse its memory address.
    List->Clear(false);
    Add({Picture(QStringLiteral("new.png"), 100, 50, 5)});
    ASSERT_EQ(List->Count(), 1);
    TTesselItem* fresh = List->Item(0);

    // A part made for the removed entry: its address may well be the new entry's now.
    List->InQueue().Add(part(old, oldGuid, QStringLiteral("stale")));
    // The new entry's address with a GUID that is not its own.
    List->InQueue().Add(part(fresh, QUuid::createUuid(), QStringLiteral("impostor")));
    // Both bad parts must leave the queue and be discarded; the new card's name stays "new.png".
    List->ParseInQueue();
    List->ParseInQueue();
    EXPECT_EQ(List->InQueue().Count(), 0);
    EXPECT_EQ(fresh->TextItems[0]->Text, QStringLiteral("new.png"));
    // The real owner's part is attached.
    List->InQueue().Add(part(fresh, fresh->GUID, QStringLiteral("renamed.png")));
    List->ParseInQueue();
    EXPECT_EQ(fresh->TextItems[0]->Text, QStringLiteral("renamed.png"));

    // A new search while thumbnails are loading: the old cards fade out and what their
    // loaders still deliver never reaches the new cards.
    QStringList batch;
    // Large JPEGs keep the loaders busy, so the clear below happens while thumbnails are still
    // being decoded.
    for (int i = 0; i < 6; ++i)
        batch << Picture(QStringLiteral("batch %1.jpg").arg(i), 900, 700, i);
    for (const QString& f : batch)
        ASSERT_TRUE(List->AddItem(f));
    // Takes the entries in without waiting for their thumbnails, leaving loader work pending.
    for (int i = 0; i < 7; ++i)
        List->ParseInQueue();
    // The old cards start fading while their loaders may still deliver parts.
    List->Clear(true);
    ASSERT_TRUE(List->AddItem(Picture(QStringLiteral("after.png"), 100, 50, 9)));
    Settle();
    Clock += 300;
    List->UpdateDisplay(false);
    // Only the new card remains, with exactly one picture and its own size text, so nothing from
    // the old batch reached it.
    ASSERT_EQ(List->Count(), 1);
    EXPECT_EQ(List->EntryData(0).FileName, Folder + QStringLiteral("/after.png"));
    EXPECT_EQ(List->Item(0)->PictureItems.size(), 1u);
    EXPECT_EQ(List->Item(0)->TextItems[3]->Text, QStringLiteral("100 x 50"));
}

// Left-click rules for plain, Shift and Ctrl clicks on a five-card grid, then the order of
// selection reports and the hover mark.
TEST_F(TesselPicturesTest, MouseSelectionRules) {
    AddGrid(5);
    struct TClick {
        int Index; // -1: where no card lies
        Qt::KeyboardModifiers Modifiers;
    };
    struct TCase {
        const char* Name;
        std::vector<TClick> Clicks;
        std::set<int> Selected;
        int Current;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier, shift = Qt::ShiftModifier,
                                ctrl = Qt::ControlModifier;
    // Shift selects the range from the current entry to the clicked one, inclusive and in either
    // direction, adds it to what was selected, and makes the clicked card current. With no current
    // entry it selects just the clicked card. A Ctrl-click on the current card leaves no current
    // entry.
    const TCase cases[] = {
        {"plain", {{2, none}}, {2}, 2},
        {"plain replaces", {{1, none}, {3, none}}, {3}, 3},
        {"shift down", {{1, none}, {3, shift}}, {1, 2, 3}, 3},
        {"shift up", {{4, none}, {1, shift}}, {1, 2, 3, 4}, 1},
        {"shift on the current entry", {{2, none}, {2, shift}}, {2}, 2},
        {"shift without a current entry", {{4, shift}}, {4}, 4},
        {"shift keeps the rest", {{0, none}, {2, ctrl}, {4, shift}}, {0, 2, 3, 4}, 4},
        {"ctrl adds", {{1, none}, {3, ctrl}}, {1, 3}, 3},
        {"ctrl takes the current away", {{1, none}, {3, ctrl}, {3, ctrl}}, {1}, -1},
        {"empty space clears", {{1, none}, {3, ctrl}, {-1, none}}, {}, -1},
    };
    for (const TCase& c : cases) {
        // Clearing also removes the current entry, which the "shift without a current entry" case
        // depends on.
        List->ClearSelection();
        for (const TClick& click : c.Clicks)
            Click(click.Index, Qt::LeftButton, click.Modifiers);
        EXPECT_EQ(SelectedSet(), c.Selected) << c.Name;
        EXPECT_EQ(List->CurrentIndex(), c.Current) << c.Name;
        EXPECT_EQ(List->SelCount(), int(c.Selected.size())) << c.Name;
    }

    // Every change is reported after it happened.
    List->ClearSelection();
    std::vector<std::pair<int, bool>> events;
    // The callback checks that the entry's state has already changed when it is reported.
    List->OnItemSelect = [&](int32_t Index, bool Selected) {
        events.emplace_back(Index, Selected);
        EXPECT_EQ(List->EntrySelected(Index), Selected);
    };
    Click(1);
    Click(4);
    Click(4, Qt::LeftButton, ctrl);
    // A plain click on card 4 reports card 1's deselection before card 4's selection; the
    // Ctrl-click then reports card 4 going off.
    EXPECT_EQ(events,
              (std::vector<std::pair<int, bool>>{{1, true}, {1, false}, {4, true}, {4, false}}));

    // The pointer over a card marks it; leaving the list takes the mark away.
    QMouseEvent move(QEvent::MouseMove, QPointF(CardPoint(3)),
                     List->viewport()->mapToGlobal(QPointF(CardPoint(3))), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(List->viewport(), &move);
    EXPECT_EQ(List->HotItem(), List->Item(3));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(List->viewport(), &leave);
    EXPECT_EQ(List->HotItem(), nullptr);
}

TEST_F(TesselPicturesTest, KeysMoveSelectFindAndRemove) {
    // With 10 equal cards the layout is five rows of two.
    AddGrid(10); // 0 1 / 2 3 / 4 5 / 6 7 / 8 9, each card 120 high, rows 130 apart
    // A view 250 high shows about two rows, so paging and scrolling into view have effect.
    List->resize(1400, 250);
    QApplication::processEvents();
    struct TCase {
        int Current; // -1: none
        int Top;
        Qt::Key Key;
        int Expected; // current afterwards
    };
    // Rows start at 8, 138, 268, 398 and 528. From the top at 0, paging down lands in card 2,
    // which spans 138 to 257 and holds the view's bottom edge at 250. From the top at 8 the view
    // ends at 258, inside the 10-pixel gap before row 268, so PageDown goes to the last card.
    // Moves that have nowhere to go keep the current card, and arrow keys without a current card
    // do nothing.
    const TCase cases[] = {
        {0, 0, Qt::Key_Right, 1},    {0, 0, Qt::Key_Down, 2},      {3, 0, Qt::Key_Left, 2},
        {3, 0, Qt::Key_Up, 1},       {9, 400, Qt::Key_Down, 9},    {1, 0, Qt::Key_Right, 1},
        {-1, 0, Qt::Key_Down, -1},   {5, 0, Qt::Key_Home, 0},      {2, 0, Qt::Key_End, 9},
        {0, 0, Qt::Key_PageDown, 2}, // the card just below the view at the current card's left
        {4, 200, Qt::Key_PageUp, 2}, // the card just above the view
        {2, 8, Qt::Key_PageDown, 9}, // only spacing there: the last card
        {-1, 0, Qt::Key_PageUp, 0},  // nothing above: the first card
        {4, 0, Qt::Key_Return, 4},   {4, 0, Qt::Key_Backspace, 4},
    };
    for (const TCase& c : cases) {
        List->ClearSelection();
        if (c.Current >= 0)
            List->SetEntrySelected(c.Current, true);
        // The scroll position is set before the key, because PageUp and PageDown work from the
        // visible page.
        List->verticalScrollBar()->setValue(c.Top);
        QTest::keyClick(List.get(), c.Key);
        EXPECT_EQ(List->CurrentIndex(), c.Expected) << c.Current << " key " << c.Key;
        EXPECT_EQ(SelectedSet(), c.Expected < 0 ? std::set<int>{} : std::set<int>{c.Expected})
            << c.Current << " key " << c.Key;
        // After a move the new current card must be at least partly in view, with its top-left or
        // bottom-left corner in the viewport.
        if (c.Expected >= 0 && c.Expected != c.Current) {
            const QRect shown = List->ItemRect(c.Expected);
            EXPECT_TRUE(List->viewport()->rect().contains(shown.topLeft()) ||
                        List->viewport()->rect().contains(shown.bottomLeft()))
                << "scrolled into view " << c.Expected;
        }
    }

    // Ctrl+A selects all ten cards and makes the last one current.
    QTest::keyClick(List.get(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(List->SelCount(), 10);
    EXPECT_EQ(List->CurrentIndex(), 9);

    // Delete removes the selected cards after their fade; the files stay.
    List->ClearSelection();
    // With nothing selected, Delete does nothing, even after the animations are finished.
    QTest::keyClick(List.get(), Qt::Key_Delete); // nothing selected: nothing happens
    EndAnimations();
    EXPECT_EQ(List->Count(), 10);
    List->SetEntrySelected(1, true);
    List->SetEntrySelected(3, true);
    const QString removed = List->EntryData(1).FileName;
    // Delete clears the selection and the current entry at once. The cards fade for 300 ms and are
    // removed, their files stay on disk, and their names are forgotten by ListedOrQueued.
    QTest::keyClick(List.get(), Qt::Key_Delete);
    EXPECT_EQ(List->CurrentIndex(), -1);
    EXPECT_EQ(List->SelCount(), 0);
    Clock += 299;
    List->UpdateDisplay(false);
    EXPECT_EQ(List->Count(), 10);
    Clock += 1;
    List->UpdateDisplay(false);
    EXPECT_EQ(List->Count(), 8);
    EXPECT_TRUE(QFileInfo::exists(removed));
    EXPECT_FALSE(List->ListedOrQueued(removed));
    // The card that was third is second now, at its new place.
    EXPECT_EQ(List->EntryData(1).FileName, Folder + QStringLiteral("/grid 2.png"));
    // ItemRect is relative to the view, so adding TopPosition gives the content position. Here
    // that is 8 + 595 + 10 = 613 in the first row, the second column's top.
    EXPECT_EQ(List->ItemRect(1).topLeft() + QPoint(0, List->TopPosition()), QPoint(613, 8));
}

TEST_F(TesselPicturesTest, EachCardIsPaintedWhereItLiesAfterScrollingAndRemovals) {
    // 700 pixels cannot hold two 595-wide cards with their spacing, which needs 1226, so the cards
    // form one column.
    List->resize(700, 300);
    QApplication::processEvents();
    // Solid pictures, one colour per card, so a pixel tells which card was painted there.
    std::vector<QRgb> colours;
    QStringList files;
    for (int i = 0; i < 8; ++i) {
        // Hues 45 degrees apart give eight distinct solid colours.
        colours.push_back(QColor::fromHsv(i * 45, 255, 255).rgb());
        QImage solid(100, 50, QImage::Format_RGB32);
        solid.fill(QColor(colours.back()));
        files << Folder + QStringLiteral("/solid %1.png").arg(i);
        ASSERT_TRUE(solid.save(files.back()));
    }
    Add(files);
    ASSERT_EQ(List->MultiColumnCount(), 1);
    // The middle of a 100 x 50 thumbnail centred in the 260-pixel column of a 120-pixel card.
    const auto thumbnailColour = [&](const QImage& Shot, int Index) {
        const QPoint p = List->ItemRect(Index).topLeft() + QPoint(130, 21 + 35 + 25);
        // A point outside the captured view yields 0, which matches none of the colours.
        return Shot.rect().contains(p) ? Shot.pixel(p) : QRgb(0);
    };
    // grab() paints the viewport into a pixmap now, so each shot reflects the current clock and
    // layout.
    const auto shot = [&] { return List->viewport()->grab().toImage(); };

    // Card 4 is placed 20 pixels below the top of the view, with card 5 under it.
    List->verticalScrollBar()->setValue(List->ItemRect(4).top() - 20);
    EndAnimations();
    QImage image = shot();
    EXPECT_EQ(thumbnailColour(image, 4), colours[4]);
    EXPECT_EQ(thumbnailColour(image, 5), colours[5]);

    // Card 2 goes: while the cards below glide up and once they are in place, each shows its
    // own picture at its own place.
    List->DeleteEntry(2);
    EndAnimations();
    ASSERT_EQ(List->Count(), 7);
    EXPECT_EQ(List->EntryData(4).FileName, files[5]);
    // 100 ms into the glide, the card now at index 4 must not yet be painted at its final place.
    Clock += 100;
    image = shot();
    EXPECT_NE(thumbnailColour(image, 4), colours[5]) << "still on its way";
    EndAnimations();
    image = shot();
    EXPECT_EQ(thumbnailColour(image, 4), colours[5]);
    EXPECT_EQ(thumbnailColour(image, 5), colours[6]);
}

// Type-to-find keeps a buffer that restarts after a pause of 2000 ms or more: 1999 ms continues it
// and 2000 ms starts afresh.
TEST_F(TesselPicturesTest, TypeToFindWithItsTwoSecondBuffer) {
    Add({Picture(QStringLiteral("apple.png")), Picture(QStringLiteral("Apricot.png")),
         Picture(QStringLiteral("banana.png")), Picture(QStringLiteral("avocado.png"))});
    const auto type = [&](const QString& Keys, int64_t After) {
        Clock += After;
        QTest::keyClicks(List.get(), Keys);
    };
    // "a" with no current entry searches from the top and finds apple.
    type("a", 0);
    EXPECT_EQ(List->CurrentIndex(), 0); // no current entry: from the top
    type("p", 500);
    EXPECT_EQ(List->CurrentIndex(), 0); // "ap": the current entry still matches
    // "apr" matches Apricot regardless of letter case, 1999 ms after the previous key.
    type("r", 1999);
    EXPECT_EQ(List->CurrentIndex(), 1); // "apr", in any letter case
    // After a full 2000 ms the buffer is just "a". The search starts after the current entry, 1,
    // passes banana at 2, and stops at avocado at 3.
    type("a", 2000);
    EXPECT_EQ(List->CurrentIndex(), 3); // a fresh "a" looks after the current entry
    type("a", 2500);
    EXPECT_EQ(List->CurrentIndex(), 0); // ... and wraps round
    type("B", 3000);
    EXPECT_EQ(List->CurrentIndex(), 2);
    type("x", 3000);
    EXPECT_EQ(List->CurrentIndex(), 2); // no match: nothing changes
    EXPECT_EQ(List->SelCount(), 1);
}

// F2 rename on the current card: invalid names, a name already taken, Escape, success, and a file
// that vanished meanwhile.
TEST_F(TesselPicturesTest, RenameInPlaceRefusesBadNamesAndShowsFailures) {
    const QString file = Picture(QStringLiteral("holiday.png"));
    const QString taken = Picture(QStringLiteral("taken.png"), 100, 50, 2);
    const QByteArray takenBytes = ReadAll(taken);
    Add({file, taken});
    List->SetEntrySelected(0, true);

    // Opens the editor with F2, enters the name and finishes with the given key. It returns false
    // if no editor appeared.
    const auto rename = [&](const QString& Name, Qt::Key Finish) {
        QTest::keyClick(List.get(), Qt::Key_F2);
        QLineEdit* editor = List->RenameEditor();
        if (!editor)
            return false;
        editor->setText(Name);
        QTest::keyClick(editor, Finish);
        return true;
    };

    // The box holds the name with the part before the extension selected.
    QTest::keyClick(List.get(), Qt::Key_F2);
    ASSERT_TRUE(List->RenameEditor());
    EXPECT_EQ(List->RenameEditor()->text(), QStringLiteral("holiday.png"));
    EXPECT_EQ(List->RenameEditor()->selectedText(), QStringLiteral("holiday"));
    QTest::keyClick(List->RenameEditor(), Qt::Key_Escape);
    EXPECT_EQ(List->RenameEditor(), nullptr);

    // Each bad name is refused with an error prompt, so a rename needs a single plain name that is
    // not "." or "..", has no slash or NUL, and is not already taken.
    for (const QString& bad :
         {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("sub/x.png"),
          QStringLiteral("x") + QChar(0) + QStringLiteral(".png"), QStringLiteral("taken.png")}) {
        // The OK answer is queued before the rename so the scripted error prompt can be dismissed.
        Prompts.Answers.push_back(TModalResult::OK);
        const size_t asked = Prompts.Questions.size();
        ASSERT_TRUE(rename(bad, Qt::Key_Return)) << bad.toStdString();
        ASSERT_EQ(Prompts.Questions.size(), asked + 1) << bad.toStdString();
        EXPECT_EQ(Prompts.Questions.back().Kind, TMessageKind::Error);
        EXPECT_TRUE(QFileInfo::exists(file));
        EXPECT_EQ(List->EntryData(0).FileName, file);
        EXPECT_EQ(List->Item(0)->TextItems[0]->Text, QStringLiteral("holiday.png"));
    }
    // The refused rename onto an existing name left that file's bytes untouched.
    EXPECT_EQ(ReadAll(taken), takenBytes);

    // Escape renames nothing.
    const size_t asked = Prompts.Questions.size();
    ASSERT_TRUE(rename(QStringLiteral("other.png"), Qt::Key_Escape));
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(Prompts.Questions.size(), asked);

    // A successful rename moves the file and updates the entry's path, its name text and the
    // listed-name lookup, which now knows the new path and forgets the old one.
    ASSERT_TRUE(rename(QStringLiteral("summer.png"), Qt::Key_Return));
    const QString renamed = Folder + QStringLiteral("/summer.png");
    EXPECT_TRUE(QFileInfo::exists(renamed));
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(List->EntryData(0).FileName, renamed);
    EXPECT_EQ(List->Item(0)->TextItems[0]->Text, QStringLiteral("summer.png"));
    EXPECT_TRUE(List->ListedOrQueued(renamed));
    EXPECT_FALSE(List->ListedOrQueued(file));

    // A file that went away meanwhile: the failure is shown, the entry stays.
    ASSERT_TRUE(QFile::remove(renamed));
    Prompts.Answers.push_back(TModalResult::OK);
    ASSERT_TRUE(rename(QStringLiteral("winter.png"), Qt::Key_Return));
    EXPECT_EQ(Prompts.Questions.back().Kind, TMessageKind::Error);
    EXPECT_EQ(List->EntryData(0).FileName, renamed);

    // The middle button renames the card it clicks.
    Click(1, Qt::MiddleButton);
    ASSERT_TRUE(List->RenameEditor());
    EXPECT_EQ(List->RenameEditor()->text(), QStringLiteral("taken.png"));
    QTest::keyClick(List->RenameEditor(), Qt::Key_Escape);
}

// The context menu and the middle-button rename act only when a card is current, whether the
// action comes from a mouse button or the menu key.
TEST_F(TesselPicturesTest, RightAndMiddleButtonsNeedACurrentEntry) {
    const QString file = Picture(QStringLiteral("one.png"));
    Add({file, Picture(QStringLiteral("two.png"), 100, 50, 1)});
    // Clicks with each button; reports whether a menu came up (and closes it).
    const auto menuAfter = [&](int Index, Qt::MouseButton Button,
                               Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
        bool shown = false;
        QTimer::singleShot(100, List.get(), [&] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                shown = true;
                popup->close();
            }
        });
        Click(Index, Button, Modifiers);
        QTest::qWait(150);
        return shown;
    };

    // A right click on empty space shows no menu, and a middle click there opens no editor.
    EXPECT_FALSE(menuAfter(-1, Qt::RightButton));
    Click(-1, Qt::MiddleButton);
    EXPECT_EQ(List->RenameEditor(), nullptr);

    // A right click on a card makes it current and shows its menu.
    EXPECT_TRUE(menuAfter(0, Qt::RightButton));
    EXPECT_EQ(List->CurrentIndex(), 0);
    // Ctrl with the right button takes the current card out of the selection: no menu.
    EXPECT_FALSE(menuAfter(0, Qt::RightButton, Qt::ControlModifier));
    EXPECT_EQ(List->CurrentIndex(), -1);
    Click(0);
    Click(0, Qt::MiddleButton, Qt::ControlModifier);
    EXPECT_EQ(List->RenameEditor(), nullptr);

    // The keyboard's menu key opens the menu of the current card, and nothing without one.
    const auto menuKey = [&] {
        bool shown = false;
        QTimer::singleShot(100, List.get(), [&] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                shown = true;
                popup->close();
            }
        });
        // A keyboard-reason context event; the expected outcome depends on whether a current card
        // exists.
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5),
                                List->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(List.get(), &event);
        QTest::qWait(150);
        return shown;
    };
    EXPECT_FALSE(menuKey());
    List->SetEntrySelected(1, true);
    EXPECT_TRUE(menuKey());
    List->ClearSelection();

    // The menu's trash command removes the card with the file.
    Prompts.Answers.push_back(TModalResult::Yes);
    // Finds the menu entry whose text mentions trash and triggers it with Return.
    QTimer::singleShot(100, List.get(), [] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
            for (QAction* a : menu->actions())
                if (a->text().contains(QStringLiteral("trash"))) {
                    menu->setActiveAction(a);
                    QTest::keyClick(menu, Qt::Key_Return);
                }
    });
    Click(0, Qt::RightButton);
    QTest::qWait(150);
    // The file is gone at once; the card leaves after its fade.
    EXPECT_FALSE(QFileInfo::exists(file));
    EndAnimations();
    ASSERT_EQ(List->Count(), 1);
    EXPECT_EQ(List->Item(0)->TextItems[0]->Text, QStringLiteral("two.png"));
}

// Each wheel notch of 120 units scrolls by the view height divided by 12 in integer division, as
// WheelStep(611) is 50. Scrolling is clamped to 0 and to the scroll bar's maximum.
TEST_F(TesselPicturesTest, WheelScrollsATwelfthOfThePage) {
    AddGrid(10);
    List->resize(1400, 240);
    QApplication::processEvents();
    const int page = List->viewport()->height();
    const int maximum = List->verticalScrollBar()->maximum();
    ASSERT_GT(maximum, 0);
    // A negative delta, the wheel turned toward the user, scrolls down.
    SendWheel(List->viewport(), QPoint(50, 50), -120);
    EXPECT_EQ(List->TopPosition(), page / 12);
    SendWheel(List->viewport(), QPoint(50, 50), 120);
    SendWheel(List->viewport(), QPoint(50, 50), 120);
    EXPECT_EQ(List->TopPosition(), 0);
    // A hundred notches overshoot, so the position must stop at the maximum.
    for (int i = 0; i < 100; ++i)
        SendWheel(List->viewport(), QPoint(50, 50), -120);
    EXPECT_EQ(List->TopPosition(), maximum);
    // A high-resolution wheel adds up to a notch.
    List->verticalScrollBar()->setValue(0);
    // Half a notch does not scroll; a second half completes the notch and scrolls one step.
    SendWheel(List->viewport(), QPoint(50, 50), -60);
    EXPECT_EQ(List->TopPosition(), 0);
    SendWheel(List->viewport(), QPoint(50, 50), -60);
    EXPECT_EQ(List->TopPosition(), page / 12);
}

// Clicking the expand button of a card whose EXIF lines overflow grows the card, pushes the card
// placed below it down by the same amount, and a second click restores both.
TEST_F(TesselPicturesTest, ExifTextExpandsAndCollapsesTheCard) {
    const QString jpeg = Picture(QStringLiteral("detailed.jpg"), 640, 480, 3);
    ASSERT_TRUE(RunTool("exiftool",
                        {"-q", "-overwrite_original", "-Make=Norvelt", "-Model=NV 300",
                         "-FNumber=2.8", "-ISO=200", "-ExifIFD:Flash#=1", "-Artist=K. Nord",
                         "-Copyright=Norvelt", "-FocalLength=35", "-ExposureTime=1/250", jpeg}));
    Add({jpeg, Picture(QStringLiteral("a.png")), Picture(QStringLiteral("below.png"))});
    const int collapsed = List->Item(0)->Height;
    const QRect button = List->ExpandButtonRect(0);
    // The button exists only when there are more lines than the card shows; the small PNG card has
    // none.
    ASSERT_FALSE(button.isNull()); // more lines than the card shows
    EXPECT_TRUE(List->ExpandButtonRect(1).isNull());
    const QPoint below = List->ItemRect(2).topLeft();

    QTest::mouseClick(List->viewport(), Qt::LeftButton, Qt::NoModifier, button.center());
    EndAnimations();
    const int expanded = List->Item(0)->Height;
    EXPECT_GT(expanded, collapsed);
    // The card below moves by exactly the growth of the expanded card.
    EXPECT_EQ(List->ItemRect(2).topLeft(), below + QPoint(0, expanded - collapsed));

    QTest::mouseClick(List->viewport(), Qt::LeftButton, Qt::NoModifier,
                      List->ExpandButtonRect(0).center());
    EndAnimations();
    EXPECT_EQ(List->Item(0)->Height, collapsed);
    EXPECT_EQ(List->ItemRect(2).topLeft(), below);
}

// With a zero thumbnail budget, thumbnails of cards scrolled far from view are dropped; seeing the
// card again has them decoded anew.
TEST_F(TesselPicturesTest, FarThumbnailsAreDroppedAndDecodedAgainWhenSeen) {
    List->resize(700, 300);
    QApplication::processEvents();
    const QString file = Picture(QStringLiteral("photo.jpg"), 800, 600, 2);
    QStringList files;
    // The same file is added 14 times, since AddItem accepts repeats.
    for (int i = 0; i < 14; ++i)
        files << file;
    Add(files);
    ASSERT_EQ(List->MultiColumnCount(), 1);
    const int64_t all = List->ThumbnailBytes();
    ASSERT_GT(all, 0);

    // A budget of 0 makes every thumbnail out of view droppable.
    List->SetThumbnailBudget(0);
    List->verticalScrollBar()->setValue(List->verticalScrollBar()->maximum());
    EndAnimations();
    EXPECT_LT(List->ThumbnailBytes(), all);
    EXPECT_TRUE(List->Item(0)->PictureItems[0]->Bitmap.isNull());
    // A dropped card keeps its texts, size and place; only the bitmap is freed, and the card is
    // flagged so it can be reloaded.
    EXPECT_TRUE(List->Item(0)->ThumbnailDropped);
    // The card keeps its place, size and texts.
    EXPECT_EQ(List->Item(0)->TextItems[3]->Text, QStringLiteral("800 x 600"));
    EXPECT_FALSE(List->Item(13)->PictureItems[0]->Bitmap.isNull());

    List->verticalScrollBar()->setValue(0);
    // Painting the visible cards requests the missing thumbnails; Settle then takes the reloaded
    // pictures in.
    List->viewport()->repaint();
    Settle();
    EXPECT_FALSE(List->Item(0)->PictureItems[0]->Bitmap.isNull());
    EXPECT_EQ(List->Item(0)->PictureItems[0]->LogicalSize, QSize(256, 192));
}

// When the list stops taking parts in, the loaders stop once enough decoded pictures are waiting,
// and they resume when taking in starts again.
TEST_F(TesselPicturesTest, LoadersHoldOffWhileManyThumbnailsWaitForTheList) {
    const QString file = Picture(QStringLiteral("many.png"), 300, 200, 4);
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE(List->AddItem(file));
    // Without take-in the loaders stall once enough decoded pictures are waiting.
    QElapsedTimer timer;
    timer.start();
    int32_t last = -1, stable = 0;
    // Polls every 20 ms until the remaining work stays the same for 15 polls in a row, about 300
    // ms, or until 10 seconds pass.
    while (timer.elapsed() < 10000 && stable < 15) {
        const int32_t now = List->LoaderPool()->WorkToDo();
        stable = now == last ? stable + 1 : 0;
        last = now;
        QTest::qWait(20);
    }
    EXPECT_GT(List->LoaderPool()->WorkToDo(), 0);
    // The pictures held in the queue stay within 32 plus the processor count, for example 40 on an
    // 8-processor machine.
    EXPECT_LE(List->InQueue().PicturesHeld(), 32 + ProcessorCount());
    // Taking in lets them go on until every card has its thumbnail.
    Settle();
    ASSERT_EQ(List->Count(), 60);
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(List->Item(i)->PictureItems.size(), 1u) << i;
}

// LoadThumbnail is called directly on the test thread with two queues of its own, so its output
// can be checked part by part.
TEST_F(TesselPicturesTest, ThumbnailsAreDecodedAtTheScreensPixelRatio) {
    const QString file = Picture(QStringLiteral("sharp.png"), 800, 600, 1);
    TTesselThreadMessageQueue parts, reloads;
    TPictureLoaderThreadWork job;
    job.FileName = file;
    // At ratio 2 the 800 x 600 picture is fitted into a 512 x 512 box, giving 512 x 384 pixels,
    // while its logical size stays 256 x 192.
    job.DecodeRatio = 2.0;
    TTesselPictures::LoadThumbnail(job, TPictureLoaderThreadParameters(), parts, reloads);
    auto picture = parts.Pop();
    auto* p = dynamic_cast<TTesselItemPicture*>(picture.get());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Bitmap.size(), QSize(512, 384));
    EXPECT_EQ(p->LogicalSize, QSize(256, 192));
    EXPECT_EQ(p->DecodedSize, QSize(800, 600));
    // The size text follows the picture part, and a file without EXIF data produces no third part.
    auto text = parts.Pop();
    ASSERT_TRUE(dynamic_cast<TTesselItemText*>(text.get()));
    EXPECT_EQ(static_cast<TTesselItemText*>(text.get())->Text, QStringLiteral("800 x 600"));
    EXPECT_EQ(parts.Count(), 0); // no EXIF block, no EXIF text

    // Again after it was dropped: only the picture, to the reload queue.
    job.Reload = true;
    job.DecodeRatio = 1.0;
    TTesselPictures::LoadThumbnail(job, TPictureLoaderThreadParameters(), parts, reloads);
    EXPECT_EQ(parts.Count(), 0);
    auto again = reloads.Pop();
    ASSERT_TRUE(dynamic_cast<TTesselItemPicture*>(again.get()));
    EXPECT_EQ(static_cast<TTesselItemPicture*>(again.get())->Bitmap.size(), QSize(256, 192));

    // A picture that cannot be decoded delivers nothing.
    job.Reload = false;
    job.FileName = Folder + QStringLiteral("/broken.png");
    WriteAll(job.FileName, QByteArray("\x89PNG\r\n\x1a\n broken", 16));
    TTesselPictures::LoadThumbnail(job, TPictureLoaderThreadParameters(), parts, reloads);
    EXPECT_EQ(parts.Count(), 0);
}

// The list appears to screen readers as a List whose children are the cards. Each child has the
// file name as its name and the full path as its description, and supports press and toggle
// actions that change the selection.
TEST_F(TesselPicturesTest, ScreenReadersSeeTheCardsAsAListAndCanSelectThem) {
    const QString a = Picture(QStringLiteral("a.png")), b = Picture(QStringLiteral("b.png"));
    Add({a, b, Picture(QStringLiteral("c.png"))});
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(List.get());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->role(), QAccessible::List);
    ASSERT_EQ(list->childCount(), 3);
    QAccessibleInterface* second = list->child(1);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->role(), QAccessible::ListItem);
    EXPECT_EQ(second->text(QAccessible::Name), QStringLiteral("b.png"));
    EXPECT_EQ(second->text(QAccessible::Description), b);
    EXPECT_TRUE(second->state().selectable);
    EXPECT_FALSE(second->state().selected);
    EXPECT_EQ(list->indexOfChild(second), 1);
    EXPECT_EQ(second->parent(), list);

    ASSERT_TRUE(second->actionInterface());
    // Press selects the card and makes it current; toggle adds another card without dropping the
    // first.
    second->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(List->EntrySelected(1));
    EXPECT_EQ(List->CurrentIndex(), 1);
    EXPECT_TRUE(second->state().selected);
    list->child(2)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(SelectedSet(), (std::set<int>{1, 2}));

    // After the deletion and its fade the accessible children follow the list, with the old index
    // 1 now first.
    List->DeleteEntry(0);
    EndAnimations();
    EXPECT_EQ(list->childCount(), 2);
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), QStringLiteral("b.png"));
}

// With the external picture library unavailable, the list must still be built and Qt's own image
// readers must produce the cards.
TEST(TesselPicturesWithoutPictureLibrary, TheListIsBuiltAndQtReadersMakeTheCards) {
    TGuiSandbox sandbox;
    // The temporary folder is empty, so a library path inside it names a file that does not exist.
    QTemporaryDir missing;
    // The library is unloaded first, and the variable is saved with whether it was set, so both
    // can be restored afterwards.
    UnloadFreeImageLibrary();
    const QByteArray saved = qgetenv("LOOKWISE_FREEIMAGE_LIBRARY");
    const bool hadSaved = qEnvironmentVariableIsSet("LOOKWISE_FREEIMAGE_LIBRARY");
    qputenv("LOOKWISE_FREEIMAGE_LIBRARY", missing.filePath("libmissing.so.3").toLocal8Bit());
    {
        TScriptedPrompts prompts;
        std::unique_ptr<TTesselPictures> list;
        ASSERT_NO_THROW(list = std::make_unique<TTesselPictures>(prompts));
        const QString file = WriteTestPicture(
            sandbox.MakeFolder(QStringLiteral("q")) + QStringLiteral("/plain.png"), 400, 300);
        ASSERT_TRUE(list->AddItem(file));
        QElapsedTimer timer;
        timer.start();
        // Polls until the entry is listed and has its thumbnail, or until 10 seconds pass.
        while (timer.elapsed() < 10000 &&
               (list->Count() == 0 || list->Item(0)->PictureItems.empty())) {
            list->ParseInQueue();
            QTest::qWait(5);
        }
        ASSERT_EQ(list->Count(), 1);
        ASSERT_EQ(list->Item(0)->PictureItems.size(), 1u);
        // The Qt-decoded 400 x 300 picture is fitted to 256 x 192 (scale 0.64), the same as with
        // the library, so the card is 192 + 46 high.
        EXPECT_EQ(list->Item(0)->PictureItems[0]->LogicalSize, QSize(256, 192));
        EXPECT_EQ(list->Item(0)->Height, 192 + 46);
    }
    // The variable is restored to its saved value, or removed if it was not set, and the library
    // is loaded again so later tests have it.
    if (hadSaved)
        qputenv("LOOKWISE_FREEIMAGE_LIBRARY", saved);
    else
        qunsetenv("LOOKWISE_FREEIMAGE_LIBRARY");
    EXPECT_TRUE(LoadFreeImageLibrary());
}
