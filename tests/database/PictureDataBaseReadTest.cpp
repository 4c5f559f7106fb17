// The reader takes a database's pictures in place from the mapped file. It must give, for every
// file, good or damaged, what the plain reader over the container's frame tree gives; and the
// pictures must stay readable whatever happens to the file on disk.

#include "ReferencePictureDataBase.h"
#include "SyntheticPictures.h"
#include "TestSupport.h"
#include "database/PictureDataBase.h"
#include "database/PictureDataBaseFile.h"
#include "database/StorageStreamMapping.h"
#include "database/StorageStreamView.h"
#include "engine/LumoCompare.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <thread>

#include <unistd.h>

namespace {

// A small database: odd sizes, an undecoded picture, a path beyond the basic plane.
QString WriteBase(const QString& FileName) {
    TPictureObjects objects;
    for (uint32_t seed = 1; seed <= 4; ++seed)
        objects.push_back(SyntheticObject(5, 4, seed));
    objects[1].ImageObject->Bitmap.Clear();
    objects[1].ProcessedDimensions = {0, 0};
    const TFileNames names{QStringLiteral("/p/a.png"), QStringLiteral("/p/broken.jpg"),
                           QString::fromUtf8("/p/\xF0\x9F\x8C\x84 \xC3\xA4.jpg"),
                           QStringLiteral("/p/d.png")};
    EXPECT_TRUE(WritePictureDataBase(FileName, QStringLiteral("Base"), names, objects, 5, 4,
                                     QStringLiteral("/p"), nullptr));
    return FileName;
}

TPictureDataBaseOutcome Production(const QString& File, int32_t W, int32_t H) {
    return ReadOutcome(ReadPictureDataBase, File, W, H);
}

TPictureDataBaseOutcome Reference(const QString& File, int32_t W, int32_t H) {
    return ReadOutcome(ReferenceReadPictureDataBase, File, W, H);
}

// Both readers, with any size and with the database's own, must agree on everything.
void ExpectAgreement(const QString& File, const std::string& What) {
    for (int32_t side : {0, 5}) {
        const int32_t height = side ? 4 : 0;
        const TPictureDataBaseOutcome a = Production(File, side, height);
        const TPictureDataBaseOutcome b = Reference(File, side, height);
        EXPECT_TRUE(a == b) << What << ": " << a.Error.toStdString() << " | "
                            << b.Error.toStdString() << " | " << a.Entries.size() << " vs "
                            << b.Entries.size();
    }
}

// Where the size, child area and flag fields of a file's frames lie (flag fields negated).
std::vector<qsizetype> FrameFields(const QByteArray& Bytes) {
    class TFields : public TStorageStreamVisitor {
    public:
        explicit TFields(const TStorageStreamView& View) : FView(View) {}
        std::vector<qsizetype> At;
        TStorageStreamVisitor* Enter(const TStorageStreamFrameSpan& Frame, int) override {
            const qsizetype size = Frame.IDOffset + Frame.IDLength + (FView.UTF8Names ? 1 : 2);
            At.push_back(size);
            At.push_back(-(size + 8));
            if (Frame.ChildrenSize >= 0)
                At.push_back(Frame.PayloadOffset - 8);
            return this;
        }
        void Leave(const TStorageStreamFrameSpan&, int, bool) override {}

    private:
        const TStorageStreamView& FView;
    };
    TStorageStreamView view(reinterpret_cast<const uint8_t*>(Bytes.constData()), Bytes.size());
    TFields fields(view);
    if (view.ReadHeader(nullptr) == ssrSuccess)
        view.ReadFrames(fields);
    return fields.At;
}

TStorageStreamFrame* Entry(TStorageStream& ss, int Index) {
    return ss.FindFrame(QStringLiteral("Pictures"))->Frames[size_t(Index)].get();
}

} // namespace

