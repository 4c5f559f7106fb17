#include "SearchTestSupport.h"
#include "TestSupport.h"

#include "picture/PictureLoad.h"
#include "platform/SpecialFolders.h"
#include "platform/SystemInfo.h"
#include "search/DebugLoadCrashFile.h"
#include "search/SearchSession.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder tree of generated pictures: near copies of the search picture, unrelated pictures,
// and files that are no pictures at all.
class SearchSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        Root = Dir.path() + "/pics";
        SearchPicture = Root + "/search.png";
        const QImage original = PatternPicture(0);
        SavePicture(original, SearchPicture);
        SavePicture(Brightened(original, 6), Root + "/near-bright.png");
        SavePicture(original, Root + "/sub/near-jpeg.jpg");
        SavePicture(original.scaled(320, 240), Root + "/sub/deeper/near-big.png");
        for (int seed = 1; seed <= 9; ++seed)
            SavePicture(PatternPicture(seed), Root + QStringLiteral("/other/o%1.png").arg(seed));
        WriteFile(Root + "/not-a-picture.jpg", "plain text");
        WriteFile(Root + "/notes.txt", "plain text");
        Session = std::make_unique<TSearchSession>(Host);
        Session->EditPictureFileName = SearchPicture;
        Session->FileTypes = {{"*.JPG", true}, {"*.PNG", true}};
        Host.NextLocation.Kind = TSearchLocationKind::Folder;
        Host.NextLocation.Folder = Root;
    }
    void TearDown() override { Session.reset(); }

    static void WriteFile(const QString& Path, const QByteArray& Bytes) {
        QDir().mkpath(Path.section('/', 0, -2));
        QFile f(Path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Bytes);
    }

    QSet<QString> ResultNames() const {
        QSet<QString> names;
        for (const QString& r : Host.Results)
            names.insert(QDir(Root).relativeFilePath(r));
        return names;
    }

    // Nothing of a search survives: no thread, no running counter, no picture.
    void ExpectNothingRunningOrHeld() const {
        EXPECT_TRUE(Session->LoadThreads().empty());
        EXPECT_TRUE(Session->CompareThreads().empty());
        EXPECT_EQ(Session->RunningLoadThreads(), 0);
        EXPECT_EQ(Session->RunningCompareThreads(), 0);
        EXPECT_TRUE(Session->SessionPictureObjects().empty());
        EXPECT_FALSE(Session->PicturesLoaded());
        EXPECT_FALSE(Session->Running());
    }

    const QSet<QString> NearCopies{"sub/near-jpeg.jpg", "near-bright.png",
                                   "sub/deeper/near-big.png"};
    TTestSandbox Sandbox; // the configuration folder, crash file and database list
    QTemporaryDir Dir;
    QString Root;
    QString SearchPicture;
    TScriptedHost Host;
    std::unique_ptr<TSearchSession> Session;
};

TEST_F(SearchSessionTest, FolderSearchFindsTheNearCopiesAndLoadsEveryFileOnce) {
    Session->ToolButtonFindClick();

    EXPECT_EQ(ResultNames(), NearCopies);
    EXPECT_EQ(Session->SimilarCount(), 3);
    EXPECT_EQ(Host.Labels[TStatusLabel::SimilarPicturesFound], "3");
    // search.png, 3 near copies, 9 others and the text file named .jpg.
    ASSERT_EQ(Session->SessionFileNames().size(), 14);
    EXPECT_EQ(Host.Labels[TStatusLabel::PicturesFound], "14");
    ASSERT_EQ(Session->SessionPictureObjects().size(), 14u);
    for (qsizetype i = 0; i < Session->SessionFileNames().size(); ++i) {
        const TLumoObject& o = Session->SessionPictureObjects()[size_t(i)];
        EXPECT_EQ(o.FileName,
                  reinterpret_cast<const char16_t*>(Session->SessionFileNames()[i].constData()));
        ASSERT_NE(o.ImageObject, nullptr);
        const bool bad = Session->SessionFileNames()[i].endsWith("not-a-picture.jpg");
        EXPECT_EQ(o.ImageObject->Bitmap.Empty(), bad) << qPrintable(Session->SessionFileNames()[i]);
        if (!bad) {
            EXPECT_EQ(o.ProcessedDimensions.Width, 50);
            EXPECT_NE(o.FileLastModifiedTFileTime, 0u);
        }
    }
    EXPECT_EQ(Session->WorkDone(), 14);
    EXPECT_EQ(Session->LoadIndex(), 14 + ProcessorCount() - 1);
    EXPECT_EQ(Session->MaxDifferentPixels(), 375);
    EXPECT_TRUE(Session->PicturesLoaded());
    EXPECT_TRUE(Session->SaveLastUsedDatabase());

    // The status line tells the stages in order and ends with the duration.
    const QStringList& s = Host.StatusTexts;
    const qsizetype counting = s.indexOf("Counting pictures...");
    const qsizetype init = s.indexOf("Initializing...");
    const qsizetype compare = s.indexOf("Stage 2 of 2 - Comparing pictures...");
    ASSERT_GE(counting, 0);
    EXPECT_GT(init, counting);
    EXPECT_GT(compare, init);
    ASSERT_FALSE(s.isEmpty());
    EXPECT_TRUE(s.last().startsWith("Search completed in 00:00:")) << qPrintable(s.last());
    EXPECT_TRUE(s.last().endsWith("."));
    EXPECT_EQ(Host.StatusBarTexts.last(), s.last());
    EXPECT_EQ(Host.Labels[TStatusLabel::EstimatedTime], "00:00:00");
    EXPECT_EQ(Host.Labels[TStatusLabel::WorkLeft], "0");
    EXPECT_EQ(Host.ProgressPositions.back(), 100);
    for (const QString& text : s)
        if (text.startsWith("Stage 1 of 2 - Loading: ")) {
            EXPECT_LT(s.indexOf(text), compare);
        }
    // The save question comes last, and No keeps the pictures.
    ASSERT_FALSE(Host.Boxes.empty());
    EXPECT_EQ(Host.Boxes.back().Text, "Do you wish to save and add the new picture database to "
                                      "the picture database list?");
    EXPECT_EQ(Host.Boxes.back().Id, TMessageId::SaveNewDataBase);
    EXPECT_EQ(Host.Boxes.back().Kind, TMessageKind::Confirmation);
    EXPECT_EQ(Host.Boxes.back().Buttons, TMessageButtons(mbYes | mbNo));
    EXPECT_EQ(Host.Boxes.size(), 1u);
}

