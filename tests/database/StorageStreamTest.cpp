/*
 * Builds TStorageStream containers in memory, saves them into a temporary folder and checks the
 * bytes, sizes, result codes and frame trees that come back. FillDatabase builds a tree with the
 * frame IDs of a picture database. Its expected file sizes follow from a 20-byte header plus, for
 * each frame, the ID, 11 fixed bytes, an optional 8-byte child-area length and the payload.
 * Loading is checked against exact layouts, refused inputs, files cut short and writes that fail
 * part-way. Paths written as "a->b" are exercised through FindFrame, FrameExistsOrAdd and the path
 * setters.
 */
#include "TestSupport.h"
// The container's file layout byte for byte, its result codes and the operations a picture
// database uses.

#include "database/StorageStream.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray Hex(const char* Text) {
    return QByteArray::fromHex(Text);
}

// Writes each UTF-16 unit low byte first and ends with two zero bytes; UTF16Z("c") is 63 00 00 00,
// the form frame IDs take in the file.
QByteArray UTF16Z(const QString& Text) {
    QByteArray out;
    for (QChar c : Text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out + QByteArray(2, '\0');
}

QByteArray I64(int64_t v) {
    QByteArray out;
    for (int i = 0; i < 8; ++i)
        out.append(char(uint64_t(v) >> (8 * i)));
    return out;
}

// A container shaped like a picture database with Count pictures of W x H and PathLength-long
// file names.
void FillDatabase(TStorageStream& S, int Count, int W, int H, int PathLength) {
    S.MinorVersion = 2;
    S.AddFrame("Database name")->SetText("");
    S.AddFrame("Root folder")->SetText("");
    S.AddFrame("Picture width")->SetInteger32(W);
    S.AddFrame("Picture height")->SetInteger32(H);
    S.AddFrame("Pictures count")->SetInteger32(Count);
    // "Pictures" gets one child per picture, named by its decimal index, each holding the file
    // name, pixel bytes and sizes.
    TStorageStreamFrame* pictures = S.AddFrame("Pictures");
    for (int i = 0; i < Count; ++i) {
        TStorageStreamFrame* e = pictures->AddFrame(QString::number(i));
        // Picture i repeats the letter 'a' + i % 26, so picture 2 with length 4 is "cccc".
        e->AddFrame("File name")->SetText(QString(PathLength, QChar('a' + i % 26)));
        TStorageStreamFrame* bitmap = e->AddFrame("Bitmap");
        // The type is set by hand because the pixel bytes are written straight into the stream; 4
        // bytes per pixel gives W * H * 4.
        bitmap->FrameType = ssftBinary;
        const QByteArray pixels(W * H * 4, char(i));
        bitmap->Stream->WriteBuffer(pixels.constData(), pixels.size());
        e->AddFrame("Original width")->SetInteger32(W * 10);
        e->AddFrame("Original height")->SetInteger32(H * 10);
        e->AddFrame("Processed width")->SetInteger32(W);
        e->AddFrame("Processed height")->SetInteger32(H);
        e->AddFrame("File last modified ft")->SetIntegerU64(0x01D9000000000000ull + i);
    }
}

class StorageStreamFile : public ::testing::Test {
protected:
    // Each test gets its own temporary folder; Path maps a file name into it.
    QTemporaryDir Dir;
    QString Path(const QString& Name) const { return Dir.filePath(Name); }
};

} // namespace

TEST(StorageStreamBytes, EmptyTextPayloadIsBomAndTerminator) {
    TStorageStream s("TEST");
    TStorageStreamFrame* f = s.AddFrame("T")->SetText("");
    ASSERT_NE(f, nullptr);
    // Encoding byte 01, byte order mark ff fe, then the two-byte terminator; "Ab" puts 41 00 62 00
    // in front of the terminator.
    EXPECT_EQ(f->Stream->Bytes(), Hex("01fffe0000"));
    EXPECT_EQ(f->FrameType, ssftText);
    EXPECT_EQ(f->GetText(), "");
    EXPECT_EQ(s.AddFrame("U")->SetText("Ab")->Stream->Bytes(), Hex("01fffe410062000000"));
}

