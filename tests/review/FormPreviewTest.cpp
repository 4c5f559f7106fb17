/*
 * Tests the full-screen preview that compares the search picture with one entry of the result
 * list. The fixture writes five listed matches, a search picture and an unlisted picture, each
 * with a width of its own, so Shown can turn the view's picture width back into a file name. Fake
 * results, sides and prompts let each test shape the list and read what the form selected, set or
 * asked. The tests drive the form with wheel events and mouse presses on its view. Afterwards they
 * read its index, its file names and its wheel counter. The last test opens the form through
 * TReviewCommands and checks that it runs modally.
 */
#include "review/FormPreview.h"
#include "GuiTestSupport.h"
#include "ReviewFakes.h"
#include "TestSupport.h"
#include "picture/FreeImageLibrary.h"
#include "review/PictureView.h"
#include "review/ReviewCommands.h"

#include <QMap>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Five matches m0..m4 in the list, a search picture and a picture that is not listed. Each has
// its own width, so the view's picture tells which file it shows.
class FormPreviewTest : public ::testing::Test {
protected:
    // Every test needs the picture library, so a failed load stops the test here.
    void SetUp() override {
        ASSERT_TRUE(LoadFreeImageLibrary());
        const QString folder = Sandbox.MakeFolder(QStringLiteral("matches"));
        for (int i = 0; i < 5; ++i) {
            // Match i is 40+i pixels wide, so widths 40 to 44 map to m0 to m4 in ByWidth. The
            // results list gets them in the same order, so entry index i is Files[i].
            Files << WriteTestPicture(folder + QStringLiteral("/m%1.png").arg(i), 40 + i, 30, i);
            ByWidth[40 + i] = Files.back();
            Results.Add(Files.back());
        }
        // Widths 90 and 70 lie outside 40 to 44, so the search and unlisted pictures can never be
        // taken for a match.
        Search = WriteTestPicture(folder + QStringLiteral("/search.png"), 90, 30, 9);
        ByWidth[90] = Search;
        Other = WriteTestPicture(folder + QStringLiteral("/other.png"), 70, 30, 7);
        ByWidth[70] = Other;
        // Main gets a size because later tests compare the form's geometry with the screen this
        // widget is on.
        Main.resize(300, 200);
    }

    // Builds a form over the fixture's fakes with Main as the main window, opens it on the search
    // picture and the given compare file, and shows it so mouse and key events reach it. The
    // caller owns the form, and dropping the pointer destroys it.
    std::unique_ptr<TFormPreview> Open(const QString& Compare) {
        auto form = std::make_unique<TFormPreview>(TReviewContext{Results, Sides, Prompts, &Main});
        form->Open(Search, Compare);
        form->show();
        return form;
    }
    // The file whose picture the view shows; empty when it shows none.
    QString Shown(const TFormPreview& Form) const {
        if (!Form.ImgView32Preview->HasPicture())
            return QString();
        // A width missing from ByWidth gives "?", which matches no real file name, so a wrong
        // picture fails the comparison.
        return ByWidth.value(Form.ImgView32Preview->Picture().width(), QStringLiteral("?"));
    }
    // Each delta is sent as its own wheel event at one fixed point of the view. The form therefore
    // sees them one by one, in order, just as the counter tests expect.
    static void Wheel(TFormPreview& Form, const std::vector<int>& Deltas) {
        for (int d : Deltas)
            SendWheel(Form.ImgView32Preview, QPoint(20, 20), d);
    }
    static void Press(TFormPreview& Form, Qt::MouseButton Button) {
        QTest::mousePress(Form.ImgView32Preview, Button, Qt::NoModifier, QPoint(20, 20));
    }
    static void Release(TFormPreview& Form, Qt::MouseButton Button) {
        QTest::mouseRelease(Form.ImgView32Preview, Button, Qt::NoModifier, QPoint(20, 20));
    }

