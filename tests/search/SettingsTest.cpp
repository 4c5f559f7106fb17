/*
 * Checks the settings object against its configuration file. The cases are first-start defaults in
 * a fixed section and key order, and reading a UTF-16LE file with its byte-order mark. They also
 * cover writing that file back without dropping unknown sections, clamping out-of-range values,
 * and keeping held values when keys are missing. Each test works inside a TTestSandbox and writes
 * its own file under the sandbox path. The last test checks where the settings file is looked for
 * before an application object exists.
 */
#include "search/Settings.h"
#include "picture/PictureFileTypes.h"
#include "platform/ProfileFile.h"
#include "platform/SpecialFolders.h"
#include "search/SearchSession.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QStringDecoder>
#include <QStringEncoder>
#include <gtest/gtest.h>

namespace {

QString Utf16File(const QByteArray& Bytes) {
    // Skips the two-byte byte-order mark before decoding, so the text starts at the first section.
    return QStringDecoder(QStringConverter::Utf16LE)(Bytes.mid(2));
}

// A configuration file as the program's other builds write it: UTF-16LE with its mark.
void WriteIni(const QString& FileName, const QString& Text) {
    // WriteBom makes the file begin with FF FE, the UTF-16LE mark, as Save's output is checked to
    // do below.
    WriteAll(FileName,
             QStringEncoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom)(Text));
}

TEST(Settings, FirstStartDefaultsUnderTheirSectionsAndKeys) {
    TTestSandbox sandbox;
    TSettings s;
    // The file does not exist, so every value stays at its default.
    s.Load(sandbox.Path() + "/missing.ini");
    struct TExpected {
        const char* Section;
        const char* Key;
        QVariant Value;
    };
    // Rows are in the order Values() lists them; adding or moving a setting means placing its row
    // at the same position here.
    const TExpected expected[] = {
        {"Display", "Scaling", 0},
        {"Options", "Location My Pictures", true},
        {"Options", "Location My Documents", false},
        {"Options", "Location Computer", false},
        {"Options", "Location databases", false},
        {"Options", "Location specified folder", false},
        {"Options", "Find folder", SpecialFolderPath(CSIDL_PERSONAL)},
        {"Options", "Find picture", "Please select a picture to search for..."},
        {"Compare options", "Resample X", 50},
        {"Compare options", "Resample Y", 50},
        {"Compare options", "Pixel difference tolerance", 150},
        {"Compare options", "Alpha tolerance", 35},
        {"Compare options", "Red tolerance", 35},
        {"Compare options", "Green tolerance", 35},
        {"Compare options", "Blue tolerance", 35},
        {"Compare options", "Resampler", 2},
        {"Compare options", "Fast JPEG loading", false},
        {"Compare options", "Mirrored and rotated copies", false},
        {"Compare options", "Brightness only", false},
        {"Compare options", "Cropped copies", false},
        {"Window", "State", 0},
        {"Global options", "Automatically load and save picture database", false},
        {"Global options", "Maximum picture megapixels", 0},
    };
    const auto values = s.Values();
    // The window's size, position and panel widths stay unset until stored.
    const size_t rows = PictureFileTypes().size();
    ASSERT_EQ(values.size(), std::size(expected) + rows);
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(values[i].Section, expected[i].Section);
        EXPECT_EQ(values[i].Key, expected[i].Key);
        EXPECT_EQ(values[i].Value, expected[i].Value) << expected[i].Key;
    }
    for (size_t row = 0; row < rows; ++row) {
        const auto& v = values[std::size(expected) + row];
        EXPECT_EQ(v.Section, "File types");
        EXPECT_EQ(v.Key, QStringLiteral("File type %1").arg(row));
        EXPECT_EQ(v.Value, QVariant(true));
    }
    // Tolerance 150 at 50 × 50 gives 50 × 50 × 150 / 1000 = 375 differing pixels.
    EXPECT_EQ(s.ProcessParameters().DifferenceTolerance, 375);
    EXPECT_FALSE(s.MatchOptions().Any());
    // With every type checked, each row adds exactly one extension.
    EXPECT_EQ(s.Extensions().size(), qsizetype(rows));
}