TEST_F(StorageStreamFile, DatabaseShapedFilesHaveTheDocumentedSizes) {
    struct Case {
        int Count, W, H, PathLength;
        int64_t Bytes;
    } cases[] = {
        {0, 50, 50, 8, 266},
        {1, 50, 50, 8, 10625},
        // Each further picture: 2d + 333 + 2L + 4WH (d digits of the index).
        {2, 50, 50, 8, 10625 + 2 + 333 + 16 + 10000},
        {11, 4, 3, 5, 266 + 8 + 10 * (2 + 333 + 10 + 48) + (4 + 333 + 10 + 48)},
    };
    // With no pictures, the six top-level frames take 246 bytes after the header; for example
    // "Database name" is 28 ID bytes + 11 + 5 for the empty text. One picture adds 8 for the
    // child-area length of "Pictures" and 10351 for its entry, which is 2d + 333 + 2L + 4WH with d
    // = 1, L = 8 and W = H = 50. The 333 is 21 for the entry itself (terminator, fixed bytes, area
    // length) plus 312 fixed bytes of its seven children; the index "10" has two digits.
    for (const Case& c : cases) {
        TStorageStream s("LKWD");
        FillDatabase(s, c.Count, c.W, c.H, c.PathLength);
        // CalculateTotalSize has to predict the saved file size exactly.
        EXPECT_EQ(s.CalculateTotalSize(), c.Bytes) << c.Count;
        ASSERT_EQ(s.SaveToFile(Path("db.lkwdb"), true), 0);
        EXPECT_EQ(QFileInfo(Path("db.lkwdb")).size(), c.Bytes) << c.Count;
    }
}

TEST_F(StorageStreamFile, HeaderAndFrameLayoutAreExact) {
    TStorageStream s("LKWD");
    s.MinorVersion = 2;
    s.AddFrame("A")->SetInteger32(0x11223344);
    TStorageStreamFrame* p = s.AddFrame("P");
    p->AddFrame("c")->SetIntegerU64(7);
    s.AddFrame("E"); // no payload, no children
    ASSERT_EQ(s.SaveToFile(Path("x"), true), 0);

    // A frame's Size counts only what follows its type byte: 4 for "A", and for "P" its 8-byte
    // child-area length plus the child, with flags 02 00 marking that area.
    const QByteArray child = UTF16Z("c") + I64(8) + Hex("0000") + Hex("13") + I64(7);
    const QByteArray frames = UTF16Z("A") + I64(4) + Hex("0000") + Hex("10") + Hex("44332211") +
                              UTF16Z("P") + I64(8 + child.size()) + Hex("0200") + Hex("00") +
                              I64(child.size()) + child + UTF16Z("E") + I64(0) + Hex("0000") +
                              Hex("00");
    // 03 02 are major version 3 and MinorVersion 2.
    const QByteArray expected =
        QByteArray("NVSCLKWD") + Hex("0302") + Hex("0000") + I64(frames.size()) + frames;
    EXPECT_EQ(ReadAll(Path("x")).toHex(), expected.toHex());
    EXPECT_TRUE(p->ParentFrame);
    EXPECT_EQ(p->Flags, 0x0002);
}