TEST(PictureDataBaseRead, AgreesWithTheFrameTreeReaderOnUnusualAndDamagedFiles) {
    QTemporaryDir dir;
    const QString base = WriteBase(dir.filePath("base.lkwdb"));
    struct Variant {
        const char* Name;
        std::function<void(TStorageStream&)> Change;
        bool Latest = true;
    };
    const Variant variants[] = {
        {"as written", [](TStorageStream&) {}},
        {"entries in reverse order",
         [](TStorageStream& ss) {
             auto& f = ss.FindFrame(QStringLiteral("Pictures"))->Frames;
             std::reverse(f.begin(), f.end());
         }},
        {"an entry twice, and an entry named with a leading zero",
         [](TStorageStream& ss) {
             auto copy = Entry(ss, 2)->Clone();
             Entry(ss, 1)->ID = QStringLiteral("2");
             Entry(ss, 3)->ID = QStringLiteral("03");
             ss.FindFrame(QStringLiteral("Pictures"))->Frames.push_back(copy);
         }},
        {"group identities on frames looked up by name",
         [](TStorageStream& ss) {
             for (TStorageStreamFrame* f :
                  {ss.FindFrame(QStringLiteral("Pictures count")),
                   Entry(ss, 0)->FindFrame(QStringLiteral("Bitmap")), Entry(ss, 1)}) {
                 f->FGroupIdentifier = 5;
                 f->GroupingIdentity = true;
             }
             Entry(ss, 3)->ID = QStringLiteral("x");
         }},
        {"a grouped frame of the same name first",
         [](TStorageStream& ss) {
             ss.SetGroupingContext(9);
             ss.AddFrame(QStringLiteral("Pictures"));
             ss.SetInteger32(QStringLiteral("Picture width"), 77);
             ss.SetGroupingContext(0);
             std::rotate(ss.Frames.begin(), ss.Frames.end() - 2, ss.Frames.end());
         }},
        {"values twice and children below a value",
         [](TStorageStream& ss) {
             Entry(ss, 0)->AddFrame(QStringLiteral("Processed width"))->SetInteger32(1);
             Entry(ss, 2)->FindFrame(QStringLiteral("Bitmap"))->AddFrame(QStringLiteral("deep"));
             ss.AddFrame(QStringLiteral("Picture height"))->SetInteger32(99);
         }},
        {"frame names in UTF-8", [](TStorageStream& ss) { ss.FrameNameEncoding = ssfneUTF8; }},
        {"CRCs everywhere",
         [](TStorageStream& ss) {
             ss.CRC.WriteCRC = true;
             ss.SetWriteCRC32ForFrames(true);
         }},
        {"a compressed bitmap and an encrypted name",
         [](TStorageStream& ss) {
             Entry(ss, 0)->FindFrame(QStringLiteral("Bitmap"))->Compress();
             ss.Crypt->SetKey(QStringLiteral("key"));
             Entry(ss, 3)->FindFrame(QStringLiteral("File name"))->Encrypt();
         }},
        {"texts in other encodings and a longer bitmap payload",
         [](TStorageStream& ss) {
             Entry(ss, 0)
                 ->FindFrame(QStringLiteral("File name"))
                 ->SetTextUTF8(QString::fromUtf8("/p/\xC3\xA4.png"));
             Entry(ss, 2)
                 ->FindFrame(QStringLiteral("File name"))
                 ->SetTextANSI(QStringLiteral("/p/c.png"));
             TStorageStreamFrame* b = Entry(ss, 3)->FindFrame(QStringLiteral("Bitmap"));
             b->SetBytes(b->GetBytes() + QByteArray(9, 'z'));
         }},
        {"major version 1", [](TStorageStream& ss) { ss.MajorVersion = 1; }, false},
        {"major version 1 with an encrypted name",
         [](TStorageStream& ss) {
             ss.MajorVersion = 1;
             ss.Crypt->SetKey(QStringLiteral("key"));
             Entry(ss, 0)->FindFrame(QStringLiteral("File name"))->Encrypt();
         },
         false},
        {"minor version 1", [](TStorageStream& ss) { ss.MinorVersion = 1; }},
        {"fewer pictures counted than stored",
         [](TStorageStream& ss) { ss.SetInteger32(QStringLiteral("Pictures count"), 2); }},
        {"more pictures counted than stored",
         [](TStorageStream& ss) { ss.SetInteger32(QStringLiteral("Pictures count"), 9); }},
        {"no entries at all",
         [](TStorageStream& ss) { ss.FindFrame(QStringLiteral("Pictures"))->DeleteAllFrames(); }},
        {"entry without a file name or sizes",
         [](TStorageStream& ss) {
             Entry(ss, 2)->DeleteFrame(QStringLiteral("File name"));
             Entry(ss, 3)->DeleteFrame(QStringLiteral("Processed height"));
         }},
    };
    std::vector<QByteArray> sources{ReadAll(base)};
    for (const Variant& v : variants) {
        TStorageStream ss(QStringLiteral("LKWD"));
        ASSERT_EQ(ss.LoadFromFile(base, true), ssrSuccess);
        v.Change(ss);
        const QString file = dir.filePath("variant.lkwdb");
        QFile::remove(file);
        ASSERT_EQ(ss.SaveToFile(file, v.Latest), ssrSuccess) << v.Name;
        ExpectAgreement(file, v.Name);
        sources.push_back(ReadAll(file));
    }

    // Damage of every kind at random places: changed bytes; size, child area and flag fields
    // of frames moved by a little (where the readers' bounds lie) or set wild; cuts; doubled
    // and missing stretches.
    std::vector<std::vector<qsizetype>> fields;
    for (const QByteArray& source : sources)
        fields.push_back(FrameFields(source));
    std::mt19937 rng(424242);
    const QString file = dir.filePath("damaged.lkwdb");
    int refused = 0, read = 0;
    for (int round = 0; round < 2500; ++round) {
        const size_t from = rng() % sources.size();
        QByteArray bytes = sources[from];
        const std::vector<qsizetype>& at = fields[from];
        if (rng() % 3 != 0 && !at.empty()) {
            const qsizetype field = at[rng() % at.size()];
            const bool flags = field < 0;
            const qsizetype pos = flags ? -field : field;
            if (flags) {
                bytes[pos] = char(uint8_t(bytes[pos]) ^ (1u << (rng() % 6)));
            } else {
                int64_t v = qFromLittleEndian<int64_t>(bytes.constData() + pos);
                v = rng() % 4 ? v + int64_t(rng() % 49) - 24 : int64_t(rng()) << (rng() % 40);
                qToLittleEndian(v, bytes.data() + pos);
            }
        }
        const int changes = int(rng() % 3);
        for (int c = 0; c < changes && !bytes.isEmpty(); ++c) {
            const qsizetype pos = qsizetype(rng() % uint32_t(bytes.size()));
            switch (rng() % 5) {
            case 0:
                bytes[pos] = char(rng());
                break;
            case 1:
                bytes[pos] = char(rng() % 2 ? 0 : 0xFF);
                break;
            case 2:
                bytes.truncate(pos);
                break;
            case 3:
                bytes.insert(pos, bytes.mid(qsizetype(rng() % uint32_t(bytes.size())),
                                            qsizetype(rng() % 40)));
                break;
            default:
                bytes.remove(pos, qsizetype(rng() % 40));
                break;
            }
        }
        QFile::remove(file); // a new file: rewriting one in place makes ext4 write it to disk
        WriteAll(file, bytes);
        ExpectAgreement(file, "round " + std::to_string(round));
        (Production(file, 0, 0).Error.isEmpty() ? read : refused)++;
        if (::testing::Test::HasFailure())
            break;
    }
    // Both outcomes must be common, or the agreement says little.
    EXPECT_GT(read, 300);
    EXPECT_GT(refused, 300);
}