TEST_F(SearchSessionTest, RefusalsAndTheQuickRepeatedSearch) {
    Session->EditPictureFileName = NoSearchPictureText;
    Session->ToolButtonFindClick();
    ASSERT_EQ(Host.Boxes.size(), 1u);
    EXPECT_EQ(Host.Boxes[0].Text,
              "Search for picture not found: Please select a picture to search for...");
    EXPECT_EQ(Host.Boxes[0].Kind, TMessageKind::Error);
    EXPECT_EQ(Host.Boxes[0].Buttons, TMessageButtons(mbCancel));
    EXPECT_EQ(Host.LocationDialogs, 0);
    EXPECT_TRUE(Host.StatusTexts.isEmpty());

    Session->EditPictureFileName = SearchPicture;
    Session->ToolButtonFindClick();
    ASSERT_TRUE(Session->PicturesLoaded());

    // Cancel does nothing at all.
    Host.Boxes.clear();
    Host.StatusTexts.clear();
    Host.Answers[TMessageId::UseLoadedPictures] = TModalResult::Cancel;
    Session->ToolButtonFindClick();
    ASSERT_EQ(Host.Boxes.size(), 1u);
    EXPECT_EQ(Host.Boxes[0].Id, TMessageId::UseLoadedPictures);
    EXPECT_EQ(Host.Boxes[0].Text,
              "A quicker repeated search is possible using the previously loaded pictures. Do you "
              "wish to use the already loaded pictures for the search?");
    EXPECT_EQ(Host.Boxes[0].Kind, TMessageKind::Confirmation);
    EXPECT_EQ(Host.Boxes[0].Buttons, TMessageButtons(mbYes | mbNo | mbCancel));
    EXPECT_TRUE(Host.StatusTexts.isEmpty());
    EXPECT_EQ(Host.Results.size(), 3);

    // Yes runs only the compare stage over the held pictures, and asks nothing more.
    Host.Boxes.clear();
    Host.Answers[TMessageId::UseLoadedPictures] = TModalResult::Yes;
    Session->ToolButtonFindClick();
    EXPECT_EQ(Host.LocationDialogs, 1);
    EXPECT_TRUE(Host.StatusTexts.contains("Comparing pictures..."));
    EXPECT_FALSE(Host.StatusTexts.contains("Counting pictures..."));
    EXPECT_EQ(Host.Boxes.size(), 1u);
    EXPECT_EQ(ResultNames(), NearCopies);
    EXPECT_TRUE(Session->PicturesLoaded());

    // No releases the pictures and shows the location dialog; cancelling it holds nothing, so
    // the next Start does not ask.
    Host.Answers[TMessageId::UseLoadedPictures] = TModalResult::No;
    Host.LocationAccepted = false;
    Session->ToolButtonFindClick();
    EXPECT_EQ(Host.LocationDialogs, 2);
    EXPECT_TRUE(Session->SessionPictureObjects().empty());
    EXPECT_FALSE(Session->PicturesLoaded());
    Host.Boxes.clear();
    Session->ToolButtonFindClick();
    EXPECT_FALSE(Host.Asked(TMessageId::UseLoadedPictures));
    EXPECT_EQ(Host.LocationDialogs, 3);

    // A new compare size makes the held pictures stale: no question either.
    Host.LocationAccepted = true;
    Session->ToolButtonFindClick();
    ASSERT_TRUE(Session->PicturesLoaded());
    Session->SpinEditResampleXChange(40, 40);
    Host.Boxes.clear();
    Session->ToolButtonFindClick();
    EXPECT_FALSE(Host.Asked(TMessageId::UseLoadedPictures));
    EXPECT_EQ(Session->SessionPictureObjects().front().ProcessedDimensions.Width, 40);
    EXPECT_EQ(Session->MaxDifferentPixels(), 240);
}