    TGuiSandbox Sandbox;
    TFakeResults Results;
    TFakeSides Sides;
    TScriptedPrompts Prompts;
    QWidget Main;
    QStringList Files;
    QString Search, Other;
    QMap<int, QString> ByWidth;
};

// Times equal deltas; for example Repeat(-120, 3) gives {-120, -120, -120}.
std::vector<int> Repeat(int Delta, int Times) {
    return std::vector<int>(size_t(Times), Delta);
}

} // namespace

TEST_F(FormPreviewTest, WheelStepsOnTheFourthNotchCountedInEighthsOfADegree) {
    // Negative deltas turn the wheel down (next entry), positive ones up.
    struct {
        const char* Name;
        int Start; // entry shown at first; -1 for the unlisted picture
        std::vector<int> Deltas;
        // ComparePictureIndex expected after all the deltas.
        int Index;
        int ShownEntry; // -1: the unlisted picture
        // WheelCounter expected to be left over after the last event.
        int Counter;
    } const cases[] = {
        {"three notches do nothing", 2, Repeat(-120, 3), 2, 2, 360},
        {"the fourth notch steps", 2, Repeat(-120, 4), 3, 3, 0},
        {"both directions share the counter, the fourth decides",
         2,
         {-120, -120, 120, 120},
         1,
         1,
         0},
        {"the mirror image", 2, {120, 120, -120, -120}, 3, 3, 0},
        {"a fine wheel needs the same turn", 2, Repeat(-15, 31), 2, 2, 465},
        {"a fine wheel's last eighth", 2, Repeat(-15, 32), 3, 3, 0},
        {"a touchpad's uneven deltas add up", 2, Repeat(-100, 5), 3, 3, 20},
        {"one event of four notches", 2, {-480}, 3, 3, 0},
        {"one event of eight notches takes two steps", 2, {-960}, 4, 4, 0},
        {"far past the last entry stays on it", 1, {-480 * 40}, 4, 4, 0},
        {"at the last entry down does nothing", 4, Repeat(-480, 3), 4, 4, 0},
        {"at the first entry up does nothing", 0, Repeat(480, 3), 0, 0, 0},
        {"not listed: down shows entry 0", -1, {-480}, 0, 0, 0},
        {"not listed: up shows nothing new", -1, {480}, -1, -1, 0},
        {"not listed: up, then down still starts at entry 0", -1, {480, -480}, 0, 0, 0},
    };
    // Each case opens a new form, so the counter starts at zero. As the cases show, the sizes of
    // the deltas add up whatever their sign. Every 480, four notches of 120, takes one step in the
    // direction of the event that reached it, and the remainder stays in the counter. For example,
    // five touchpad events of -100 reach 500: that is one step down with 20 left over. A single
    // -960 takes two steps and leaves 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Start -1 opens the unlisted picture, and the index check that follows expects -1 for it.
        const QString start = c.Start < 0 ? Other : Files[c.Start];
        auto form = Open(start);
        ASSERT_EQ(Shown(*form), start);
        EXPECT_EQ(form->ComparePictureIndex(), c.Start);
        Wheel(*form, c.Deltas);
        const QString expected = c.ShownEntry < 0 ? Other : Files[c.ShownEntry];
        EXPECT_EQ(form->ComparePictureIndex(), c.Index);
        EXPECT_EQ(Shown(*form), expected);
        // The compare file name has to follow the view, so the name and the picture agree after
        // every step.
        EXPECT_EQ(form->ComparePictureFileName(), expected);
        EXPECT_EQ(form->WheelCounter(), c.Counter);
    }
}

