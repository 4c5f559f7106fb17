// Payload encodings of every value type and the readers' rules for payloads of other writers.

#include "database/StorageStream.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

QByteArray Hex(const char* Text) {
    return QByteArray::fromHex(Text);
}

// Writes Payload straight into a new frame's stream without setting a type, so the getters meet
// bytes that no setter produced.
TStorageStreamFrame* RawFrame(TStorageStream& S, const QByteArray& Payload) {
    TStorageStreamFrame* f = S.AddFrame("raw");
    f->Stream->WriteBuffer(Payload.constData(), Payload.size());
    return f;
}

// Saves S and loads it again into R.
void RoundTrip(TStorageStream& S, TStorageStream& R) {
    TMemoryStream m;
    ASSERT_EQ(S.SaveToStream(m, true, true), 0);
    // Rewinds so that the load reads from the first header byte.
    m.Seek(0);
    ASSERT_EQ(R.LoadFromStream(m, true), 0);
}

} // namespace

TEST(StorageStreamText, ReaderTakesEveryEncodingAndJoinsStrings) {
    struct Case {
        const char* Payload;
        QString Text;
    } cases[] = {
        {"", ""},
        {"01fffe0000", ""},
        {"01fffe41004200", "AB"},                 // no terminator: up to the end
        {"01feff00410042", "AB"},                 // big-endian byte order mark
        {"014100420000", "AB"},                   // no mark: little-endian
        {"0200410042", "AB"},                     // encoding 2: big-endian units
        {"03c3a400", QString::fromUtf8("ä")},     // UTF-8
        {"00e400", QString::fromLatin1("\xe4")},  // ANSI read as character codes
        {"41424300", "ABC"},                      // no encoding byte: encoding 0
        {"01fffe41000000fffe42000000", "A\r\nB"}, // two strings
        {"0341004200", "A\r\nB"},
        {"01fffe410042", "A"}, // an odd last byte is dropped
    };
    // The first byte picks the encoding: 0 single-byte codes, 1 UTF-16 with an optional order
    // mark, 2 big-endian UTF-16, 3 UTF-8; several strings in one payload are joined with CR LF. In
    // "01fffe410042" the units are 41 00 and a lone 42, so only "A" remains.
    for (const Case& c : cases) {
        TStorageStream s("TEST");
        EXPECT_EQ(RawFrame(s, Hex(c.Payload))->GetText(), c.Text) << c.Payload;
    }
}

TEST(StorageStreamText, WritersRoundTrip) {
    const QString text = QString::fromUtf8("Zürich ☺ \U0001F600 end");
    TStorageStream s("TEST");
    s.SetText("a", text);
    s.SetTextUTF8("b", text);
    s.SetTextANSI("c", QString::fromLatin1("caf\xe9"));
    s.SetURL("u", "https://example.org/ä");
    s.SetTextInformation("i", "desc", text);
    s.SetTextInformationUTF8("j", text, "t");
    s.SetTextInformationLan("k", {'e', 'n', 'g'}, "d", "t");
    s.SetComment("COMM", {'d', 'e', 'u'}, "cd", "ct");
    s.SetUserDefinedURLLink("w", "home", "https://a.b/");
    s.SetUserDefinedURLLinkUTF8("x", "wö", "https://c.d/");
    s.SetTXXXByDescription("key", "value");
    s.SetTXXXByDescription("key2", "value2");
    // Setting "key" again replaces its value instead of adding a frame, as the "changed" check
    // shows.
    s.SetTXXXByDescription("key", "changed");
    TStorageStream r("TEST");
    RoundTrip(s, r);
    EXPECT_EQ(r.GetText("a"), text);
    EXPECT_EQ(r.GetText("b"), text);
    EXPECT_EQ(r.GetText("c"), QString::fromLatin1("caf\xe9"));
    EXPECT_EQ(r.GetURL("u"), "https://example.org/ä");
    EXPECT_EQ(r.FindFrame("u")->FrameType, ssftURL);
    EXPECT_EQ(r.GetTextInformation("i").Description, "desc");
    EXPECT_EQ(r.GetTextInformation("i").Text, text);
    EXPECT_EQ(r.GetTextInformation("j").Description, text);
    const TStorageStreamTextInformation k = r.GetTextInformation("k");
    EXPECT_EQ(k.Language, (TLanguageID{'e', 'n', 'g'}));
    EXPECT_EQ(k.Text, "t");
    EXPECT_EQ(r.FindCommentByDescription("COMM", "cd")->GetComment().Text, "ct");
    EXPECT_EQ(r.GetUserDefinedURLLink("w").Text, "https://a.b/");
    EXPECT_EQ(r.GetUserDefinedURLLink("x").Description, "wö");
    EXPECT_EQ(r.GetUserDefinedURLLink("x").Text, "https://c.d/");
    EXPECT_EQ(r.FindUserDefinedURLLinkByDescription("w", "home"), r.FindFrame("w"));
    EXPECT_EQ(r.FrameTypeCount(ssftUnknown), 2);
    EXPECT_EQ(r.FindTXXXByDescription("key")->GetTXXX().Text, "changed");
    EXPECT_EQ(r.FindTXXXByDescription("key2")->GetTXXX().Text, "value2");
    EXPECT_EQ(r.FindTXXXByDescription("nope"), nullptr);
}

