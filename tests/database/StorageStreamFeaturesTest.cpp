// CRC-32s, compression, encryption, open mode, memory loading, assigning, filters and sorting.

#include "database/StorageStream.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zlib.h>

namespace {

// Saves with both flags false, expects result 0 and returns the full container bytes for offset
// checks.
QByteArray Saved(TStorageStream& S) {
    TMemoryStream m;
    EXPECT_EQ(S.SaveToStream(m, false, false), 0);
    return m.Bytes();
}

// Standard zlib CRC-32 seeded with 0, the reference every stored CRC is checked against.
uint32_t ZlibCRC(const QByteArray& Bytes) {
    return uint32_t(
        crc32(0, reinterpret_cast<const Bytef*>(Bytes.constData()), uInt(Bytes.size())));
}

// Reads four bytes at At as a little-endian unsigned value, e.g. bytes 01 00 00 00 give 1.
uint32_t LE32(const QByteArray& B, qsizetype At) {
    return uint32_t(uint8_t(B[At])) | uint32_t(uint8_t(B[At + 1])) << 8 |
           uint32_t(uint8_t(B[At + 2])) << 16 | uint32_t(uint8_t(B[At + 3])) << 24;
}

// Builds a fixed tree: "name", four "list" children all named "e", then a 5000-byte "blob". The
// children hold s = v3, v2, v1, v0; i = -15, -5, 5, 15; f = 0, 0.5, 1, 1.5; and dates 2020-01-01,
// 2021-01-02, 2020-01-03, 2021-01-04, which the filter and sort expectations depend on.
void Fill(TStorageStream& S) {
    S.SetText("name", "container");
    TStorageStreamFrame* list = S.AddFrame("list");
    for (int i = 0; i < 4; ++i) {
        TStorageStreamFrame* e = list->AddFrame("e");
        e->SetText("s", QString("v%1").arg(3 - i));
        e->SetInteger32("i", i * 10 - 15);
        e->SetFloat64("f", 0.5 * i);
        e->SetDateTime("d", QDateTime(QDate(2020 + i % 2, 1, 1 + i), QTime(0, 0), Qt::UTC));
    }
    S.SetBytes("blob", QByteArray(5000, 'q'));
}

} // namespace

TEST(StorageStreamCRC, WholeStreamAndFrameCRCsMatchZlib) {
    TStorageStream s("TEST");
    Fill(s);
    s.CRC.WriteCRC = true;
    s.SetWriteCRC32ForFrames(true);
    const QByteArray bytes = Saved(s);
    EXPECT_EQ(uint8_t(bytes[10]), 0x02);
    // The whole-stream CRC is stored at offset 20 and covers every byte from offset 24 to the end.
    EXPECT_EQ(LE32(bytes, 20), ZlibCRC(bytes.mid(24)));
    // The size calculated without saving must equal the real saved length, CRC fields included.
    EXPECT_EQ(s.CalculateTotalSize(), bytes.size());
    // The frame CRC sits right before the payload of "name" (no children, so last field).
    const TStorageStreamFrame* name = s.FindFrame("name");
    // The frame CRC is computed over its payload bytes alone.
    EXPECT_EQ(name->CRC32Value, ZlibCRC(name->Stream->Bytes()));
    EXPECT_EQ(name->Flags, 0x0020);

    TStorageStream r("TEST");
    r.CRC.CRCStatusScan = sscrcssValidate;
    int frameErrors = 0;
    r.SetOnFrameCRC32Error([&](TStorageStream*, TStorageStreamFrame*) { ++frameErrors; });
    TReadMemoryStream in(bytes.constData(), bytes.size());
    // Validation mode checks the stream CRC and every frame CRC while loading.
    ASSERT_EQ(r.LoadFromStream(in), 0);
    EXPECT_EQ(r.CRC.FCRCStatus, sscrcsValid);
    EXPECT_EQ(frameErrors, 0);
    // A path with repeated names resolves to the first match, here the first "e", whose i is -15.
    EXPECT_TRUE(r.FindFrame("list->e->i")->CRC32Valid());
    EXPECT_TRUE(r.FindFrame("blob")->CRCWrite);

    // One flipped payload byte: both CRCs notice.
    QByteArray bad = bytes;
    // Ten bytes from the end lies inside the last frame's payload, the blob, as the callback's
    // expected ID confirms.
    bad[bad.size() - 10] = 'Q';
    for (auto action : {sscrceaContinueLoading, sscrceaAbortLoading}) {
        TStorageStream c("TEST");
        c.CRC.CRCStatusScan = sscrcssValidate;
        c.CRC.OnCRCError = action;
        frameErrors = 0;
        c.SetOnFrameCRC32Error([&](TStorageStream*, TStorageStreamFrame* f) {
            ++frameErrors;
            EXPECT_EQ(f->ID, "blob");
        });
        TReadMemoryStream badIn(bad.constData(), bad.size());
        if (action == sscrceaAbortLoading) {
            // Aborting returns code 13 and keeps none of the frames read so far.
            EXPECT_EQ(c.LoadFromStream(badIn), 13);
            EXPECT_TRUE(c.Frames.empty());
        } else {
            // Continuing loads everything but marks the stream invalid and reports exactly the one
            // damaged frame.
            EXPECT_EQ(c.LoadFromStream(badIn), 0);
            EXPECT_EQ(c.CRC.FCRCStatus, sscrcsInvalid);
            EXPECT_EQ(frameErrors, 1);
            EXPECT_FALSE(c.FindFrame("blob")->CRC32Valid());
        }
    }
    EXPECT_EQ(StorageStreamResultText(13), "Error: CRC mismatch, loading aborted.");
}