TEST_F(FormPreviewTest, ButtonsShowTheSearchPictureSelectTheEntryAndMakeItTheSearchPicture) {
    auto form = Open(Files[2]);
    // Masking first means only these two flags must be set; any other flags are allowed.
    EXPECT_EQ(form->windowFlags() & (Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
              Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    EXPECT_EQ(form->ImgView32Preview->BackgroundColor(), QColor(Qt::black));
    // The form covers the whole screen that the main window is on.
    EXPECT_EQ(form->geometry(), Main.screen()->geometry());

    // The left button shows the search picture only while it is held; releasing it brings the
    // compare picture back.
    Press(*form, Qt::LeftButton);
    EXPECT_EQ(Shown(*form), Search);
    Release(*form, Qt::LeftButton);
    EXPECT_EQ(Shown(*form), Files[2]);

    // Two other entries are selected beforehand. The right button must leave only entry 2
    // selected, and the last logged call is the one that selects it.
    Results.SetEntrySelected(0, true);
    Results.SetEntrySelected(4, true);
    Results.SelectionLog.clear();
    Press(*form, Qt::RightButton);
    EXPECT_EQ(Results.SelectedNames(), QStringList{Files[2]});
    ASSERT_FALSE(Results.SelectionLog.empty());
    EXPECT_EQ(Results.SelectionLog.back(), std::make_pair(2, true));

    // The middle button makes the compare file the new search picture: in the form, in the sides'
    // edit box and in the search display.
    Press(*form, Qt::MiddleButton);
    EXPECT_EQ(form->SearchPictureFileName(), Files[2]);
    EXPECT_EQ(Sides.SearchEdit, Files[2]);
    EXPECT_EQ(Sides.DisplayedSearch, QStringList{Files[2]});
    EXPECT_EQ(Shown(*form), Files[2]);
    // Search and compare are now the same file, so holding the left button changes nothing in
    // view.
    Press(*form, Qt::LeftButton);
    EXPECT_EQ(Shown(*form), Files[2]);
    Release(*form, Qt::LeftButton);

    // Only Escape closes.
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Q, Qt::Key_Down})
        QTest::keyClick(form.get(), key);
    // The other keys neither close the form nor step through the list.
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(Shown(*form), Files[2]);
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    // Closing with Escape asks no question.
    EXPECT_TRUE(Prompts.Questions.empty());
}

TEST_F(FormPreviewTest, RightButtonOnAnUnlistedPictureChangesNothing) {
    Results.SetEntrySelected(1, true);
    Results.SelectionLog.clear();
    auto form = Open(Other);
    // The unlisted picture has no entry, so the right button makes no selection call at all and
    // the earlier selection stays.
    Press(*form, Qt::RightButton);
    EXPECT_TRUE(Results.SelectionLog.empty());
    EXPECT_EQ(Results.SelectedNames(), QStringList{Files[1]});
}

TEST_F(FormPreviewTest, SteppingPassesOverTheSearchPictureOnce) {
    {
        auto form = Open(Files[2]);
        Press(*form, Qt::MiddleButton); // entry 2 is now the search picture
        // Entry 2 is now the search picture, and stepping skips it: up from 2 shows 1, and down
        // from 1 passes over 2 to reach 3.
        Wheel(*form, {480});
        EXPECT_EQ(Shown(*form), Files[1]);
        Wheel(*form, {-480});
        EXPECT_EQ(Shown(*form), Files[3]);
        EXPECT_EQ(form->ComparePictureIndex(), 3);
        Wheel(*form, {480});
        EXPECT_EQ(Shown(*form), Files[1]);
        EXPECT_EQ(form->ComparePictureIndex(), 1);
    }
    // The search picture at either end: the step is not taken.
    struct {
        int Start;
        int Away;  // delta that leaves the end
        int Shown; // entry shown after leaving
    } const ends[] = {{4, 480, 3}, {0, -480, 1}};
    // Here the search picture sits at an end, entry 4 or 0. Stepping away from it shows the
    // neighbour. Stepping back again moves the index to the end entry, but the view and the
    // compare file name stay on the neighbour.
    for (const auto& e : ends) {
        SCOPED_TRACE(e.Start);
        auto form = Open(Files[e.Start]);
        Press(*form, Qt::MiddleButton);
        Wheel(*form, {e.Away});
        ASSERT_EQ(Shown(*form), Files[e.Shown]);
        Wheel(*form, {-e.Away});
        EXPECT_EQ(Shown(*form), Files[e.Shown]);
        EXPECT_EQ(form->ComparePictureFileName(), Files[e.Shown]);
        EXPECT_EQ(form->ComparePictureIndex(), e.Start);
    }
}