TEST(StorageStreamText, ExactPayloadsOfTheStructuredTextTypes) {
    TStorageStream s("TEST");
    // Text information repeats the encoding byte before each string and writes UTF-16 without an
    // order mark: 01 44 00 00 00 for "D", then 01 54 00 00 00 for "T".
    EXPECT_EQ(s.SetTextInformation("i", "D", "T")->GetBytes(), Hex("01440000000154000000"));
    // TXXX has one encoding byte but an order mark before each string.
    EXPECT_EQ(s.SetTXXX("TXXX", "D", "T")->GetBytes(), Hex("01fffe44000000fffe54000000"));
    EXPECT_EQ(s.SetUserDefinedURLLinkUTF8("u", "D", "U")->GetBytes(), Hex("0344005500"));
    // UFID: the owner as single-byte text with a zero terminator, then the identifier bytes as
    // they are.
    EXPECT_EQ(s.SetUFID("f", "own", Hex("0001ff"))->GetBytes(), Hex("6f776e000001ff"));
    // Date payload: encoding byte 0, ISO text with milliseconds, then a zero terminator.
    EXPECT_EQ(s.SetDateTime("d", QDateTime(QDate(2024, 2, 29), QTime(7, 5, 9, 42)))->GetBytes(),
              QByteArray(1, '\0') + "2024-02-29T07:05:09.042" + QByteArray(1, '\0'));
    // GEOB: encoding 01, the MIME type as single-byte text ending in 00, the file name and
    // description as UTF-16 without an order mark, each ending in 00 00, then the raw object
    // bytes.
    EXPECT_EQ(s.SetGEOB("g", {"image/png", "a.png", "d", Hex("89")})->GetBytes(),
              Hex("01") + "image/png" + Hex("00") + Hex("61002e0070006e0067000000") +
                  Hex("64000000") + Hex("89"));
}

