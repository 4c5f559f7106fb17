// The results list inside the real window: a folder search lists as cards exactly the matches
// that lookwise-cli finds in the same folder, each with its thumbnail, size and EXIF summary.
// With LOOKWISE_SCREENSHOT_DIR set, the window is also saved as a picture there.

#include "AppTestSupport.h"
#include "GuiTestSupport.h"
#include "app/FormMain.h"
#include "review/PicturePanes.h"
#include "review/TesselPictures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

bool WriteExif(const QString& File, const QStringList& Assignments) {
    QProcess p;
    p.start(QStringLiteral("exiftool"),
            QStringList{QStringLiteral("-q"), QStringLiteral("-overwrite_original")} + Assignments +
                QStringList{File});
    return p.waitForFinished(60000) && p.exitCode() == 0;
}

QStringList CliMatches(const QString& Config, const QString& Picture, const QString& Folder) {
    const TCliRun run =
        RunCli({"search", "--picture", Picture, "--folder", Folder, "--format", "json", "--quiet"},
               {{QStringLiteral("LOOKWISE_CONFIG_DIR"), Config}});
    QStringList files;
    const QJsonObject json = QJsonDocument::fromJson(run.RawOut).object();
    for (const QJsonValue& m : json[QStringLiteral("matches")].toArray())
        files << m.toObject()[QStringLiteral("file")].toString();
    files.sort();
    return files;
}

} // namespace

TEST(ResultsListWindow, ASearchListsExactlyTheMatchesOfTheCommandLineSearchAsCards) {
    TGuiSandbox sandbox;
    const QString folder = sandbox.MakeFolder(QStringLiteral("holiday"));
    const QString search = WriteTestPicture(
        sandbox.MakeFolder(QStringLiteral("search")) + QStringLiteral("/beach.jpg"), 800, 600, 4);
    // Near copies in several formats and sizes, one with camera fields, among other pictures.
    const QString camera =
        WriteTestPicture(folder + QStringLiteral("/beach copy.jpg"), 640, 480, 4);
    ASSERT_TRUE(
        WriteExif(camera, {"-Make=Norvelt", "-Model=NV 300", "-FNumber=2.8", "-ExposureTime=1/250",
                           "-ISO=200", "-FocalLength=35", "-DateTimeOriginal=2024:07:14 16:05:11",
                           "-DateTime=2024:07:14 16:05:11", "-ExifIFD:Flash#=1", "-Artist=K. Nord",
                           "-MeteringMode=5", "-ExposureProgram=2"}));
    WriteTestPicture(folder + QStringLiteral("/beach small.png"), 200, 150, 4);
    WriteTestPicture(folder + QStringLiteral("/2023/beach & sea.bmp"), 400, 300, 4);
    WriteTestPicture(folder + QStringLiteral("/2023/beach tall.jpg"), 300, 400, 4);
    for (int seed : {1, 2, 6, 9})
        WriteTestPicture(folder + QStringLiteral("/other %1.jpg").arg(seed), 500, 375, seed);
    // A FIFO with a picture's name must neither be listed nor block anything.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + QStringLiteral("/pipe.jpg")).constData(), 0600),
              0);

    const QStringList expected = CliMatches(sandbox.ConfigFolder(), search, folder);
    ASSERT_GE(expected.size(), 3) << expected.join(", ").toStdString();

    TScriptedPrompts prompts;
    prompts.Answers = {TModalResult::No}; // keep the loaded pictures as a database? No.
    TFormMain window;
    window.SetPrompts(&prompts);
    SearchFolderOnStart(window, folder);
    window.resize(1700, 1000);
    window.show();
    window.Panes().SetSearchEditText(search);
    window.ToolButtonFindClick();

    // The window's tick takes in one object at a time; wait until every card has its thumbnail.
    TTesselPictures& list = window.Results();
    const auto complete = [&] {
        if (list.Count() != list.CountWithQueued() || list.InQueue().Count() > 0)
            return false;
        for (int i = 0; i < list.Count(); ++i)
            if (list.EntryData(i).DecodedWidth == 0)
                return false;
        return list.LoaderPool() && list.LoaderPool()->WorkToDo() == 0;
    };
    QElapsedTimer clock;
    clock.start();
    while (!complete() && clock.elapsed() < 20000)
        QTest::qWait(15);
    ASSERT_TRUE(complete());

    QStringList listed;
    for (int i = 0; i < list.Count(); ++i)
        listed << list.EntryData(i).FileName;
    listed.sort();
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(window.Label(TStatusLabel::SimilarPicturesFound), QString::number(expected.size()));

    for (int i = 0; i < list.Count(); ++i) {
        const TTesselItem& item = *list.Item(i);
        const TTesselPictureData& data = *list.PictureData(i);
        const QImage original(data.FileName);
        EXPECT_EQ(QSize(data.DecodedWidth, data.DecodedHeight), original.size());
        ASSERT_GE(item.TextItems.size(), 4u);
        EXPECT_EQ(item.TextItems[3]->Text,
                  QStringLiteral("%1 x %2").arg(original.width()).arg(original.height()));
        ASSERT_EQ(item.PictureItems.size(), 1u);
        EXPECT_FALSE(item.PictureItems[0]->Bitmap.isNull());
        const bool hasExif = data.FileName == camera;
        ASSERT_EQ(item.TextMultiLineItems.size(), hasExif ? 1u : 0u) << data.FileName.toStdString();
        if (hasExif) {
            EXPECT_TRUE(
                item.TextMultiLineItems[0]->Text.contains(QStringLiteral("Camera model: NV 300")));
        }
    }

    // Selecting a card shows its picture on the match side.
    list.SetEntrySelected(1, true);
    EXPECT_EQ(window.Panes().CurrentMatchFileName(), list.EntryData(1).FileName);

    const QString shots = qEnvironmentVariable("LOOKWISE_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        // Wide enough for two columns of cards; then let the cards finish gliding.
        window.resize(2500, 1300);
        QTest::qWait(600);
        const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
        EXPECT_TRUE(window.grab().save(
            QDir(shots).filePath(QStringLiteral("window-scale-%1.png").arg(ratio))));
        EXPECT_TRUE(list.grab().save(
            QDir(shots).filePath(QStringLiteral("results-list-scale-%1.png").arg(ratio))));
    }
}
