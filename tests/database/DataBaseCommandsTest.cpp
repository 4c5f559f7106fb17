/*
 * Drives the picture database commands against a scripted host and scripted file dialogs, using
 * databases built from generated pictures in a temporary folder. The commands cover the list of
 * database files, loading, appending, saving, clearing and refreshing. Each test owns a
 * TSearchSession and a TDataBaseCommands on the same host, and the session's DatabaseList points
 * back at the commands. Many tests hook Host.OnProcessEvents, which runs while a search, refresh
 * or database write pumps events, to fire further commands mid-operation and check that the shared
 * busy state refuses them. Outcomes are read back from the boxes, status texts, labels and results
 * the host recorded.
 */
#include "database/DataBaseCommands.h"
#include "TestSupport.h"
#include "picture/FreeImageLibrary.h"
#include "picture/PictureLoad.h"
#include "platform/FileInfo.h"
#include "platform/ProfileFile.h"
#include "search/SearchTestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

namespace {

class TScriptedDialogs : public TDataBaseDialogs {
public:
    std::deque<QString> OpenNames, SaveNames, Inputs;
    // The counters let tests prove that a refused command never reached its file dialog.
    int Opened = 0, Saved = 0;
    QString OpenDataBaseFileName() override {
        ++Opened;
        return Take(OpenNames);
    }
    QString SaveDataBaseFileName() override {
        ++Saved;
        return Take(SaveNames);
    }
    bool InputQuery(const QString&, const QString&, QString& Value) override {
        if (Inputs.empty())
            return false;
        Value = Take(Inputs);
        return true;
    }

private:
    // Pops the front entry; an empty queue yields an empty QString instead of failing.
    static QString Take(std::deque<QString>& Queue) {
        if (Queue.empty())
            return QString();
        QString v = Queue.front();
        Queue.pop_front();
        return v;
    }
};

class DataBaseCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        // The database reads and writes below depend on the picture library being loaded first.
        ASSERT_TRUE(LoadFreeImageLibrary());
        Session = std::make_unique<TSearchSession>(Host);
        // Only JPG and PNG are enabled, which the refresh test relies on to ignore a BMP file.
        Session->FileTypes = {{"*.JPG", true}, {"*.PNG", true}};
        Commands = std::make_unique<TDataBaseCommands>(*Session, Host, Dialogs);
        // The session keeps a raw pointer back to the commands, so the two must be torn down in a
        // fixed order.
        Session->DatabaseList = Commands.get();
    }
    void TearDown() override {
        // The commands refer to the session, so they are destroyed first.
        Commands.reset();
        Session.reset();
    }

    // Builds a database file of every picture in Folder, loaded at W x H.
    QString MakeDataBase(const QString& Name, const QString& Folder, int32_t W = 50,
                         int32_t H = 50) {
        TFileNames names;
        TPictureObjects objects;
        // Files are taken in name order. Each object's file name comes from the entry just
        // appended, so names and objects stay index-parallel, as WritePictureDataBase takes them.
        for (const QFileInfo& f : QDir(Folder).entryInfoList(QDir::Files, QDir::Name)) {
            names << f.absoluteFilePath();
            TLumoObject o;
            o.FileName = reinterpret_cast<const char16_t*>(names.back().utf16());
            // The stored modification time lets a later refresh notice a file whose time has
            // moved.
            o.FileLastModifiedTFileTime = FileLastWriteTime(names.back());
            LumoLoadObject(o, {1, W, H, 2}, false);
            objects.push_back(std::move(o));
        }
        const QString file = Dir.filePath(Name + ".lkwdb");
        EXPECT_TRUE(WritePictureDataBase(file, Name, names, objects, W, H, Folder, nullptr));
        return file;
    }

    // Writes one pattern picture per seed as p<seed>.png in the subfolder Name. For example, Seeds
    // {2, 3} give p2.png and p3.png.
    QString PictureFolder(const QString& Name, std::initializer_list<int> Seeds) {
        const QString folder = Dir.filePath(Name);
        for (int seed : Seeds)
            SavePicture(PatternPicture(seed), folder + QStringLiteral("/p%1.png").arg(seed));
        return folder;
    }

    TTestSandbox Sandbox; // the configuration folder, crash file and database list
    QTemporaryDir Dir;
    TScriptedHost Host;
    TScriptedDialogs Dialogs;
    std::unique_ptr<TSearchSession> Session;
    std::unique_ptr<TDataBaseCommands> Commands;
};

} // namespace