TEST(PictureDataBaseRead, PicturesAreTakenFromTheFileWithoutCopies) {
    QTemporaryDir dir;
    const QString file = WriteBase(dir.filePath("base.lkwdb"));
    TPictureDataBase db;
    ASSERT_TRUE(ReadPictureDataBase(file, db.DataBaseName, db.FileNames, db.PictureObjects, 0, 0,
                                    db.RootFolder, db.Dimensions.Width, db.Dimensions.Height,
                                    nullptr));
    ASSERT_EQ(db.PictureObjects.size(), 4u);
    for (size_t i : {0, 2, 3})
        EXPECT_TRUE(db.PictureObjects[i].ImageObject->Bitmap.Bits.Borrowed()) << i;
    EXPECT_TRUE(db.PictureObjects[1].ImageObject->Bitmap.Empty());

    // Changing a picture copies it first; the file and the other readers keep theirs.
    TBitmap32& changed = db.PictureObjects[0].ImageObject->Bitmap;
    const uint32_t before = changed.Pixel(0, 0);
    changed.SetPixel(0, 0, before ^ 0xFFu);
    EXPECT_FALSE(changed.Bits.Borrowed());
    EXPECT_EQ(Reference(file, 0, 0).Entries[0].Pixels[0], before);
}

// Saving renames a new file over the old one; what was read from the old file stays as it was,
// and a save of the borrowed pictures over their own file writes them unchanged.
TEST(PictureDataBaseRead, FileReplacedWhileOpenKeepsItsPictures) {
    QTemporaryDir dir;
    const QString file = WriteBase(dir.filePath("base.lkwdb"));
    const TPictureDataBaseOutcome original = Reference(file, 0, 0);
    const QByteArray bytes = ReadAll(file);
    TPictureDataBase db;
    ASSERT_TRUE(ReadPictureDataBase(file, db.DataBaseName, db.FileNames, db.PictureObjects, 0, 0,
                                    db.RootFolder, db.Dimensions.Width, db.Dimensions.Height,
                                    nullptr));

    TPictureObjects other;
    other.push_back(SyntheticObject(2, 2, 9));
    ASSERT_TRUE(WritePictureDataBase(file, "other", {"/x"}, other, 2, 2, "", nullptr));
    for (size_t i = 0; i < db.PictureObjects.size(); ++i)
        EXPECT_EQ(std::vector<uint32_t>(db.PictureObjects[i].ImageObject->Bitmap.Bits),
                  original.Entries[i].Pixels)
            << i;

    ASSERT_TRUE(
        WritePictureDataBase(file, "Base", db.FileNames, db.PictureObjects, 5, 4, "/p", nullptr));
    EXPECT_EQ(ReadAll(file), bytes);
}

