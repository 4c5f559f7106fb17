/*
 * Saves and loads picture database files in the storage-stream container: a header, five top-level
 * values and a "Pictures" frame with one frame per entry, each entry holding seven value frames.
 * WritePictureDataBase computes every frame length up front, then streams the frames straight into
 * an atomic file that is committed only at the end and cancelled on a progress abort or any error.
 * ReadPictureDataBase maps the file and walks it once with TDataBaseVisitor, which records where
 * each wanted value lies. It then checks counts and bitmap sizes and builds entries whose bitmaps
 * borrow their pixels from the mapping. Damage found while reading or writing is thrown as
 * EPictureDataBaseError.
 */
#include "database/PictureDataBaseFile.h"

#include "database/StorageStream.h"
#include "database/StorageStreamMapping.h"
#include "database/StorageStreamSequential.h"
#include "database/StorageStreamView.h"
#include "platform/AtomicFile.h"

#include <QHash>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

// Replaces a stored database name that is empty or holds only spaces and control characters when a
// file is loaded.
const char* const UnnamedPictureDataBase = "Unnamed picture database";

namespace {

// IDs of the frames the writer emits. The reader's visitor matches the same names as plain byte
// strings, so both spellings must stay identical.
const QString FrameDatabaseName = QStringLiteral("Database name");
const QString FrameRootFolder = QStringLiteral("Root folder");
const QString FramePictureWidth = QStringLiteral("Picture width");
const QString FramePictureHeight = QStringLiteral("Picture height");
const QString FramePicturesCount = QStringLiteral("Pictures count");
const QString FramePictures = QStringLiteral("Pictures");
const QString FrameFileName = QStringLiteral("File name");
const QString FrameBitmap = QStringLiteral("Bitmap");
const QString FrameOriginalWidth = QStringLiteral("Original width");
const QString FrameOriginalHeight = QStringLiteral("Original height");
const QString FrameProcessedWidth = QStringLiteral("Processed width");
const QString FrameProcessedHeight = QStringLiteral("Processed height");
const QString FrameLastModified = QStringLiteral("File last modified ft");

// Trims spaces and control characters at both ends, as a blank name test needs.
bool IsBlank(const QString& Text) {
    // Any code unit above 0x20 makes the text non-blank, and an empty text counts as blank.
    for (QChar c : Text)
        if (c.unicode() > 0x20)
            return false;
    return true;
}

[[noreturn]] void Damaged(const QString& FileName, const QString& What) {
    throw EPictureDataBaseError(QStringLiteral("Picture database file is damaged (") + What +
                                QStringLiteral("): ") + FileName);
}

} // namespace

namespace {

// The bytes the seven value frames of an entry take.
int64_t EntryChildrenLength(const QString& Name, const TBitmap32& Bitmap) {
    using W = TStorageStreamSequentialWriter;
    // The name term (two bytes per UTF-16 code unit plus five) must equal the size of the text
    // payload written for the name, or the declared entry length will not match the bytes that
    // follow. The four integers take 4 bytes each and the time takes 8.
    return W::FrameLength(FrameFileName, 2 * int64_t(Name.size()) + 5) +
           W::FrameLength(FrameBitmap, int64_t(Bitmap.ByteSize())) +
           W::FrameLength(FrameOriginalWidth, 4) + W::FrameLength(FrameOriginalHeight, 4) +
           W::FrameLength(FrameProcessedWidth, 4) + W::FrameLength(FrameProcessedHeight, 4) +
           W::FrameLength(FrameLastModified, 8);
}

void WriteValue(TStorageStreamSequentialWriter& Out, const QString& ID,
                TStorageStreamFrameType Type, const QByteArray& Payload) {
    // The size is declared in the frame start before exactly that many payload bytes are written.
    Out.WriteFrameStart(ID, Type, Payload.size());
    Out.WriteBytes(Payload.constData(), Payload.size());
}

// A failed save named by the system's reason ("<file>: No space left on device"), so the user
// learns why; the container's code text only when the system gave none.
[[noreturn]] void SaveFailed(const QString& FileName, const TAtomicFile& File, int32_t Code) {
    // Without a recorded file error, for example when the writer itself threw, the container's
    // result text for Code is used instead.
    if (!File.HasError())
        throw EPictureDataBaseError(StorageStreamResultText(Code));
    throw EPictureDataBaseError(FileName + QStringLiteral(": ") + File.ErrorString());
}

} // namespace