TEST_F(SearchSessionTest, FolderWithoutPicturesEndsQuietly) {
    QDir().mkpath(Dir.path() + "/empty/sub");
    WriteFile(Dir.path() + "/empty/readme.txt", "text");
    Host.NextLocation.Folder = Dir.path() + "/empty";
    Session->ToolButtonFindClick();
    EXPECT_EQ(Host.StatusTexts.last(), "No pictures found.");
    EXPECT_FALSE(Host.Asked("Do you wish to save"));
    EXPECT_TRUE(Session->SessionFileNames().isEmpty());
    ExpectNothingRunningOrHeld();
    // A search picture that does not load is reported, and the search goes on.
    WriteFile(Dir.path() + "/broken.png", "not a png");
    Session->EditPictureFileName = Dir.path() + "/broken.png";
    Host.NextLocation.Folder = Root;
    Session->ToolButtonFindClick();
    EXPECT_TRUE(Host.Asked("Error while loading picture file: " + Dir.path() + "/broken.png"));
    EXPECT_TRUE(Host.Results.isEmpty());
    EXPECT_TRUE(Host.StatusTexts.last().startsWith("Search completed in "));
}

// Stop confirmed at each phase of a search ends it cleanly.
TEST_F(SearchSessionTest, StopInEveryPhaseLeavesNothingRunningOrHeld) {
    const struct {
        const char* phase;
        std::function<bool(const TSearchSession&, const TScriptedHost&)> now;
        bool loads;
    } phases[] = {
        {"counting",
         [](const TSearchSession&, const TScriptedHost& h) {
             return h.Labels.value(TStatusLabel::CurrentFileName) == "Counting pictures...";
         },
         false},
        {"listing",
         [](const TSearchSession&, const TScriptedHost& h) {
             return h.Labels.value(TStatusLabel::CurrentFileName) == "Initializing...";
         },
         false},
        {"stage 1",
         [](const TSearchSession& s, const TScriptedHost&) { return !s.LoadThreads().empty(); },
         true},
        {"stage 2",
         [](const TSearchSession& s, const TScriptedHost&) { return !s.CompareThreads().empty(); },
         true},
    };
    for (const auto& phase : phases) {
        SCOPED_TRACE(phase.phase);
        TScriptedHost host;
        host.NextLocation = Host.NextLocation;
        host.Answers[TMessageId::AbortProcessing] = TModalResult::Yes;
        TSearchSession session(host);
        session.EditPictureFileName = SearchPicture;
        session.FileTypes = Session->FileTypes;
        bool stopped = false;
        host.OnProcessEvents = [&] {
            if (!stopped && phase.now(session, host)) {
                stopped = true;
                session.ToolButtonStopClick();
            }
        };
        session.ToolButtonFindClick();
        ASSERT_TRUE(stopped);
        EXPECT_TRUE(session.AbortProcessing());
        EXPECT_TRUE(session.LoadThreads().empty());
        EXPECT_TRUE(session.CompareThreads().empty());
        EXPECT_EQ(session.RunningLoadThreads(), 0);
        EXPECT_EQ(session.RunningCompareThreads(), 0);
        EXPECT_TRUE(session.SessionPictureObjects().empty());
        EXPECT_FALSE(session.PicturesLoaded());
        EXPECT_FALSE(session.SaveLastUsedDatabase());
        EXPECT_EQ(host.StatusTexts.last(), "Search aborted.");
        EXPECT_EQ(host.StatusBarTexts.last(), "Search aborted.");
        EXPECT_TRUE(host.StatusTexts.contains("Stopping processing threads, please wait..."));
        EXPECT_EQ(host.ProgressPositions.empty() ? 0 : host.ProgressPositions.back(), 0);
        EXPECT_FALSE(host.Asked("Do you wish to save"));
        if (!phase.loads) {
            EXPECT_EQ(session.LoadIndex(), -1);
            EXPECT_FALSE(host.StatusTexts.contains("Stage 2 of 2 - Comparing pictures..."));
        }
    }
}