TEST_F(DataBaseCommandsTest, ListFileSectionsWithoutGapsAndMissingFilesDropped) {
    const QString a = MakeDataBase("a", PictureFolder("fa", {1}));
    const QString b = MakeDataBase("b", PictureFolder("fb", {2, 3}));
    const QString c = MakeDataBase("c", PictureFolder("fc", {4}));
    {
        // Section 1 points at a database file that does not exist, so only a and b become rows.
        TProfileFile list(Commands->ListFileName);
        list.WriteString("0", "File name", a);
        list.WriteBool("0", "Selected", true);
        list.WriteString("1", "File name", Dir.filePath("gone.lkwdb"));
        list.WriteString("2", "File name", b); // "Selected" missing: unchecked
        list.WriteString("4", "File name", c); // after a gap: never read
        ASSERT_TRUE(list.Save());
    }
    Commands->LoadDataBaseList();
    ASSERT_EQ(Commands->Rows.size(), 2u);
    EXPECT_EQ(Commands->Rows[0]->Caption(), "a");
    EXPECT_TRUE(Commands->Rows[0]->Checked);
    EXPECT_EQ(Commands->Rows[1]->Caption(), "b");
    EXPECT_FALSE(Commands->Rows[1]->Checked);
    // b's folder holds p2 and p3, hence 2 pictures at the default 50 x 50.
    EXPECT_EQ(Commands->Rows[1]->PicturesText(), "2");
    EXPECT_EQ(Commands->Rows[1]->DimensionsText(), "50 x 50");
    EXPECT_EQ(Commands->Rows[1]->FolderText(), Dir.filePath("fb"));
    EXPECT_EQ(Host.StatusTexts.back(), "Picture databases successfully loaded. Ready.");

    // Saving numbers the rows from 0 with no gap and writes Selected as 0 for the unchecked row.
    Commands->SaveDataBaseList();
    const TProfileFile saved(Commands->ListFileName);
    EXPECT_EQ(saved.Sections(), QStringList({"0", "1"}));
    EXPECT_EQ(saved.ReadString("1", "File name", ""), b);
    EXPECT_EQ(saved.ReadString("1", "Selected", ""), "0");

    // With no rows left, the list file is removed rather than written empty.
    Commands->Rows.clear();
    Commands->SaveDataBaseList();
    EXPECT_FALSE(QFile::exists(Commands->ListFileName));
}

TEST_F(DataBaseCommandsTest, AddRemoveAndRenameRows) {
    const QString text = Dir.filePath("text.lkwdb");
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is a text file, not a picture database at all");
    }
    // The dialog hands over a file that is not a database. The add is refused with an information
    // box, and no row appears.
    Dialogs.OpenNames = {text};
    Commands->AddDatabaseFile1Click();
    EXPECT_TRUE(Commands->Rows.empty());
    ASSERT_FALSE(Host.Boxes.empty());
    EXPECT_EQ(Host.Boxes.back().Text,
              "Error while loading picture database: Not valid Storage Stream found.");
    EXPECT_EQ(Host.Boxes.back().Kind, TMessageKind::Information);

    const QString a = MakeDataBase("a", PictureFolder("fa", {1}));
    ASSERT_TRUE(Commands->AddPictureDataBaseToList(a, true));
    ASSERT_TRUE(Commands->AddPictureDataBaseToList(a, false)); // the same file twice is allowed
    ASSERT_EQ(Commands->Rows.size(), 2u);

    // A blank name is written as it is and read back as the unnamed text.
    Commands->ListViewDataBasesEdited(0, "   ");
    EXPECT_EQ(Host.StatusTexts.back(), "Picture database successfully renamed and saved.");
    // Adding the file once more reads its caption back from the file, which shows that the blank
    // name was saved into the database itself.
    ASSERT_TRUE(Commands->AddPictureDataBaseToList(a, false));
    EXPECT_EQ(Commands->Rows.back()->Caption(), "Unnamed picture database");

    // No to the second question keeps the file.
    Commands->SelectedRow = 0;
    Host.Answers[TMessageId::DeleteDataBase] = TModalResult::Yes;
    Host.Answers[TMessageId::DeleteDataBaseFile] = TModalResult::No;
    Commands->DeleteDatabase1Click();
    // Three rows before and two after: the row goes even though its file stays.
    EXPECT_EQ(Commands->Rows.size(), 2u);
    EXPECT_TRUE(QFile::exists(a));
    // Yes to both questions removes the row and the file; the remaining row still names the
    // deleted file.
    Host.Answers[TMessageId::DeleteDataBaseFile] = TModalResult::Yes;
    Commands->SelectedRow = 0;
    Commands->DeleteDatabase1Click();
    EXPECT_EQ(Commands->Rows.size(), 1u);
    EXPECT_FALSE(QFile::exists(a));
}