bool WritePictureDataBase(const QString& FileName, const QString& DataBaseName,
                          const TFileNames& FileNames, const TPictureObjects& PictureObjects,
                          int32_t Width, int32_t Height, const QString& RootFolder,
                          const TPictureDataBaseProgress& Progress) {
    // Each file name needs exactly one picture. Like the checks after it, this runs before the
    // output file is opened.
    if (size_t(FileNames.size()) != PictureObjects.size())
        throw EPictureDataBaseError(
            QStringLiteral("File names and pictures of the picture database do not match."));
    // The count is stored as a 32-bit integer, and entries are indexed with int32_t below.
    if (FileNames.size() > std::numeric_limits<int32_t>::max())
        throw EPictureDataBaseError(QStringLiteral("Too many pictures for one picture database."));
    // Refused before anything is written: nothing can be read from a missing bitmap.
    for (size_t i = 0; i < PictureObjects.size(); ++i)
        if (!PictureObjects[i].ImageObject)
            throw EPictureDataBaseError(QStringLiteral("Picture database entry has no picture: ") +
                                        FileNames[qsizetype(i)]);

    // Every size is known before the first byte, so the frames go to the file as they are
    // made and no copy of the pictures is held.
    using W = TStorageStreamSequentialWriter;
    // Each entry frame's ID is its decimal index, so entry 12 is framed as "12". The sum becomes
    // the children length of "Pictures".
    const int32_t count = int32_t(FileNames.size());
    int64_t entries = 0;
    for (int32_t i = 0; i < count; ++i)
        entries += W::FrameLength(
            QString::number(i), 0,
            EntryChildrenLength(FileNames[i], PictureObjects[size_t(i)].ImageObject->Bitmap));
    const QByteArray name = StorageStreamTextPayload(DataBaseName);
    const QByteArray root = StorageStreamTextPayload(RootFolder);
    // An empty database passes -1 as the children size of "Pictures", the same value given to
    // WriteFrameStart below, so the computed and written totals agree.
    const int64_t frames =
        W::FrameLength(FrameDatabaseName, name.size()) +
        W::FrameLength(FrameRootFolder, root.size()) + W::FrameLength(FramePictureWidth, 4) +
        W::FrameLength(FramePictureHeight, 4) + W::FrameLength(FramePicturesCount, 4) +
        W::FrameLength(FramePictures, 0, count > 0 ? entries : -1);

    TAtomicFile file(FileName);
    if (!file.Open())
        SaveFailed(FileName, file, ssrUnknownError);
    TDeviceStream device(file.Device(), false);
    try {
        W out(device);
        // The header carries the total length of all frames computed above, so every later frame
        // must match its precomputed size.
        out.WriteHeader(StorageStreamSSFID("LKWD"), 3, 2, frames);
        WriteValue(out, FrameDatabaseName, ssftText, name);
        WriteValue(out, FrameRootFolder, ssftText, root);
        WriteValue(out, FramePictureWidth, ssftInteger32, StorageStreamInteger32Payload(Width));
        WriteValue(out, FramePictureHeight, ssftInteger32, StorageStreamInteger32Payload(Height));
        WriteValue(out, FramePicturesCount, ssftInteger32, StorageStreamInteger32Payload(count));
        // "Pictures" is opened with the same children length summed above, then each entry is
        // written under its index ID.
        out.WriteFrameStart(FramePictures, ssftUnknown, 0, count > 0 ? entries : -1);
        for (int32_t i = 0; i < count; ++i) {
            const QString& path = FileNames[i];
            // Progress kind 1 reports saving. A false answer cancels the atomic file, and the
            // function returns false instead of throwing.
            if (Progress && !Progress(1, i, count - 1, path)) {
                file.Cancel();
                return false;
            }
            const TLumoObject& o = PictureObjects[size_t(i)];
            const TBitmap32& bmp = o.ImageObject->Bitmap;
            out.WriteFrameStart(QString::number(i), ssftUnknown, 0, EntryChildrenLength(path, bmp));
            WriteValue(out, FrameFileName, ssftText, StorageStreamTextPayload(path));
            out.WriteFrameStart(FrameBitmap, ssftBinary, int64_t(bmp.ByteSize()));
            // Pixels go straight from the bitmap, which may point into a mapped database file,
            // without an intermediate copy.
            out.WriteBytes(bmp.Bits.InPlace(), int64_t(bmp.ByteSize()));
            WriteValue(out, FrameOriginalWidth, ssftInteger32,
                       StorageStreamInteger32Payload(o.OriginalDimensions.Width));
            WriteValue(out, FrameOriginalHeight, ssftInteger32,
                       StorageStreamInteger32Payload(o.OriginalDimensions.Height));
            WriteValue(out, FrameProcessedWidth, ssftInteger32,
                       StorageStreamInteger32Payload(o.ProcessedDimensions.Width));
            WriteValue(out, FrameProcessedHeight, ssftInteger32,
                       StorageStreamInteger32Payload(o.ProcessedDimensions.Height));
            WriteValue(out, FrameLastModified, ssftIntegerU64,
                       StorageStreamIntegerU64Payload(o.FileLastModifiedTFileTime));
        }
        out.Flush();
    } catch (const std::exception&) {
        file.Cancel();
        SaveFailed(FileName, file, ssrErrorWritingFile);
    }
    // Pixels borrowed from a database file that someone cut short while it was open read as
    // zeros past the cut; saving them would keep the zeros as if they were pictures.
    for (const TLumoObject& o : PictureObjects) {
        const TBitmap32& bmp = o.ImageObject->Bitmap;
        // Only borrowed bitmaps are checked this way. Pixels the bitmap owns cannot come from a
        // truncated mapping.
        if (bmp.Bits.Borrowed() && TStorageStreamMapping::DamagedAt(bmp.Bits.InPlace())) {
            file.Cancel();
            throw EPictureDataBaseError(
                FileName + QStringLiteral(": not saved, some of its pictures come from a picture "
                                          "database file that was cut short while it was open."));
        }
    }
    // The file is committed only after every entry is written and checked, and a commit failure is
    // reported like a write failure.
    if (!file.Commit())
        SaveFailed(FileName, file, ssrErrorWritingFile);
    return true;
}