// The load stage alone, as a picture database is made from a folder: no search picture is
// needed, nothing is compared and no question is asked; Stop in the load releases everything.
TEST_F(SearchSessionTest, LoadingAFolderWithoutASearchPictureHoldsItsPictures) {
    Session->EditPictureFileName = Dir.path() + "/no-such-picture.png";
    Session->LoadLocationPictures(Root);
    EXPECT_TRUE(Host.Boxes.empty());
    EXPECT_TRUE(Session->PicturesLoaded());
    EXPECT_TRUE(Session->SaveLastUsedDatabase());
    EXPECT_EQ(Session->SearchFolder(), Root);
    EXPECT_TRUE(Session->CompareThreads().empty());
    EXPECT_FALSE(Host.StatusTexts.contains("Stage 2 of 2 - Comparing pictures..."));
    EXPECT_TRUE(Host.StatusTexts.last().startsWith("Pictures loaded in "))
        << qPrintable(Host.StatusTexts.last());
    // Every listed picture file has its object; the one that is no picture has an empty bitmap.
    ASSERT_EQ(Session->SessionFileNames().size(), 14);
    ASSERT_EQ(Session->SessionPictureObjects().size(), 14u);
    int loaded = 0;
    for (const TLumoObject& o : Session->SessionPictureObjects()) {
        ASSERT_NE(o.ImageObject, nullptr);
        if (!o.ImageObject->Bitmap.Empty()) {
            ++loaded;
            EXPECT_EQ(o.ProcessedDimensions.Width, 50);
        }
    }
    EXPECT_EQ(loaded, 13);

    Host.Answers[TMessageId::AbortProcessing] = TModalResult::Yes;
    bool stopped = false;
    Host.OnProcessEvents = [&] {
        if (!stopped && !Session->LoadThreads().empty()) {
            stopped = true;
            Session->ToolButtonStopClick();
        }
    };
    Session->LoadLocationPictures(Root);
    ASSERT_TRUE(stopped);
    EXPECT_TRUE(Session->AbortProcessing());
    ExpectNothingRunningOrHeld();
}

TEST_F(SearchSessionTest, StopWhileIdleAsksAndReleasesTheHeldPictures) {
    Session->ToolButtonFindClick();
    ASSERT_TRUE(Session->PicturesLoaded());
    Host.Boxes.clear();
    Session->ToolButtonStopClick(); // answered No
    ASSERT_EQ(Host.Boxes.size(), 1u);
    EXPECT_EQ(Host.Boxes[0].Buttons, TMessageButtons(mbYes | mbNo));
    EXPECT_TRUE(Session->PicturesLoaded());

    Host.Answers[TMessageId::AbortProcessing] = TModalResult::Yes;
    Session->ToolButtonStopClick();
    EXPECT_EQ(Host.StatusTexts.last(), "Search aborted.");
    ExpectNothingRunningOrHeld();
    Host.Boxes.clear();
    Host.LocationAccepted = false;
    Session->ToolButtonFindClick();
    EXPECT_FALSE(Host.Asked(TMessageId::UseLoadedPictures));
}

TEST_F(SearchSessionTest, DebugModeLoadsOnOneThreadAndLeavesNoCrashFile) {
    const QString crashFile = DebugLoadCrashFileName();
    ASSERT_FALSE(crashFile.isEmpty());
    AppendDebugLine(crashFile, "/left/over/from/an/earlier/crash.jpg");
    ASSERT_TRUE(QFile::exists(crashFile));
    Host.NextLocation.DebugMode = true;
    size_t loadThreads = 0, compareThreads = 0;
    bool leftOverGoneBeforeLoading = false;
    Host.OnProcessEvents = [&] {
        loadThreads = std::max(loadThreads, Session->LoadThreads().size());
        compareThreads = std::max(compareThreads, Session->CompareThreads().size());
        if (Host.Labels.value(TStatusLabel::CurrentFileName) == "Counting pictures...")
            leftOverGoneBeforeLoading = !QFile::exists(crashFile);
    };
    Session->ToolButtonFindClick();
    EXPECT_TRUE(leftOverGoneBeforeLoading);
    EXPECT_EQ(loadThreads, 1u);
    EXPECT_EQ(compareThreads, size_t(ProcessorCount()));
    EXPECT_FALSE(QFile::exists(crashFile));
    EXPECT_EQ(ResultNames(), NearCopies);
}

