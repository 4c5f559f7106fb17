#include "database/PictureDataBaseFile.h"

#include "database/StorageStream.h"
#include "database/StorageStreamSequential.h"
#include "platform/AtomicFile.h"

#include <cstring>
#include <limits>

const char* const UnnamedPictureDataBase = "Unnamed picture database";

namespace {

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
    return W::FrameLength(FrameFileName, 2 * int64_t(Name.size()) + 5) +
           W::FrameLength(FrameBitmap, int64_t(Bitmap.ByteSize())) +
           W::FrameLength(FrameOriginalWidth, 4) + W::FrameLength(FrameOriginalHeight, 4) +
           W::FrameLength(FrameProcessedWidth, 4) + W::FrameLength(FrameProcessedHeight, 4) +
           W::FrameLength(FrameLastModified, 8);
}

void WriteValue(TStorageStreamSequentialWriter& Out, const QString& ID,
                TStorageStreamFrameType Type, const QByteArray& Payload) {
    Out.WriteFrameStart(ID, Type, Payload.size());
    Out.WriteBytes(Payload.constData(), Payload.size());
}

// A failed save named by the system's reason ("<file>: No space left on device"), so the user
// learns why; the container's code text only when the system gave none.
[[noreturn]] void SaveFailed(const QString& FileName, const TAtomicFile& File, int32_t Code) {
    if (!File.HasError())
        throw EPictureDataBaseError(StorageStreamResultText(Code));
    throw EPictureDataBaseError(FileName + QStringLiteral(": ") + File.ErrorString());
}

} // namespace

