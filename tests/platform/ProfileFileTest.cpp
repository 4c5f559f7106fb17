/*
 * Checks an ini-style store that keeps sections and keys in memory and writes them out on Save.
 * Saved files are UTF-16LE with a byte order mark, while files read in may be UTF-8 with or
 * without a mark, or Latin-1. Lookups ignore case, and values that do not parse fall back to the
 * caller's default. A failed Save leaves the file on disk as it was.
 */
#include "platform/ProfileFile.h"
#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(ProfileFile, WritesUtf16WithBomAndReadsBackAnyPath) {
    QTemporaryDir dir;
    const QString path = dir.filePath("lookwise.ini");
    // The value holds characters that matter to ini syntax, such as brackets, "=" and ";", next to
    // non-ASCII letters, so it must come back unchanged.
    const QString odd = QString::fromUtf8("/home/ü/写真/Ωmega [1]=x;y.lkwdb");
    {
        TProfileFile p(path);
        p.WriteString("0", "File name", odd);
        p.WriteBool("0", "Selected", true);
        p.WriteInteger("Compare options", "Allowed pixel difference", -150);
        ASSERT_TRUE(p.Save());
    }
    const QByteArray bytes = ReadAll(path);
    ASSERT_GE(bytes.size(), 2);
    // FF FE is the UTF-16 little-endian byte order mark.
    EXPECT_EQ(bytes.left(2), QByteArray("\xFF\xFE"));
    // "[0]\r\n" in UTF-16LE follows the mark: sections and keys are written as named.
    EXPECT_EQ(bytes.mid(2, 10), QByteArray("[\0"
                                           "0\0"
                                           "]\0"
                                           "\r\0"
                                           "\n\0",
                                           10));

    TProfileFile back(path);
    EXPECT_EQ(back.ReadString("0", "File name", ""), odd);
    EXPECT_EQ(back.ReadString("0", "FILE NAME", ""), odd); // names match without case
    EXPECT_TRUE(back.ReadBool("0", "Selected", false));
    EXPECT_EQ(back.ReadInteger("Compare options", "Allowed pixel difference", 0), -150);
    // Sections are listed in the order they were first written.
    EXPECT_EQ(back.Sections(), QStringList({"0", "Compare options"}));
}

TEST(ProfileFile, ValuesThatDoNotParseGiveTheDefault) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    // Each key tests one way a number can be malformed. Surrounding spaces, as in "G= 42 ", are
    // trimmed before parsing.
    WriteAll(path, "[Options]\nA=12\nB=x12\nC=\nD=7\nE=0\nF=yes\nG= 42 \n");
    TProfileFile p(path);
    struct Case {
        const char* Key;
        int32_t Int;
        bool Bool;
    } cases[] = {{"A", 12, true}, {"B", -1, true}, {"C", -1, true}, {"D", 7, true},
                 {"E", 0, false}, {"F", -1, true}, {"G", 42, true}, {"Missing", -1, true}};
    // A value that does not parse gives the default for both reads: "x12", the empty value and
    // "yes" all read as -1 and true. Any non-zero integer reads as true, as "D=7" shows, and "E=0"
    // reads as false.
    for (const Case& c : cases) {
        EXPECT_EQ(p.ReadInteger("Options", c.Key, -1), c.Int) << c.Key;
        EXPECT_EQ(p.ReadBool("Options", c.Key, true), c.Bool) << c.Key;
    }
    // With the default flipped to false, "x12" gives false, which shows the earlier true was only
    // the default.
    EXPECT_FALSE(p.ReadBool("Options", "B", false));
    EXPECT_FALSE(p.ValueExists("Options", "Missing"));
    EXPECT_FALSE(p.SectionExists("Nope"));
}

TEST(ProfileFile, ReadsUtf8AndAnsiFiles) {
    QTemporaryDir dir;
    struct Case {
        const char* Name;
        QByteArray Bytes;
    } cases[] = {
        {"utf8 with mark", QByteArray("\xEF\xBB\xBF[S]\r\nK=caf\xC3\xA9\r\n")},
        {"utf8 without mark", QByteArray("[S]\nK=caf\xC3\xA9\n")},
        {"latin-1", QByteArray("[S]\nK=caf\xE9\n")},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.Name) + ".ini");
        WriteAll(path, c.Bytes);
        // The mark, strict UTF-8 and a Latin-1 fallback must each decode to the same four
        // characters.
        EXPECT_EQ(TProfileFile(path).ReadString("S", "K", ""), QString::fromUtf8("café")) << c.Name;
    }
}

TEST(ProfileFile, EraseSectionAndFailedSaveKeepTheOldFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("list.ini");
    TProfileFile p(path);
    p.WriteString("0", "File name", "a");
    p.WriteString("1", "File name", "b");
    ASSERT_TRUE(p.Save());
    p.EraseSection("0");
    // The erase changes only the in-memory copy.
    EXPECT_EQ(p.Sections(), QStringList({"1"}));

    TProfileFile nowhere(dir.filePath("missing-folder/x.ini"));
    nowhere.WriteString("S", "K", "V");
    // The folder is missing, so Save fails instead of creating it.
    EXPECT_FALSE(nowhere.Save());
    // The erase above was never saved, so a fresh reader still finds section "0" on disk.
    EXPECT_EQ(TProfileFile(path).ReadString("0", "File name", ""), "a");
}

TEST(CreateUnicodeTextFile, CreatesOnlyAByteOrderMarkOnce) {
    QTemporaryDir dir;
    const QString path = dir.filePath("lookwise.ini");
    EXPECT_TRUE(CreateUnicodeTextFile(path));
    // The new file holds only the two-byte little-endian mark.
    EXPECT_EQ(ReadAll(path), QByteArray("\xFF\xFE"));
    WriteAll(path, "[X]\nY=1\n");
    // An existing file makes the call return false and leaves the content as it was.
    EXPECT_FALSE(CreateUnicodeTextFile(path));
    EXPECT_EQ(ReadAll(path), QByteArray("[X]\nY=1\n"));
}