namespace {

// The values of one entry frame of "Pictures", as a load of the file would give them.
struct TEntryRead {
    // Stays empty when the entry has no "File name" frame.
    QString FileName;
    int64_t IDOffset = 0; // the entry frame's ID and group, for finding entries by name
    int64_t IDLength = 0;
    int64_t Group = 0;
    // Offset of the bitmap payload within the mapped data, later added to the mapping's base to
    // borrow the pixels.
    int64_t BitmapOffset = 0;
    int64_t BitmapSize = 0;
    TLumoDimensions Original;
    TLumoDimensions Processed;
    // Stays 0 when the entry has no "File name last modified" value.
    uint64_t LastModified = 0;
    // A load refuses any entry whose flag is still false.
    bool HasBitmap = false;
    bool NamedByPosition = false; // its ID is the decimal of its place among the entries
};

// The decimal digits of a non-negative number.
int Digits(int64_t Number, char (&Out)[24]) {
    // Digits come out least significant first and are then reversed: 407 yields '7', '0', '4' and
    // then "407". The do-while loop makes 0 produce "0". 24 characters hold every int64 value.
    int length = 0;
    do {
        Out[length++] = char('0' + Number % 10);
        Number /= 10;
    } while (Number > 0);
    std::reverse(Out, Out + length);
    return length;
}

// Only the ID fields are filled, because the span serves only to read the entry's ID text back.
TStorageStreamFrameSpan IDSpan(const TEntryRead& Entry) {
    TStorageStreamFrameSpan span;
    span.IDOffset = Entry.IDOffset;
    span.IDLength = Entry.IDLength;
    return span;
}

// Collects, in one pass over the file, the frames a load would keep that the reader asks for:
// the first of each top-level value, and every entry of the first "Pictures" frame with the
// first of each of its values. Frames deeper down are only checked.
class TDataBaseVisitor : public TStorageStreamVisitor {
public:
    // The entries visitor keeps a reference back to this owner, which it needs to append to
    // Entries and to read the view.
    explicit TDataBaseVisitor(const TStorageStreamView& View) : FView(View), FEntries(*this) {}

