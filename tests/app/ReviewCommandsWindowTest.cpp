// The review commands on the real window's results list and picture sides after a folder
// search: flip through the matches full-screen, select the smaller copies by criteria, move them
// to the trash and see what is left.

#include "AppTestSupport.h"
#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "app/FormMain.h"
#include "review/FormPreview.h"
#include "review/FormSelectByCrieria.h"
#include "review/PicturePanes.h"
#include "review/PictureView.h"
#include "review/TesselPictures.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Polls Done every 15 ms through QTest::qWait, so queued events and timers keep running while it
// waits; the final call means a condition that became true at the deadline still counts as
// success.
bool WaitFor(const std::function<bool()>& Done, int Milliseconds = 20000) {
    QElapsedTimer clock;
    clock.start();
    while (!Done() && clock.elapsed() < Milliseconds)
        QTest::qWait(15);
    return Done();
}

} // namespace

TEST(ReviewCommandsWindow, FlipThroughSelectTheSmallerCopiesAndMoveThemToTheTrash) {
    TGuiSandbox sandbox;
    const QString folder = sandbox.MakeFolder(QStringLiteral("holiday"));
    const QString search = WriteTestPicture(
        sandbox.MakeFolder(QStringLiteral("search")) + QStringLiteral("/beach.jpg"), 800, 600, 4);
    // Copies of one picture; the largest is a TIFF, whose header size is not probed.
    const QString largest = WriteTestPicture(folder + QStringLiteral("/beach.tif"), 1000, 750, 4);
    // These three share the largest copy's seed but have fewer pixels, so they are the ones the
    // smaller-dimensions criterion must pick; other.jpg uses another seed and is not expected
    // among the matches.
    const QStringList smaller = {
        WriteTestPicture(folder + QStringLiteral("/beach copy.jpg"), 640, 480, 4),
        WriteTestPicture(folder + QStringLiteral("/beach small.png"), 200, 150, 4),
        WriteTestPicture(folder + QStringLiteral("/beach.bmp"), 400, 300, 4)};
    WriteTestPicture(folder + QStringLiteral("/other.jpg"), 500, 375, 9);

    TScriptedPrompts prompts;
    // The one scripted answer is spent on the question the search asks after loading the folder.
    prompts.Answers = {TModalResult::No}; // keep the loaded pictures as a database? No.
    TFormMain window;
    window.SetPrompts(&prompts);
    SearchFolderOnStart(window, folder);
    window.resize(1400, 900);
    RunStartup(window);
    window.Panes().SetSearchEditText(search);
    window.ToolButtonFindClick();

    TTesselPictures& list = window.Results();
    // Four results: the TIFF and the three smaller copies. Both the shown count and the count with
    // queued entries must reach four, and every entry must carry a decoded width before the review
    // steps can rely on sizes.
    ASSERT_TRUE(WaitFor([&] {
        if (list.Count() != 4 || list.CountWithQueued() != 4)
            return false;
        for (int i = 0; i < list.Count(); ++i)
            if (list.EntryData(i).DecodedWidth == 0)
                return false;
        return true;
    })) << list.Count();
    int tiff = -1;
    for (int i = 0; i < list.Count(); ++i)
        if (list.EntryData(i).FileName == largest)
            tiff = i;
    ASSERT_GE(tiff, 0);
    // Width stays 0 because the TIFF header is not probed, yet DecodedWidth reports its real 1000
    // pixels; the criteria step below still has to treat this file as the largest.
    ASSERT_EQ(list.EntryData(tiff).Width, 0);
    ASSERT_EQ(list.EntryData(tiff).DecodedWidth, 1000);

    // The toolbar's commands, as a person clicks them.
    QAction* compare = FindAction(&window, QStringLiteral("Compare matches full-screen"));
    QAction* select = FindAction(&window, QStringLiteral("Select by criteria...   "));
    QAction* trash = FindAction(&window, QStringLiteral("Delete selected pictures...   "));
    // Clearing here means later checks on Questions see only what the review commands ask, not the
    // start-up question.
    prompts.Questions.clear();

    // Full-screen from the first match: step to the next, make it the match, then the search
    // picture.
    list.SetEntrySelected(0, true);
    ASSERT_EQ(window.Panes().CurrentMatchFileName(), list.EntryData(0).FileName);
    const QString second = list.EntryData(1).FileName;
    bool shown = false;
    // The handler is registered before the trigger that opens the dialog, so it runs against the
    // real preview form.
    OnModalDialog([&](QDialog* Dialog) {
        auto* form = qobject_cast<TFormPreview*>(Dialog);
        ASSERT_NE(form, nullptr);
        shown = form->ImgView32Preview->HasPicture();
        // Four notches of -120 each; the expectations that follow require the preview to end on
        // the second entry.
        for (int notch = 0; notch < 4; ++notch)
            SendWheel(form->ImgView32Preview, QPoint(30, 30), -120);
        EXPECT_EQ(form->ComparePictureFileName(), second);
        EXPECT_EQ(form->ImgView32Preview->Picture().size(), QImage(second).size());
        QTest::mousePress(form->ImgView32Preview, Qt::RightButton, {}, QPoint(30, 30));
        QTest::mousePress(form->ImgView32Preview, Qt::MiddleButton, {}, QPoint(30, 30));
        QTest::keyClick(form, Qt::Key_Escape);
    });
    compare->trigger();
    EXPECT_TRUE(shown);
    // After the preview closes, the right click has moved the selection to entry 1 alone, and the
    // middle click has made that file the search picture as well.
    EXPECT_EQ(list.SelCount(), 1);
    EXPECT_TRUE(list.EntrySelected(1));
    EXPECT_EQ(window.Panes().CurrentMatchFileName(), second);
    EXPECT_EQ(window.Panes().SearchEditText(), second);
    EXPECT_EQ(window.Panes().CurrentSearchFileName(), second);

    // Smaller picture dimensions, starting from an empty selection.
    prompts.Answers = {TModalResult::Yes};
    OnModalDialog([](QDialog* Dialog) {
        auto* form = qobject_cast<TFormSelectByCrieria*>(Dialog);
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(form->RadioButtonSmallerPictureDimensions->isChecked());
        // The dialog must open with smaller dimensions already chosen; Button1 confirms that
        // choice.
        form->Button1->click();
    });
    select->trigger();
    QStringList selected;
    for (int i = 0; i < list.Count(); ++i)
        if (list.EntrySelected(i))
            selected << list.EntryData(i).FileName;
    // Both lists are sorted so the comparison ignores the order of the results list.
    selected.sort();
    QStringList expected = smaller;
    expected.sort();
    EXPECT_EQ(selected, expected);

    // Into the trash: the list keeps only the largest copy.
    int64_t bytes = 0;
    for (const QString& f : smaller)
        bytes += QFileInfo(f).size();
    prompts.Answers = {TModalResult::Yes};
    prompts.Questions.clear();
    trash->trigger();
    // Exactly one confirmation, whose text counts the three selected files.
    ASSERT_EQ(prompts.Questions.size(), 1u);
    EXPECT_TRUE(prompts.Questions[0].Text.startsWith(QStringLiteral("Move 3 selected pictures")))
        << prompts.Questions[0].Text.toStdString();
    for (const QString& f : smaller) {
        EXPECT_FALSE(QFileInfo::exists(f)) << f.toStdString();
        // Each removed file must appear by its bare name in the sandbox trash folder, not simply
        // vanish.
        EXPECT_TRUE(QFileInfo::exists(sandbox.TrashFilesFolder() + QLatin1Char('/') +
                                      QFileInfo(f).fileName()))
            << f.toStdString();
    }
    // The list drops the trashed entries asynchronously, so this waits up to 5 s for the single
    // survivor.
    EXPECT_TRUE(WaitFor([&] { return list.Count() == 1; }, 5000)) << list.Count();
    EXPECT_EQ(list.EntryData(0).FileName, largest);
    EXPECT_TRUE(QFileInfo::exists(largest));
}