TEST_F(StorageStreamFile, Utf8FrameIdsAreWrittenAndReadBack) {
    TStorageStream s("TEST");
    s.FrameNameEncoding = ssfneUTF8;
    s.AddFrame(QString::fromUtf8("Größe"))->SetInteger8(-5);
    ASSERT_EQ(s.SaveToFile(Path("u"), false), 0);
    const QByteArray bytes = ReadAll(Path("u"));
    // The UTF-8 name encoding shows as header flag 0x0001 at offset 10, and the ID at offset 20 is
    // seven UTF-8 bytes ended by one zero byte instead of two.
    EXPECT_EQ(bytes.mid(10, 2), Hex("0100"));
    EXPECT_EQ(bytes.mid(20, 8), QByteArray("Gr\xc3\xb6\xc3\x9f"
                                           "e",
                                           7) +
                                    '\0');

    TStorageStream r("TEST");
    ASSERT_EQ(r.LoadFromFile(Path("u"), true), 0);
    // Loading takes the encoding back from that flag.
    EXPECT_EQ(r.FrameNameEncoding, ssfneUTF8);
    EXPECT_EQ(r.GetInteger8(QString::fromUtf8("Größe")), -5);
}

TEST_F(StorageStreamFile, DatabaseRoundTripsThroughBufferedAndPlainLoading) {
    TStorageStream s("LKWD");
    FillDatabase(s, 3, 5, 4, 9);
    s.SetText("Database name", QString::fromUtf8("Fotos ☺ 2024"));
    ASSERT_EQ(s.SaveToFile(Path("db"), true), 0);
    for (bool buffered : {true, false}) {
        TStorageStream r("LKWD");
        // The filter limits loading to this sub-format; the buffered and the plain read must build
        // the same tree.
        r.OpenFilterID = StorageStreamSSFID("LKWD");
        ASSERT_EQ(r.LoadFromFile(Path("db"), buffered), 0);
        EXPECT_TRUE(r.Loaded);
        EXPECT_EQ(r.MajorVersion, 3);
        EXPECT_EQ(r.MinorVersion, 2);
        // Size is the whole file length, header included.
        EXPECT_EQ(r.Size, QFileInfo(Path("db")).size());
        EXPECT_EQ(r.GetText("Database name"), QString::fromUtf8("Fotos ☺ 2024"));
        EXPECT_EQ(r.GetInteger32("Pictures count"), 3);
        TStorageStreamFrame* pictures = r.FindFrame("Pictures");
        ASSERT_NE(pictures, nullptr);
        ASSERT_EQ(pictures->Frames.size(), 3u);
        EXPECT_EQ(pictures->Frames[2]->ID, "2");
        EXPECT_EQ(r.GetText("Pictures->1->File name"), QString(9, 'b'));
        EXPECT_EQ(r.GetIntegerU64("Pictures->2->File last modified ft"), 0x01D9000000000002ull);
        TStorageStreamFrame* bitmap = r.FindFrame("Pictures->2->Bitmap");
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->FrameType, ssftBinary);
        // Picture 2's bitmap is 5 * 4 * 4 = 80 bytes, each of value 2.
        EXPECT_EQ(bitmap->Stream->Bytes(), QByteArray(80, char(2)));
        EXPECT_EQ(r.FindFrame("Pictures->3"), nullptr);
        // Paths that do not exist give nullptr from FindFrame and empty or zero values from the
        // getters.
        EXPECT_EQ(r.GetText("Pictures->9->File name"), "");
        EXPECT_EQ(r.GetInteger32("missing"), 0);
    }
}

TEST_F(StorageStreamFile, EmptyContainersWriteNothing) {
    TStorageStream s("TEST");
    // Code 2 means no frames at all, and nothing is written.
    EXPECT_EQ(s.SaveToFile(Path("a"), true), 2);
    s.AddFrame("")->SetText("invalid: empty");
    s.AddFrame(QString("a\r\nb"))->SetText("invalid: line break");
    s.AddFrame(QString("a") + QChar(0))->AddFrame("child")->SetText("child of invalid");
    // IDs that are empty or hold CR, LF or a NUL character are not saved, nor are their children,
    // so every frame counts as empty; the result is 3 and no file is created.
    EXPECT_EQ(s.SaveToFile(Path("a"), true), 3);
    EXPECT_FALSE(QFile::exists(Path("a")));
    EXPECT_EQ(StorageStreamResultText(2), "Storage Stream is empty.");
    EXPECT_EQ(StorageStreamResultText(3), "Storage Stream contains only empty frames.");
}

