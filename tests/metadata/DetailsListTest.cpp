// The details list: report lines to groups and rows, its text, and the MediaInfo binding with
// and without the library.

#include "metadata/DetailsList.h"
#include "ExifTestFiles.h"
#include "metadata/MediaInfoLibrary.h"
#include "picture/FreeImageLibrary.h"

#include <QTemporaryDir>
#include <clocale>
#include <gtest/gtest.h>

namespace {

using TFlatRow = std::tuple<QString, QString, int>;

// Rows as caption, value and group tuples, so a whole list is compared in one expectation.
std::vector<TFlatRow> Flatten(const TDetailsList& List) {
    std::vector<TFlatRow> out;
    for (const TDetailsRow& r : List.Rows)
        out.emplace_back(r.Caption, r.Value, r.Group);
    return out;
}

QString RowValue(const TDetailsList& List, const QString& Group, const QString& Caption) {
    for (const TDetailsRow& r : List.Rows)
        if (r.Group >= 0 && List.Groups[r.Group] == Group && r.Caption == Caption)
            return r.Value;
    return QStringLiteral("<none>");
}

TEST(DetailsList, LinesBecomeGroupsAndRows) {
    TDetailsList list;
    list.AddRow("stale", "row"); // filling starts from a cleared list
    list.Clear();
    // Per the expectations below: a row before any group gets group -1, blank and whitespace-only
    // lines are skipped, and names and values are trimmed. A line beginning with a colon becomes a
    // group, while " : blank name" becomes a row with an empty caption. The colon inside the path
    // stays in the value.
    AddMediaInformationLines({"Orphan   : before any group", "General",
                              "Complete name       : /pics/a:b/c.jpg", "", "   ", "  Image  ",
                              "Width    :   640 pixels  ", ": no name", " : blank name",
                              "Empty value :"},
                             list);
    const std::vector<QString> groups{"General", "Image", ": no name"};
    EXPECT_EQ(list.Groups, groups);
    // GroupCounter ends at 2, the index of the last of the three groups.
    EXPECT_EQ(list.GroupCounter, 2);
    const std::vector<TFlatRow> rows{{"Orphan", "before any group", -1},
                                     {"Complete name", "/pics/a:b/c.jpg", 0},
                                     {"Width", "640 pixels", 1},
                                     {"", "blank name", 2},
                                     {"Empty value", "", 2}};
    EXPECT_EQ(Flatten(list), rows);

    QStringList text{"kept"};
    // Appends to the given text, keeping "kept". Each group is written as its name, its rows as
    // "Caption: Value", then a blank line. The orphan row with group -1 does not appear, and an
    // empty value leaves a trailing space.
    GetDetialsList(text, list);
    const QStringList expected{"kept",
                               "General",
                               "Complete name: /pics/a:b/c.jpg",
                               "",
                               "Image",
                               "Width: 640 pixels",
                               "",
                               ": no name",
                               ": blank name",
                               "Empty value: ",
                               ""};
    EXPECT_EQ(text, expected);
}

TEST(DetailsList, CompressionModeByFormat) {
    const std::pair<int, const char*> cases[] = {
        {0, "Lossless"},  {1, "Lossless"},  {2, "Lossy"},     {3, "Lossy"},     {4, "Lossless"},
        {8, "Lossless"},  {9, "Lossy"},     {10, "Lossless"}, {17, "Lossless"}, {18, "Unknown"},
        {19, "Lossless"}, {28, "Lossless"}, {29, "Lossy"},    {31, "Lossy"},    {32, "Lossless"},
        {34, "Lossless"}, {35, "Unknown"},  {-1, "Unknown"},
    };
    // The id is streamed into a failure message, so a wrong entry names its format id.
    for (const auto& [id, text] : cases)
        EXPECT_EQ(CompressionModeText(id), text) << id;
}

class MediaInfoBinding : public ::testing::Test {
protected:
    // Reloading the real library after each test keeps a test that loaded a missing path from
    // leaving later tests without it.
    void TearDown() override { LoadMediaInfoLibraryFrom("libmediainfo.so.0"); }
    // A fresh temporary directory per test holds the generated files.
    QTemporaryDir Dir;
};

TEST_F(MediaInfoBinding, ReportsOnARealBitmap) {
    // As under LANG=C: the binding must switch to a UTF-8 character type for non-ASCII paths.
    std::setlocale(LC_CTYPE, "C");
    ASSERT_TRUE(LoadMediaInfoLibraryFrom("libmediainfo.so.0"));
    EXPECT_TRUE(MediaInfoLibraryLoaded());
    const TMediaInfoEntryPoints& e = MediaInfoEntryPoints();
    // All twenty entry points, both the plain and the A variants, must be resolved.
    for (const void* p :
         {(void*)e.MediaInfo_New,        (void*)e.MediaInfo_Delete,    (void*)e.MediaInfo_Open,
          (void*)e.MediaInfo_Close,      (void*)e.MediaInfo_Inform,    (void*)e.MediaInfo_GetI,
          (void*)e.MediaInfo_Get,        (void*)e.MediaInfo_Option,    (void*)e.MediaInfo_State_Get,
          (void*)e.MediaInfo_Count_Get,  (void*)e.MediaInfoA_New,      (void*)e.MediaInfoA_Delete,
          (void*)e.MediaInfoA_Open,      (void*)e.MediaInfoA_Close,    (void*)e.MediaInfoA_Inform,
          (void*)e.MediaInfoA_GetI,      (void*)e.MediaInfoA_Get,      (void*)e.MediaInfoA_Option,
          (void*)e.MediaInfoA_State_Get, (void*)e.MediaInfoA_Count_Get})
        EXPECT_NE(p, nullptr);

    // A colon and a non-ASCII letter in the path: the name is kept whole and the file opens.
    const QString bmp = Dir.filePath(QString::fromUtf8("sch\xC3\xB6n: 1.bmp"));
    bool made = false;
    // Makes a 640x480 true-colour BMP; made reports whether the tool succeeded.
    RunTool("convert", {"-size", "640x480", "xc:red", "-type", "TrueColor", "bmp3:" + bmp}, &made);
    ASSERT_TRUE(made);
    TDetailsList list;
    FillDetailsList(bmp, list);
    const std::vector<QString> groups{"General", "Image"};
    EXPECT_EQ(list.Groups, groups);
    EXPECT_EQ(RowValue(list, "General", "Complete name"), bmp);
    EXPECT_EQ(RowValue(list, "General", "Format"), "Bitmap");
    EXPECT_EQ(RowValue(list, "Image", "Width"), "640 pixels");
    EXPECT_EQ(RowValue(list, "Image", "Height"), "480 pixels");
    EXPECT_EQ(RowValue(list, "Image", "Bit depth"), "24 bits");

    // A complete report is longer, and does not make the next plain report complete.
    const QStringList plain = ReadMediaInformation(bmp, false);
    const QStringList complete = ReadMediaInformation(bmp, true);
    // A complete report has more than ten lines beyond the plain one.
    EXPECT_GT(complete.size(), plain.size() + 10);
    // A plain report taken after a complete one equals the first plain report, so the complete
    // setting is not left on.
    EXPECT_EQ(ReadMediaInformation(bmp, false), plain);
    // Twelve lines: the blank line after the last group counts, the final line break does not.
    EXPECT_EQ(plain.size(), 12);
    EXPECT_EQ(plain.back(), "");
}

TEST_F(MediaInfoBinding, WithoutTheLibraryThePictureProbeFillsIn) {
    ASSERT_TRUE(LoadFreeImageLibrary());
    // Loading from a missing path fails and leaves every entry point null.
    EXPECT_FALSE(LoadMediaInfoLibraryFrom(Dir.filePath("libmissing.so.0")));
    EXPECT_FALSE(MediaInfoLibraryLoaded());
    EXPECT_EQ(MediaInfoEntryPoints().MediaInfo_New, nullptr);
    // The first answer stands: no retry on every file.
    EXPECT_FALSE(LoadMediaInfoLibrary());

    const QString bmp = Dir.filePath("a.bmp");
    bool made = false;
    RunTool("convert", {"-size", "640x480", "xc:red", "-type", "TrueColor", "bmp3:" + bmp}, &made);
    ASSERT_TRUE(made);
    // Without the library the report is empty, so FillDetailsList falls back to the picture probe.
    // That gives a single Image group with format, size, bit depth and compression mode.
    EXPECT_TRUE(ReadMediaInformation(bmp, false).isEmpty());
    TDetailsList list;
    FillDetailsList(bmp, list);
    const std::vector<QString> groups{"Image"};
    EXPECT_EQ(list.Groups, groups);
    const std::vector<TFlatRow> rows{{"Format", "Windows or OS/2 Bitmap", 0},
                                     {"Width", "640 pixels", 0},
                                     {"Height", "480 pixels", 0},
                                     {"Bit depth", "24 bits", 0},
                                     {"Compression mode", "Lossless", 0}};
    EXPECT_EQ(Flatten(list), rows);

    // A JPEG is probed at a reduced size, but shows its full size.
    const QString jpeg = Dir.filePath("big.jpg");
    ASSERT_TRUE(MakePicture(jpeg, "1000x700"));
    // The same list is filled again; the text-file case below shows that a fill starts from an
    // empty list.
    FillDetailsList(jpeg, list);
    EXPECT_EQ(RowValue(list, "Image", "Width"), "1000 pixels");
    EXPECT_EQ(RowValue(list, "Image", "Height"), "700 pixels");
    EXPECT_EQ(RowValue(list, "Image", "Compression mode"), "Lossy");

    // Neither source knows a text file: the list stays empty.
    const QString text = Dir.filePath("notes.txt");
    // The shell writes a plain text file that neither source recognises.
    RunTool("sh", {"-c", "echo hello > '" + text + "'"});
    FillDetailsList(text, list);
    EXPECT_TRUE(list.Groups.empty() && list.Rows.empty());
}

TEST_F(MediaInfoBinding, AShortReportGetsThePictureGroupToo) {
    ASSERT_TRUE(LoadFreeImageLibrary());
    ASSERT_TRUE(LoadMediaInfoLibraryFrom("libmediainfo.so.0"));
    // MediaInfo reports only "General" with name and size (four lines) for a Sun raster file.
    const QString ras = Dir.filePath("a.ras");
    ASSERT_TRUE(MakePicture(ras, "30x20"));
    // The four-line report is taken as short, so the picture probe's Image group is added after
    // General.
    EXPECT_EQ(ReadMediaInformation(ras, false).size(), 4);
    TDetailsList list;
    FillDetailsList(ras, list);
    EXPECT_EQ(list.Groups, (std::vector<QString>{"General", "Image"}));
    EXPECT_EQ(RowValue(list, "General", "Complete name"), ras);
    EXPECT_EQ(RowValue(list, "Image", "Format"), "Sun Raster Image");
    EXPECT_EQ(RowValue(list, "Image", "Width"), "30 pixels");
    EXPECT_EQ(RowValue(list, "Image", "Compression mode"), "Lossless");
}

} // namespace