TEST(StorageStreamCompression, FramesCompressWithZlibAndRoundTrip) {
    TStorageStream s("TEST");
    Fill(s);
    TStorageStreamFrame* blob = s.FindFrame("blob");
    ASSERT_TRUE(blob->Compress());
    EXPECT_TRUE(blob->Compressed);
    // The length indicator keeps the uncompressed size, 5000, which the plain zlib uncompress
    // below uses as its output size.
    EXPECT_EQ(blob->DataLengthIndicatorValue, 5000);
    QByteArray plain;
    uLongf plainSize = 5000;
    plain.resize(5000);
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(plain.data()), &plainSize,
                         reinterpret_cast<const Bytef*>(blob->Stream->Bytes().constData()),
                         uLong(blob->Stream->Size())),
              Z_OK);
    EXPECT_EQ(plain, QByteArray(5000, 'q'));
    // A second Compress on an already compressed frame is refused.
    EXPECT_FALSE(blob->Compress()) << "already compressed";
    // An empty payload reports success but is left uncompressed.
    EXPECT_TRUE(s.AddFrame("empty")->Compress());
    EXPECT_FALSE(s.FindFrame("empty")->Compressed);

    ASSERT_TRUE(s.CompressAllFrames());
    EXPECT_TRUE(s.FindFrame("list->e->s")->Compressed);
    TStorageStream r("TEST");
    const QByteArray bytes = Saved(s);
    TReadMemoryStream in(bytes.constData(), bytes.size());
    ASSERT_EQ(r.LoadFromStream(in), 0);
    TStorageStreamFrame* rblob = r.FindFrame("blob");
    EXPECT_EQ(rblob->Flags, 0x0009);
    EXPECT_TRUE(rblob->Compressed);
    TMemoryStream out;
    ASSERT_TRUE(rblob->DeCompressToStream(out));
    EXPECT_EQ(out.Bytes(), QByteArray(5000, 'q'));
    ASSERT_TRUE(r.DeCompressAllFrames());
    EXPECT_FALSE(rblob->Compressed);
    // Decompression clears both the compressed flag and the length indicator.
    EXPECT_FALSE(rblob->DataLengthIndicator);
    EXPECT_EQ(r.GetBytes("blob"), QByteArray(5000, 'q'));
    EXPECT_EQ(r.GetText("list->e->s"), "v3");

    // A lying length or broken data leaves the payload as it was.
    TStorageStreamFrame* f = s.AddFrame("liar")->SetBytes(QByteArray(100, 'x'));
    ASSERT_TRUE(f->Compress());
    const QByteArray packed = f->Stream->Bytes();
    // Lengths one short, one long, far too large and negative must all fail, and each failure must
    // leave the packed bytes untouched.
    for (int64_t length : {int64_t(99), int64_t(101), int64_t(1) << 50, int64_t(-1)}) {
        f->DataLengthIndicatorValue = length;
        EXPECT_FALSE(f->DeCompress()) << length;
        EXPECT_EQ(f->Stream->Bytes(), packed);
    }
}