// Someone cuts the file short while its pictures are in use: the pictures past the cut read as
// empty pixels, and searching, saving and freeing them still work.
TEST(PictureDataBaseRead, FileCutShortWhileOpenNeverCrashes) {
    QTemporaryDir dir;
    TPictureObjects objects;
    TFileNames names;
    for (int i = 0; i < 40; ++i) { // about 400 KB, many pages
        objects.push_back(SyntheticObject(50, 50, uint32_t(i)));
        names << QStringLiteral("/p/%1.png").arg(i);
    }
    const QString file = dir.filePath("big.lkwdb");
    ASSERT_TRUE(WritePictureDataBase(file, "big", names, objects, 50, 50, "", nullptr));
    TPictureDataBase db;
    ASSERT_TRUE(ReadPictureDataBase(file, db.DataBaseName, db.FileNames, db.PictureObjects, 0, 0,
                                    db.RootFolder, db.Dimensions.Width, db.Dimensions.Height,
                                    nullptr));
    ASSERT_EQ(truncate(QFile::encodeName(file).constData(), 4096), 0);

    TLumoProcessParameters p;
    p.CompareType = ctARGBTolerance;
    p.ARGBATolerance = p.ARGBRTolerance = p.ARGBGTolerance = p.ARGBBTolerance = 35;
    p.DifferenceTolerance = 375;
    for (size_t i = 0; i < db.PictureObjects.size(); ++i) {
        TLumoResult r;
        EXPECT_EQ(LumoProcessObjects(objects[i], db.PictureObjects[i], p, r, nullptr), lrOK);
        if (r.Success)
            LumoFreeResult(r);
    }
    // The last picture lies wholly past the cut.
    const TBitmap32& last = db.PictureObjects.back().ImageObject->Bitmap;
    EXPECT_EQ(last.Pixel(0, 0), 0u);
    EXPECT_EQ(last.Pixel(49, 49), 0u);
    EXPECT_EQ(db.PictureObjects.front().ImageObject->Bitmap.Pixel(0, 0),
              objects.front().ImageObject->Bitmap.Pixel(0, 0));
    // Saving them would keep the zeros as pictures: refused, and nothing is written.
    try {
        WritePictureDataBase(dir.filePath("copy.lkwdb"), "copy", db.FileNames, db.PictureObjects,
                             50, 50, "", nullptr);
        ADD_FAILURE() << "a save of pictures read past the cut succeeded";
    } catch (const EPictureDataBaseError& e) {
        EXPECT_TRUE(e.Message().contains("cut short")) << e.Message().toStdString();
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("copy.lkwdb")));
    // Pictures that never came from the damaged file still save.
    EXPECT_TRUE(WritePictureDataBase(dir.filePath("own.lkwdb"), "own", names, objects, 50, 50, "",
                                     nullptr));
    db.ClearPictures();
    objects.clear();

    // A file cut short again before it is read is refused as damaged, as it always was.
    EXPECT_NE(Production(file, 0, 0).Error, QString());
}

