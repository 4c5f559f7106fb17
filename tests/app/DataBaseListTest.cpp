// The picture database list of the main window and the File menu's database commands, driven
// through the window's own menus, check boxes and in-place editing.

#include "database/DataBaseList.h"
#include "AppTestSupport.h"
#include "GuiTestSupport.h"
#include "app/FormMain.h"
#include "platform/ProfileFile.h"
#include "review/PicturePanes.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// A folder of pictures and a picture database made of it.
struct TDataBaseFixture {
    QString Folder;
    QString File;
    // The database is made by a separate TFormMain of its own, so the window under test starts
    // without these pictures loaded; each picture gets seed i, so the pictures differ.
    TDataBaseFixture(const TGuiSandbox& Sandbox, const QString& Name, const QString& DataBaseName,
                     int Pictures) {
        Folder = Sandbox.MakeFolder(Name);
        for (int i = 0; i < Pictures; ++i)
            WriteTestPicture(Folder + QStringLiteral("/p%1.jpg").arg(i), 80, 60, i);
        File = Sandbox.Home() + QLatin1Char('/') + Name + QStringLiteral(".lkwdb");
        TFormMain maker;
        maker.Session().LoadLocationPictures(Folder);
        maker.DataBases().SaveDataBaseFile(File, DataBaseName);
        EXPECT_TRUE(QFile::exists(File));
    }
};

QTreeWidget* ListView(TFormMain& Window) {
    // Null when no tree widget carries this object name.
    return Window.findChild<QTreeWidget*>(QStringLiteral("ListViewDataBases"));
}

QStringList RowTexts(QTreeWidget* View, int Row) {
    QStringList texts;
    // The four columns are name, picture count, resample size and folder, e.g. {"First", "2", "50
    // x 50", folder}.
    for (int c = 0; c < 4; ++c)
        texts << View->topLevelItem(Row)->text(c);
    return texts;
}

} // namespace