    // Indexes into TopFrames and TopFound, in the same order as the names table in Leave whose
    // Find result selects them. Top is their count.
    enum { DatabaseName, RootFolder, PictureWidth, PictureHeight, PicturesCount, Pictures, Top };
    TStorageStreamFrameSpan TopFrames[Top];
    bool TopFound[Top] = {};
    std::vector<TEntryRead> Entries;

    TStorageStreamVisitor* Enter(const TStorageStreamFrameSpan& Frame, int) override {
        // Only the first "Pictures" frame of group 0 is entered, and only while none has been
        // kept. Every other frame gets nullptr, and its children are not visited here.
        if (!TopFound[Pictures] && !FPicturesOpen && Frame.Group == 0 && Is(Frame, "Pictures")) {
            FPicturesOpen = true;
            if (TopFound[PicturesCount])
                Entries.reserve(size_t(std::clamp<int64_t>(
                    FView.Integer32(TopFrames[PicturesCount]), 0, Frame.ChildrenSize / 300 + 1)));
            return &FEntries;
        }
        return nullptr;
    }
    void Leave(const TStorageStreamFrameSpan& Frame, int, bool Kept) override {
        if (FPicturesOpen) {
            FPicturesOpen = false;
            // When the "Pictures" frame is not kept, its collected entries are dropped, so a later
            // "Pictures" frame can be entered and start from an empty list.
            if (!Kept)
                Entries.clear();
        }
        // Only kept frames of group 0 count as top-level values. The first of each name wins, and
        // later duplicates are ignored.
        if (!Kept || Frame.Group != 0)
            return;
        static const TStorageStreamNames names{"Database name",  "Root folder",    "Picture width",
                                               "Picture height", "Pictures count", "Pictures"};
        const int k = names.Find(FView, Frame);
        if (k >= 0 && !TopFound[k]) {
            TopFound[k] = true;
            TopFrames[k] = Frame;
        }
    }

    bool Is(const TStorageStreamFrameSpan& Frame, const char* Name) const {
        // The ID is compared byte for byte with the name's strlen bytes.
        return FView.IDIs(Frame, Name, int64_t(std::strlen(Name)));
    }

private:
    // The entries of "Pictures" and their values.
    class TEntries : public TStorageStreamVisitor {
    public:
        explicit TEntries(TDataBaseVisitor& Owner) : FOwner(Owner) {}
        TStorageStreamVisitor* Enter(const TStorageStreamFrameSpan& Frame, int Depth) override {
            // Depth 1 is an entry frame. Its state is reset here, and returning this makes its
            // value frames arrive in Leave. Deeper frames get nullptr and are not descended into.
            if (Depth == 1) {
                FEntry = TEntryRead{};
                FEntry.IDOffset = Frame.IDOffset;
                FEntry.IDLength = Frame.IDLength;
                FEntry.Group = Frame.Group;
                // Compared while the ID is at hand, so the entries need not be read again.
                char digits[24];
                // An entry is named by position when its ID equals the number of entries kept so
                // far, which is the index it will take. For example, the fourth kept entry matches
                // only "3".
                const int length = Digits(int64_t(FOwner.Entries.size()), digits);
                FEntry.NamedByPosition = FOwner.FView.IDIs(Frame, digits, length);
                for (bool& f : FFound)
                    f = false;
                return this;
            }
            return nullptr;
        }
        void Leave(const TStorageStreamFrameSpan& Frame, int Depth, bool Kept) override {
            if (Depth == 1) {
                // An unkept entry leaves no trace, so later entries shift down in Entries and fail
                // the positional match. They are then found by name.
                if (Kept) {
                    if (FFound[0])
                        FEntry.FileName = FOwner.FView.Text(FValues[0]);
                    FOwner.Entries.push_back(std::move(FEntry));
                }
                return;
            }
            // Values count only when kept and in group 0. The first of each name is taken, and
            // repeats are ignored.
            if (!Kept || Frame.Group != 0)
                return;
            static const TStorageStreamNames names{
                "File name",       "Bitmap",           "Original width",       "Original height",
                "Processed width", "Processed height", "File last modified ft"};
            const int k = names.Find(FOwner.FView, Frame);
            if (k >= 0 && !FFound[k]) {
                FFound[k] = true;
                FValues[k] = Frame;
                const TStorageStreamView& v = FOwner.FView;
                switch (k) {
                // Only the payload's place and size are recorded. The pixels are neither copied
                // nor checked here.
                case 1:
                    FEntry.HasBitmap = true;
                    FEntry.BitmapOffset = Frame.PayloadOffset;
                    FEntry.BitmapSize = Frame.PayloadSize;
                    break;
                case 2:
                    FEntry.Original.Width = v.Integer32(Frame);
                    break;
                case 3:
                    FEntry.Original.Height = v.Integer32(Frame);
                    break;
                case 4:
                    FEntry.Processed.Width = v.Integer32(Frame);
                    break;
                case 5:
                    FEntry.Processed.Height = v.Integer32(Frame);
                    break;
                case 6:
                    FEntry.LastModified = v.IntegerU64(Frame);
                    break;
                }
            }
        }

