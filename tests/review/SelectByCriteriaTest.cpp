/*
 * Tests the selection criteria on TFakeResults lists, then the toolbar command that opens the
 * criteria dialog, asks whether to clear earlier selections, applies the chosen criterion and
 * warns about files it could not read. The dimension cases run from a table through
 * SelectByDimensions. The file-size, file-date and EXIF-date cases write real files into a
 * TGuiSandbox folder. The command fixture arms OnNextModal to answer the dialog before it calls
 * ToolButton3Click, and Prompts.Answers lists the replies in the order the questions are expected.
 */
#include "review/SelectByCriteria.h"
#include "GuiTestSupport.h"
#include "ReviewFakes.h"
#include "TestSupport.h"
#include "metadata/ExifTestFiles.h"
#include "review/FormSelectByCrieria.h"
#include "review/ReviewCommands.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// Header width and height plus a decoded size. The decoded fields default to 0, so most cases give
// only two numbers.
struct TSize {
    int32_t Width, Height, DecodedWidth = 0, DecodedHeight = 0;
};

// Entries e0, e1, ... with the given recorded sizes; the names of the selected ones.
QStringList SelectByDimensions(const std::vector<TSize>& Sizes) {
    TFakeResults results;
    for (size_t i = 0; i < Sizes.size(); ++i)
        results.Add(QStringLiteral("/x/e%1.jpg").arg(i), Sizes[i].Width, Sizes[i].Height,
                    Sizes[i].DecodedWidth, Sizes[i].DecodedHeight);
    SelectByCriterion(results, TSelectionCriterion::SmallerPictureDimensions);
    return results.SelectedNames();
}

// Builds expected names in the same "/x/e%1.jpg" form SelectByDimensions uses, so the two must
// change together.
QStringList Names(std::initializer_list<int> Indices) {
    QStringList names;
    for (int i : Indices)
        names << QStringLiteral("/x/e%1.jpg").arg(i);
    return names;
}

} // namespace

