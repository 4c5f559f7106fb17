// Hostile container bytes: the reader stops at what it cannot trust and never reads, allocates or
// recurses beyond what the bytes justify.

#include "database/StorageStream.h"

#include <gtest/gtest.h>

namespace {

// Writes v as eight bytes, lowest first: I64(2) gives 02 followed by seven zero bytes, and I64(-1)
// gives eight 0xff bytes.
QByteArray I64(int64_t v) {
    QByteArray out;
    for (int i = 0; i < 8; ++i)
        out.append(char(uint64_t(v) >> (8 * i)));
    return out;
}

// Two bytes, low byte first, so U16(0x0002) gives 02 00, the order the flags take in the headers
// below.
QByteArray U16(uint16_t v) {
    return QByteArray(1, char(v & 0xFF)) + char(v >> 8);
}

// Gives each ASCII character a zero high byte and ends with two zero bytes, so Id("ok") is six
// bytes and Id("") is only the two-byte terminator.
QByteArray Id(const char* Text) {
    QByteArray out;
    for (const char* p = Text; *p; ++p)
        out += QByteArray(1, *p) + '\0';
    return out + QByteArray(2, '\0');
}

// One frame: ID, Size, flags, type, then the rest as given.
QByteArray Frame(const char* ID, int64_t Size, uint16_t Flags, const QByteArray& Rest) {
    // Eleven fixed bytes follow the ID: 8 for Size, 2 for flags and 1 for the type byte 0x0b.
    return Id(ID) + I64(Size) + U16(Flags) + QByteArray(1, '\x0b') + Rest;
}

QByteArray Container(const QByteArray& Frames, uint16_t Flags = 0, uint8_t Major = 3) {
    // The fixed header is 20 bytes: the magic, the major version, a zero minor byte, two flag
    // bytes and an eight-byte count that here always equals Frames.size().
    return QByteArray("NVSCTEST") + char(Major) + '\0' + U16(Flags) + I64(Frames.size()) + Frames;
}

// 6 + 11 + 2 = 19 bytes; any load that keeps it must answer "hi" for "ok".
const QByteArray kGood = Frame("ok", 2, 0, "hi");

struct Loaded {
    int32_t Code;
    std::unique_ptr<TStorageStream> S;
};

// Loads Bytes through a memory stream into a fresh "TEST" container and returns the container too,
// so its frames can be checked after the result code.
Loaded Load(const QByteArray& Bytes) {
    Loaded out{0, std::make_unique<TStorageStream>("TEST")};
    TReadMemoryStream in(Bytes.constData(), Bytes.size());
    out.Code = out.S->LoadFromStream(in, true);
    return out;
}

} // namespace

// In the child cases the parent's Size is 8 plus its child area, because the 8-byte area length
// lies inside the frame. Frame("c", 4, ...) is 4 + 11 + 4 = 19 bytes, longer than an area of 13,
// and Frame("c", 9, ...) is 24 bytes, past an area of 20. The bytes "zz" after the 15-byte empty
// child fill area 17 exactly but are too short to be a frame, so they are passed over and reading
// goes on to kGood.
TEST(StorageStreamHostile, BadFramesEndTheReadingWithoutHarm) {
    struct Case {
        const char* Name;
        QByteArray Bytes;
        size_t Frames; // top-level frames kept
    } cases[] = {
        {"good frame then negative size", kGood + Frame("neg", -1, 0, "xx"), 1},
        {"size beyond the file", kGood + Frame("big", int64_t(1) << 60, 0, "xx"), 1},
        {"size just beyond the bytes left", kGood + Frame("cut", 3, 0, "xx"), 1},
        {"ID without terminator", kGood + QByteArray("a\0b\0c\0", 6), 1},
        {"empty ID", kGood + Id("") + kGood, 1},
        {"optional fields beyond the size", kGood + Frame("opt", 4, 0x003f, QByteArray(40, 'z')),
         1},
        {"child area larger than the frame",
         kGood + Frame("p", 8, 0x0002, I64(100) + Frame("c", 0, 0, "")), 1},
        {"negative child area", kGood + Frame("p", 8, 0x0002, I64(-5)), 1},
        {"child running past its parent's area",
         Frame("p", 8 + 13, 0x0002, I64(13) + Frame("c", 4, 0, "abcd")) + kGood, 0},
        {"child area that ends inside a child",
         Frame("p", 8 + 20, 0x0002, I64(20) + Frame("c", 9, 0, "123456789")) + kGood, 0},
        {"unreadable bytes that end a child area exactly",
         Frame("p", 8 + 17, 0x0002, I64(17) + Frame("c", 0, 0, "") + "zz") + kGood, 2},
        {"cut inside the fixed fields", kGood + Id("x") + QByteArray(5, '\0'), 1},
        {"size of a whole bogus tree", Frame("p", int64_t(1) << 62, 0x0002, I64(int64_t(1) << 61)),
         0},
    };
    // Every case must return 0: a broken frame is not an error, it ends the reading and keeps what
    // came before it.
    for (const Case& c : cases) {
        const Loaded l = Load(Container(c.Bytes));
        EXPECT_EQ(l.Code, 0) << c.Name;
        // Only top-level frames are counted; a broken parent at the start loses the kGood after it
        // as well, as the zero counts show.
        EXPECT_EQ(l.S->Frames.size(), c.Frames) << c.Name;
        if (c.Frames > 0) {
            EXPECT_EQ(l.S->GetText("ok"), "hi") << c.Name;
        }
        // Only the "zz" case keeps two frames, and there "p" must still hold its one empty child.
        if (c.Frames == 2) {
            EXPECT_EQ(l.S->FindFrame("p")->Frames.size(), 1u);
        }
    }
}

