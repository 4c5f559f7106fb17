#include "app/FormMain.h"
#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "review/PicturePanes.h"
#include "review/TesselPictures.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A folder with the search picture, two resized copies of it and three unrelated pictures.
struct TSearchFolder {
    QString Folder, SearchPicture;
    QStringList Copies;
    explicit TSearchFolder(const TGuiSandbox& Sandbox) {
        Folder = Sandbox.MakeFolder(QStringLiteral("photos"));
        SearchPicture = WriteTestPicture(Sandbox.MakeFolder(QStringLiteral("search")) +
                                             QStringLiteral("/original.png"),
                                         400, 300, 1);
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
    window.SelectLocationOverride = [&](TSearchLocation& Location) {
        Location.Kind = TSearchLocationKind::Folder;
        Location.Folder = photos.Folder;
        return true;
    };
    window.show();
    window.Panes().SetSearchEditText(photos.SearchPicture);
    window.ToolButtonFindClick();
    for (int i = 0; i < 20; ++i)
        window.Timer1Timer();

    QStringList listed;
    for (int i = 0; i < window.Results().Count(); ++i)
        listed << window.Results().EntryData(i).FileName;
    listed.sort();
    QStringList expected = photos.Copies;
    expected.sort();
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(window.Label(TStatusLabel::SimilarPicturesFound), QStringLiteral("2"));
    EXPECT_TRUE(window.Label(TStatusLabel::CurrentFileName).startsWith("Search completed in "))
        << window.Label(TStatusLabel::CurrentFileName).toStdString();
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
    for (QAction* a : window.findChildren<QAction*>()) {
        if (a->text() == QStringLiteral("Start   "))
            start = a;
        if (a->text() == QStringLiteral("Stop   "))
            stop = a;
    }
    ASSERT_TRUE(start && stop);
    EXPECT_TRUE(start->isEnabled());
    EXPECT_FALSE(stop->isEnabled());

    bool startWhileRunning = true, stopWhileRunning = false;
    window.SelectLocationOverride = [&](TSearchLocation& Location) {
        Location.Kind = TSearchLocationKind::Folder;
        Location.Folder = photos.Folder;
        // Look at the commands from inside the search's own event loop, then stop it.
        QTimer::singleShot(0, &window, [&] {
            window.Timer1Timer();
            startWhileRunning = start->isEnabled();
            stopWhileRunning = stop->isEnabled();
            prompts.Answers.push_back(TModalResult::Yes); // "Do you wish to stop...?"
            window.ToolButtonStopClick();
        });
        return true;
    };
    window.Panes().SetSearchEditText(photos.SearchPicture);
    window.ToolButtonFindClick();
    EXPECT_FALSE(startWhileRunning);
    EXPECT_TRUE(stopWhileRunning);
    window.Timer1Timer();
    EXPECT_TRUE(start->isEnabled());
    EXPECT_FALSE(stop->isEnabled());
}