TEST_F(DataBaseCommandsTest, CurrentDataBaseSaveLoadAppendAndClear) {
    // With nothing held, saving is refused before the save dialog opens, so Saved stays 0.
    Dialogs.SaveNames = {Dir.filePath("never.lkwdb")};
    Commands->SaveDataBase1Click();
    EXPECT_EQ(Host.Boxes.back().Text, "Picture database is empty. Please first perform a search "
                                      "with the needed parameters!");
    EXPECT_EQ(Dialogs.Saved, 0);

    const QString folder = PictureFolder("fa", {1, 2, 3});
    const QString file = MakeDataBase("a", folder);
    Dialogs.OpenNames = {file};
    Commands->LoadDataBase1Click();
    EXPECT_EQ(Host.StatusTexts.back(), "Picture database successfully loaded.");
    // The three pictures of fa are now held by the session, and the session counts as loaded from
    // a database.
    EXPECT_EQ(Session->SessionPictureObjects().size(), 3u);
    EXPECT_TRUE(Session->PicturesLoaded());
    EXPECT_TRUE(Session->DatabaseLoaded());
    EXPECT_TRUE(Session->SaveLastUsedDatabase());

    // Appending the same file again adds nothing: all 3 names are already held and are filtered
    // out.
    Commands->LoadDataBaseFileAppend(file);
    EXPECT_EQ(Host.StatusTexts.back(),
              "Picture database successfully loaded, added 0 entries, filtered 3 entries.");
    EXPECT_EQ(Session->SessionPictureObjects().size(), 3u);

    // A database of another size is refused by the loads that need the window's size.
    const QString big = MakeDataBase("big", folder, 64, 64);
    Commands->LoadDataBaseFileAppend(big);
    EXPECT_EQ(Host.Boxes.back().Text,
              "Error while loading picture database: Needed and picture database dimensions do "
              "not match. Dimensions used in the database are 64 x 64");
    // The refused append leaves the 3 held pictures as they were.
    EXPECT_EQ(Session->SessionPictureObjects().size(), 3u);

    // Saving writes the held pictures; the answer Yes adds the file to the list.
    const QString copy = Dir.filePath("copy.lkwdb");
    // Save asks in turn for a file name, a database name, and whether to add the file to the list.
    // Yes makes it the only row, captioned with the entered name.
    Dialogs.SaveNames = {copy};
    Dialogs.Inputs = {"Copy"};
    Host.Answers[TMessageId::AddDataBaseToList] = TModalResult::Yes;
    Commands->SaveDataBase1Click();
    ASSERT_EQ(Commands->Rows.size(), 1u);
    EXPECT_EQ(Commands->Rows[0]->Caption(), "Copy");
    EXPECT_EQ(Host.StatusTexts.back(),
              "Picture database successfully saved and added to the picture database list.");

    // Clear asks first; the answer Yes releases every held picture.
    Host.Answers[TMessageId::ClearDataBase] = TModalResult::Yes;
    Commands->ClearDatabase1Click();
    EXPECT_TRUE(Session->SessionPictureObjects().empty());
    EXPECT_FALSE(Session->PicturesLoaded());
    EXPECT_EQ(Host.StatusTexts.back(), "Picture database successfully cleared.");
}

TEST_F(DataBaseCommandsTest, LastUsedDatabaseIsWrittenOnlyAfterAChange) {
    const QString file = MakeDataBase("a", PictureFolder("fa", {1, 2}));
    const QString lastUsed = LastUsedDatabaseFileName();
    Commands->AutoSaveLoadDataBase = true;

    // Start, nothing held, exit: nothing written.
    Commands->SaveLastUsedDatabaseAtExit();
    EXPECT_FALSE(QFile::exists(lastUsed));

    Dialogs.OpenNames = {file};
    // Loading a database counts as a change, so the exit save now writes the last used file.
    Commands->LoadDataBase1Click();
    Commands->SaveLastUsedDatabaseAtExit();
    ASSERT_TRUE(QFile::exists(lastUsed));

    // The next run loads it at start; exiting without a change does not rewrite it.
    Commands.reset();
    Session = std::make_unique<TSearchSession>(Host);
    Commands = std::make_unique<TDataBaseCommands>(*Session, Host, Dialogs);
    Commands->AutoSaveLoadDataBase = true;
    Commands->LoadLastUsedDatabase();
    EXPECT_EQ(Session->SessionPictureObjects().size(), 2u);
    EXPECT_EQ(Host.StatusTexts.back(), "Picture database successfully loaded. Ready.");
    // Removing the file first makes any rewrite at exit visible, since it must then stay absent.
    ASSERT_TRUE(QFile::remove(lastUsed));
    Commands->SaveLastUsedDatabaseAtExit();
    EXPECT_FALSE(QFile::exists(lastUsed));
}