// An entry is selected only when both of its sides are below the largest width and the largest
// height in the list. In the first case the maxima are 4000 and 4000: 1000x1000 is below both,
// while 4000x3000 ties on width and stays unselected. Sizes 0 and -1 are never picked unless a
// decoded size is present. That decoded size then counts in their place: 1600x1200 raises the
// maxima, so 800x600 becomes selectable.
TEST(SelectByCriteria, DimensionsSelectWhatIsBelowBothLargestSidesAndNeverAnUnknownSize) {
    struct {
        const char* Name;
        std::vector<TSize> Sizes;
        QStringList Selected;
    } const cases[] = {
        {"landscape and portrait both stay",
         {{4000, 3000}, {3000, 4000}, {1000, 1000}},
         Names({2})},
        {"a wide and a tall picture both stay", {{1000, 100}, {100, 1000}, {500, 500}}, Names({2})},
        {"ties at the largest stay", {{800, 600}, {800, 600}, {400, 300}}, Names({2})},
        {"all equal: nothing", {{640, 480}, {640, 480}}, {}},
        {"no header size and nothing decoded yet: never selected",
         {{0, 0}, {800, 600}, {400, 300}},
         Names({2})},
        {"a failed probe: never selected", {{-1, -1}, {800, 600}, {400, 300}}, Names({2})},
        {"the decoded size stands in for a missing header size",
         {{0, 0, 1600, 1200}, {800, 600}, {400, 300}},
         Names({1, 2})},
        {"a failed probe with a decoded size", {{-1, -1, 200, 150}, {800, 600}}, Names({0})},
        {"only unknown sizes: nothing", {{0, 0}, {-1, -1}}, {}},
        {"empty list", {}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SelectByDimensions(c.Sizes), c.Selected) << c.Name;
}

// Widths 100, 900, 200 and 300. Entries 1 and 2 are selected by hand, and the log is cleared so
// only the criterion's own changes are checked.
TEST(SelectByCriteria, SelectsOneByOneInListOrderAndKeepsEarlierSelections) {
    TFakeResults results;
    for (TSize s : {TSize{100, 100}, TSize{900, 900}, TSize{200, 200}, TSize{300, 300}})
        results.Add(QStringLiteral("/x/%1.jpg").arg(s.Width), s.Width, s.Height);
    results.SetEntrySelected(1, true); // the largest, selected by hand
    results.SetEntrySelected(2, true);
    results.SelectionLog.clear();
    std::vector<int32_t> shown;
    // Records only selections, so the order is checked through the callback as well as through the
    // log.
    results.OnItemSelect = [&](int32_t Index, bool Selected) {
        if (Selected)
            shown.push_back(Index);
    };
    const TCriterionOutcome outcome =
        SelectByCriterion(results, TSelectionCriterion::SmallerPictureDimensions);
    // Entry 2 was already selected, so it is neither counted nor logged again; entry 1, the
    // largest, keeps its earlier selection, giving four in all.
    EXPECT_EQ(outcome.NewlySelected, 2);
    EXPECT_EQ(shown, (std::vector<int32_t>{0, 3}));
    EXPECT_EQ(results.SelectionLog, (std::vector<std::pair<int32_t, bool>>{{0, true}, {3, true}}));
    EXPECT_EQ(results.SelCount(), 4);
}

// a has 10 bytes, b and c have 20, and empty has 0, so only files below the largest size are
// picked. An empty file still counts as smaller than a. A missing file is never selected, and it
// sets no maximum either. For dates, b (2019) is the only one earlier than the 2020 files, and
// equal dates select nothing.
TEST(SelectByCriteria, FileSizesAndDatesFromDiskWhereAMissingFileIsNeverSmallerOrEarlier) {
    TGuiSandbox sandbox;
    const QString folder = sandbox.MakeFolder(QStringLiteral("files"));
    // Writes Bytes copies of 'x' and, if a time is given, sets the modification time. The file is
    // opened first because setFileTime works on an open file.
    auto file = [&](const QString& Name, int Bytes, std::optional<QDateTime> Modified) {
        const QString path = folder + QLatin1Char('/') + Name;
        WriteAll(path, QByteArray(Bytes, 'x'));
        if (Modified) {
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::ReadWrite));
            EXPECT_TRUE(f.setFileTime(*Modified, QFileDevice::FileModificationTime));
        }
        return path;
    };
    const QDateTime y2019(QDate(2019, 7, 1), QTime(8, 30)), y2020(QDate(2020, 1, 2), QTime(9, 0));
    const QString a = file(QStringLiteral("a"), 10, y2020);
    const QString b = file(QStringLiteral("b"), 20, y2019);
    const QString c = file(QStringLiteral("c"), 20, y2020);
    const QString empty = file(QStringLiteral("empty"), 0, y2020);
    const QString missing = folder + QStringLiteral("/missing");

    struct {
        TSelectionCriterion Criterion;
        QStringList Entries;
        QStringList Selected;
    } const cases[] = {
        {TSelectionCriterion::SmallerFileSize, {a, b, c}, {a}},
        {TSelectionCriterion::SmallerFileSize, {missing, a, c}, {a}},
        {TSelectionCriterion::SmallerFileSize, {empty, missing, a}, {empty}},
        {TSelectionCriterion::SmallerFileSize, {missing, missing}, {}},
        {TSelectionCriterion::EarlierFileDateTime, {a, b, c}, {b}},
        {TSelectionCriterion::EarlierFileDateTime, {missing, b, c}, {b}},
        {TSelectionCriterion::EarlierFileDateTime, {a, c}, {}},
    };
    for (const auto& c : cases) {
        TFakeResults results;
        for (const QString& e : c.Entries)
            results.Add(e);
        SelectByCriterion(results, c.Criterion);
        EXPECT_EQ(results.SelectedNames(), c.Selected)
            << int(c.Criterion) << " " << c.Entries.join(' ').toStdString();
    }
}

