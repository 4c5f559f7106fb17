/*
 * Checks the review commands that move selected pictures to the trash and open the current entry's
 * folder, using fake results, sides and prompts. A delete asks for confirmation with the count and
 * total size, then trashes each selected file that exists. It drops every entry whose file is
 * gone, and reports any file that could not be moved. Scripted prompt answers are used in order,
 * and every question asked is recorded for the test to inspect.
 */
#include "GuiTestSupport.h"
#include "ReviewFakes.h"
#include "TestSupport.h"
#include "platform/FileInfo.h"
#include "review/ReviewCommands.h"
#include "search/ProgressTexts.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

class DeleteSelected : public ::testing::Test {
protected:
    // Five pictures of the same size are made, each with a different final argument. The bytes are
    // kept so moved files can be matched with their originals.
    void SetUp() override {
        Folder = Sandbox.MakeFolder(QStringLiteral("pictures"));
        for (const char* name : {"a.png", "b.png", "c.png", "d.png", "e.png"}) {
            Files << WriteTestPicture(Folder + QLatin1Char('/') + QLatin1String(name), 30, 20,
                                      int(Files.size()));
            Bytes << ReadAll(Files.back());
            Results.Add(Files.back());
        }
    }
    // The trash is looked for under the sandbox home, at the standard desktop trash location.
    QString Trash(const QString& Sub, const QString& Name) const {
        return Sandbox.Home() + QStringLiteral("/.local/share/Trash/") + Sub + QLatin1Char('/') +
               Name;
    }

    TGuiSandbox Sandbox;
    TFakeResults Results;
    TFakeSides Sides;
    TScriptedPrompts Prompts;
    // Members are initialised in the order they are declared, so the fakes already exist when the
    // commands take them.
    TReviewCommands Commands{{Results, Sides, Prompts, nullptr}};
    QString Folder;
    QStringList Files;
    QList<QByteArray> Bytes;
};

} // namespace

TEST_F(DeleteSelected, MovesTheSelectedFilesToTheTrashAndDropsEveryEntryWhoseFileIsGone) {
    // a and c selected; e selected but already gone; d gone without being selected; b stays.
    for (int i : {0, 2, 4})
        Results.SetEntrySelected(i, true);
    // d is removed but left unselected; its entry must still be dropped once the delete goes
    // ahead.
    ASSERT_TRUE(QFile::remove(Files[3]));
    ASSERT_TRUE(QFile::remove(Files[4]));
    // The first answer confirms the move; the second closes the error report.
    Prompts.Answers = {TModalResult::Yes, TModalResult::OK};
    Commands.ToolButtonDeleteClick();

    ASSERT_EQ(Prompts.Questions.size(), 2u);
    // The count is 3 because the missing e is still selected, but only a and c exist to add to the
    // size. With more than one picture, no names are listed.
    EXPECT_EQ(Prompts.Questions[0].Text,
              QStringLiteral("Move 3 selected pictures (%1) to the trash?")
                  .arg(FileSizeText(Bytes[0].size() + Bytes[2].size())));
    EXPECT_EQ(Prompts.Questions[0].Kind, TMessageKind::Confirmation);
    EXPECT_EQ(Prompts.Questions[0].Buttons, TMessageButtons(mbYes | mbNo));

    for (int i : {0, 2}) {
        const QString name = QFileInfo(Files[i]).fileName();
        EXPECT_FALSE(QFileInfo::exists(Files[i])) << name.toStdString();
        EXPECT_EQ(ReadAll(Trash(QStringLiteral("files"), name)), Bytes[i]) << name.toStdString();
        const QString info =
            QString::fromUtf8(ReadAll(Trash(QStringLiteral("info"), name + ".trashinfo")));
        // The Path value is percent-encoded, with "/" left as it is.
        EXPECT_TRUE(info.contains(QStringLiteral("Path=") +
                                  QString::fromUtf8(QUrl::toPercentEncoding(Files[i], "/"))))
            << info.toStdString();
        EXPECT_TRUE(info.contains(QStringLiteral("DeletionDate="))) << info.toStdString();
    }
    // Only a and c reached the trash.
    EXPECT_EQ(QDir(Trash(QStringLiteral("files"), QString())).entryList(QDir::Files).size(), 2);
    EXPECT_EQ(ReadAll(Files[1]), Bytes[1]);
    // Only b remains: a and c were moved, and d and e are gone from disk.
    EXPECT_EQ(Results.Names(), QStringList{Files[1]});

    // The file that was already gone is the one that could not be moved.
    EXPECT_EQ(Prompts.Questions[1].Kind, TMessageKind::Error);
    // e was already gone, so it is the only file named in the error report.
    EXPECT_TRUE(Prompts.Questions[1].Text.contains(Files[4]));
    EXPECT_FALSE(Prompts.Questions[1].Text.contains(Files[0]));
}