TEST_F(StorageStreamFile, InvalidIdsCountNowhere) {
    TStorageStream s("TEST");
    TStorageStreamFrame* p = s.AddFrame("P");
    p->AddFrame("")->SetText("skipped");
    s.AddFrame("V")->SetIntegerU8(1);
    ASSERT_EQ(s.SaveToFile(Path("f"), true), 0);
    // "P" has no valid child: no children flag, Size 0.
    EXPECT_EQ(QFileInfo(Path("f")).size(), 20 + (4 + 11) + (4 + 11 + 1));
    TStorageStream r("TEST");
    ASSERT_EQ(r.LoadFromFile(Path("f"), true), 0);
    ASSERT_EQ(r.Frames.size(), 2u);
    EXPECT_EQ(r.Frames[0]->Flags, 0);
    EXPECT_TRUE(r.Frames[0]->Frames.empty());
}

TEST_F(StorageStreamFile, RefusedLoadsLeaveTheContainerEmpty) {
    TStorageStream good("LKWD");
    good.AddFrame("x")->SetInteger32(1);
    ASSERT_EQ(good.SaveToFile(Path("good"), true), 0);
    const QByteArray bytes = ReadAll(Path("good"));
    QByteArray v4 = bytes;
    // Byte 8 is the major version, and 4 is above what the reader accepts.
    v4[8] = 4;
    QByteArray badMagic = bytes;
    badMagic[0] = 'X';
    WriteAll(Path("v4"), v4);
    WriteAll(Path("magic"), badMagic);
    WriteAll(Path("text"), "just some text, no container here");
    WriteAll(Path("empty"), "");

    struct Case {
        const char* File;
        const char* Filter;
        int32_t Code;
    } cases[] = {
        {"good", "LKWD", 0},   {"good", "    ", 0},  {"good", "XXXX", 14},  {"v4", "LKWD", 8},
        {"magic", "    ", 15}, {"text", "LKWD", 15}, {"empty", "    ", 15}, {"missing", "    ", 4},
    };
    // Four spaces as the filter accept any sub-format, while "XXXX" refuses the "LKWD" file with
    // 14. Each case starts with a stale frame, so a refusal must empty the container and clear
    // Loaded. The source file name is kept only on success: codes 4 and above leave it empty.
    for (const Case& c : cases) {
        TStorageStream s("LKWD");
        s.AddFrame("stale")->SetText("left from before");
        s.OpenFilterID = StorageStreamSSFID(c.Filter);
        EXPECT_EQ(s.LoadFromFile(Path(c.File), true), c.Code) << c.File << " " << c.Filter;
        if (c.Code != 0) {
            EXPECT_TRUE(s.Frames.empty()) << c.File;
            EXPECT_FALSE(s.Loaded);
        }
        EXPECT_EQ(s.FSourceFileName.isEmpty(), c.Code >= 4) << c.File;
    }
    EXPECT_EQ(StorageStreamResultText(14), "Not expected Storage Stream sub-format found.");
    EXPECT_EQ(StorageStreamResultText(15), "Not valid Storage Stream found.");
    EXPECT_EQ(StorageStreamResultText(8), "Error: not supported Storage Stream version.");
    EXPECT_EQ(StorageStreamResultText(4), "Error opening file.");
    EXPECT_EQ(StorageStreamResultText(16),
              "Unknown error occured, try to look-up the HResult error code.");
}