TEST(StorageStreamEncryption, PayloadsOfAnyLengthRoundTripAndTamperingIsRefused) {
    TStorageStream s("TEST");
    s.Crypt->SetKey("correct horse");
    // Lengths around 8, 16 and 4096, plus empty and large payloads; each length gets a new frame
    // "p".
    for (int length : {0, 1, 7, 8, 15, 16, 17, 4095, 4096, 4097, 100000}) {
        QByteArray plain(length, '\0');
        for (int i = 0; i < length; ++i)
            plain[i] = char(i * 31 + 7);
        TStorageStreamFrame* f = s.AddFrame("p")->SetBytes(plain);
        ASSERT_EQ(f->Encrypt(), 0) << length;
        EXPECT_TRUE(f->Encrypted);
        EXPECT_EQ(f->EncryptionMethod, 255);
        EXPECT_NE(f->Stream->Bytes(), plain);
        ASSERT_EQ(f->Decrypt(), 0) << length;
        EXPECT_EQ(f->Stream->Bytes(), plain) << length;
        EXPECT_FALSE(f->Encrypted);
    }
    TStorageStreamFrame* f = s.AddFrame("t")->SetText("secret");
    ASSERT_EQ(f->Encrypt(), 0);
    const QByteArray sealed = f->Stream->Bytes();
    QByteArray tampered = sealed;
    // Flipping the lowest bit of the middle byte must make Decrypt fail and leave both the bytes
    // and the Encrypted flag as they were.
    tampered[tampered.size() / 2] = char(tampered[tampered.size() / 2] ^ 1);
    f->Stream->SetBytes(tampered);
    f->Encrypted = true;
    EXPECT_NE(f->Decrypt(), 0);
    EXPECT_EQ(f->Stream->Bytes(), tampered);
    EXPECT_TRUE(f->Encrypted);

    // A second container with another key gets the sealed bytes and the matching class GUID by
    // hand, so only the key differs.
    TStorageStream other("TEST");
    other.Crypt->SetKey("wrong key");
    TStorageStreamFrame* g = other.AddFrame("t");
    g->Stream->SetBytes(sealed);
    g->Encrypted = true;
    g->EncryptionMethod = 255;
    g->EncryptionIDGUID = TStorageStreamCryptIndyDES::ClassGUID();
    EXPECT_NE(g->Decrypt(), 0);

    // A frame GUID that differs from the crypting class's GUID throws instead of returning an
    // error code.
    g->EncryptionIDGUID = QUuid::createUuid();
    try {
        g->Decrypt();
        FAIL();
    } catch (const EStorageStreamError& e) {
        EXPECT_EQ(e.Text, "Crypting class object GUID not equal to frame crypting GUID.");
    }
    // Without a crypting class, Encrypt throws.
    other.AssignCryptingClass(nullptr);
    try {
        other.AddFrame("x")->SetText("x")->Encrypt();
        FAIL();
    } catch (const EStorageStreamError& e) {
        EXPECT_EQ(e.Text, "Crypting class object not assigned.");
    }
}

TEST(StorageStreamEncryption, EncryptedFramesSaveWithTheirGUIDOrTheGlobalOne) {
    // Runs once with per-frame encryption IDs and once with the global one; the header byte at
    // offset 10 is 0x00 in the first case and 0x04 in the second.
    for (bool global : {false, true}) {
        TStorageStream s("TEST");
        Fill(s);
        s.Crypt->SetKey("k");
        s.GlobalEncryptionID = global;
        ASSERT_EQ(s.EncryptAllFrames(), 0);
        const QByteArray bytes = Saved(s);
        EXPECT_EQ(uint8_t(bytes[10]), global ? 0x04 : 0x00);
        EXPECT_EQ(s.CalculateTotalSize(), bytes.size());
        // The fixed 16-byte sequence must appear in the saved bytes in both layouts.
        EXPECT_EQ(bytes.contains(QByteArray::fromHex("d263db9f0e563c45984dd2668bf1789f")), true);

        TStorageStream r("TEST");
        r.Crypt->SetKey("k");
        TReadMemoryStream in(bytes.constData(), bytes.size());
        ASSERT_EQ(r.LoadFromStream(in), 0);
        // The reader restores the global choice from the bytes and still reports the class GUID on
        // each frame.
        EXPECT_EQ(r.GlobalEncryptionID, global);
        TStorageStreamFrame* name = r.FindFrame("name");
        EXPECT_EQ(name->EncryptionMethod, 255);
        EXPECT_EQ(name->EncryptionIDGUID, TStorageStreamCryptIndyDES::ClassGUID());
        ASSERT_EQ(r.DecryptAllFrames(), 0);
        EXPECT_EQ(r.GetText("name"), "container");
        EXPECT_EQ(r.GetInteger32("list->e->i"), -15);
        EXPECT_EQ(r.GetBytes("blob"), QByteArray(5000, 'q'));
    }
}

