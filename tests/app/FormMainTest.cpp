/*
 * Tests of the main window that drive searches and database refreshes by hand. Each test builds
 * pictures in a sandbox and gives the window scripted answers to its questions. Instead of waiting
 * on a real timer, the tests call Timer1Timer themselves to advance the window's tick.
 * ToolButtonFindClick and the Refresh action return only after their run ends, so checks that must
 * happen mid-run are queued with a zero-delay QTimer::singleShot, often from
 * SelectLocationOverride, and fire inside the run's own event loop. TCommandStates snapshots which
 * commands are enabled, and ExpectBusy compares that snapshot with the busy or idle pattern.
 */
#include "app/FormMain.h"
#include "AppTestSupport.h"
#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "app/FormSettings.h"
#include "database/DataBaseList.h"
#include "review/PicturePanes.h"
#include "review/TesselPictures.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace {

// A folder with the search picture, two resized copies of it and three unrelated pictures.
struct TSearchFolder {
    // Folder is the tree that is searched. SearchPicture lives in a separate "search" folder, so
    // it is never counted among Folder's pictures. Copies holds the paths of the two expected
    // matches.
    QString Folder, SearchPicture;
    QStringList Copies;
    explicit TSearchFolder(const TGuiSandbox& Sandbox) {
        Folder = Sandbox.MakeFolder(QStringLiteral("photos"));
        // The copies pass the same last argument, 1, as this picture, while the unrelated pictures
        // use 2, 5 and 7; the tests count only the copies as matches.
        SearchPicture = WriteTestPicture(Sandbox.MakeFolder(QStringLiteral("search")) +
                                             QStringLiteral("/original.png"),
                                         400, 300, 1);
        // One copy sits in the "sub" subfolder, so expecting both copies also checks that a folder
        // search descends into subfolders.
        Copies << WriteTestPicture(Folder + QStringLiteral("/copy-small.jpg"), 200, 150, 1)
               << WriteTestPicture(Folder + QStringLiteral("/sub/copy-large.png"), 640, 480, 1);
        for (int seed : {2, 5, 7})
            WriteTestPicture(Folder + QStringLiteral("/other-%1.jpg").arg(seed), 300, 300, seed);
    }
};

} // namespace

TEST(FormMain, SearchOfAFolderListsTheMatchesInTheResultsList) {
    TGuiSandbox sandbox;
    TSearchFolder photos(sandbox);
    TScriptedPrompts prompts;
    prompts.Answers = {TModalResult::No}; // keep the loaded pictures as a database? No.
    TFormMain window;
    window.SetPrompts(&prompts);
    SearchFolderOnStart(window, photos.Folder);
    window.show();
    window.Panes().SetSearchEditText(photos.SearchPicture);
    window.ToolButtonFindClick();
    // No real timer runs between these calls, so twenty ticks are driven by hand to give the
    // window room to take in the two expected matches.
    for (int i = 0; i < 20; ++i)
        window.Timer1Timer();

    QStringList listed;
    for (int i = 0; i < window.Results().Count(); ++i)
        listed << window.Results().EntryData(i).FileName;
    // Both lists are sorted so that only the set of files is compared, not the order in which the
    // results list shows them.
    listed.sort();
    QStringList expected = photos.Copies;
    expected.sort();
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(window.Label(TStatusLabel::SimilarPicturesFound), QStringLiteral("2"));
    EXPECT_TRUE(window.Label(TStatusLabel::CurrentFileName).startsWith("Search completed in "))
        << window.Label(TStatusLabel::CurrentFileName).toStdString();
    // The only question asked is the confirmation answered No above; a second question would find
    // no scripted answer left.
    ASSERT_EQ(prompts.Questions.size(), 1u);
    EXPECT_EQ(prompts.Questions[0].Kind, TMessageKind::Confirmation);

    // Selecting a card shows it on the match side.
    window.Results().SetEntrySelected(0, true);
    EXPECT_EQ(window.Panes().CurrentMatchFileName(), window.Results().EntryData(0).FileName);
}