TEST_F(StorageStreamFile, FileCutInsideAFrameKeepsTheCompleteFramesBefore) {
    TStorageStream s("LKWD");
    FillDatabase(s, 3, 10, 10, 4);
    ASSERT_EQ(s.SaveToFile(Path("db"), true), 0);
    const QByteArray bytes = ReadAll(Path("db"));
    // With the terminator included, the search matches the ID "Pictures" itself and not the start
    // of "Pictures count", where a space follows.
    const qsizetype pictures = bytes.lastIndexOf(UTF16Z("Pictures"));
    const qsizetype count = bytes.indexOf(UTF16Z("Pictures count"));
    struct Case {
        qsizetype Cut;
        size_t Frames;
    } cases[] = {
        {count + 30 + 11 + 2, 4}, // inside the payload of "Pictures count"
        {pictures, 5},            // right after "Pictures count"
        {pictures + 10, 5},       // inside the ID of "Pictures"
        {bytes.size() - 1, 5},    // inside the last value of the last picture
        {bytes.lastIndexOf(UTF16Z("Bitmap")) + 40, 5},
        {bytes.size(), 6},
    };
    // count + 30 + 11 + 2 skips the 30-byte ID and 11 fixed bytes of "Pictures count" and lands 2
    // bytes into its 4-byte payload, so only the four frames before it survive. A cut anywhere
    // from the start of "Pictures" up to one byte before the end drops "Pictures" whole, and
    // loading still returns 0.
    for (const Case& c : cases) {
        WriteAll(Path("cut"), bytes.left(c.Cut));
        TStorageStream r("LKWD");
        ASSERT_EQ(r.LoadFromFile(Path("cut"), true), 0) << c.Cut;
        EXPECT_EQ(r.Frames.size(), c.Frames) << c.Cut;
        if (c.Frames < 6) {
            EXPECT_EQ(r.FindFrame("Pictures"), nullptr) << "a cut frame is dropped, not kept";
        } else {
            EXPECT_EQ(r.GetText("Pictures->2->File name"), "cccc");
        }
    }
}

TEST_F(StorageStreamFile, SavingReplacesTheTargetOnlyWhenEverythingWasWritten) {
    TStorageStream s("TEST");
    s.AddFrame("v")->SetText("first");
    ASSERT_EQ(s.SaveToFile(Path("t"), true), 0);
    TStorageStream r("TEST");
    ASSERT_EQ(r.LoadFromFile(Path("t"), true), 0);
    const QByteArray before = ReadAll(Path("t"));

    // A payload source that fails half-way through the write.
    class TFailing : public TStream {
    public:
        // Size claims 5000 bytes, so the writer has a payload to copy, and the first Read throws.
        int64_t Read(void*, int64_t) override { throw EStreamError("device gone"); }
        int64_t Write(const void*, int64_t) override { return 0; }
        int64_t Position() const override { return 0; }
        bool SetPosition(int64_t) override { return true; }
        int64_t Size() const override { return 5000; }
    };
    r.SetText("v", "second");
    r.AddFrame("big")->SetGEOBStream("a/b", "f", "d", std::make_shared<TFailing>());
    // Code 6 leaves the old file byte for byte, with no temporary file beside it.
    EXPECT_EQ(r.SaveToFile(Path("t"), true), 6);
    EXPECT_EQ(ReadAll(Path("t")), before);
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList{"t"});

    r.DeleteFrame("big");
    EXPECT_EQ(r.SaveToFile(Path("t"), true), 0);
    TStorageStream again("TEST");
    ASSERT_EQ(again.LoadFromFile(Path("t"), true), 0);
    EXPECT_EQ(again.GetText("v"), "second");

    // A target folder that does not exist gives code 1.
    EXPECT_EQ(r.SaveToFile(Path("no/such/folder/t"), true), 1);
}

TEST(StorageStreamFrames, AddFrameRefusesThePathSeparator) {
    TStorageStream s("TEST");
    try {
        // "->" separates path elements, so an ID containing it throws and adds nothing; "a-b>" has
        // the two characters apart and is accepted.
        s.AddFrame("a->b");
        FAIL() << "no exception";
    } catch (const EStorageStreamError& e) {
        EXPECT_EQ(e.Text, "Storage Stream frame name must not contain the \"->\" character pair.");
    }
    EXPECT_TRUE(s.Frames.empty());
    EXPECT_NE(s.AddFrame("a-b>"), nullptr);
}