TEST(StorageStreamValues, IntegersAndFloatsOfEveryWidth) {
    TStorageStream s("TEST");
    s.SetInteger8("i8", -128);
    s.SetIntegerU8("u8", 255);
    s.SetInteger16("i16", -32768);
    s.SetIntegerU16("u16", 65535);
    s.SetInteger32("i32", std::numeric_limits<int32_t>::min());
    s.SetIntegerU32("u32", 0xFFFFFFFFu);
    s.SetInteger64("i64", std::numeric_limits<int64_t>::min());
    s.SetIntegerU64("u64", 0xFFFFFFFFFFFFFFFFull);
    s.SetFloat32("f32", -1.5f);
    s.SetFloat64("f64", 3.141592653589793);
    // Little-endian: INT32_MIN is 00 00 00 80.
    EXPECT_EQ(s.FindFrame("i32")->GetBytes(), Hex("00000080"));
    EXPECT_EQ(s.FindFrame("u64")->FrameType, ssftIntegerU64);
    EXPECT_EQ(s.FindFrame("f32")->FrameType, ssftFloat);
    TStorageStream r("TEST");
    RoundTrip(s, r);
    EXPECT_EQ(r.GetInteger8("i8"), -128);
    EXPECT_EQ(r.GetIntegerU8("u8"), 255);
    EXPECT_EQ(r.GetInteger16("i16"), -32768);
    EXPECT_EQ(r.GetIntegerU16("u16"), 65535);
    EXPECT_EQ(r.GetInteger32("i32"), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(r.GetIntegerU32("u32"), 0xFFFFFFFFu);
    EXPECT_EQ(r.GetInteger64("i64"), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(r.GetIntegerU64("u64"), 0xFFFFFFFFFFFFFFFFull);
    EXPECT_EQ(r.GetFloat32("f32"), -1.5f);
    EXPECT_EQ(r.GetFloat64("f64"), 3.141592653589793);
    // Width-free getters go by the payload length.
    EXPECT_EQ(r.GetInteger("i8"), -128);
    EXPECT_EQ(r.GetInteger("i16"), -32768);
    EXPECT_EQ(r.GetIntegerU("u32"), 0xFFFFFFFFu);
    // The eight all-ones bytes of "u64" read back signed as -1.
    EXPECT_EQ(r.GetInteger("u64"), -1);
    EXPECT_EQ(r.GetFloat("f32"), -1.5);
    EXPECT_EQ(r.GetFloat("f64"), 3.141592653589793);
}

TEST(StorageStreamValues, GettersReadAnyPayloadByTheirWidth) {
    TStorageStream s("TEST");
    TStorageStreamFrame* two = RawFrame(s, Hex("fffe"));
    // A two-byte payload read as Int32 is zero-extended to 0xFEFF, GetInteger8 reads only the
    // first byte 0xff as -1, and GetInteger reads the two bytes as int16.
    EXPECT_EQ(two->GetInteger32(), 0xFEFF);
    EXPECT_EQ(two->GetInteger8(), -1);
    EXPECT_EQ(two->GetInteger(), int16_t(0xFEFF));
    // GetFloat gives 0 for a two-byte payload.
    EXPECT_EQ(two->GetFloat(), 0.0);
    TStorageStreamFrame* three = s.AddFrame("three")->SetBytes(Hex("010203"));
    // GetInteger and GetIntegerU give 0 for three bytes, while GetIntegerU64 zero-extends them to
    // 0x030201.
    EXPECT_EQ(three->GetInteger(), 0);
    EXPECT_EQ(three->GetIntegerU(), 0u);
    EXPECT_EQ(three->GetIntegerU64(), 0x030201u);
    EXPECT_EQ(s.AddFrame("empty")->GetInteger32(), 0);
    EXPECT_EQ(s.GetInteger32("missing"), 0);
    EXPECT_EQ(s.GetText("missing"), "");
    EXPECT_EQ(s.GetBytes("missing"), QByteArray());
    // The index overloads return nullptr for an index with no frame and set the value on a frame
    // that exists.
    EXPECT_EQ(s.SetInteger32(int64_t(99), 1), nullptr);
    EXPECT_EQ(s.SetInteger32(int64_t(0), 5)->GetInteger32(), 5);
    EXPECT_EQ(s.GetInteger32(int64_t(0)), 5);
}

TEST(StorageStreamValues, DateTimeReaderFallsBackPerField) {
    struct Case {
        const char* Text;
        QDateTime Expected;
    } cases[] = {
        {"2023-11-05T23:59:58.123", QDateTime(QDate(2023, 11, 5), QTime(23, 59, 58, 123), Qt::UTC)},
        {"2023-13-05T25:61:58.123", QDateTime(QDate(2023, 1, 5), QTime(0, 0, 58, 123), Qt::UTC)},
        {"abcd-02-30T01:02:03.004", QDateTime(QDate(2000, 2, 1), QTime(1, 2, 3, 4), Qt::UTC)},
        {"", QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC)},
    };
    // Each field falls back on its own: month 13 becomes 1, hour 25 and minute 61 become 0, an
    // unreadable year becomes 2000 and February 30 becomes day 1, while valid fields are kept;
    // every result is UTC.
    for (const Case& c : cases) {
        TStorageStream s("TEST");
        TStorageStreamFrame* f = s.AddFrame("d")->SetTextANSI(c.Text);
        EXPECT_EQ(f->GetDateTime(), c.Expected) << c.Text;
    }
    TStorageStream s("TEST");
    const QDateTime t(QDate(1999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC);
    // A date written by SetDateTime reads back to the millisecond.
    EXPECT_EQ(s.SetDateTime("d", t)->GetDateTime(), t);
}

TEST(StorageStreamValues, BinaryUfidAndGeobRoundTrip) {
    QTemporaryDir dir;
    QFile file(dir.filePath("obj.bin"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(3000, 'z'));
    file.close();

    TStorageStream s("TEST");
    QByteArray binary(70000, '\0');
    // 70000 bytes of i * 7 cut to a char, so the pattern wraps every 256 steps of the product.
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char(i * 7);
    s.SetBytes("bin", binary);
    s.SetUFIDByOwnerIdentifier("UFID", "http://owner", Hex("deadbeef00"));
    s.SetGEOB("geob", {"text/plain", QString::fromUtf8("ä.txt"), "desc", "object"});
    // A GEOB made from a file takes its base name and contents, and a missing file yields nullptr.
    ASSERT_NE(s.SetGEOBFromFile("file", "application/octet-stream", file.fileName(), "from file"),
              nullptr);
    EXPECT_EQ(s.SetGEOBFromFile("nofile", "x/y", dir.filePath("missing"), ""), nullptr);
    TMemoryStream source(Hex("0102"));
    // The frame receives the source's two bytes, which come back through GetBytes.
    s.SetStream("stream", source);

    TStorageStream r("TEST");
    RoundTrip(s, r);
    EXPECT_EQ(r.GetBytes("bin"), binary);
    EXPECT_EQ(r.FindUFIDByOwnerIdentifier("UFID", "http://owner")->GetUFID().Identifier,
              Hex("deadbeef00"));
    const TStorageStreamGEOB g = r.GetGEOB("geob");
    EXPECT_EQ(g.MIMEType, "text/plain");
    EXPECT_EQ(g.FileName, QString::fromUtf8("ä.txt"));
    EXPECT_EQ(g.Description, "desc");
    EXPECT_EQ(g.Object, "object");
    const TStorageStreamGEOB fromFile = r.GetGEOB("file");
    EXPECT_EQ(fromFile.FileName, "obj.bin");
    EXPECT_EQ(fromFile.Object, QByteArray(3000, 'z'));
    EXPECT_EQ(r.GetBytes("stream"), Hex("0102"));
}