TEST(FormMain, StartIsDisabledAndStopEnabledOnlyWhileASearchRuns) {
    TGuiSandbox sandbox;
    TSearchFolder photos(sandbox);
    TScriptedPrompts prompts;
    TFormMain window;
    window.SetPrompts(&prompts);
    QAction* start = nullptr;
    QAction* stop = nullptr;
    // Actions are found by their visible text, trailing spaces included; a pointer stays null if
    // no action has that text, and the assertion below catches that.
    for (QAction* a : window.findChildren<QAction*>()) {
        if (a->text() == QStringLiteral("Start   "))
            start = a;
        if (a->text() == QStringLiteral("Stop   "))
            stop = a;
    }
    ASSERT_TRUE(start && stop);
    EXPECT_TRUE(start->isEnabled());
    EXPECT_FALSE(stop->isEnabled());

    // Each flag starts at the opposite of the expected value, so a check that never ran fails the
    // test instead of passing.
    bool startWhileRunning = true, stopWhileRunning = false;
    // ToolButtonFindClick calls this instead of asking for a location; returning true lets the
    // search go on with the folder set here.
    window.SelectLocationOverride = [&](TSearchLocation& Location) {
        Location.Kind = TSearchLocationKind::Folder;
        Location.Folder = photos.Folder;
        // Look at the commands from inside the search's own event loop, then stop it.
        QTimer::singleShot(0, &window, [&] {
            window.Timer1Timer();
            startWhileRunning = start->isEnabled();
            stopWhileRunning = stop->isEnabled();
            // The answer is queued just before Stop, so the stop confirmation receives Yes rather
            // than an earlier question.
            prompts.Answers.push_back(TModalResult::Yes); // "Do you wish to stop...?"
            window.ToolButtonStopClick();
        });
        return true;
    };
    window.Panes().SetSearchEditText(photos.SearchPicture);
    window.ToolButtonFindClick();
    EXPECT_FALSE(startWhileRunning);
    EXPECT_TRUE(stopWhileRunning);
    // After the search returns, one more tick is needed before Start is enabled again and Stop
    // disabled.
    window.Timer1Timer();
    EXPECT_TRUE(start->isEnabled());
    EXPECT_FALSE(stop->isEnabled());
}

namespace {

// The commands a running search or refresh refuses, and Stop, as the user sees them.
struct TCommandStates {
    // The map is keyed by action text, so each listed command appears once and ExpectBusy can tell
    // Stop from the rest.
    std::map<QString, bool> Enabled;
    bool Reset = false;
    static TCommandStates Of(TFormMain& Window) {
        TCommandStates states;
        // Both spellings of the clear command are looked up as separate actions, and the
        // dereference assumes FindAction returns every one of these texts.
        for (const char* text :
             {"Start   ", "Stop   ", "Load Database...", "Save Database...",
              "Clear Current Database...", "Clear current database...", "Add Database File...",
              "Remove Selected Database...", "Refresh Selected Database..."})
            states.Enabled[QLatin1String(text)] =
                FindAction(&Window, QLatin1String(text))->isEnabled();
        // The Reset field records whether Button1 of the settings form is enabled; it must follow
        // the other refused commands.
        states.Reset = Window.FormSettings().Button1->isEnabled();
        return states;
    }
    // While busy, only Stop is enabled; while idle, every other command and Reset are enabled and
    // Stop is not.
    void ExpectBusy(bool Busy) const {
        for (const auto& [text, enabled] : Enabled)
            EXPECT_EQ(enabled, text == QStringLiteral("Stop   ") ? Busy : !Busy)
                << text.toStdString();
        EXPECT_EQ(Reset, !Busy);
    }
};

} // namespace