TEST_F(FormPreviewTest, APictureThatCannotBeDecodedIsNamedInsteadOfTheOneBefore) {
    // Match 3 is overwritten with text, so it still exists but cannot be decoded.
    WriteAll(Files[3], "not a picture");
    auto form = Open(Files[2]);
    Wheel(*form, {-480});
    EXPECT_EQ(form->ComparePictureFileName(), Files[3]);
    // The previous picture must not stay in view: the right button acts on the file named here.
    EXPECT_FALSE(form->ImgView32Preview->HasPicture());
    EXPECT_TRUE(form->ImgView32Preview->Message().contains(Files[3]))
        << form->ImgView32Preview->Message().toStdString();
    // The left button still shows the search picture while held. On release the view goes back to
    // no picture rather than to the earlier match.
    Press(*form, Qt::LeftButton);
    EXPECT_EQ(Shown(*form), Search);
    Release(*form, Qt::LeftButton);
    EXPECT_FALSE(form->ImgView32Preview->HasPicture());
    // The right button selects the undecodable entry, the one the message names.
    Press(*form, Qt::RightButton);
    EXPECT_EQ(Results.SelectedNames(), QStringList{Files[3]});

    // Stepping on from the undecodable entry reaches entry 4 and shows a picture again.
    Wheel(*form, {-480});
    EXPECT_EQ(Shown(*form), Files[4]);
}

TEST_F(FormPreviewTest, TheListMayShrinkAndGrowWhileOpen) {
    auto form = Open(Files[4]);
    ASSERT_EQ(form->ComparePictureIndex(), 4);
    // Entries before the shown one go: stepping goes on from where the shown entry is now.
    Results.Entries.erase(Results.Entries.begin(), Results.Entries.begin() + 2);
    // Removing two entries moves m4 to index 2, so one step up lands on index 1, which is m3.
    Wheel(*form, {480});
    EXPECT_EQ(Shown(*form), Files[3]);
    EXPECT_EQ(form->ComparePictureIndex(), 1);

    // The shown entry and those after it go.
    Results.Entries.erase(Results.Entries.begin() + 1, Results.Entries.end());
    // Only m2 is left, at index 0. The shown m3 is gone and nothing lies after it, so stepping
    // down keeps m3 in view, and stepping up reaches m2.
    Wheel(*form, {-480});
    EXPECT_EQ(Shown(*form), Files[3]);
    EXPECT_EQ(form->ComparePictureFileName(), Files[3]);
    Wheel(*form, {480});
    EXPECT_EQ(Shown(*form), Files[2]);
    EXPECT_EQ(form->ComparePictureIndex(), 0);

    // Empty: stepping does nothing, the buttons still work on the pictures loaded.
    Results.Entries.clear();
    Wheel(*form, {-480, 480, -480});
    EXPECT_EQ(Shown(*form), Files[2]);
    // With no entries the index may be -1 or 0, so the test only bounds it.
    EXPECT_GE(form->ComparePictureIndex(), -1);
    EXPECT_LE(form->ComparePictureIndex(), 0);
    // With an empty list the right button has no entry to select.
    Press(*form, Qt::RightButton);
    EXPECT_TRUE(Results.SelectionLog.empty());
    Press(*form, Qt::LeftButton);
    EXPECT_EQ(Shown(*form), Search);
    Release(*form, Qt::LeftButton);

    // A search still running adds matches.
    Results.Add(Files[0]);
    Results.Add(Files[1]);
    // m0 and m1 are back at 0 and 1. Down from the empty state starts at entry 0, and two more
    // steps down stop on the last entry, 1.
    Wheel(*form, {-480});
    EXPECT_EQ(Shown(*form), Files[0]);
    Wheel(*form, {-480, -480});
    EXPECT_EQ(Shown(*form), Files[1]);
    EXPECT_EQ(form->ComparePictureIndex(), 1);
}