TEST(StorageStreamOpenMode, FramesViewTheSourceWithoutCopying) {
    QTemporaryDir dir;
    TStorageStream s("TEST");
    Fill(s);
    ASSERT_EQ(s.SaveToFile(dir.filePath("c"), true), 0);

    TStorageStream o("TEST");
    // Opened rather than loaded: frames view the file instead of holding copies.
    ASSERT_EQ(o.OpenFile(dir.filePath("c"), true), 0);
    EXPECT_TRUE(o.FOpenMode);
    TStorageStreamFrame* blob = o.FindFrame("blob");
    EXPECT_TRUE(blob->Stream->IsVirtual());
    EXPECT_EQ(o.GetBytes("blob"), QByteArray(5000, 'q'));
    EXPECT_EQ(o.GetText("list->e->s"), "v3");
    // A viewed payload is read-only; writing to it throws EStreamError.
    EXPECT_THROW(blob->Stream->WriteBuffer("x", 1), EStreamError);
    // Deflash gives the frame a payload of its own instead of the view.
    blob->Deflash();
    EXPECT_FALSE(blob->Stream->IsVirtual());
    // Setting a value leaves the view; saving over the source file works.
    o.SetText("name", "changed");
    // Saving over the file that is still open works and ends open mode.
    ASSERT_EQ(o.SaveToFile(dir.filePath("c"), true), 0);
    EXPECT_FALSE(o.FOpenMode);
    EXPECT_EQ(o.GetText("list->e->s"), "v3") << "views stay valid after the source closed";

    TStorageStream r("TEST");
    ASSERT_EQ(r.LoadFromFile(dir.filePath("c"), true), 0);
    EXPECT_EQ(r.GetText("name"), "changed");
    EXPECT_EQ(r.GetBytes("blob"), QByteArray(5000, 'q'));

    // Over a stream without memory, and from memory.
    const QByteArray bytes = Saved(r);
    // The device is opened read-only before OpenStream reads from it.
    auto file = std::make_shared<TDeviceStream>(new QFile(dir.filePath("c")), true);
    ASSERT_TRUE(file->Device()->open(QIODevice::ReadOnly));
    TStorageStream d("TEST");
    ASSERT_EQ(d.OpenStream(file, true), 0);
    EXPECT_EQ(d.GetBytes("blob"), QByteArray(5000, 'q'));
    // After Close the frames stay readable.
    d.Close();
    EXPECT_EQ(d.GetInteger32("list->e->i"), -15);

    QByteArray memory = bytes + QByteArray("trailing bytes after the container");
    TStorageStream m("TEST");
    // The size probe reports only the container's length and ignores the trailing bytes.
    EXPECT_EQ(TStorageStream::GetStorageStreamSize(memory.constData(), memory.size()),
              bytes.size());
    // OpenFromMemory views the buffer; LoadFromMemory below copies it, which zeroing the buffer
    // then proves.
    ASSERT_EQ(m.OpenFromMemory(memory.constData(), memory.size()), 0);
    EXPECT_EQ(m.FindFrame("list")->Frames.size(), 4u);
    TStorageStream l("TEST");
    ASSERT_EQ(l.LoadFromMemory(memory.constData(), memory.size()), 0);
    memory.fill('\0');
    EXPECT_EQ(l.GetText("name"), "changed") << "loaded, not viewed";
    // Bytes that are not a container give code 15.
    EXPECT_EQ(l.LoadFromMemory("nothing here at all", 19), 15);
    EXPECT_EQ(TStorageStream::GetStorageStreamSize("NVSC", 4), 0);
}

TEST(StorageStreamContainer, ClearAssignAndProgress) {
    TStorageStream s("TEST");
    Fill(s);
    s.MinorVersion = 7;
    s.OpenFilterID = StorageStreamSSFID("TEST");
    s.FrameNameEncoding = ssfneUTF8;
    std::vector<double> progress;
    // The callback must see only save progress, never decreasing and ending at exactly 100.
    s.SetOnProgress([&](TStorageStream*, TStorageStreamProgressType t, double p) {
        EXPECT_EQ(t, ssptSave);
        progress.push_back(p);
    });
    const QByteArray bytes = Saved(s);
    ASSERT_FALSE(progress.empty());
    EXPECT_DOUBLE_EQ(progress.back(), 100.0);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));

    TStorageStream copy("XXXX");
    // Assign copies into a container built with another ID; later changes to the source don't
    // reach the copy.
    copy.Assign(s);
    s.SetText("name", "changed after the copy");
    EXPECT_EQ(copy.GetText("name"), "container");
    EXPECT_EQ(copy.MinorVersion, 7);
    // The copy's saved bytes must match the source's from offset 20 on.
    EXPECT_EQ(Saved(copy).mid(20), bytes.mid(20));
    // Copied frames point their Root at the new container.
    EXPECT_EQ(copy.FindFrame("list->e")->Root, &copy);

    TStorageStream refs("TEST");
    // Reference assignment shares the frame objects themselves, so FindFrame returns the same
    // pointer.
    refs.AssignFramesByReference(s);
    EXPECT_TRUE(refs.FFramesAreReference);
    EXPECT_EQ(refs.FindFrame("name"), s.FindFrame("name"));

    // Clear drops the frames and resets the versions and name encoding, but keeps the ID, the open
    // filter and the crypting object.
    s.Clear();
    EXPECT_TRUE(s.Frames.empty());
    EXPECT_EQ(s.MinorVersion, 0);
    EXPECT_EQ(s.MajorVersion, 3);
    EXPECT_EQ(s.FrameNameEncoding, ssfneUnicode);
    EXPECT_EQ(s.ID, StorageStreamSSFID("TEST"));
    EXPECT_EQ(s.OpenFilterID, StorageStreamSSFID("TEST"));
    EXPECT_NE(s.Crypt, nullptr);
    EXPECT_EQ(refs.GetText("name"), "changed after the copy") << "references outlive Clear";
}