// early and late share the same second and differ only in SubSecTime (5 against 7), so the
// sub-seconds decide. late2 ties with late and is not picked. plain.png carries no date and is
// left out, but it is not reported as unreadable.
TEST(SelectByCriteria, ExifDatesWithSubSecondsWhereNoDateAndUnreadableFilesAreLeftOut) {
    TGuiSandbox sandbox;
    const QString folder = sandbox.MakeFolder(QStringLiteral("exif"));
    auto taken = [&](const QString& Name, const QString& When, const QString& SubSec) {
        const QString path = WriteTestPicture(folder + QLatin1Char('/') + Name, 16, 16);
        EXPECT_TRUE(WriteTags(path, {QStringLiteral("-IFD0:ModifyDate=") + When,
                                     QStringLiteral("-ExifIFD:SubSecTime=") + SubSec}));
        return path;
    };
    const QString early = taken(QStringLiteral("early.jpg"), "2021:05:04 15:04:05", "5");
    const QString late = taken(QStringLiteral("late.jpg"), "2021:05:04 15:04:05", "7");
    const QString late2 = taken(QStringLiteral("late2.jpg"), "2021:05:04 15:04:05", "7");
    const QString noExif = WriteTestPicture(folder + QStringLiteral("/plain.png"), 16, 16);
    const QString gone = folder + QStringLiteral("/gone.jpg");

    TFakeResults results;
    // gone is listed twice to check that it is reported only once.
    for (const QString& f : {noExif, early, gone, late, late2, gone})
        results.Add(f);
    const TCriterionOutcome outcome =
        SelectByCriterion(results, TSelectionCriterion::EarlierEXIFDateTimeTaken);
    EXPECT_EQ(results.SelectedNames(), QStringList{early});
    EXPECT_EQ(outcome.UnreadableFiles, QStringList{gone});
}

// The command: the dialog, the question, the criterion, the report.
class SelectByCriteriaCommand : public ::testing::Test {
protected:
    // big is the largest, and small and mid are below it on both sides, so the dimension criterion
    // selects exactly those two.
    void SetUp() override {
        Results.Add(QStringLiteral("/x/big.jpg"), 800, 600);
        Results.Add(QStringLiteral("/x/small.jpg"), 400, 300);
        Results.Add(QStringLiteral("/x/mid.jpg"), 600, 450);
    }
    // Runs the command; Choose picks the options in the dialog and closes it.
    void Run(std::function<void(TFormSelectByCrieria&)> Choose) {
        OnNextModal([&](QWidget* Modal) {
            auto* dialog = qobject_cast<TFormSelectByCrieria*>(Modal);
            if (!dialog) {
                ADD_FAILURE() << "Not the criteria dialog";
                // Closing the unexpected window lets ToolButton3Click return instead of waiting on
                // it.
                Modal->close();
                return;
            }
            Opened.push_back(dialog->Criterion());
            Choose(*dialog);
        });
        Commands.ToolButton3Click();
    }

    TGuiSandbox Sandbox;
    TFakeResults Results;
    TFakeSides Sides;
    TScriptedPrompts Prompts;
    QWidget Main;
    // Built from references to the members above, which are declared first so they exist before
    // Commands is constructed.
    TReviewCommands Commands{{Results, Sides, Prompts, &Main}};
    std::vector<TSelectionCriterion> Opened; // the option checked as each dialog opened
};

// Three ways to leave the dialog without confirming. big, selected by hand, must stay selected,
// and no question may be asked.
TEST_F(SelectByCriteriaCommand, CancelEscapeOrCloseChangeNothingAndAskNothing) {
    Results.SetEntrySelected(0, true);
    Run([](TFormSelectByCrieria& D) { D.Button2->click(); });
    Run([](TFormSelectByCrieria& D) { QTest::keyClick(&D, Qt::Key_Escape); });
    Run([](TFormSelectByCrieria& D) { D.close(); });
    EXPECT_EQ(Opened.size(), 3u);
    EXPECT_TRUE(Prompts.Questions.empty());
    EXPECT_EQ(Results.SelectedNames(), QStringList{QStringLiteral("/x/big.jpg")});
}