TEST_F(DeleteSelected, NothingSelectedOrNoChangesNothing) {
    Commands.ToolButtonDeleteClick();
    // With nothing selected, no question is asked.
    EXPECT_TRUE(Prompts.Questions.empty());

    Results.SetEntrySelected(1, true);
    // d is gone, but the user declines, so the entry count must stay at 5.
    QFile::remove(Files[3]);
    Prompts.Answers = {TModalResult::No};
    Commands.ToolButtonDeleteClick();
    ASSERT_EQ(Prompts.Questions.size(), 1u);
    // A single picture's question adds its full path after a blank line.
    EXPECT_EQ(Prompts.Questions[0].Text,
              QStringLiteral("Move 1 selected picture (%1) to the trash?\n\n%2")
                  .arg(FileSizeText(Bytes[1].size()), Files[1]));
    EXPECT_EQ(ReadAll(Files[1]), Bytes[1]);
    EXPECT_EQ(Results.Count(), 5);
    // Declining must not even create the trash folder.
    EXPECT_FALSE(QFileInfo::exists(Trash(QStringLiteral("files"), QString())));
}

TEST_F(DeleteSelected, WhenTheTrashCannotTakeThemTheFilesAndTheirEntriesStay) {
    // A plain file where the trash folder belongs.
    QDir().mkpath(Sandbox.Home() + QStringLiteral("/.local/share"));
    WriteAll(Sandbox.Home() + QStringLiteral("/.local/share/Trash"), "not a folder");
    Results.SetEntrySelected(0, true);
    Results.SetEntrySelected(3, true);
    Prompts.Answers = {TModalResult::Yes, TModalResult::OK};
    Commands.ToolButtonDeleteClick();

    for (int i = 0; i < Files.size(); ++i)
        EXPECT_EQ(ReadAll(Files[i]), Bytes[i]) << i;
    // Entries stay because their files still exist.
    EXPECT_EQ(Results.Count(), 5);
    ASSERT_EQ(Prompts.Questions.size(), 2u);
    const QString report = Prompts.Questions[1].Text;
    // The report begins with the number of files that stayed.
    EXPECT_TRUE(report.startsWith(QStringLiteral("2 pictures could not be moved to the trash")))
        << report.toStdString();
    EXPECT_TRUE(report.contains(Files[0]) && report.contains(Files[3])) << report.toStdString();
    EXPECT_FALSE(report.contains(Files[1]));
}

TEST(OpenSelectedFolder, OpensTheCurrentEntrysFolderOnlyWhileItIsSelected) {
    TGuiSandbox sandbox;
    TShellOpenCatcher catcher;
    TFakeResults results;
    TFakeSides sides;
    TScriptedPrompts prompts;
    TReviewCommands commands({results, sides, prompts, nullptr});
    const QString one = WriteTestPicture(
        sandbox.MakeFolder(QStringLiteral("one")) + QStringLiteral("/x.png"), 8, 8);
    const QString two = WriteTestPicture(
        sandbox.MakeFolder(QStringLiteral("two")) + QStringLiteral("/y.png"), 8, 8);
    results.Add(one);
    results.Add(two);

    // Entry 1 is current, but it is not selected yet.
    results.Current = 1;
    commands.ToolButton1Click(); // nothing selected
    results.SetEntrySelected(0, true);
    // Entry 0 is selected but it is not current, so nothing opens.
    commands.ToolButton1Click(); // the current entry was clicked away, another stays selected
    EXPECT_TRUE(catcher.Urls.empty());

    results.SetEntrySelected(1, true);
    commands.ToolButton1Click();
    ASSERT_EQ(catcher.Urls.size(), 1u);
    // cleanPath removes the trailing slash of the folder URL before comparing.
    EXPECT_EQ(QDir::cleanPath(catcher.Urls[0].toLocalFile()), QFileInfo(two).absolutePath());
    EXPECT_TRUE(prompts.Questions.empty());
}