TEST_F(SearchSessionTest, HostileEntriesAndVanishedFilesDoNotHang) {
    ASSERT_EQ(mkfifo(QFile::encodeName(Root + "/pipe.jpg").constData(), 0600), 0);
    ASSERT_EQ(symlink(QFile::encodeName(Root).constData(),
                      QFile::encodeName(Root + "/sub/loop").constData()),
              0);
    QDir().mkpath(Root + "/empty/emptier");
    SavePicture(PatternPicture(0), Root + "/sub/vanishing.png");
    WriteFile(Root + "/empty.png", "");
    Host.OnLabel = [&](TStatusLabel Label, const QString& Text) {
        // A picture appears between the count and the listing: it finds no slot.
        if (Label == TStatusLabel::CurrentFileName && Text == "Initializing...")
            SavePicture(PatternPicture(0), Root + "/aaa-late.png");
        // A file disappears between the listing and the load.
        if (Label == TStatusLabel::PicturesFound && Text == "16" &&
            Host.StatusTexts.contains("Initializing..."))
            QFile::remove(Root + "/sub/vanishing.png");
    };
    // A second Start while a search runs is refused with the busy warning.
    int nestedStarts = 0;
    Host.OnProcessEvents = [&] {
        if (!Session->LoadThreads().empty() && nestedStarts++ == 0)
            Session->ToolButtonFindClick();
    };
    Session->ToolButtonFindClick();
    EXPECT_TRUE(Host.StatusTexts.last().startsWith("Search completed in "));
    ASSERT_EQ(Session->SessionFileNames().size(), 16);
    const qsizetype vanished = Session->SessionFileNames().indexOf(Root + "/sub/vanishing.png");
    ASSERT_GE(vanished, 0);
    EXPECT_TRUE(Session->SessionPictureObjects()[size_t(vanished)].ImageObject == nullptr ||
                Session->SessionPictureObjects()[size_t(vanished)].ImageObject->Bitmap.Empty());
    EXPECT_EQ(Session->SessionPictureObjects()[size_t(vanished)].FileLastModifiedTFileTime, 0u);
    EXPECT_GT(nestedStarts, 0);
    EXPECT_TRUE(Host.Asked(TMessageId::Busy));
    EXPECT_EQ(Host.LocationDialogs, 1);
    // Subfolders come first, so one of the top folder's own files lost its slot to the late
    // picture (a near copy too); whichever it was, only listed near copies are found.
    QSet<QString> expected;
    for (const QString& near : NearCopies + QSet<QString>{"aaa-late.png"})
        if (Session->SessionFileNames().contains(Root + "/" + near))
            expected.insert(near);
    EXPECT_TRUE(expected.contains("sub/near-jpeg.jpg"));
    EXPECT_EQ(ResultNames(), expected);
    EXPECT_EQ(Session->SessionFileNames().count(QString()), 0);
}

// Changing the compare size or the resampler while a search loads reaches only the next search:
// the running one keeps loading at the size it began with, and its pictures count as stale.
TEST_F(SearchSessionTest, ParameterChangesDuringASearchApplyToTheNextOne) {
    bool changed = false;
    Host.OnProcessEvents = [&] {
        if (!changed && !Session->LoadThreads().empty()) {
            changed = true;
            Session->SpinEditResampleXChange(40, 30);
            Session->ResamplerChange(0);
        }
    };
    Session->ToolButtonFindClick();
    ASSERT_TRUE(changed);
    EXPECT_TRUE(Host.StatusTexts.last().startsWith("Search completed in "));
    EXPECT_EQ(ResultNames(), NearCopies);
    int loaded = 0;
    for (const TLumoObject& o : Session->SessionPictureObjects())
        if (o.ImageObject && !o.ImageObject->Bitmap.Empty()) {
            ++loaded;
            EXPECT_EQ(o.ImageObject->Bitmap.Width, 50);
            EXPECT_EQ(o.ImageObject->Bitmap.Height, 50);
        }
    EXPECT_EQ(loaded, 13);
    EXPECT_EQ(Session->ProcessingDimensions().Width, 50);
    EXPECT_FALSE(Session->PicturesLoaded());

    // The next Start asks nothing about them and loads at the new size.
    Host.OnProcessEvents = nullptr;
    Host.Boxes.clear();
    Session->ToolButtonFindClick();
    EXPECT_FALSE(Host.Asked(TMessageId::UseLoadedPictures));
    for (const TLumoObject& o : Session->SessionPictureObjects())
        if (o.ImageObject && !o.ImageObject->Bitmap.Empty()) {
            EXPECT_EQ(o.ImageObject->Bitmap.Width, 40);
            EXPECT_EQ(o.ImageObject->Bitmap.Height, 30);
        }
    EXPECT_EQ(Session->LoadParameters().Resampler, 0);
    EXPECT_TRUE(Session->PicturesLoaded());
}