TEST(StorageStreamMapping, ShowsTheFileAsOpenedWhateverHappensToIt) {
    QTemporaryDir dir;
    const QString file = dir.filePath("pages.bin");
    QByteArray bytes(3 * 4096 + 100, Qt::Uninitialized);
    for (qsizetype k = 0; k < bytes.size(); ++k)
        bytes[k] = char(1 + k % 250);
    WriteAll(file, bytes);

    const auto mapped = TStorageStreamMapping::Open(file);
    ASSERT_TRUE(mapped);
    ASSERT_EQ(mapped->Size(), bytes.size());
    // More mappings of one file than the SIGBUS guard has room for are read into memory.
    std::vector<std::shared_ptr<const TStorageStreamMapping>> many;
    for (int k = 0; k < 300; ++k)
        many.push_back(TStorageStreamMapping::Open(file));
    ASSERT_TRUE(many.back());

    ASSERT_EQ(truncate(QFile::encodeName(file).constData(), 4096), 0);
    EXPECT_EQ(mapped->Data()[10], bytes[10]);
    EXPECT_FALSE(mapped->Damaged());
    EXPECT_EQ(mapped->Data()[2 * 4096 + 7], 0); // past the new end: zeros, not SIGBUS
    EXPECT_EQ(mapped->Data()[bytes.size() - 1], 0);
    EXPECT_TRUE(mapped->Damaged());
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(many.back()->Data()), bytes.size()), bytes);

    // Empty files map to nothing; folders and missing files do not open.
    const QString empty = dir.filePath("empty.bin");
    WriteAll(empty, QByteArray());
    const auto none = TStorageStreamMapping::Open(empty);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->Size(), 0);
    EXPECT_FALSE(TStorageStreamMapping::Open(dir.path()));
    EXPECT_FALSE(TStorageStreamMapping::Open(dir.filePath("missing.bin")));
}

// The pages of a large database are brought in by another thread while the reader goes through
// it; a file cut short underneath must not end the process from that thread either.
TEST(StorageStreamMapping, PagesBroughtInAheadByAnotherThreadSurviveAFileCutShort) {
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "pages are brought in ahead only with more than one processor";
    QTemporaryDir dir;
    const QString file = dir.filePath("pages.bin");
    QByteArray bytes(1 << 20, Qt::Uninitialized);
    for (qsizetype k = 0; k < bytes.size(); ++k)
        bytes[k] = char(1 + k % 251);
    WriteAll(file, bytes);

    const auto whole = TStorageStreamMapping::Open(file);
    ASSERT_TRUE(whole);
    TStorageStreamPrefault(*whole, 0).Finish();
    EXPECT_FALSE(whole->Damaged());

    const auto mapped = TStorageStreamMapping::Open(file);
    ASSERT_TRUE(mapped);
    ASSERT_EQ(truncate(QFile::encodeName(file).constData(), 4096), 0);
    TStorageStreamPrefault(*mapped, 0).Finish();
    EXPECT_TRUE(mapped->Damaged());
    EXPECT_EQ(mapped->Data()[10], bytes[10]);
    EXPECT_EQ(mapped->Data()[bytes.size() - 1], 0);
}
