/*
 * Exercises the picture database file format end to end: the byte sizes of written files, byte
 * equality with the reference container's output, round trips of decoded pictures, and the
 * messages of refused or damaged files. Each test writes into its own temporary folder through
 * WritePictureDataBase and reads back through ReadPictureDataBase, mostly via the small helpers
 * below. The Read helper fills a TRead with everything the reader returns. ReadError turns an
 * EPictureDataBaseError into its message, so a table of cases can compare texts. Damaged variants
 * are made by loading a good file into a TStorageStream, changing one frame and saving it again.
 */
#include "database/PictureDataBaseFile.h"
#include "ReferencePictureDataBase.h"
#include "SyntheticPictures.h"
#include "TestSupport.h"
#include "database/PictureDataBase.h"
#include "database/StorageStream.h"
#include "picture/FreeImageLibrary.h"
#include "picture/PictureLoad.h"
#include "search/SearchTestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>

namespace {

// The records as one array; they move in, as records are never copied.
template <typename... TObjects> TPictureObjects PicturesOf(TObjects&&... Objects) {
    // Objects are forwarded and moved one by one in argument order, so the array keeps the order
    // they were passed in.
    TPictureObjects pictures;
    (pictures.push_back(std::move(Objects)), ...);
    return pictures;
}

// Collects every output of the reader; Width and Height start at -1 so a reader that never sets
// them shows up in a comparison.
struct TRead {
    QString Name, Root;
    TFileNames Names;
    TPictureObjects Objects;
    int32_t Width = -1, Height = -1;
};

// NeededW and NeededH of 0 accept any stored size; a nonzero pair must match the database's, as
// the "other size" refusal below shows.
bool Read(const QString& File, TRead& Out, int32_t NeededW = 0, int32_t NeededH = 0) {
    return ReadPictureDataBase(File, Out.Name, Out.Names, Out.Objects, NeededW, NeededH, Out.Root,
                               Out.Width, Out.Height, nullptr);
}

// The reader's boolean result is ignored because only a thrown error carries a message; a file
// that reads without throwing yields the fixed "(no error)" text.
QString ReadError(const QString& File, int32_t NeededW = 0, int32_t NeededH = 0) {
    TRead r;
    try {
        Read(File, r, NeededW, NeededH);
    } catch (const EPictureDataBaseError& e) {
        return e.Message();
    }
    return QStringLiteral("(no error)");
}

} // namespace

TEST(PictureDataBaseFile, ByteSizesFollowTheFrameLayout) {
    QTemporaryDir dir;
    const QString empty = dir.filePath("empty.lkwdb");
    ASSERT_TRUE(WritePictureDataBase(empty, "", {}, {}, 50, 50, "", nullptr));
    const QByteArray bytes = ReadAll(empty);
    // An empty database is 266 bytes: the header fields checked below plus the frames for name,
    // root, sizes and an empty picture list.
    ASSERT_EQ(bytes.size(), 266);
    EXPECT_EQ(bytes.left(8), QByteArray("NVSCLKWD"));
    EXPECT_EQ(uint8_t(bytes[8]), 3);
    EXPECT_EQ(uint8_t(bytes[9]), 2);
    int64_t following = 0;
    // The eight bytes at offset 12 hold the count of bytes after the 20-byte header, so 266 - 20 =
    // 246.
    std::memcpy(&following, bytes.constData() + 12, 8);
    EXPECT_EQ(following, 266 - 20);

    TPictureObjects one = PicturesOf(SyntheticObject(50, 50, 1));
    const QString single = dir.filePath("one.lkwdb");
    ASSERT_TRUE(WritePictureDataBase(single, "", {"/a/b.png"}, one, 50, 50, "", nullptr));
    // 10625 = 266 + 8 + (2·1 + 333 + 2·8 + 4·50·50): a one-digit entry ID, the eight characters of
    // "/a/b.png" and a 50 x 50 bitmap at four bytes per pixel.
    EXPECT_EQ(QFileInfo(single).size(), 10625);

    // Each further picture adds 2d + 333 + 2L + 4WH bytes.
    TPictureObjects many;
    TFileNames names;
    for (int i = 0; i < 12; ++i) {
        many.push_back(SyntheticObject(7, 3, uint32_t(i)));
        names << QStringLiteral("/p/%1.jpg").arg(i);
    }
    const QString twelve = dir.filePath("twelve.lkwdb");
    ASSERT_TRUE(WritePictureDataBase(twelve, "", names, many, 7, 3, "", nullptr));
    // The 8 bytes are added once for the list of pictures. For entry 0 the term is 2·1 + 333 + 2·8
    // + 84 = 435; for entry 10 it is 2·2 + 333 + 2·9 + 84 = 439, because both the ID and the path
    // gain a digit.
    int64_t expected = 266 + 8;
    for (int i = 0; i < 12; ++i)
        expected += 2 * QString::number(i).size() + 333 + 2 * names[i].size() + 4 * 7 * 3;
    EXPECT_EQ(QFileInfo(twelve).size(), expected);
}