TEST(StorageStreamContainer, FiltersAndSorting) {
    TStorageStream s("TEST");
    Fill(s);
    TStorageStreamFrame* list = s.FindFrame("list");
    // With the last argument false the match ignores case, so "V1" finds the third child (i = 2);
    // the default call below is case-sensitive and finds none.
    auto byString = list->FilterByString("s", "V1", false);
    ASSERT_EQ(byString->Frames.size(), 1u);
    EXPECT_TRUE(byString->IsFilter);
    // Filter results hold references to the original children, not copies.
    EXPECT_TRUE(byString->FFramesAreReference);
    EXPECT_EQ(byString->Frames[0].get(), list->Frames[2].get());
    EXPECT_EQ(list->FilterByString("s", "V1")->Frames.size(), 0u);
    EXPECT_EQ(list->FilterByStringContains("s", "v")->Frames.size(), 4u);
    EXPECT_EQ(list->FilterByInteger("i", 5)->Frames.size(), 1u);
    // Ranges include both ends: -15 and -5 match -15..0, and 0.5 and 1.0 match 0.4..1.0.
    EXPECT_EQ(list->FilterByIntegerRange("i", -15, 0)->Frames.size(), 2u);
    // Read as unsigned, -15 and -5 become huge values, so only 5 and 15 fall in 0..100.
    EXPECT_EQ(list->FilterByUIntegerRange("i", 0, 100)->Frames.size(), 2u);
    EXPECT_EQ(list->FilterByFloatRange("f", 0.4, 1.0)->Frames.size(), 2u);
    // Only the 2021 dates match, those of v2 and v0.
    EXPECT_EQ(list->FilterByDateRange("d", QDateTime(QDate(2021, 1, 1), QTime(0, 0), Qt::UTC),
                                      QDateTime(QDate(2021, 12, 31), QTime(0, 0), Qt::UTC))
                  ->Frames.size(),
              2u);
    // A missing field matches nothing rather than failing.
    EXPECT_EQ(list->FilterByString("missing", "x")->Frames.size(), 0u);

    auto order = [&] {
        QString out;
        for (const auto& f : list->Frames)
            out += f->GetText("s");
        return out;
    };
    // Sorting reorders list->Frames in place and renumbers each Index to its new position.
    list->SortByString("s");
    EXPECT_EQ(order(), "v0v1v2v3");
    EXPECT_EQ(list->Frames[3]->Index, 3u);
    // Ascending by i: -15 (v3), -5 (v2), 5 (v1), 15 (v0).
    list->SortByInteger("i");
    EXPECT_EQ(order(), "v3v2v1v0");
    // With true the order is descending: f 1.5 (v0), 1 (v1), 0.5 (v2), 0 (v3).
    list->SortByFloat("f", true);
    EXPECT_EQ(order(), "v0v1v2v3");
    // Dates ascending: v3 2020-01-01, v1 2020-01-03, v2 2021-01-02, v0 2021-01-04.
    list->SortByDate("d");
    EXPECT_EQ(order(), "v3v1v2v0");
    // Descending by unsigned value: -5 (4294967291), -15 (4294967281), 15, 5.
    EXPECT_TRUE(s.SortFramesByIntegerU("list", "i", true));
    EXPECT_EQ(order(), "v2v3v0v1"); // as unsigned, the negative values are the largest
    // An unknown frame path returns false.
    EXPECT_FALSE(s.SortFramesByString("nope", "s"));
}