// The list file holds sections 0, 1 and 3, yet only two rows appear: reading stops at the missing
// section 2, so the third database is not listed. On close the file is rewritten as 0 and 1 with
// the rows' check states.
TEST(DataBaseList, TheListFileFillsTheListAtStartAndIsWrittenWithoutGapsAtClose) {
    TGuiSandbox sandbox;
    TDataBaseFixture first(sandbox, QStringLiteral("first"), QStringLiteral("First"), 2);
    TDataBaseFixture second(sandbox, QStringLiteral("second"), QStringLiteral("Second"), 3);
    TDataBaseFixture third(sandbox, QStringLiteral("third"), QStringLiteral("Third"), 1);
    TProfileFile list(DataBaseListFileName());
    list.WriteString(QStringLiteral("0"), QStringLiteral("File name"), first.File);
    list.WriteString(QStringLiteral("1"), QStringLiteral("File name"), second.File);
    // Only section 1 has Selected; section 0 has no such key and its row shows unchecked.
    list.WriteInteger(QStringLiteral("1"), QStringLiteral("Selected"), 1);
    list.WriteString(QStringLiteral("3"), QStringLiteral("File name"), third.File);
    ASSERT_TRUE(list.Save());

    TScriptedPrompts prompts;
    TFormMain window;
    window.SetPrompts(&prompts);
    RunStartup(window);
    QTreeWidget* view = ListView(window);
    ASSERT_EQ(view->topLevelItemCount(), 2);
    // "50 x 50" is the resample size, the same 50 that Reset restores in the settings test.
    EXPECT_EQ(RowTexts(view, 0), QStringList({"First", "2", "50 x 50", first.Folder}));
    EXPECT_EQ(RowTexts(view, 1), QStringList({"Second", "3", "50 x 50", second.Folder}));
    EXPECT_EQ(view->topLevelItem(0)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(view->topLevelItem(1)->checkState(0), Qt::Checked);
    EXPECT_EQ(window.Label(TStatusLabel::CurrentFileName),
              QStringLiteral("Picture databases successfully loaded. Ready."));

    // The check boxes are the rows' selection for a database search.
    view->topLevelItem(0)->setCheckState(0, Qt::Checked);
    // The check states are swapped, so the written Selected values must follow the rows and not
    // the loaded file.
    view->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    window.close();
    // Read back after close, since the list file is written while the window closes.
    const TProfileFile written(DataBaseListFileName());
    EXPECT_EQ(written.Sections(), QStringList({"0", "1"}));
    EXPECT_EQ(written.ReadString("0", "File name", {}), first.File);
    EXPECT_TRUE(written.ReadBool("0", "Selected", false));
    EXPECT_FALSE(written.ReadBool("1", "Selected", true));
    // Loading, listing and writing the list must not ask the user anything.
    EXPECT_TRUE(prompts.Questions.empty());
}

TEST(DataBaseList, AddRenameAndRemoveThroughTheListsMenuAndEditing) {
    TGuiSandbox sandbox;
    TDataBaseFixture holiday(sandbox, QStringLiteral("holiday"), QStringLiteral("Holiday"), 3);
    TScriptedPrompts prompts;
    TFormMain window;
    window.SetPrompts(&prompts);
    RunStartup(window);
    QTreeWidget* view = ListView(window);

    // The file dialog's answer comes from FileNames, taken in order.
    prompts.FileNames = {holiday.File};
    FindAction(&window, QStringLiteral("Add Database File..."))->trigger();
    ASSERT_EQ(view->topLevelItemCount(), 1);
    EXPECT_EQ(RowTexts(view, 0), QStringList({"Holiday", "3", "50 x 50", holiday.Folder}));
    // A newly added database starts unchecked, so it is not part of a database search until
    // chosen.
    EXPECT_EQ(view->topLevelItem(0)->checkState(0), Qt::Unchecked);

    // A finished in-place edit renames the database in its file.
    view->topLevelItem(0)->setText(0, QStringLiteral("Summer 2025"));
    EXPECT_EQ(window.Label(TStatusLabel::CurrentFileName),
              QStringLiteral("Picture database successfully renamed and saved."));
    // Adding the same file again shows the new name, which proves the rename reached the file; a
    // second row for the same file is accepted.
    prompts.FileNames = {holiday.File};
    FindAction(&window, QStringLiteral("Add Database File..."))->trigger();
    ASSERT_EQ(view->topLevelItemCount(), 2);
    EXPECT_EQ(view->topLevelItem(1)->text(0), QStringLiteral("Summer 2025"));

    // Remove the first row, keeping its file: Yes to the removal, No to deleting the file.
    view->setCurrentItem(view->topLevelItem(0));
    // Two answers in order: Yes to removing the row, No to also deleting its file.
    prompts.Answers = {TModalResult::Yes, TModalResult::No};
    FindAction(&window, QStringLiteral("Remove Selected Database..."))->trigger();
    EXPECT_EQ(view->topLevelItemCount(), 1);
    EXPECT_EQ(window.DataBases().Rows.size(), 1u);
    EXPECT_TRUE(QFile::exists(holiday.File));
    ASSERT_EQ(prompts.Questions.size(), 2u);
    // The question names the database by its new name, "Summer 2025".
    EXPECT_EQ(prompts.Questions[0].Text,
              QStringLiteral("Are you sure you wish to delete the picture database \"Summer "
                             "2025\"?"));

    // Without a selected row the row commands do nothing.
    view->clearSelection();
    FindAction(&window, QStringLiteral("Remove Selected Database..."))->trigger();
    FindAction(&window, QStringLiteral("Refresh Selected Database..."))->trigger();
    EXPECT_EQ(view->topLevelItemCount(), 1);
    EXPECT_EQ(prompts.Questions.size(), 2u);
}

TEST(DataBaseList, RefreshShowsItsOutcomeInTheStatusAndTheRow) {
    TGuiSandbox sandbox;
    TDataBaseFixture photos(sandbox, QStringLiteral("photos"), QStringLiteral("Photos"), 3);
    // One picture is added and one removed after the database was made, so the refresh finds 1
    // added, 1 removed, 0 updated, and the count stays at 3.
    WriteTestPicture(photos.Folder + QStringLiteral("/new.png"), 70, 50, 12);
    QFile::remove(photos.Folder + QStringLiteral("/p0.jpg"));
    TScriptedPrompts prompts;
    TFormMain window;
    window.SetPrompts(&prompts);
    RunStartup(window);
    QTreeWidget* view = ListView(window);
    prompts.FileNames = {photos.File};
    FindAction(&window, QStringLiteral("Add Database File..."))->trigger();
    view->setCurrentItem(view->topLevelItem(0));

    FindAction(&window, QStringLiteral("Refresh Selected Database..."))->trigger();
    EXPECT_EQ(window.Label(TStatusLabel::CurrentFileName),
              QStringLiteral("Picture database successfully updated. Added 1 entries, removed 1 "
                             "entries, updated 0 entries."));
    EXPECT_EQ(RowTexts(view, 0), QStringList({"Photos", "3", "50 x 50", photos.Folder}));
    // Refreshing() is already false, so the refresh finished inside trigger().
    EXPECT_FALSE(window.DataBases().Refreshing());
    EXPECT_TRUE(prompts.Questions.empty());
}

TEST(DataBaseList, TheFileMenuLoadsSavesAndClearsTheCurrentPictureDatabase) {
    TGuiSandbox sandbox;
    TDataBaseFixture photos(sandbox, QStringLiteral("photos"), QStringLiteral("Photos"), 4);
    TScriptedPrompts prompts;
    TFormMain window;
    window.SetPrompts(&prompts);
    RunStartup(window);

    // Saving an empty current database only warns.
    prompts.Answers = {TModalResult::Cancel};
    FindAction(&window, QStringLiteral("Save Database..."))->trigger();
    ASSERT_EQ(prompts.Questions.size(), 1u);
    EXPECT_EQ(prompts.Questions[0].Text,
              QStringLiteral("Picture database is empty. Please first perform a search with the "
                             "needed parameters!"));
    EXPECT_TRUE(prompts.FileDialogs.isEmpty());

    prompts.FileNames = {photos.File};
    FindAction(&window, QStringLiteral("Load Database..."))->trigger();
    // Loading shows the database's four pictures as the pictures found.
    EXPECT_EQ(window.Label(TStatusLabel::PicturesFound), QStringLiteral("4"));
    EXPECT_EQ(window.Label(TStatusLabel::CurrentFileName),
              QStringLiteral("Picture database successfully loaded."));

    // Saved under a new name and added to the list.
    const QString copy = sandbox.Home() + QStringLiteral("/copy");
    prompts.FileNames = {copy};
    prompts.Inputs = {QStringLiteral("Copy of photos")};
    // The save asks one more question and gets Yes; the file dialog and the name input take
    // FileNames and Inputs.
    prompts.Answers = {TModalResult::Yes};
    FindAction(&window, QStringLiteral("Save Database..."))->trigger();
    EXPECT_TRUE(QFile::exists(copy + QStringLiteral(".lkwdb")));
    QTreeWidget* view = ListView(window);
    ASSERT_EQ(view->topLevelItemCount(), 1);
    EXPECT_EQ(view->topLevelItem(0)->text(0), QStringLiteral("Copy of photos"));

    // Yes confirms the clear; afterwards the session holds no pictures and the count shows 0.
    prompts.Answers = {TModalResult::Yes};
    FindAction(&window, QStringLiteral("Clear Current Database..."))->trigger();
    EXPECT_EQ(window.Label(TStatusLabel::CurrentFileName),
              QStringLiteral("Picture database successfully cleared."));
    EXPECT_EQ(window.Label(TStatusLabel::PicturesFound), QStringLiteral("0"));
    EXPECT_TRUE(window.Session().SessionPictureObjects().empty());
}

// A folder search whose pictures are kept as a database must add that database to the list as soon
// as it is saved.
TEST(DataBaseList, AFolderSearchKeptAsADatabaseShowsInTheListAtOnce) {
    TGuiSandbox sandbox;
    const QString folder = sandbox.MakeFolder(QStringLiteral("summer"));
    for (int i = 0; i < 3; ++i)
        WriteTestPicture(folder + QStringLiteral("/p%1.jpg").arg(i), 80, 60, i);
    TScriptedPrompts prompts;
    TFormMain window;
    window.SetPrompts(&prompts);
    // Set before start-up so Start searches the folder without showing the location dialog.
    SearchFolderOnStart(window, folder);
    RunStartup(window);
    // The search picture is one of the folder's own pictures.
    window.Panes().SetSearchEditText(folder + QStringLiteral("/p0.jpg"));

    const QString file = sandbox.Home() + QStringLiteral("/summer.lkwdb");
    prompts.Answers = {TModalResult::Yes}; // keep the pictures as a database
    prompts.FileNames = {file};
    prompts.Inputs = {QStringLiteral("Summer")};
    // The caption carries trailing spaces, and FindAction matches the text exactly; the whole
    // search and the save run inside trigger(), since the file exists right after.
    FindAction(&window, QStringLiteral("Start   "))->trigger();
    EXPECT_TRUE(QFile::exists(file));
    QTreeWidget* view = ListView(window);
    ASSERT_EQ(view->topLevelItemCount(), 1);
    EXPECT_EQ(view->topLevelItem(0)->text(0), QStringLiteral("Summer"));
    EXPECT_EQ(view->topLevelItem(0)->text(1), QStringLiteral("3"));
    // Answers being empty shows the keep question was really asked.
    EXPECT_TRUE(prompts.Answers.empty());
}