TEST(Settings, ReadsTheFileOtherBuildsWriteAndWritesItBackKeepingForeignKeys) {
    TTestSandbox sandbox;
    const QString file = sandbox.Path() + "/lookwise.ini";
    // The text uses CRLF line ends and a non-ASCII folder, and a value containing '=' shows that
    // only the first '=' splits key from value. File types 16 and 0 are unchecked and written out
    // of order. The database flag is stored as 7 and must read as true.
    WriteIni(file, "[Display]\r\nScaling=144\r\n"
                   "[Options]\r\nLocation My Pictures=0\r\nLocation specified folder=1\r\n"
                   "Find folder=/home/\u00fc/\u5199\u771f\r\nFind picture=/p/a=b.jpg\r\n"
                   "[Compare options]\r\nResample X=64\r\nResample Y=32\r\n"
                   "Pixel difference tolerance=200\r\nAlpha tolerance=1\r\nRed tolerance=2\r\n"
                   "Green tolerance=3\r\nBlue tolerance=4\r\nResampler=5\r\n"
                   "Fast JPEG loading=1\r\nMirrored and rotated copies=1\r\nCropped copies=1\r\n"
                   "[Window]\r\nState=1\r\nX=-10\r\nY=20\r\nWidth=1000\r\nHeight=700\r\n"
                   "Information panel width=400\r\n"
                   "[Global options]\r\nAutomatically load and save picture database=7\r\n"
                   "[File types]\r\nFile type 16=0\r\nFile type 0=0\r\n"
                   "[Someone else's]\r\nKey=kept\r\n");
    TSettings s;
    s.Load(file);
    EXPECT_EQ(s.Scaling, 144);
    EXPECT_FALSE(s.LocationMyPictures);
    EXPECT_TRUE(s.LocationSpecifiedFolder);
    EXPECT_EQ(s.FindFolder, "/home/\u00fc/\u5199\u771f");
    EXPECT_EQ(s.FindPicture, "/p/a=b.jpg");
    EXPECT_EQ(s.LoadParameters().Width, 64);
    EXPECT_EQ(s.LoadParameters().Height, 32);
    EXPECT_EQ(s.LoadParameters().Resampler, 5);
    EXPECT_EQ(s.LoadParameters().Mode, 2);
    const TLumoProcessParameters p = s.ProcessParameters();
    EXPECT_EQ(p.ARGBATolerance, 1);
    EXPECT_EQ(p.ARGBRTolerance, 2);
    EXPECT_EQ(p.ARGBGTolerance, 3);
    EXPECT_EQ(p.ARGBBTolerance, 4);
    // 64 × 32 × 200 / 1000 = 409600 / 1000, truncated to 409.
    EXPECT_EQ(p.DifferenceTolerance, 64 * 32 * 200 / 1000);
    // Mirrored and Cropped are stored as 1; Brightness only has no key and stays false.
    EXPECT_EQ(s.MatchOptions(), (TMatchOptions{true, false, true}));
    EXPECT_EQ(s.WindowState, 1);
    EXPECT_EQ(s.WindowX, -10);
    EXPECT_EQ(s.WindowHeight, 700);
    EXPECT_EQ(s.InformationPanelWidth, 400);
    // No stored key exists for it, so it stays empty rather than taking a value.
    EXPECT_EQ(s.ReferenceInformationPanelWidth, std::nullopt);
    EXPECT_TRUE(s.AutoLoadSaveDatabase);
    // Unchecking "*.JPG" keeps ".JPEG" and ".JPE".
    const QStringList extensions = s.Extensions();
    EXPECT_FALSE(extensions.contains(".JPG"));
    EXPECT_FALSE(extensions.contains(".BMP"));
    EXPECT_TRUE(extensions.contains(".JPEG"));
    EXPECT_TRUE(extensions.contains(".JPE"));
    // Two unchecked rows remove exactly two extensions.
    EXPECT_EQ(extensions.size(), qsizetype(PictureFileTypes().size()) - 2);

    s.ResampleX = 77;
    s.FileTypes[16].Checked = true;
    s.ReferenceInformationPanelWidth = 333;
    // Save rewrites the same file; changed values must appear, and everything else, the foreign
    // section included, must survive.
    ASSERT_TRUE(s.Save(file));
    const QByteArray bytes = ReadAll(file);
    EXPECT_TRUE(bytes.startsWith("\xFF\xFE"));
    const QString text = Utf16File(bytes);
    EXPECT_TRUE(text.contains("Resample X=77\r\n"));
    EXPECT_TRUE(text.contains("File type 16=1\r\n"));
    EXPECT_TRUE(text.contains("File type 0=0\r\n"));
    // The stored 7 is normalised to 1 on writing.
    EXPECT_TRUE(text.contains("Automatically load and save picture database=1\r\n"));
    EXPECT_TRUE(text.contains("[Someone else's]\r\nKey=kept\r\n"));

    TSettings back;
    back.Load(file);
    // Loading what was saved must reproduce every key and value, position by position.
    for (size_t i = 0; i < s.Values().size(); ++i) {
        EXPECT_EQ(back.Values()[i].Key, s.Values()[i].Key);
        EXPECT_EQ(back.Values()[i].Value, s.Values()[i].Value) << qPrintable(s.Values()[i].Key);
    }
}