TEST(FormMain, ASearchAndARefreshRefuseTheCommandsThatChangeTheirPictures) {
    TGuiSandbox sandbox;
    TSearchFolder photos(sandbox);
    TScriptedPrompts prompts;
    TFormMain window;
    window.SetPrompts(&prompts);
    RunStartup(window);
    TCommandStates::Of(window).ExpectBusy(false);

    // During a search.
    prompts.Answers = {TModalResult::No}; // keep the pictures as a database? No.
    std::optional<TCommandStates> duringSearch;
    window.SelectLocationOverride = [&](TSearchLocation& Location) {
        Location.Kind = TSearchLocationKind::Folder;
        Location.Folder = photos.Folder;
        QTimer::singleShot(0, &window, [&] {
            window.Timer1Timer();
            duringSearch = TCommandStates::Of(window);
        });
        return true;
    };
    window.Panes().SetSearchEditText(photos.SearchPicture);
    window.ToolButtonFindClick();
    ASSERT_TRUE(duringSearch);
    duringSearch->ExpectBusy(true);
    window.Timer1Timer();
    TCommandStates::Of(window).ExpectBusy(false);

    // During a refresh of a listed database made of that folder.
    const QString file = sandbox.Home() + QStringLiteral("/photos.lkwdb");
    // The pictures loaded by the search just finished are saved as a database file. It is then
    // listed and selected as row 0, so the Refresh action acts on it.
    window.DataBases().SaveDataBaseFile(file, QStringLiteral("Photos"));
    ASSERT_TRUE(window.DataBases().AddPictureDataBaseToList(file, false));
    window.UpdateDataBaseListView();
    auto* view = window.findChild<QTreeWidget*>(QStringLiteral("ListViewDataBases"));
    view->setCurrentItem(view->topLevelItem(0));
    std::optional<TCommandStates> duringRefresh;
    // The single shot is queued before the Refresh action is triggered, and the refresh runs its
    // own event loop, so the snapshot is taken while the refresh is still going.
    QTimer::singleShot(0, &window, [&] {
        window.Timer1Timer();
        duringRefresh = TCommandStates::Of(window);
    });
    window.Timer1Timer(); // the tick after the database commands above
    FindAction(&window, QStringLiteral("Refresh Selected Database..."))->trigger();
    ASSERT_TRUE(duringRefresh);
    duringRefresh->ExpectBusy(true);
    window.Timer1Timer();
    TCommandStates::Of(window).ExpectBusy(false);
}

// The same close checks run once for a search and once for a refresh, each in a fresh sandbox and
// window.
TEST(FormMain, ClosingDuringASearchOrRefreshAsksNothingSavesNoDatabaseAndEndsEveryWorker) {
    for (bool refresh : {false, true}) {
        SCOPED_TRACE(refresh ? "refresh" : "search");
        TGuiSandbox sandbox;
        TSearchFolder photos(sandbox);
        // A large picture keeps the load stage busy long enough to be closed in, however the
        // machine shares its processors.
        const QString large =
            WriteTestPicture(photos.Folder + QStringLiteral("/large.jpg"), 6000, 4000, 3);
        TSettings settings;
        // With automatic load and save on, an ordinary close would write the last-used database;
        // the checks below show that a close during a run writes none.
        settings.AutoLoadSaveDatabase = true;
        StoreSettings(settings);
        TScriptedPrompts prompts; // any question fails the test
        TFormMain window;
        window.SetPrompts(&prompts);
        RunStartup(window);
        window.Panes().SetSearchEditText(photos.SearchPicture);
        // Pictures held from a completed load, so an exit save would have something to write.
        window.Session().LoadLocationPictures(photos.Folder);
        window.Session().SetSaveLastUsedDatabase(true);
        ASSERT_TRUE(window.Session().PicturesLoaded());

        // Close from inside the running stage, once its workers have started.
        bool closed = false;
        // The timer polls every millisecond and does nothing until a load or compare thread is
        // running. It then stops itself and closes the window, and closed records what close()
        // returned. The timer is owned by the window.
        auto closeWhenWorking = [&] {
            auto* poll = new QTimer(&window);
            QObject::connect(poll, &QTimer::timeout, &window, [&, poll] {
                if (window.Session().RunningLoadThreads() == 0 &&
                    window.Session().RunningCompareThreads() == 0)
                    return;
                poll->stop();
                closed = window.close();
            });
            poll->start(1);
        };
        if (refresh) {
            const QString file = sandbox.Home() + QStringLiteral("/photos.lkwdb");
            window.DataBases().SaveDataBaseFile(file, QStringLiteral("Photos"));
            ASSERT_TRUE(window.DataBases().AddPictureDataBaseToList(file, false));
            window.UpdateDataBaseListView();
            // The large picture changed since, so the refresh loads it again.
            QFile touched(large);
            ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
            // Pushing the modification time an hour ahead makes the large picture differ from what
            // the saved database recorded.
            ASSERT_TRUE(touched.setFileTime(QDateTime::currentDateTime().addSecs(3600),
                                            QFileDevice::FileModificationTime));
            touched.close();
            auto* view = window.findChild<QTreeWidget*>(QStringLiteral("ListViewDataBases"));
            view->setCurrentItem(view->topLevelItem(0));
            closeWhenWorking();
            window.Timer1Timer();
            FindAction(&window, QStringLiteral("Refresh Selected Database..."))->trigger();
        } else {
            window.SelectLocationOverride = [&](TSearchLocation& Location) {
                Location.Kind = TSearchLocationKind::Folder;
                Location.Folder = photos.Folder;
                closeWhenWorking();
                return true;
            };
            prompts.Answers = {TModalResult::No}; // the quick repeated search? No.
            window.ToolButtonFindClick();
        }
        EXPECT_TRUE(closed);
        EXPECT_FALSE(window.isVisible());
        // The search asks one question, which is answered No; the refresh is expected to ask
        // nothing.
        EXPECT_EQ(prompts.Questions.size(), refresh ? 0u : 1u);
        EXPECT_FALSE(QFile::exists(LastUsedDatabaseFileName()));
        const TSearchSession& session = window.Session();
        // Closing must leave no load, compare or refresh thread behind, and none counted as
        // running.
        EXPECT_TRUE(session.LoadThreads().empty());
        EXPECT_TRUE(session.CompareThreads().empty());
        EXPECT_TRUE(session.RefreshThreads().empty());
        EXPECT_EQ(session.RunningLoadThreads(), 0);
        EXPECT_EQ(session.RunningCompareThreads(), 0);
        EXPECT_FALSE(session.Running());
        EXPECT_FALSE(window.DataBases().Refreshing());
        // The settings are still written.
        EXPECT_EQ(StoredSettings().FindPicture, photos.SearchPicture);
    }
}