TEST_F(DataBaseCommandsTest, SearchOverTwoCheckedDatabases) {
    const QString f1 = Dir.filePath("f1"), f2 = Dir.filePath("f2");
    const QImage original = PatternPicture(0);
    // The near copies are a slightly brightened PNG in f1 and an unchanged JPEG in f2; the other
    // pattern seeds must not match.
    SavePicture(Brightened(original, 5), f1 + "/near1.png");
    SavePicture(PatternPicture(7), f1 + "/other1.png");
    SavePicture(original, f2 + "/near2.jpg");
    SavePicture(PatternPicture(8), f2 + "/other2.png");
    SavePicture(original, Dir.filePath("search.png"));
    ASSERT_TRUE(Commands->AddPictureDataBaseToList(MakeDataBase("one", f1), true));
    ASSERT_TRUE(Commands->AddPictureDataBaseToList(MakeDataBase("two", f2), true));
    // This unchecked entry covers the same folder as one. Its pictures are not searched, so each
    // near copy is reported once.
    ASSERT_TRUE(Commands->AddPictureDataBaseToList(MakeDataBase("off", f1), false));

    Session->EditPictureFileName = Dir.filePath("search.png");
    // The next location dialog picks the checked databases as the place to search.
    Host.NextLocation.Kind = TSearchLocationKind::DataBases;
    Session->ToolButtonFindClick();
    // Matches arrive in the order the compare workers finish.
    QStringList results = Host.Results;
    results.sort();
    EXPECT_EQ(results, QStringList({f1 + "/near1.png", f2 + "/near2.jpg"}));
    EXPECT_FALSE(Host.Asked("Do you wish to save"));
    // The databases keep their pictures; the session borrowed them only.
    EXPECT_EQ(Commands->Rows[0]->DataBase->PictureObjects.size(), 2u);
    EXPECT_NE(Commands->Rows[0]->DataBase->PictureObjects[0].ImageObject, nullptr);

    // A checked 64 x 64 database beside the 50 x 50 ones makes the next search stop with the
    // dimension message.
    ASSERT_TRUE(Commands->AddPictureDataBaseToList(MakeDataBase("big", f1, 64, 64), true));
    Session->ToolButtonFindClick();
    EXPECT_EQ(Host.Boxes.back().Text, "Selected picture database(s) dimensions do not match to "
                                      "currently set processing dimensions.");
}

TEST_F(DataBaseCommandsTest, RefreshAddsRemovesAndReloadsChangedPictures) {
    const QString folder = PictureFolder("fa", {1, 2, 3});
    // The database is built at 64 x 64 while the session is set to 50 x 50 below, so the refresh
    // has to load pictures at the database's own size.
    const QString file = MakeDataBase("a", folder, 64, 64);
    ASSERT_TRUE(Commands->AddPictureDataBaseToList(file, true));
    Commands->SelectedRow = 0;
    Session->SpinEditResampleXChange(50, 50);

    // A refresh with nothing changed on disk reports all three counts as 0.
    Commands->RescanDatabasesFolder1Click();
    EXPECT_EQ(Host.StatusTexts.back(), "Picture database successfully updated. Added 0 entries, "
                                       "removed 0 entries, updated 0 entries.");

    // Traced counts: p1 deleted (1 removed), p4 and P2.PNG new (2 added), p3 moved an hour ahead
    // (1 updated), p6.bmp ignored.
    ASSERT_TRUE(QFile::remove(folder + "/p1.png"));
    SavePicture(PatternPicture(4), folder + "/p4.png");
    SavePicture(PatternPicture(5), folder + "/P2.PNG"); // a new name, not the same file here
    SavePicture(PatternPicture(6), folder + "/p6.bmp"); // not an enabled file type
    QFile touched(folder + "/p3.png");
    ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
    ASSERT_TRUE(touched.setFileTime(QDateTime::currentDateTime().addSecs(3600),
                                    QFileDevice::FileModificationTime));
    touched.close();

    Commands->RescanDatabasesFolder1Click();
    EXPECT_EQ(Host.StatusTexts.back(), "Picture database successfully updated. Added 2 entries, "
                                       "removed 1 entries, updated 1 entries.");
    const TPictureDataBase& db = *Commands->Rows[0]->DataBase;
    // Four names remain, with p2 and p3 first in their old order, ahead of the two added files.
    ASSERT_EQ(db.FileNames.size(), 4);
    EXPECT_EQ(db.FileNames[0], folder + "/p2.png");
    EXPECT_EQ(db.FileNames[1], folder + "/p3.png");
    for (const TLumoObject& o : db.PictureObjects) {
        ASSERT_NE(o.ImageObject, nullptr);
        EXPECT_EQ(o.ImageObject->Bitmap.Width, 64);
    }
    // After the refresh the session's load parameters and processing size are the database's 64 x
    // 64, and no refresh thread remains.
    EXPECT_EQ(Session->LoadParameters().Width, 64);
    EXPECT_EQ(Session->ProcessingDimensions().Height, 64);
    EXPECT_TRUE(Commands->RefreshThreads().empty());
    // What is in memory was written: reading the file again gives the same list.
    TPictureDataBase again;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(ReadPictureDataBase(file, again.DataBaseName, again.FileNames, again.PictureObjects,
                                    0, 0, again.RootFolder, w, h, nullptr));
    EXPECT_EQ(again.FileNames, db.FileNames);

    // Every picture gone: the database is written with no entries.
    for (const QString& n : db.FileNames)
        QFile::remove(n);
    // With all four files gone, the refresh still writes the database, now holding 0 pictures.
    Commands->RescanDatabasesFolder1Click();
    EXPECT_EQ(Commands->Rows[0]->PicturesText(), "0");
}