TEST(StorageStreamFrames, FindFrameWalksPathsWithinTheGroupingContext) {
    TStorageStream s("TEST");
    TStorageStreamFrame* a = s.AddFrame("a");
    a->AddFrame("b")->SetInteger32(1);
    a->AddFrame("b")->SetInteger32(2);
    // A second top-level "a" with a child "c"; each path step takes the first matching ID, so
    // "a->c" is never reached.
    s.AddFrame("a")->AddFrame("c");
    EXPECT_EQ(s.GetInteger32("a->b"), 1);
    EXPECT_EQ(s.FindFrame("a->c"), nullptr); // the first "a" wins
    EXPECT_EQ(a->FindFrame("b"), a->Frames[0].get());
    EXPECT_EQ(s.FindFrame("a->b->x"), nullptr);

    // Under a grouping context, new frames carry that identifier and lookups see only frames that
    // have it; going back to 0 makes the ungrouped first "a" visible again.
    s.SetGroupingContext(7);
    TStorageStreamFrame* g = s.AddFrame("a");
    EXPECT_EQ(g->FGroupIdentifier, 7);
    EXPECT_TRUE(g->GroupingIdentity);
    EXPECT_EQ(s.FindFrame("a"), g);
    EXPECT_EQ(s.FrameExists("a"), 2);
    s.SetGroupingContext(0);
    EXPECT_EQ(s.FindFrame("a"), a);

    // Missing path elements are created: "a->b" resolves to the first "b", which gains "new" with
    // "leaf" below it.
    TStorageStreamFrame* deep = s.FrameExistsOrAdd("a->b->new->leaf");
    EXPECT_EQ(s.FindFrame("a->b->new->leaf"), deep);
    EXPECT_EQ(a->Frames[0]->Frames.size(), 1u);
    // SetText with a path creates "x" and "y" as needed and returns the leaf.
    TStorageStreamFrame* added = s.SetText("x->y", "z");
    EXPECT_EQ(added, s.FindFrame("x->y"));
}

TEST_F(StorageStreamFile, GroupIdentitiesRoundTrip) {
    TStorageStream s("TEST");
    s.SetGroupingContext(-3);
    s.AddFrame("g")->SetInteger16(-2);
    s.SetGroupingContext(0);
    s.AddFrame("g")->SetInteger16(5);
    ASSERT_EQ(s.SaveToFile(Path("g"), true), 0);
    // The grouped frame is 8 bytes longer (4 + 11 + 8 + 2 against 4 + 11 + 2), and its flags read
    // back as 0x0010.
    EXPECT_EQ(QFileInfo(Path("g")).size(), 20 + (4 + 11 + 8 + 2) + (4 + 11 + 2));
    TStorageStream r("TEST");
    ASSERT_EQ(r.LoadFromFile(Path("g"), false), 0);
    // Without a context the ungrouped second "g" is found, even though the grouped one comes
    // first.
    EXPECT_EQ(r.GetInteger16("g"), 5);
    r.SetGroupingContext(-3);
    EXPECT_EQ(r.GetInteger16("g"), -2);
    EXPECT_EQ(r.Frames[0]->Flags, 0x0010);
}

TEST(StorageStreamFrames, DeletingRenumbers) {
    TStorageStream s("TEST");
    for (const char* id : {"a", "b", "c"})
        s.AddFrame(id);
    // Deleting by index or by ID returns false when nothing matches; the one frame left, "b", is
    // renumbered to Index 0.
    EXPECT_TRUE(s.DeleteFrame(int64_t(0)));
    EXPECT_TRUE(s.DeleteFrame("c"));
    EXPECT_FALSE(s.DeleteFrame("zz"));
    EXPECT_FALSE(s.DeleteFrame(int64_t(5)));
    ASSERT_EQ(s.Frames.size(), 1u);
    EXPECT_EQ(s.Frames[0]->ID, "b");
    EXPECT_EQ(s.Frames[0]->Index, 0u);
    s.DeleteAllFrames();
    EXPECT_TRUE(s.Frames.empty());
}