TEST(FormMain, TheLastUsedDatabaseIsKeptAfterACompletedSearchAndLoadedAtTheNextStart) {
    TGuiSandbox sandbox;
    TSearchFolder photos(sandbox);
    TSettings settings;
    settings.AutoLoadSaveDatabase = true;
    StoreSettings(settings);
    {
        TScriptedPrompts prompts;
        prompts.Answers = {TModalResult::No}; // keep the pictures as a database? No.
        TFormMain window;
        window.SetPrompts(&prompts);
        RunStartup(window);
        SearchFolderOnStart(window, photos.Folder);
        window.Panes().SetSearchEditText(photos.SearchPicture);
        window.ToolButtonFindClick();
        window.close();
    }
    ASSERT_TRUE(QFile::exists(LastUsedDatabaseFileName()));

    TScriptedPrompts prompts;
    TFormMain window;
    window.SetPrompts(&prompts);
    RunStartup(window);
    EXPECT_EQ(window.Label(TStatusLabel::CurrentFileName),
              QStringLiteral("Picture database successfully loaded. Ready."));
    // Five pictures is the two copies plus the three unrelated pictures in the photos folder; the
    // search picture lies outside it.
    EXPECT_EQ(window.Label(TStatusLabel::PicturesFound), QStringLiteral("5"));
    // Loaded, not changed: closing does not write it again.
    QFile::remove(LastUsedDatabaseFileName());
    window.close();
    EXPECT_FALSE(QFile::exists(LastUsedDatabaseFileName()));
    EXPECT_TRUE(prompts.Questions.empty());
}

TEST(FormMain, AToleranceTypedIntoItsEditMovesTheSliderWhichHasTheLastWord) {
    TGuiSandbox sandbox;
    TFormMain window;
    RunStartup(window);
    auto* edit = window.findChild<QLineEdit*>(QStringLiteral("Edit2"));
    auto* slider = window.findChild<QSlider*>(QStringLiteral("TrackBar2"));
    ASSERT_TRUE(edit && slider);
    struct TCase {
        const char* Typed;
        int Position;
    };
    // Out of range is clamped; text that is no number leaves the position as it was.
    const TCase cases[] = {{"60", 60}, {"250", 100}, {"-4", 0}, {"abc", 0}, {"", 0}, {"12", 12}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Typed);
        edit->setText(QLatin1String(c.Typed));
        // setText does not emit editingFinished, so the signal is emitted here to make the window
        // read the typed text.
        emit edit->editingFinished();
        EXPECT_EQ(slider->value(), c.Position);
        EXPECT_EQ(edit->text(), QString::number(c.Position));
        // The session's TrackBar2 value must end at the slider's position, after clamping or after
        // a rejected text.
        EXPECT_EQ(window.Session().TrackBar2, c.Position);
    }
}