bool WritePictureDataBase(const QString& FileName, const QString& DataBaseName,
                          const TFileNames& FileNames, const TPictureObjects& PictureObjects,
                          int32_t Width, int32_t Height, const QString& RootFolder,
                          const TPictureDataBaseProgress& Progress) {
    if (size_t(FileNames.size()) != PictureObjects.size())
        throw EPictureDataBaseError(
            QStringLiteral("File names and pictures of the picture database do not match."));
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
    const int32_t count = int32_t(FileNames.size());
    int64_t entries = 0;
    for (int32_t i = 0; i < count; ++i)
        entries += W::FrameLength(
            QString::number(i), 0,
            EntryChildrenLength(FileNames[i], PictureObjects[size_t(i)].ImageObject->Bitmap));
    const QByteArray name = StorageStreamTextPayload(DataBaseName);
    const QByteArray root = StorageStreamTextPayload(RootFolder);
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
        out.WriteHeader(StorageStreamSSFID("LKWD"), 3, 2, frames);
        WriteValue(out, FrameDatabaseName, ssftText, name);
        WriteValue(out, FrameRootFolder, ssftText, root);
        WriteValue(out, FramePictureWidth, ssftInteger32, StorageStreamInteger32Payload(Width));
        WriteValue(out, FramePictureHeight, ssftInteger32, StorageStreamInteger32Payload(Height));
        WriteValue(out, FramePicturesCount, ssftInteger32, StorageStreamInteger32Payload(count));
        out.WriteFrameStart(FramePictures, ssftUnknown, 0, count > 0 ? entries : -1);
        for (int32_t i = 0; i < count; ++i) {
            const QString& path = FileNames[i];
            if (Progress && !Progress(1, i, count - 1, path)) {
                file.Cancel();
                return false;
            }
            const TLumoObject& o = PictureObjects[size_t(i)];
            const TBitmap32& bmp = o.ImageObject->Bitmap;
            out.WriteFrameStart(QString::number(i), ssftUnknown, 0, EntryChildrenLength(path, bmp));
            WriteValue(out, FrameFileName, ssftText, StorageStreamTextPayload(path));
            out.WriteFrameStart(FrameBitmap, ssftBinary, int64_t(bmp.ByteSize()));
            out.WriteBytes(bmp.Bits.data(), int64_t(bmp.ByteSize()));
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
    if (!file.Commit())
        SaveFailed(FileName, file, ssrErrorWritingFile);
    return true;
}

bool ReadPictureDataBase(const QString& FileName, QString& DataBaseName, TFileNames& FileNames,
                         TPictureObjects& PictureObjects, int32_t NeededWidth, int32_t NeededHeight,
                         QString& RootFolder, int32_t& Width, int32_t& Height,
                         const TPictureDataBaseProgress& Progress) {
    TStorageStream ss(QStringLiteral("LKWD"));
    std::memcpy(ss.OpenFilterID.data(), "LKWD", 4);
    const int32_t code = ss.LoadFromFile(FileName, true);
    if (code != ssrSuccess)
        throw EPictureDataBaseError(StorageStreamResultText(code));

    Width = ss.GetInteger32(FramePictureWidth);
    Height = ss.GetInteger32(FramePictureHeight);
    if (ss.MinorVersion < 2)
        throw EPictureDataBaseError(
            QStringLiteral("Picture database version is not supported, please re-create this "
                           "picture database: ") +
            FileName);
    if ((NeededWidth != 0 || NeededHeight != 0) && (Width != NeededWidth || Height != NeededHeight))
        throw EPictureDataBaseError(
            QStringLiteral("Needed and picture database dimensions do not match. Dimensions "
                           "used in the database are ") +
            QString::number(Width) + QStringLiteral(" x ") + QString::number(Height));

    DataBaseName = ss.GetText(FrameDatabaseName);
    if (IsBlank(DataBaseName))
        DataBaseName = QString::fromLatin1(UnnamedPictureDataBase);
    RootFolder = ss.GetText(FrameRootFolder);

    const int32_t count = ss.GetInteger32(FramePicturesCount);
    if (count < 0)
        Damaged(FileName, QStringLiteral("negative pictures count"));
    TStorageStreamFrame* pictures = ss.FindFrame(FramePictures);
    // The arrays are never sized past the entries the file holds, whatever count it claims.
    const int64_t present = pictures ? int64_t(pictures->Frames.size()) : 0;
    const int32_t sized = int32_t(std::min<int64_t>(count, present));
    FileNames.resize(sized);
    PictureObjects.clear();
    PictureObjects.resize(size_t(sized));

    for (int32_t i = 0; i < count; ++i) {
        if (!pictures || present < int64_t(i) + 1)
            Damaged(FileName, QStringLiteral("entry %1 of %2 is missing").arg(i).arg(count));
        const QString id = QString::number(i);
        TStorageStreamFrame* entry = pictures->Frames[size_t(i)].get();
        if (entry->ID != id)
            entry = pictures->FindFrame(id);
        if (!entry)
            Damaged(FileName, QStringLiteral("entry %1 of %2 is missing").arg(i).arg(count));

        FileNames[i] = entry->GetText(FrameFileName);
        if (Progress && !Progress(0, i, count - 1, FileNames[i]))
            return false;

        TLumoObject& o = PictureObjects[size_t(i)];
        TStorageStreamFrame* bitmap = entry->FindFrame(FrameBitmap);
        if (!bitmap)
            Damaged(FileName, QStringLiteral("entry %1 has no bitmap").arg(i));
        const int32_t w = entry->GetInteger32(FrameProcessedWidth);
        const int32_t h = entry->GetInteger32(FrameProcessedHeight);
        const int64_t payload = bitmap->PayloadSize();
        // A bitmap larger than its payload is refused rather than invented. Compared by
        // division: the product of two stored sides can exceed 64 bits.
        const bool fits = w >= 0 && h >= 0 && (w == 0 || h == 0 || int64_t(w) <= payload / 4 / h);
        const int64_t needed = fits && w > 0 && h > 0 ? int64_t(w) * int64_t(h) * 4 : 0;
        if (!fits)
            Damaged(FileName, QStringLiteral("the bitmap of entry %1 does not fit its %2 x %3 "
                                             "dimensions")
                                  .arg(i)
                                  .arg(w)
                                  .arg(h));
        o.ImageObject = std::make_unique<TLumoImageObject>();
        o.ImageObject->Bitmap.SetSize(w, h);
        if (needed > 0) {
            const QByteArray bytes = bitmap->Payload();
            std::memcpy(o.ImageObject->Bitmap.Bits.data(), bytes.constData(), size_t(needed));
        }
        o.OriginalDimensions = {entry->GetInteger32(FrameOriginalWidth),
                                entry->GetInteger32(FrameOriginalHeight)};
        o.ProcessedDimensions = {w, h};
        o.FileLastModifiedTFileTime = entry->GetIntegerU64(FrameLastModified);
    }
    return true;
}