// The writer streams its frames; the file must be byte for byte the one the container makes
// from the same frames held whole in memory.
TEST(PictureDataBaseFile, StreamedBytesEqualTheContainersOwn) {
    QTemporaryDir dir;
    // An entry's picture: W x H pixels following Seed; 0 x 0 is a picture that did not decode.
    struct TEntry {
        QString FileName;
        int32_t W = 0, H = 0;
        uint32_t Seed = 0;
    };
    struct Case {
        const char* Name;
        QString DataBaseName, Root;
        int32_t W, H;
        std::vector<TEntry> Entries;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", "", "", 50, 50, {}});
    cases.push_back(
        {"one", "Holiday", "/home/u/Pictures", 50, 50, {{"/home/u/Pictures/a.jpg", 50, 50, 1}}});
    cases.push_back({"mixed",
                     QString::fromUtf8("Fotos \xF0\x9F\x93\xB7 ä"),
                     "",
                     7,
                     3,
                     {{QString::fromUtf8("/p/\xE2\x82\xAC/\xF0\x9F\x8C\x84.png"), 7, 3, 2},
                      {"/p/broken.jpg", 0, 0, 0},
                      {QString(300, QChar('x')), 1, 1, 3},
                      {"", 13, 2, 4}}});
    {
        // Eleven entries bring two-digit IDs, and a name of only blanks tests how such a name is
        // stored.
        Case eleven{"more than ten", "  ", "/r", 5, 4, {}};
        for (int i = 0; i < 11; ++i)
            eleven.Entries.push_back({QStringLiteral("/r/%1.png").arg(i), 5, 4, uint32_t(i)});
        cases.push_back(eleven);
    }
    for (Case& c : cases) {
        TFileNames names;
        TPictureObjects objects;
        for (const TEntry& e : c.Entries) {
            names << e.FileName;
            if (e.W > 0) {
                objects.push_back(SyntheticObject(e.W, e.H, e.Seed));
            } else {
                TLumoObject undecoded;
                undecoded.ImageObject = std::make_unique<TLumoImageObject>();
                // An undecoded entry still gets an image object, only an empty one; an entry with
                // no image object at all is refused by the writer (see the last test).
                undecoded.OriginalDimensions = {-1, 0};
                objects.push_back(std::move(undecoded));
            }
        }
        const QString file = dir.filePath(QString::fromLatin1(c.Name) + ".lkwdb");
        ASSERT_TRUE(
            WritePictureDataBase(file, c.DataBaseName, names, objects, c.W, c.H, c.Root, nullptr));
        const QByteArray expected =
            ReferencePictureDataBaseBytes(c.DataBaseName, names, objects, c.W, c.H, c.Root);
        // An empty reference would make the comparison below pass vacuously for the empty case.
        ASSERT_FALSE(expected.isEmpty()) << c.Name;
        EXPECT_EQ(ReadAll(file), expected) << c.Name;
    }
}

TEST(PictureDataBaseFile, RealPicturesRoundTripBitIdentical) {
    ASSERT_TRUE(LoadFreeImageLibrary());
    QTemporaryDir dir;
    TFileNames names;
    TPictureObjects objects;
    for (int i = 0; i < 3; ++i) {
        const QString path =
            dir.filePath(QString::fromUtf8("bilder/ä %1.%2").arg(i).arg(i == 1 ? "jpg" : "png"));
        SavePicture(PatternPicture(i, 120 + i * 10, 90), path);
        names << path;
    }
    names << dir.filePath("broken.jpg"); // a picture that fails to decode keeps an empty bitmap
    WriteAll(names.back(), "not a picture");
    // The 50 x 40 load size matches the database size written below, so the reader accepts the
    // bitmaps without a size mismatch.
    const TLumoLoadParameters load{1, 50, 40, 2};
    for (const QString& n : names) {
        TLumoObject o;
        o.FileName = reinterpret_cast<const char16_t*>(n.utf16());
        // The timestamp varies with the path length so each entry carries a distinct value and a
        // swapped entry would be caught.
        o.FileLastModifiedTFileTime = 133000000000000000ull + uint64_t(n.size());
        LumoLoadObject(o, load, false);
        objects.push_back(std::move(o));
    }
    // The undecodable file is expected to leave a zero-width bitmap, so the round trip also covers
    // an empty picture.
    ASSERT_EQ(objects[3].ImageObject->Bitmap.Width, 0);

    const QString file = dir.filePath("db.lkwdb");
    ASSERT_TRUE(WritePictureDataBase(file, "Holiday", names, objects, 50, 40,
                                     dir.filePath("bilder"), nullptr));
    TRead r;
    ASSERT_TRUE(Read(file, r, 50, 40));
    EXPECT_EQ(r.Name, "Holiday");
    EXPECT_EQ(r.Root, dir.filePath("bilder"));
    EXPECT_EQ(r.Width, 50);
    EXPECT_EQ(r.Height, 40);
    ASSERT_EQ(r.Names, names);
    ASSERT_EQ(r.Objects.size(), objects.size());
    for (size_t i = 0; i < objects.size(); ++i) {
        const TLumoObject& a = objects[i];
        const TLumoObject& b = r.Objects[i];
        // The reader does not fill the per-object file name or user pointer; names come back only
        // through the Names list.
        EXPECT_EQ(b.FileName, nullptr);
        EXPECT_EQ(b.User, nullptr);
        EXPECT_EQ(b.FileLastModifiedTFileTime, a.FileLastModifiedTFileTime);
        EXPECT_EQ(b.OriginalDimensions.Width, a.OriginalDimensions.Width);
        EXPECT_EQ(b.OriginalDimensions.Height, a.OriginalDimensions.Height);
        EXPECT_EQ(b.ProcessedDimensions.Width, a.ProcessedDimensions.Width);
        EXPECT_EQ(b.ProcessedDimensions.Height, a.ProcessedDimensions.Height);
        ASSERT_NE(b.ImageObject, nullptr);
        // Pixel arrays must match exactly, not within a tolerance.
        EXPECT_EQ(b.ImageObject->Bitmap.Bits, a.ImageObject->Bitmap.Bits) << i;
    }
}

TEST(PictureDataBaseFile, RefusalsCarryTheirMessages) {
    QTemporaryDir dir;
    TPictureObjects one = PicturesOf(SyntheticObject(50, 50, 3));
    const QString good = dir.filePath("good.lkwdb");
    // A name of only whitespace is written here and read back as the default "Unnamed picture
    // database" at the end of the test.
    ASSERT_TRUE(WritePictureDataBase(good, "  \t", {"/x.png"}, one, 50, 50, "", nullptr));

    const QString text = dir.filePath("text.lkwdb");
    WriteAll(text, "just some text that is long enough to be looked at as a header");
    const QString other = dir.filePath("other.lkwdb");
    {
        // A valid container whose sub-format tag differs from the one the reader expects, so it
        // passes the header check but fails the sub-format check.
        TStorageStream ss(QStringLiteral("ABCD"));
        ss.SetText(QStringLiteral("Database name"), QStringLiteral("x"));
        ASSERT_EQ(ss.SaveToFile(other, true), ssrSuccess);
    }
    const QString old = dir.filePath("old.lkwdb");
    {
        QByteArray bytes = ReadAll(good);
        // Changing only the minor version byte of an otherwise good file is enough to be refused
        // with the re-create message.
        bytes[9] = 1; // minor version
        WriteAll(old, bytes);
    }

    struct Case {
        const char* Name;
        QString File;
        int32_t W, H;
        QString Message;
    } cases[] = {
        {"missing file", dir.filePath("nope.lkwdb"), 0, 0, "Error opening file."},
        {"text file", text, 0, 0, "Not valid Storage Stream found."},
        {"other sub-format", other, 0, 0, "Not expected Storage Stream sub-format found."},
        {"minor version 1", old, 0, 0,
         "Picture database version is not supported, please re-create this picture database: " +
             old},
        {"other size", good, 64, 64,
         "Needed and picture database dimensions do not match. Dimensions used in the database "
         "are 50 x 50"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadError(c.File, c.W, c.H), c.Message) << c.Name;

    TRead r;
    ASSERT_TRUE(Read(good, r, 50, 50));
    EXPECT_EQ(r.Name, "Unnamed picture database");
}

TEST(PictureDataBaseFile, DamagedFilesAreRefusedWithoutCrashOrHugeAllocation) {
    QTemporaryDir dir;
    TPictureObjects two = PicturesOf(SyntheticObject(50, 50, 1), SyntheticObject(50, 50, 2));
    const QString good = dir.filePath("good.lkwdb");
    ASSERT_TRUE(WritePictureDataBase(good, "n", {"/a.png", "/b.png"}, two, 50, 50, "", nullptr));

    // Rewrites a good file with one value changed through the container itself.
    auto variant = [&](const char* Name, const std::function<void(TStorageStream&)>& Change) {
        TStorageStream ss(QStringLiteral("LKWD"));
        EXPECT_EQ(ss.LoadFromFile(good, true), ssrSuccess);
        Change(ss);
        const QString path = dir.filePath(QString::fromLatin1(Name) + ".lkwdb");
        EXPECT_EQ(ss.SaveToFile(path, false), ssrSuccess);
        return path;
    };
    // Two billion pictures over two stored entries must fail at the first missing entry, not by
    // reserving room for the whole count up front.
    const QString huge = variant("huge-count", [](TStorageStream& ss) {
        ss.SetInteger32(QStringLiteral("Pictures count"), 2000000000);
    });
    const QString negative = variant("negative-count", [](TStorageStream& ss) {
        ss.SetInteger32(QStringLiteral("Pictures count"), -5);
    });
    const QString bigBitmap = variant("big-bitmap", [](TStorageStream& ss) {
        ss.SetInteger32(QStringLiteral("Pictures->1->Processed width"), 100000);
        ss.SetInteger32(QStringLiteral("Pictures->1->Processed height"), 100000);
    });
    // 2147483647² · 4 bytes is about 1.8·10¹⁹, past the int64 maximum of about 9.2·10¹⁸, so the
    // size check itself must not overflow.
    const QString overflowingBitmap = variant("overflowing-bitmap", [](TStorageStream& ss) {
        ss.SetInteger32(QStringLiteral("Pictures->0->Processed width"), 2147483647);
        ss.SetInteger32(QStringLiteral("Pictures->0->Processed height"), 2147483647);
    });
    const QString shortBitmap = variant("short-bitmap", [](TStorageStream& ss) {
        ss.SetBytes(QStringLiteral("Pictures->0->Bitmap"), QByteArray(100, 'x'));
    });
    const QString noBitmap = variant("no-bitmap", [](TStorageStream& ss) {
        ss.FindFrame(QStringLiteral("Pictures->1"))->DeleteFrame(QStringLiteral("Bitmap"));
    });
    const QString truncated = dir.filePath("truncated.lkwdb");
    // The good file is 274 + 2·(2 + 333 + 12 + 10000) = 20968 bytes, so a cut at 12000 falls
    // inside the second entry.
    WriteAll(truncated, ReadAll(good).left(12000));

    struct Case {
        const char* Name;
        QString File;
        const char* Contains;
    } cases[] = {
        {"count beyond the entries", huge, "entry 2 of 2000000000 is missing"},
        {"negative count", negative, "negative pictures count"},
        {"bitmap larger than its payload", bigBitmap, "does not fit its 100000 x 100000"},
        {"bitmap size beyond 64 bits", overflowingBitmap,
         "does not fit its 2147483647 x 2147483647"},
        {"short bitmap payload", shortBitmap, "bitmap of entry 0 does not fit"},
        {"missing bitmap frame", noBitmap, "entry 1 has no bitmap"},
        {"file cut inside the entries", truncated, "of 2 is missing"},
    };
    for (const Case& c : cases) {
        const QString message = ReadError(c.File);
        // Only a fragment is checked because the full messages also carry entry numbers and sizes
        // that vary by case.
        EXPECT_TRUE(message.contains(QString::fromLatin1(c.Contains)))
            << c.Name << ": " << message.toStdString();
    }
}

TEST(PictureDataBaseFile, StoppedOrFailedWritesLeaveThePreviousFile) {
    QTemporaryDir dir;
    const QString file = dir.filePath("keep.lkwdb");
    TPictureObjects two = PicturesOf(SyntheticObject(4, 4, 1), SyntheticObject(4, 4, 2));
    ASSERT_TRUE(WritePictureDataBase(file, "first", {"/a", "/b"}, two, 4, 4, "", nullptr));
    const QByteArray before = ReadAll(file);

    // The callback stops the write at the second entry.
    int calls = 0;
    // The callback returns true for index 0 and false for index 1, so the write is stopped after
    // two calls, with Kind 1 and Last 1 on both.
    EXPECT_FALSE(
        WritePictureDataBase(file, "second", {"/a", "/b"}, two, 4, 4, "",
                             [&](uint8_t Kind, int32_t Index, int32_t Last, const QString&) {
                                 EXPECT_EQ(Kind, 1);
                                 EXPECT_EQ(Last, 1);
                                 ++calls;
                                 return Index < 1;
                             }));
    EXPECT_EQ(calls, 2);
    // A stopped write must leave the earlier file byte for byte as it was.
    EXPECT_EQ(ReadAll(file), before);

    // An entry without a picture is refused before the file is touched.
    TPictureObjects holed = PicturesOf(SyntheticObject(4, 4, 1), TLumoObject{});
    // The second object has no image object, and the writer throws before opening the target.
    EXPECT_THROW(WritePictureDataBase(file, "third", {"/a", "/b"}, holed, 4, 4, "", nullptr),
                 EPictureDataBaseError);
    EXPECT_EQ(ReadAll(file), before);

    // A folder that does not exist cannot be written to, and the failure says why.
    const QString missing = dir.filePath("no/such/folder/x.lkwdb");
    try {
        WritePictureDataBase(missing, "x", {"/a", "/b"}, two, 4, 4, "", nullptr);
        ADD_FAILURE() << "write into a missing folder succeeded";
    } catch (const EPictureDataBaseError& e) {
        // The message is the target path followed by the system's text for the failed open.
        EXPECT_EQ(e.Message(), missing + ": No such file or directory");
    }
}
