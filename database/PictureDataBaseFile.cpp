#include "database/PictureDataBaseFile.h"

#include "database/StorageStream.h"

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

    const int32_t count = int32_t(FileNames.size());
    TStorageStream ss(QStringLiteral("LKWD"));
    ss.MinorVersion = 2;
    ss.SetText(FrameDatabaseName, DataBaseName);
    ss.SetText(FrameRootFolder, RootFolder);
    ss.SetInteger32(FramePictureWidth, Width);
    ss.SetInteger32(FramePictureHeight, Height);
    ss.SetInteger32(FramePicturesCount, count);
    TStorageStreamFrame* pictures = ss.AddFrame(FramePictures);

    for (int32_t i = 0; i < count; ++i) {
        const QString& name = FileNames[i];
        if (Progress && !Progress(1, i, count - 1, name))
            return false;
        const TLumoObject& o = PictureObjects[size_t(i)];
        const TBitmap32& bmp = o.ImageObject->Bitmap;
        TStorageStreamFrame* entry = pictures->AddFrame(QString::number(i));
        entry->AddFrame(FrameFileName)->SetText(name);
        entry->AddFrame(FrameBitmap)
            ->SetBytes(QByteArray(reinterpret_cast<const char*>(bmp.Bits.data()),
                                  qsizetype(bmp.ByteSize())));
        entry->AddFrame(FrameOriginalWidth)->SetInteger32(o.OriginalDimensions.Width);
        entry->AddFrame(FrameOriginalHeight)->SetInteger32(o.OriginalDimensions.Height);
        entry->AddFrame(FrameProcessedWidth)->SetInteger32(o.ProcessedDimensions.Width);
        entry->AddFrame(FrameProcessedHeight)->SetInteger32(o.ProcessedDimensions.Height);
        entry->AddFrame(FrameLastModified)->SetIntegerU64(o.FileLastModifiedTFileTime);
    }

    const int32_t code = ss.SaveToFile(FileName, true);
    if (code != ssrSuccess)
        throw EPictureDataBaseError(StorageStreamResultText(code));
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
    PictureObjects.assign(size_t(sized), TLumoObject{});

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
        o.ImageObject = new TLumoImageObject;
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