TEST_F(FormPreviewTest, WhenTheShownEntryGoesTheNeighboursAreOneStepAway) {
    // Each direction gets its own pass with all five entries, and entry 2 is removed while it is
    // shown. Down must reach old entry 3 and up old entry 1, so neither direction skips a
    // neighbour.
    for (const auto& [delta, neighbour] : {std::pair{-480, 3}, std::pair{480, 1}}) {
        // The list is rebuilt on each pass because every pass erases an entry.
        Results.Entries.clear();
        for (const QString& f : Files)
            Results.Add(f);
        auto form = Open(Files[2]);
        Results.Entries.erase(Results.Entries.begin() + 2);
        Wheel(*form, {delta});
        EXPECT_EQ(Shown(*form), Files[neighbour]) << delta;
    }
}

TEST_F(FormPreviewTest, OpeningChecksBothFilesThenRunsModallyOverTheMainWindowsMonitor) {
    // The commands get the same context that the fixture's forms get.
    TReviewCommands commands({Results, Sides, Prompts, &Main});
    const QString missing = Files[0] + QStringLiteral(".gone");
    struct {
        QString Search, Match, Text;
    } const refusals[] = {
        {QString(), Files[1], QStringLiteral("Search for picture not found.")},
        {missing, Files[1], QStringLiteral("Search for picture not found: ") + missing},
        {Search, QString(), QStringLiteral("Compare picture not found.")},
        {Search, missing, QStringLiteral("Compare picture not found: ") + missing},
    };
    // The search side is checked before the match side, which is why the third and fourth cases
    // use a valid search. An empty name gives the sentence alone; a missing file adds its path
    // after a colon. Each case gets one error with only a Cancel button, the scripted Cancel
    // answers it, and no modal widget is left behind.
    for (const auto& r : refusals) {
        Prompts.Questions.clear();
        Prompts.Answers = {TModalResult::Cancel};
        Sides.SearchEdit = r.Search;
        Sides.Match = r.Match;
        commands.ToolButton8Click();
        ASSERT_EQ(Prompts.Questions.size(), 1u);
        EXPECT_EQ(Prompts.Questions[0].Text, r.Text);
        EXPECT_EQ(Prompts.Questions[0].Kind, TMessageKind::Error);
        EXPECT_EQ(Prompts.Questions[0].Buttons, TMessageButtons(mbCancel));
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }

    // The same file listed twice: the later entry is the one shown.
    Results.Add(Files[1]);
    Sides.SearchEdit = Search;
    Sides.Match = Files[1];
    Prompts.Questions.clear();
    // Main is shown before the modal run, and the form's geometry is compared with Main's screen.
    Main.show();
    bool seen = false;
    // The callback checks the modal form and then closes it with Escape, so that ToolButton8Click
    // returns.
    OnNextModal([&](QWidget* Modal) {
        auto* form = qobject_cast<TFormPreview*>(Modal);
        if (form) {
            seen = true;
            EXPECT_EQ(form->ComparePictureIndex(), 5);
            EXPECT_EQ(form->SearchPictureFileName(), Search);
            EXPECT_EQ(form->geometry(), Main.screen()->geometry());
            EXPECT_EQ(Shown(*form), Files[1]);
        }
        // Escape is sent to any modal widget, even one that is not the preview, so the modal loop
        // cannot hold the test.
        QTest::keyClick(Modal, Qt::Key_Escape);
    });
    commands.ToolButton8Click();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(Prompts.Questions.empty());
    // After closing, no preview form is left as a child of the main window.
    EXPECT_TRUE(Main.findChildren<TFormPreview*>().isEmpty());
}