TEST(StorageStreamHostile, BadHeadersAreRefused) {
    struct Case {
        const char* Name;
        QByteArray Bytes;
        int32_t Code;
    } cases[] = {
        {"magic only", "NVSC", 15},
        {"cut in the fixed part", Container(kGood).left(15), 15},
        {"stream CRC flag without the CRC", Container("", 0x0002).left(22), 15},
        {"global GUID flag without the GUID", Container("", 0x0004).left(30), 15},
        {"version 4", Container(kGood, 0, 4), 8},
        {"version 255", Container(kGood, 0, 255), 8},
    };
    // Code 15 stands for a header that is cut short or is no container, and 8 for a major version
    // above 3; in both cases no frame survives. left(22) leaves two bytes after the 20-byte header
    // and left(30) ten, too few for the extra field the flag announces.
    for (const Case& c : cases) {
        const Loaded l = Load(c.Bytes);
        EXPECT_EQ(l.Code, c.Code) << c.Name;
        EXPECT_TRUE(l.S->Frames.empty()) << c.Name;
    }
    // The byte count is not trusted for anything.
    for (int64_t count : {INT64_MAX, int64_t(-1), int64_t(0)}) {
        // The first 12 bytes are the magic, versions and flags, and the count after them is
        // replaced; kGood is still found because the reader goes by the frame bytes and not by the
        // count.
        const Loaded l = Load(Container(kGood).left(12) + I64(count) + kGood);
        EXPECT_EQ(l.Code, 0);
        EXPECT_EQ(l.S->GetText("ok"), "hi") << count;
    }
    // Version 1 reads neither the global GUID flag nor a GUID after the method byte.
    const Loaded v1 =
        Load(Container(Frame("e", 3, 0x0004, QByteArray("\xff", 1) + "ab"), 0x0004, 1));
    ASSERT_EQ(v1.S->Frames.size(), 1u);
    EXPECT_FALSE(v1.S->GlobalEncryptionID);
    EXPECT_EQ(v1.S->GetBytes("e"), "ab");
}

TEST(StorageStreamHostile, NestingIsBounded) {
    // A chain deeper than the reader accepts: nothing of it is kept, and nothing overflows.
    for (int depth : {TStorageStream::kMaxLoadDepth, 3000}) {
        TStorageStream s("TEST");
        TStorageStreamFramesBase* level = &s;
        // The loop runs depth + 1 times, so a chain of kMaxLoadDepth still loads while 3000 is
        // refused. kGood appended after the saved bytes becomes a second top-level frame because
        // the count is not trusted.
        for (int i = 0; i <= depth; ++i)
            level = level->AddFrame("n");
        static_cast<TStorageStreamFrame*>(level)->SetInteger8(1);
        TMemoryStream m;
        ASSERT_EQ(s.SaveToStream(m, true, true), 0);
        const Loaded l = Load(m.Bytes() + kGood);
        EXPECT_EQ(l.Code, 0);
        if (depth == TStorageStream::kMaxLoadDepth) {
            ASSERT_EQ(l.S->Frames.size(), 2u) << "the deepest accepted chain loads";
            EXPECT_EQ(l.S->GetText("ok"), "hi");
        } else {
            // The chain that is too deep ends the reading, so kGood after it is lost too.
            EXPECT_TRUE(l.S->Frames.empty());
        }
    }
}

TEST(StorageStreamHostile, StorageStreamSizeNeverPointsPastTheMemory) {
    // A bare 20-byte header whose count claims 2^62 bytes of frames.
    const QByteArray huge = QByteArray("NVSCTEST\3\0\0\0", 12) + I64(int64_t(1) << 62);
    // The reported size is clamped to the 20 bytes that exist, and a negative count yields 0.
    EXPECT_EQ(TStorageStream::GetStorageStreamSize(huge.constData(), huge.size()), huge.size());
    const QByteArray negative = QByteArray("NVSCTEST\3\0\0\0", 12) + I64(-100);
    EXPECT_EQ(TStorageStream::GetStorageStreamSize(negative.constData(), negative.size()), 0);
    TStorageStream s("TEST");
    // Loading that header succeeds with no frames, since nothing follows it.
    EXPECT_EQ(s.LoadFromMemory(huge.constData(), huge.size()), 0);
    EXPECT_TRUE(s.Frames.empty());
}