    private:
        TDataBaseVisitor& FOwner;
        TEntryRead FEntry;
        // Index 0 is read for the file name when the entry ends. The other slots only mark which
        // values were already taken.
        TStorageStreamFrameSpan FValues[7];
        bool FFound[7] = {};
    };

    const TStorageStreamView& FView;
    TEntries FEntries;
    // True from the moment "Pictures" is entered until its Leave, which tells that Leave apart
    // from other top-level frames.
    bool FPicturesOpen = false;
};

} // namespace

// Returns false only when Progress cancels, leaving the arrays sized with just the earlier entries
// filled. Every other problem throws EPictureDataBaseError. A non-zero NeededWidth or NeededHeight
// demands exactly those dimensions, and zero for both accepts any.
bool ReadPictureDataBase(const QString& FileName, QString& DataBaseName, TFileNames& FileNames,
                         TPictureObjects& PictureObjects, int32_t NeededWidth, int32_t NeededHeight,
                         QString& RootFolder, int32_t& Width, int32_t& Height,
                         const TPictureDataBaseProgress& Progress) {
    // The pictures are read where they lie in the mapped file; the mapping lives as long as a
    // bitmap borrows from it.
    const std::shared_ptr<const TStorageStreamMapping> file = TStorageStreamMapping::Open(FileName);
    if (!file)
        throw EPictureDataBaseError(StorageStreamResultText(ssrErrorOpeningFile));
    TStorageStreamView view(file->Data(), file->Size());
    const TSSFID filter = StorageStreamSSFID("LKWD");
    // Any result other than success from the header read is thrown as its text.
    const int32_t code = view.ReadHeader(&filter);
    if (code != ssrSuccess)
        throw EPictureDataBaseError(StorageStreamResultText(code));
    TDataBaseVisitor found(view);
    {
        const TStorageStreamPrefault ahead(*file);
        // The walk records only offsets and sizes. Values are decoded afterwards, once the damage
        // check below has passed.
        view.ReadFrames(found);
    }
    // A file cut short while it was read gave zeros for what was missing, not its content.
    if (file->Damaged())
        throw EPictureDataBaseError(StorageStreamResultText(ssrErrorReadingFile));
    // A missing top-level value reads as 0 for an integer and as an empty text for a string.
    auto integer = [&](int k) {
        return found.TopFound[k] ? view.Integer32(found.TopFrames[k]) : 0;
    };
    auto text = [&](int k) {
        return found.TopFound[k] ? view.Text(found.TopFrames[k]) : QString();
    };

    Width = integer(TDataBaseVisitor::PictureWidth);
    Height = integer(TDataBaseVisitor::PictureHeight);
    // Checked only after width and height are read, but before either is compared or any entry is
    // built.
    if (view.MinorVersion < 2)
        throw EPictureDataBaseError(
            QStringLiteral("Picture database version is not supported, please re-create this "
                           "picture database: ") +
            FileName);
    // For example, with 64 x 64 needed and a file stored at 32 x 32, the load fails with "... are
    // 32 x 32".
    if ((NeededWidth != 0 || NeededHeight != 0) && (Width != NeededWidth || Height != NeededHeight))
        throw EPictureDataBaseError(
            QStringLiteral("Needed and picture database dimensions do not match. Dimensions "
                           "used in the database are ") +
            QString::number(Width) + QStringLiteral(" x ") + QString::number(Height));

    DataBaseName = text(TDataBaseVisitor::DatabaseName);
    if (IsBlank(DataBaseName))
        DataBaseName = QString::fromLatin1(UnnamedPictureDataBase);
    RootFolder = text(TDataBaseVisitor::RootFolder);

    const int32_t count = integer(TDataBaseVisitor::PicturesCount);
    if (count < 0)
        Damaged(FileName, QStringLiteral("negative pictures count"));
    const bool pictures = found.TopFound[TDataBaseVisitor::Pictures];
    std::vector<TEntryRead>& entries = found.Entries;
    // The arrays are never sized past the entries the file holds, whatever count it claims.
    const int64_t present = pictures ? int64_t(entries.size()) : 0;
    // For example, a claimed count of 1000 with 10 entries present sizes the arrays to 10. The
    // loop then throws "entry 10 of 1000 is missing".
    const int32_t sized = int32_t(std::min<int64_t>(count, present));
    FileNames.resize(sized);
    // Cleared before resizing, so every object starts default-constructed and no earlier image
    // object survives into the result.
    PictureObjects.clear();
    PictureObjects.resize(size_t(sized));

    // Entries out of order are found by name, the first of each name, as a load finds them.
    QHash<QString, size_t> byName;
    bool named = false;
    auto entryNamed = [&](int32_t i) -> TEntryRead* {
        if (!named)
            for (size_t k = entries.size(); k-- > 0;)
                if (entries[k].Group == 0)
                    byName.insert(view.ID(IDSpan(entries[k])), k);
        named = true;
        const auto it = byName.constFind(QString::number(i));
        return it == byName.constEnd() ? nullptr : &entries[*it];
    };

    for (int32_t i = 0; i < count; ++i) {
        // Nothing after the entries the file holds can be used, so the first index past them
        // fails.
        if (!pictures || present < int64_t(i) + 1)
            Damaged(FileName, QStringLiteral("entry %1 of %2 is missing").arg(i).arg(count));
        TEntryRead* entry = &entries[size_t(i)];
        if (!entry->NamedByPosition)
            entry = entryNamed(i);
        if (!entry)
            Damaged(FileName, QStringLiteral("entry %1 of %2 is missing").arg(i).arg(count));

        FileNames[i] = entry->FileName;
        // Progress kind 0 reports loading and runs before this entry's bitmap is checked.
        if (Progress && !Progress(0, i, count - 1, FileNames[i]))
            return false;

        TLumoObject& o = PictureObjects[size_t(i)];
        if (!entry->HasBitmap)
            Damaged(FileName, QStringLiteral("entry %1 has no bitmap").arg(i));
        const int32_t w = entry->Processed.Width;
        const int32_t h = entry->Processed.Height;
        const int64_t payload = entry->BitmapSize;
        // A bitmap larger than its payload is refused rather than invented. Compared by
        // division: the product of two stored sides can exceed 64 bits.
        const bool fits = w >= 0 && h >= 0 && (w == 0 || h == 0 || int64_t(w) <= payload / 4 / h);
        if (!fits)
            Damaged(FileName, QStringLiteral("the bitmap of entry %1 does not fit its %2 x %3 "
                                             "dimensions")
                                  .arg(i)
                                  .arg(w)
                                  .arg(h));
        o.ImageObject = std::make_unique<TLumoImageObject>();
        // The bitmap keeps a share of the mapping, so the file stays mapped as long as any
        // borrowed picture lives.
        o.ImageObject->Bitmap.Borrow(w, h, file->Data() + entry->BitmapOffset, file);
        o.OriginalDimensions = entry->Original;
        o.ProcessedDimensions = {w, h};
        // Copied as stored, so a refresh can compare it with the file's current write time.
        o.FileLastModifiedTFileTime = entry->LastModified;
    }
    return true;
}