// With No, big keeps its earlier selection and small and mid are added, giving three. With Yes,
// everything is cleared first, so only small and mid remain.
TEST_F(SelectByCriteriaCommand, TheQuestionDecidesWhetherEarlierSelectionsStay) {
    Results.SetEntrySelected(0, true);
    Prompts.Answers = {TModalResult::No};
    Run([](TFormSelectByCrieria& D) {
        EXPECT_EQ(D.windowTitle(), QStringLiteral("Select pictures by criteria"));
        EXPECT_EQ(D.GroupBox1->title(), QStringLiteral(" Options: "));
        EXPECT_TRUE(D.Label1->text().startsWith(QStringLiteral("  Select all pictures")));
        D.Button1->click();
    });
    ASSERT_EQ(Prompts.Questions.size(), 1u);
    EXPECT_EQ(
        Prompts.Questions[0].Text,
        QStringLiteral("Unselect all currently selected pictures before applying the criteria?"));
    EXPECT_EQ(Prompts.Questions[0].Kind, TMessageKind::Confirmation);
    EXPECT_EQ(Prompts.Questions[0].Buttons, TMessageButtons(mbYes | mbNo));
    // No: the largest, selected earlier, stays selected.
    EXPECT_EQ(Results.SelCount(), 3);

    Prompts.Answers = {TModalResult::Yes};
    Run([](TFormSelectByCrieria& D) { D.Button1->click(); });
    EXPECT_EQ(Results.SelectedNames(),
              (QStringList{QStringLiteral("/x/small.jpg"), QStringLiteral("/x/mid.jpg")}));
    EXPECT_EQ(Opened,
              std::vector<TSelectionCriterion>(2, TSelectionCriterion::SmallerPictureDimensions));
}

// The first run switches to file size, yet the second dialog opens on dimensions again. With an
// empty list the question is still asked on both runs and nothing gets selected.
TEST_F(SelectByCriteriaCommand, EachDialogOpensOnDimensionsAndAnEmptyListStillAsks) {
    Results.Entries.clear();
    Prompts.Answers = {TModalResult::Yes, TModalResult::No};
    Run([](TFormSelectByCrieria& D) {
        D.RadioButtonSmallerFileSize->click();
        D.Button1->click();
    });
    Run([](TFormSelectByCrieria& D) { D.Button1->click(); });
    EXPECT_EQ(Opened,
              std::vector<TSelectionCriterion>(2, TSelectionCriterion::SmallerPictureDimensions));
    EXPECT_EQ(Prompts.Questions.size(), 2u);
    EXPECT_EQ(Results.SelCount(), 0);
}

// gone does not exist, and early's 2020 date is earlier than late's 2022. The answers are Yes to
// clearing and OK to the warning that follows.
TEST_F(SelectByCriteriaCommand, AnUnreadableFileIsReportedOnceAndTheRestIsSelected) {
    const QString folder = Sandbox.MakeFolder(QStringLiteral("exif"));
    const QString early = WriteTestPicture(folder + QStringLiteral("/early.jpg"), 16, 16);
    const QString late = WriteTestPicture(folder + QStringLiteral("/late.jpg"), 16, 16);
    ASSERT_TRUE(WriteTags(early, {QStringLiteral("-IFD0:ModifyDate=2020:01:01 10:00:00")}));
    ASSERT_TRUE(WriteTags(late, {QStringLiteral("-IFD0:ModifyDate=2022:01:01 10:00:00")}));
    const QString gone = folder + QStringLiteral("/gone.jpg");
    Results.Entries.clear();
    for (const QString& f : {gone, early, late})
        Results.Add(f);

    Prompts.Answers = {TModalResult::Yes, TModalResult::OK};
    Run([](TFormSelectByCrieria& D) {
        D.RadioButtonEarlierEXIFDateTimeTaken->click();
        EXPECT_EQ(D.Criterion(), TSelectionCriterion::EarlierEXIFDateTimeTaken);
        D.Button1->click();
    });
    EXPECT_EQ(Results.SelectedNames(), QStringList{early});
    ASSERT_EQ(Prompts.Questions.size(), 2u);
    // The second question is the warning, and it names the unreadable file exactly once.
    EXPECT_EQ(Prompts.Questions[1].Kind, TMessageKind::Warning);
    EXPECT_EQ(Prompts.Questions[1].Text.count(gone), 1);
}