// Only a search that ran to its end offers to keep its pictures as a picture database: not one
// that a failure ended, nor one ended for closing the program (which asks nothing at all).
TEST_F(SearchSessionTest, OnlyASearchThatRanToItsEndOffersToSaveItsPictures) {
    Host.OnProcessEvents = [&] {
        if (!Session->CompareThreads().empty())
            throw std::runtime_error("the window went away");
    };
    EXPECT_THROW(Session->ToolButtonFindClick(), std::runtime_error);
    EXPECT_EQ(Session->SessionPictureObjects().size(), 14u);
    EXPECT_FALSE(Host.Asked(TMessageId::SaveNewDataBase));
    EXPECT_TRUE(Session->CompareThreads().empty());
    EXPECT_EQ(Session->RunningCompareThreads(), 0);
    EXPECT_FALSE(Session->Running());

    Host.OnProcessEvents = [&] {
        if (!Session->CompareThreads().empty())
            Session->AbortForClose();
    };
    Session->ToolButtonFindClick();
    EXPECT_TRUE(Session->AbortProcessing());
    EXPECT_TRUE(Session->CompareThreads().empty());
    EXPECT_EQ(Host.StatusTexts.last(), "Search aborted.");
    EXPECT_FALSE(Host.Asked(TMessageId::AbortProcessing));
    EXPECT_FALSE(Host.Asked(TMessageId::SaveNewDataBase));
}

// The search picture is never listed as its own match, whichever spelling of its path the
// search reaches it by: a symlinked folder, or a picture path through "..".
TEST_F(SearchSessionTest, TheSearchPictureIsNotItsOwnMatchUnderAnotherPath) {
    const QString link = Dir.path() + "/link";
    ASSERT_EQ(symlink(QFile::encodeName(Root).constData(), QFile::encodeName(link).constData()), 0);
    Host.NextLocation.Folder = link;
    Session->ToolButtonFindClick();
    QSet<QString> found;
    for (const QString& r : Host.Results)
        found.insert(QDir(link).relativeFilePath(r));
    EXPECT_EQ(found, NearCopies);

    Session->EditPictureFileName = Root + "/sub/../search.png";
    Host.NextLocation.Folder = Root;
    Host.Answers[TMessageId::UseLoadedPictures] = TModalResult::No;
    Session->ToolButtonFindClick();
    EXPECT_EQ(ResultNames(), NearCopies);
}

// A Pictures folder the system does not have (switched off by pointing it at the home folder)
// gives "No pictures found." instead of a walk over every drive.
TEST_F(SearchSessionTest, ASwitchedOffPicturesFolderFindsNothing) {
    TTestSandbox sandbox;
    WriteFile(sandbox.Home() + "/.config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/\"\n");
    ASSERT_TRUE(SpecialFolderPath(CSIDL_MYPICTURES).isEmpty());
    Host.NextLocation.Kind = TSearchLocationKind::MyPictures;
    // Should a walk start all the same, Stop ends it at its first file.
    Host.Answers[TMessageId::AbortProcessing] = TModalResult::Yes;
    Host.OnLabel = [&](TStatusLabel, const QString& Text) {
        if (Text == "Counting pictures...")
            Session->ToolButtonStopClick();
    };
    Session->ToolButtonFindClick();
    EXPECT_FALSE(Host.StatusTexts.contains("Counting pictures..."));
    ASSERT_FALSE(Host.StatusTexts.isEmpty());
    EXPECT_EQ(Host.StatusTexts.last(), "No pictures found.");
    ExpectNothingRunningOrHeld();
}

// A load stage that would not fit into memory is refused before any worker starts.
TEST_F(SearchSessionTest, ALoadThatCannotFitIntoMemoryIsRefused) {
    ASSERT_GE(AvailableMemory(), 0);
    const QString many = Dir.path() + "/many";
    for (int i = 0; i < 3000; ++i)
        WriteFile(many + QStringLiteral("/p%1.png").arg(i), "");
    // 3000 pictures of 10000 x 10000 would hold 1.2 TB.
    Session->SpinEditResampleXChange(10000, 10000);
    Session->LoadLocationPictures(many);
    ASSERT_EQ(Host.Boxes.size(), 1u);
    EXPECT_EQ(Host.Boxes[0].Id, TMessageId::NotEnoughMemory);
    EXPECT_EQ(Host.Boxes[0].Kind, TMessageKind::Error);
    EXPECT_TRUE(Host.Boxes[0].Text.startsWith(
        "Not enough memory to load 3000 pictures at 10000 x 10000: they need 1.09 TB, and "))
        << qPrintable(Host.Boxes[0].Text);
    EXPECT_EQ(Session->LoadIndex(), -1);
    EXPECT_EQ(Session->WorkDone(), 0);
    EXPECT_FALSE(Session->PicturesLoaded());
    EXPECT_FALSE(Session->Running());
    for (const TLumoObject& o : Session->SessionPictureObjects())
        EXPECT_EQ(o.ImageObject, nullptr);
}