TEST(Settings, StoredValuesOutsideTheirRangesAreClamped) {
    TTestSandbox sandbox;
    const QString file = sandbox.Path() + "/lookwise.ini";
    struct TCase {
        const char* Section;
        const char* Key;
        const char* Stored;
        // A pointer to member, so one loop can check a different int32 setting for each case.
        int32_t TSettings::*Field;
        int32_t Expected;
    };
    // Resampler outside 0..5 or not a number falls back to 2, while Scaling outside 48..480 falls
    // back to 0 rather than to the nearer bound. Resample sizes clamp to 1..10000 and pixel
    // difference tolerance to at least 10. Channel tolerances clamp to 0..100, and negative
    // megapixels become 0.
    const TCase cases[] = {
        {"Compare options", "Resampler", "-1", &TSettings::Resampler, 2},
        {"Compare options", "Resampler", "6", &TSettings::Resampler, 2},
        {"Compare options", "Resampler", "0", &TSettings::Resampler, 0},
        {"Compare options", "Resampler", "box", &TSettings::Resampler, 2},
        {"Display", "Scaling", "47", &TSettings::Scaling, 0},
        {"Display", "Scaling", "48", &TSettings::Scaling, 48},
        {"Display", "Scaling", "480", &TSettings::Scaling, 480},
        {"Display", "Scaling", "481", &TSettings::Scaling, 0},
        {"Display", "Scaling", "-96", &TSettings::Scaling, 0},
        {"Compare options", "Resample X", "0", &TSettings::ResampleX, 1},
        {"Compare options", "Resample Y", "20000", &TSettings::ResampleY, 10000},
        {"Compare options", "Pixel difference tolerance", "5", &TSettings::PixelDifferenceTolerance,
         10},
        {"Compare options", "Blue tolerance", "101", &TSettings::BlueTolerance, 100},
        {"Compare options", "Red tolerance", "-1", &TSettings::RedTolerance, 0},
        {"Global options", "Maximum picture megapixels", "-5", &TSettings::MaximumPictureMegapixels,
         0},
    };
    for (const TCase& c : cases) {
        // Each case rewrites the whole file with a single key, so every other setting is at its
        // default.
        WriteIni(file, QStringLiteral("[%1]\r\n%2=%3\r\n").arg(c.Section, c.Key, c.Stored));
        TSettings s;
        s.Load(file);
        EXPECT_EQ(s.*c.Field, c.Expected) << c.Key << "=" << c.Stored;
        if (QLatin1String(c.Key) == QLatin1String("Scaling")) {
            // ReadScalingSetting reads scaling from the file by itself and must apply the same
            // range.
            EXPECT_EQ(ReadScalingSetting(file), c.Expected) << c.Stored;
        }
    }
    // A missing file gives scaling 0.
    EXPECT_EQ(ReadScalingSetting(sandbox.Path() + "/missing.ini"), 0);
}

TEST(Settings, HeldValuesStandForMissingKeysButFileTypesDefaultToChecked) {
    TTestSandbox sandbox;
    const QString file = sandbox.Path() + "/lookwise.ini";
    // Only Find picture is stored, so every value set below before Load must survive it, except
    // the file type row.
    WriteIni(file, "[Options]\r\nFind picture=/a.png\r\n");
    TSettings s;
    s.LocationMyPictures = false;
    s.LocationDatabases = true;
    s.AutoLoadSaveDatabase = true;
    s.WindowWidth = 1234;
    s.FileTypes[3].Checked = false;
    s.Load(file);
    EXPECT_FALSE(s.LocationMyPictures);
    EXPECT_TRUE(s.LocationDatabases);
    EXPECT_TRUE(s.AutoLoadSaveDatabase);
    EXPECT_EQ(s.WindowWidth, 1234);
    // An absent file type key turns the row back to checked, unlike the held values above.
    EXPECT_TRUE(s.FileTypes[3].Checked);
    EXPECT_EQ(s.FindPicture, "/a.png");
}

TEST(Settings, TheFileIsFoundWithoutAnApplicationObject) {
    TTestSandbox sandbox;
    // The system's answer, used before the application object exists, is Qt's answer.
    EXPECT_EQ(ProgramFilePath(), QCoreApplication::applicationFilePath());
    // The settings file is looked for in the sandbox's configuration folder under the name
    // test_search.ini.
    EXPECT_EQ(SettingsFileName(), sandbox.Config() + "/test_search.ini");
}

} // namespace