TEST_F(DataBaseCommandsTest, StopDuringRefreshWritesNothingAndLeavesNoThread) {
    const QString folder = PictureFolder("fa", {1, 2});
    const QString file = MakeDataBase("a", folder);
    ASSERT_TRUE(Commands->AddPictureDataBaseToList(file, true));
    Commands->SelectedRow = 0;
    // Thirty larger 640 x 480 pictures keep the refresh threads busy long enough to be stopped.
    for (int seed = 10; seed < 40; ++seed)
        SavePicture(PatternPicture(seed, 640, 480), folder + QStringLiteral("/n%1.png").arg(seed));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file's bytes before the refresh are kept, to show that a stopped refresh leaves the
    // database file byte for byte the same.
    const QByteArray before = f.readAll();
    f.close();

    Host.Answers[TMessageId::AbortProcessing] = TModalResult::Yes;
    bool stopped = false;
    // Runs on the first event pump that sees refresh threads, and stops only once. The abort
    // question is answered Yes.
    Host.OnProcessEvents = [&] {
        if (!stopped && !Commands->RefreshThreads().empty()) {
            stopped = true;
            Session->ToolButtonStopClick();
        }
    };
    Commands->RescanDatabasesFolder1Click();
    Host.OnProcessEvents = nullptr;
    ASSERT_TRUE(stopped);
    EXPECT_TRUE(Commands->RefreshThreads().empty());
    EXPECT_EQ(Session->RunningLoadThreads(), 0);
    EXPECT_FALSE(Commands->Refreshing());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

TEST_F(DataBaseCommandsTest, ListedDatabaseInUseCannotBeRemovedOrRenamed) {
    const QString folder = PictureFolder("fa", {0, 1});
    SavePicture(PatternPicture(0), Dir.filePath("search.png"));
    ASSERT_TRUE(Commands->AddPictureDataBaseToList(MakeDataBase("a", folder), true));
    Session->EditPictureFileName = Dir.filePath("search.png");
    Host.NextLocation.Kind = TSearchLocationKind::DataBases;
    Host.Answers[TMessageId::DeleteDataBase] = TModalResult::Yes;
    bool tried = false;
    // On the first event pump during the search, the test tries to delete and rename the database
    // being searched. Both must be refused with the wait message before any delete question is
    // asked.
    Host.OnProcessEvents = [&] {
        if (tried || !Session->Running())
            return;
        tried = true;
        Commands->SelectedRow = 0;
        Commands->DeleteDatabase1Click();
        Commands->ListViewDataBasesEdited(0, "renamed");
    };
    Session->ToolButtonFindClick();
    Host.OnProcessEvents = nullptr;
    ASSERT_TRUE(tried);
    ASSERT_EQ(Commands->Rows.size(), 1u);
    EXPECT_EQ(Commands->Rows[0]->Caption(), "a");
    EXPECT_TRUE(Host.Asked("Please wait until the running search or refresh has finished."));
    EXPECT_FALSE(Host.Asked("Are you sure you wish to delete"));
    // The search still finishes over the unchanged database and finds only p0, the same seed as
    // the search picture.
    EXPECT_EQ(Host.Results, QStringList({folder + "/p0.png"}));
}

// A search, a refresh and the load of a location share one busy state: whichever runs, the
// others are refused with the busy warning and the running one goes on undisturbed.
TEST_F(DataBaseCommandsTest, SearchRefreshAndLocationLoadShareOneBusyState) {
    // Ten new pictures give the refresh work to do (it reports 10 added) and bring the folder to
    // 13 pictures for the later search.
    const QString folder = PictureFolder("fa", {0, 1, 2});
    ASSERT_TRUE(Commands->AddPictureDataBaseToList(MakeDataBase("a", folder), true));
    for (int seed = 10; seed < 20; ++seed)
        SavePicture(PatternPicture(seed, 640, 480), folder + QStringLiteral("/n%1.png").arg(seed));
    SavePicture(PatternPicture(0), Dir.filePath("search.png"));
    Session->EditPictureFileName = Dir.filePath("search.png");
    // Whenever the location dialog is shown, it picks this folder.
    Host.NextLocation.Folder = folder;
    Commands->SelectedRow = 0;
    auto busyWarnings = [&] {
        return std::count_if(Host.Boxes.begin(), Host.Boxes.end(),
                             [](const TRecordedBox& b) { return b.Id == TMessageId::Busy; });
    };

    bool tried = false;
    // During the refresh, a search and a location load are each refused with one busy warning, and
    // no location dialog opens.
    Host.OnProcessEvents = [&] {
        if (tried || Commands->RefreshThreads().empty())
            return;
        tried = true;
        Session->ToolButtonFindClick();
        Session->LoadLocationPictures(folder);
    };
    Commands->RescanDatabasesFolder1Click();
    ASSERT_TRUE(tried);
    EXPECT_EQ(busyWarnings(), 2);
    EXPECT_EQ(Host.LocationDialogs, 0);
    EXPECT_TRUE(Session->SessionPictureObjects().empty());
    EXPECT_EQ(Host.StatusTexts.back(), "Picture database successfully updated. Added 10 entries, "
                                       "removed 0 entries, updated 0 entries.");

    Host.Boxes.clear();
    tried = false;
    // The reverse case: during the search's load, a refresh and a location load are refused. The
    // one location dialog counted belongs to the search itself.
    Host.OnProcessEvents = [&] {
        if (tried || Session->LoadThreads().empty())
            return;
        tried = true;
        Commands->RescanDatabasesFolder1Click();
        Session->LoadLocationPictures(folder);
    };
    Session->ToolButtonFindClick();
    ASSERT_TRUE(tried);
    EXPECT_EQ(busyWarnings(), 2);
    EXPECT_EQ(Host.LocationDialogs, 1);
    EXPECT_TRUE(Host.StatusTexts.back().startsWith("Search completed in "));
    // 3 original plus 10 new pictures, all loaded from the folder by the search: 13.
    EXPECT_EQ(Session->SessionPictureObjects().size(), 13u);
}

// The current picture database cannot be loaded, appended, cleared or saved while a search
// uses the held pictures; and nothing run from the progress pump of a database write releases
// or replaces the pictures being written.
TEST_F(DataBaseCommandsTest, HeldPicturesInUseAreNeitherReplacedNorReleased) {
    const QString folder = PictureFolder("fa", {0, 1, 2, 3});
    const QString file = MakeDataBase("a", folder);
    SavePicture(PatternPicture(0), Dir.filePath("search.png"));
    Session->EditPictureFileName = Dir.filePath("search.png");
    Host.NextLocation.Folder = folder;
    Host.Answers[TMessageId::ReplaceDataBase] = TModalResult::Yes;
    Host.Answers[TMessageId::ClearDataBase] = TModalResult::Yes;
    Host.Answers[TMessageId::AbortProcessing] = TModalResult::Yes;
    // Two open names are queued, yet none may be taken, because load and append must be refused
    // before their dialogs open.
    Dialogs.OpenNames = {file, file};
    Dialogs.SaveNames = {Dir.filePath("during.lkwdb")};
    Dialogs.Inputs = {"during"};
    auto busyWarnings = [&] {
        return std::count_if(Host.Boxes.begin(), Host.Boxes.end(),
                             [](const TRecordedBox& b) { return b.Id == TMessageId::Busy; });
    };

    bool tried = false;
    // Load, append, clear and save during the search's load give four busy warnings, and neither
    // dialog opens.
    Host.OnProcessEvents = [&] {
        if (tried || Session->LoadThreads().empty())
            return;
        tried = true;
        Commands->LoadDataBase1Click();
        Commands->AppendDatabase1Click();
        Commands->ClearDatabase1Click();
        Commands->SaveDataBase1Click();
    };
    Session->ToolButtonFindClick();
    ASSERT_TRUE(tried);
    EXPECT_EQ(busyWarnings(), 4);
    EXPECT_EQ(Dialogs.Opened, 0);
    EXPECT_EQ(Dialogs.Saved, 0);
    EXPECT_TRUE(Host.StatusTexts.back().startsWith("Search completed in "));
    ASSERT_EQ(Session->SessionPictureObjects().size(), 4u);

    // During the write every command that would release, replace or rewrite them is refused.
    Host.Boxes.clear();
    tried = false;
    Host.OnProcessEvents = [&] {
        // Fires during the write, once the host's current-file label shows the saving text.
        if (tried ||
            Host.Labels.value(TStatusLabel::CurrentFileName) != "Saving the picture database...")
            return;
        tried = true;
        // Clear, stop, load, save and a new search each get a busy warning, 5 in all. Stop is
        // refused without asking the abort question.
        Commands->ClearDatabase1Click();
        Session->ToolButtonStopClick();
        Commands->LoadDataBase1Click();
        Commands->SaveDataBase1Click();
        Session->ToolButtonFindClick();
    };
    const QString saved = Dir.filePath("saved.lkwdb");
    Commands->SaveDataBaseFile(saved, "saved");
    ASSERT_TRUE(tried);
    EXPECT_EQ(busyWarnings(), 5);
    EXPECT_FALSE(Host.Asked(TMessageId::AbortProcessing));
    EXPECT_EQ(Host.StatusTexts.back(), "Picture database successfully saved.");
    EXPECT_EQ(Session->SessionPictureObjects().size(), 4u);
    EXPECT_TRUE(Session->PicturesLoaded());
    TPictureDataBase back;
    int32_t w = 0, h = 0;
    // Reading the written file back shows all 4 pictures saved at 50 x 50, so nothing released
    // them during the write.
    ASSERT_TRUE(ReadPictureDataBase(saved, back.DataBaseName, back.FileNames, back.PictureObjects,
                                    0, 0, back.RootFolder, w, h, nullptr));
    ASSERT_EQ(back.PictureObjects.size(), 4u);
    for (const TLumoObject& o : back.PictureObjects)
        EXPECT_EQ(o.ImageObject->Bitmap.Width, 50);
}

// Closing the program during a search ends it without a question, and the exit save of the
// last used picture database leaves out pictures that are still, or were never, loaded.
TEST_F(DataBaseCommandsTest, ClosingDuringASearchStopsQuietlyAndSkipsTheExitSave) {
    const QString folder = Dir.filePath("fa");
    for (int seed = 0; seed < 20; ++seed)
        SavePicture(PatternPicture(seed, 640, 480), folder + QStringLiteral("/p%1.png").arg(seed));
    SavePicture(PatternPicture(0), Dir.filePath("search.png"));
    Session->EditPictureFileName = Dir.filePath("search.png");
    Host.NextLocation.Folder = folder;
    Commands->AutoSaveLoadDataBase = true;
    const QString lastUsed = LastUsedDatabaseFileName();

    bool closed = false;
    // Runs once the search has load threads. It plays the window's close: an abort without any
    // question, then the exit save.
    Host.OnProcessEvents = [&] {
        if (closed || Session->LoadThreads().empty())
            return;
        closed = true;
        // The window's close handler runs inside the search's wait.
        Session->AbortForClose();
        Commands->SaveLastUsedDatabaseAtExit();
    };
    Session->ToolButtonFindClick();
    ASSERT_TRUE(closed);
    EXPECT_TRUE(Session->LoadThreads().empty());
    EXPECT_EQ(Session->RunningLoadThreads(), 0);
    EXPECT_EQ(Host.StatusTexts.back(), "Search aborted.");
    EXPECT_FALSE(Host.Asked(TMessageId::AbortProcessing));
    EXPECT_FALSE(Host.Asked(TMessageId::SaveNewDataBase));
    // The exit save made during the search writes no file.
    EXPECT_FALSE(QFile::exists(lastUsed));

    // Once the search has unwound, the pictures the stopped load never reached stay unsaved.
    ASSERT_TRUE(Session->SaveLastUsedDatabase());
    // At least one held picture has no image, because the stopped load never reached it. The exit
    // save must then skip writing instead of raising a save error.
    ASSERT_TRUE(std::any_of(Session->SessionPictureObjects().begin(),
                            Session->SessionPictureObjects().end(),
                            [](const TLumoObject& o) { return !o.ImageObject; }));
    Commands->SaveLastUsedDatabaseAtExit();
    EXPECT_FALSE(QFile::exists(lastUsed));
    EXPECT_FALSE(Host.Asked(TMessageId::DataBaseSaveError));
}

// The duplicate check of an append looks names up by hash: 100,000 entries appended to 100,000
// held ones, every other one already held, are filtered in one pass and keep their order.
TEST_F(DataBaseCommandsTest, AppendOfALargeDatabaseFiltersTheHeldFilesInOnePass) {
    // 100,000 held names run from /pictures/held/000000.jpg to 099999.jpg. The appended list uses
    // /pictures/new/ for odd i, so its 50,000 even entries duplicate held ones and its 50,000 odd
    // ones are new.
    constexpr int N = 100000;
    TFileNames heldNames, moreNames;
    TPictureObjects held(N), more(N);
    for (int i = 0; i < N; ++i) {
        const QString number = QStringLiteral("%1.jpg").arg(i, 6, 10, QChar('0'));
        heldNames << "/pictures/held/" + number;
        moreNames << (i % 2 ? "/pictures/new/" : "/pictures/held/") + number;
        held[size_t(i)].ImageObject = std::make_unique<TLumoImageObject>();
        more[size_t(i)].ImageObject = std::make_unique<TLumoImageObject>();
    }
    const QString heldFile = Dir.filePath("held.lkwdb"), moreFile = Dir.filePath("more.lkwdb");
    ASSERT_TRUE(WritePictureDataBase(heldFile, "held", heldNames, held, 50, 50, "", nullptr));
    // An empty root folder is passed. Each object carries a default image object, so both files
    // are written without loading any picture.
    ASSERT_TRUE(WritePictureDataBase(moreFile, "more", moreNames, more, 50, 50, "", nullptr));

    Commands->LoadDataBaseFile(heldFile);
    Commands->LoadDataBaseFileAppend(moreFile);
    EXPECT_EQ(Host.StatusTexts.back(), "Picture database successfully loaded, added 50000 "
                                       "entries, filtered 50000 entries.");
    const TFileNames& names = Session->SessionFileNames();
    // 150,000 names afterwards. New names follow the held ones in their own order: index N gets
    // moreNames[1] and N+1 gets moreNames[3].
    ASSERT_EQ(names.size(), N + N / 2);
    ASSERT_EQ(Session->SessionPictureObjects().size(), size_t(N + N / 2));
    EXPECT_EQ(names[N], moreNames[1]);
    EXPECT_EQ(names[N + 1], moreNames[3]);
    EXPECT_EQ(names.back(), moreNames.back());
}

// A save that cannot be made is refused before anything is written, and says the system's
// reason: a missing folder, a folder where the file should go, a place that takes no files.
TEST_F(DataBaseCommandsTest, SavesThatCannotBeMadeNameTheReason) {
    // Pictures are loaded first, because saving with nothing held is refused for a different
    // reason.
    Dialogs.OpenNames = {MakeDataBase("a", PictureFolder("fa", {1, 2}))};
    Commands->LoadDataBase1Click();
    ASSERT_EQ(Session->SessionPictureObjects().size(), 2u);
    QDir().mkpath(Dir.filePath("folder.lkwdb"));
    // Each target fails for a system reason: a missing parent folder, an existing folder at the
    // file's own path, and a location under /sys.
    struct Case {
        QString File, Reason;
    } cases[] = {
        {Dir.filePath("none/x.lkwdb"), "No such file or directory"},
        {Dir.filePath("folder.lkwdb"), "Is a directory"},
        {"/sys/x.lkwdb", "Permission denied"},
    };
    for (const Case& c : cases) {
        Host.Boxes.clear();
        Commands->SaveDataBaseFile(c.File, "x");
        // Exactly one box per attempt: the save error, with the file name and the system reason
        // appended.
        ASSERT_EQ(Host.Boxes.size(), 1u) << qPrintable(c.File);
        EXPECT_EQ(Host.Boxes[0].Id, TMessageId::DataBaseSaveError);
        EXPECT_EQ(Host.Boxes[0].Text,
                  "Error while saving picture database: " + c.File + ": " + c.Reason);
        EXPECT_EQ(Host.StatusTexts.back(), "Error while saving picture database.");
    }
    // The folder that stood where the file should go is left in place.
    EXPECT_TRUE(QFileInfo(Dir.filePath("folder.lkwdb")).isDir());
}