// Folders the walk cannot read are reported with a count and the first few, not silently
// dropped; a path too long for the system is one of them, whoever runs the test.
TEST_F(SearchSessionTest, FoldersThatCannotBeReadAreReported) {
    // Nested folders whose full path outgrows the system's limit, made one level at a time.
    const QString level(200, QLatin1Char('d'));
    const int depth = 4200 / 201 + 1;
    int fd = open(QFile::encodeName(Root).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    std::vector<int> fds{fd};
    for (int i = 0; i < depth; ++i) {
        ASSERT_EQ(mkdirat(fds.back(), QFile::encodeName(level).constData(), 0700), 0);
        const int next =
            openat(fds.back(), QFile::encodeName(level).constData(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(next, 0);
        fds.push_back(next);
    }
    // Removed again level by level, as the temporary folder cannot reach that deep.
    struct TRemove {
        std::vector<int>& Fds;
        QByteArray Name;
        ~TRemove() {
            for (size_t i = Fds.size() - 1; i > 0; --i) {
                close(Fds[i]);
                unlinkat(Fds[i - 1], Name.constData(), AT_REMOVEDIR);
            }
            close(Fds[0]);
        }
    } remove{fds, QFile::encodeName(level)};
    const bool root = geteuid() == 0;
    if (!root) {
        QDir().mkpath(Root + "/locked");
        ASSERT_TRUE(QFile::setPermissions(Root + "/locked", QFileDevice::Permissions()));
    }

    Session->LoadLocationPictures(Root);
    if (!root)
        QFile::setPermissions(Root + "/locked", QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ExeOwner);
    ASSERT_EQ(Host.Boxes.size(), 1u);
    EXPECT_EQ(Host.Boxes[0].Id, TMessageId::SkippedFolders);
    EXPECT_EQ(Host.Boxes[0].Kind, TMessageKind::Information);
    const QString& text = Host.Boxes[0].Text;
    EXPECT_TRUE(text.startsWith(root ? "1 folder(s) could not be read and were left out: " + Root +
                                           "/" + level
                                     : "2 folder(s) could not be read and were left out: "))
        << qPrintable(text.left(300));
    EXPECT_TRUE(text.contains(" (File name too long)"));
    if (!root) {
        EXPECT_TRUE(text.contains(Root + "/locked/ (Permission denied)"));
    }
    // The rest of the location was loaded as before.
    EXPECT_TRUE(Session->PicturesLoaded());
    EXPECT_EQ(Session->SessionFileNames().size(), 14);
}

// Two picture databases lent to the session by a list the test implements.
class TTestDatabase : public TSearchDatabase {
public:
    TLumoDimensions Dimensions{50, 50};
    TFileNames Names;
    TPictureObjects Objects;
    TLumoDimensions ProcessingDimensions() const override { return Dimensions; }
    const TFileNames& FileNames() const override { return Names; }
    const TPictureObjects& PictureObjects() const override { return Objects; }
    ~TTestDatabase() override {
        for (TLumoObject& o : Objects)
            LumoFreeObject(o);
    }
};

class TTestDatabaseList : public TSearchDatabaseList {
public:
    std::vector<const TSearchDatabase*> Checked;
    int Saves = 0;
    std::vector<const TSearchDatabase*> CheckedDatabases() const override { return Checked; }
    void SaveDataBase(bool) override { ++Saves; }
};

TEST_F(SearchSessionTest, DatabaseSearchComparesTheCheckedDatabasesAndHoldsNothing) {
    TTestDatabase small, large;
    auto fill = [&](TTestDatabase& db, int count, int firstSeed) {
        for (int i = 0; i < count; ++i) {
            const QString name = Dir.path() + QStringLiteral("/db/p%1.png").arg(firstSeed + i);
            SavePicture(i == 0 ? Brightened(PatternPicture(0), 4) : PatternPicture(firstSeed + i),
                        name);
            db.Names.append(name);
        }
        db.Objects.resize(size_t(count));
        for (int i = 0; i < count; ++i) {
            db.Objects[size_t(i)].FileName =
                reinterpret_cast<const char16_t*>(db.Names[i].constData());
            ASSERT_EQ(LumoLoadObject(db.Objects[size_t(i)], TLumoLoadParameters{}, false), lrOK);
        }
    };
    fill(small, 10, 100);
    fill(large, 20, 200);
    TTestDatabaseList list;
    Session->DatabaseList = &list;
    Host.NextLocation.Kind = TSearchLocationKind::DataBases;

    Session->ToolButtonFindClick();
    EXPECT_TRUE(Host.Asked("No picture database(s) selected, please select at least 1 picture "
                           "database!"));
    EXPECT_EQ(Host.Boxes.back().Kind, TMessageKind::Warning);

    list.Checked = {&small, &large};
    Session->ToolButtonFindClick();
    EXPECT_EQ(Session->CompareWorkTotal(), 30);
    EXPECT_EQ(Session->WorkDone(), 30);
    EXPECT_EQ(Host.Labels[TStatusLabel::PicturesFound], "30");
    EXPECT_TRUE(Host.StatusTexts.contains("Comparing pictures..."));
    EXPECT_EQ(Host.Results, (QStringList{small.Names[0], large.Names[0]}));
    EXPECT_TRUE(Session->SessionFileNames().isEmpty());
    EXPECT_TRUE(Session->SessionPictureObjects().empty());
    EXPECT_FALSE(Session->PicturesLoaded());
    EXPECT_FALSE(Host.Asked("Do you wish to save"));
    for (const TLumoObject& o : large.Objects)
        ASSERT_NE(o.ImageObject, nullptr); // still owned and whole

    // Stop during the compare stage leaves both databases intact and searchable.
    Host.Answers[TMessageId::AbortProcessing] = TModalResult::Yes;
    bool stopped = false;
    Host.OnProcessEvents = [&] {
        if (!stopped && !Session->CompareThreads().empty()) {
            stopped = true;
            Session->ToolButtonStopClick();
        }
    };
    Session->ToolButtonFindClick();
    ASSERT_TRUE(stopped);
    EXPECT_EQ(Host.StatusTexts.last(), "Search aborted.");
    for (const TLumoObject& o : small.Objects)
        ASSERT_NE(o.ImageObject, nullptr);
    Host.OnProcessEvents = nullptr;
    Session->ToolButtonFindClick();
    EXPECT_EQ(Session->WorkDone(), 30);

    large.Dimensions = {40, 40};
    Host.Boxes.clear();
    Session->ToolButtonFindClick();
    EXPECT_TRUE(Host.Asked("Selected picture database(s) dimensions do not match to currently "
                           "set processing dimensions."));
    EXPECT_EQ(list.Saves, 0);
}

TEST_F(SearchSessionTest, MatchAndLoadMessagesFollowTheListRules) {
    Session->AddFilesToList(SearchPicture);
    Session->AddFilesToList(Root + "/a.png");
    Session->AddFilesToList(Root + "/a.png");
    Session->AddFilesToList(Root + "/A.png"); // a different file on this platform
    EXPECT_EQ(Host.Results, (QStringList{Root + "/a.png", Root + "/A.png"}));
    EXPECT_EQ(Host.Labels[TStatusLabel::SimilarPicturesFound], "2");

    // Posted messages are handled in order on the main thread; load texts are throttled.
    Session->PostWorkerMessage(std::make_unique<TWorkLoadMessage>("/x/Tom & Jerry.png"));
    Session->PostWorkerMessage(std::make_unique<TWorkLoadMessage>("/x/second.png"));
    Session->PostWorkerMessage(std::make_unique<TCompareResult>(Root + "/b.png"));
    Session->ProcessPendingMessages();
    EXPECT_EQ(Session->PendingWorkerMessages(), 0u);
    EXPECT_TRUE(Host.StatusTexts.contains("Stage 1 of 2 - Loading: /x/Tom && Jerry.png"));
    EXPECT_FALSE(Host.StatusTexts.contains("Stage 1 of 2 - Loading: /x/second.png"));
    EXPECT_EQ(Host.Results.last(), Root + "/b.png");

    // Every file empty: the progress division fails quietly and leaves bar and work left.
    Host.ProgressPositions = {42};
    Host.Labels[TStatusLabel::WorkLeft] = "7";
    ASSERT_EQ(Session->TotalBytes(), 0);
    ASSERT_EQ(Session->LoadedBytes(), 0);
    Session->UpdateLoadProgressInfo();
    EXPECT_EQ(Host.ProgressPositions, std::vector<int>{42});
    EXPECT_EQ(Host.Labels[TStatusLabel::WorkLeft], "7");

    // A burst of matches is drained without nesting one handler per message.
    for (int i = 0; i < 20000; ++i)
        Session->PostWorkerMessage(
            std::make_unique<TCompareResult>(QStringLiteral("/m/%1.png").arg(i)));
    Session->ProcessPendingMessages();
    EXPECT_EQ(Host.Results.size(), 20003);
}

TEST(DebugLoadCrashFile, Utf16LinesAfterAByteOrderMark) {
    QTemporaryDir dir;
    const QString file = dir.path() + "/crash.txt";
    AppendDebugLine(file, QStringLiteral("/p/\u6f22\u5b57.jpg"));
    AppendDebugLine(file, QStringLiteral("/p/b.jpg"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QByteArray expected("\xFF\xFE", 2);
    for (QChar c : QStringLiteral("/p/\u6f22\u5b57.jpg\r\n/p/b.jpg\r\n")) {
        expected.append(char(c.unicode() & 0xFF));
        expected.append(char(c.unicode() >> 8));
    }
    EXPECT_EQ(bytes, expected);
    // A file that cannot be written is no error.
    AppendDebugLine(dir.path() + "/missing/dir/crash.txt", "x");
}

} // namespace
