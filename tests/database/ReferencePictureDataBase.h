/*
 * ReferencePictureDataBaseBytes builds the whole container as a frame tree in memory and
 * serializes it in one call. ReferenceReadPictureDataBase loads the file completely and walks the
 * same frame names back into the caller's arrays. It throws EPictureDataBaseError for every file
 * it rejects. ReadOutcome runs any reader with that signature, keeps its error text, records each
 * returned object's fields into a TPictureDataBaseOutcome and frees the objects, so the results of
 * two readers can be compared with ==. The writer's minor version and frame names are exactly what
 * the reader requires.
 */
#pragma once
// The picture database file the plain way, as a frame tree in the storage container held whole:
// written, the bytes the streaming writer must reproduce exactly; read, the outcome the reader
// that takes the pictures in place from the mapped file must give for every file.

#include "database/PictureDataBaseFile.h"
#include "database/StorageStream.h"
#include "search/SearchTypes.h"

#include <QByteArray>
#include <QString>

#include <cstring>

// Precondition: PictureObjects holds at least FileNames.size() entries, each with a non-null
// ImageObject, because entry i reads both arrays at the same index.
inline QByteArray ReferencePictureDataBaseBytes(const QString& DataBaseName,
                                                const TFileNames& FileNames,
                                                const TPictureObjects& PictureObjects,
                                                int32_t Width, int32_t Height,
                                                const QString& RootFolder) {
    TStorageStream ss(QStringLiteral("LKWD"));
    // The reader refuses any minor version below 2, so this value is what makes the written file
    // acceptable to it.
    ss.MinorVersion = 2;
    ss.SetText(QStringLiteral("Database name"), DataBaseName);
    ss.SetText(QStringLiteral("Root folder"), RootFolder);
    ss.SetInteger32(QStringLiteral("Picture width"), Width);
    ss.SetInteger32(QStringLiteral("Picture height"), Height);
    // The count comes from FileNames alone; the reader trusts it only as far as the "Pictures"
    // frame really holds entries.
    ss.SetInteger32(QStringLiteral("Pictures count"), int32_t(FileNames.size()));
    TStorageStreamFrame* pictures = ss.AddFrame(QStringLiteral("Pictures"));
    for (qsizetype i = 0; i < FileNames.size(); ++i) {
        const TLumoObject& o = PictureObjects[size_t(i)];
        const TBitmap32& b = o.ImageObject->Bitmap;
        // Each entry is named by its decimal index ("0", "1", ...); the reader takes entries by
        // position and searches by this name only when that position holds another ID.
        TStorageStreamFrame* entry = pictures->AddFrame(QString::number(i));
        entry->AddFrame(QStringLiteral("File name"))->SetText(FileNames[i]);
        // ByteSize() raw pixel bytes taken from the bitmap's in-place buffer; the bitmap's
        // dimensions travel only in the processed width and height frames.
        entry->AddFrame(QStringLiteral("Bitmap"))
            ->SetBytes(QByteArray(reinterpret_cast<const char*>(b.Bits.InPlace()),
                                  qsizetype(b.ByteSize())));
        entry->AddFrame(QStringLiteral("Original width"))->SetInteger32(o.OriginalDimensions.Width);
        entry->AddFrame(QStringLiteral("Original height"))
            ->SetInteger32(o.OriginalDimensions.Height);
        entry->AddFrame(QStringLiteral("Processed width"))
            ->SetInteger32(o.ProcessedDimensions.Width);
        entry->AddFrame(QStringLiteral("Processed height"))
            ->SetInteger32(o.ProcessedDimensions.Height);
        entry->AddFrame(QStringLiteral("File last modified ft"))
            ->SetIntegerU64(o.FileLastModifiedTFileTime);
    }
    TMemoryStream out;
    // Any save result other than ssrSuccess yields an empty array rather than partial bytes.
    if (ss.SaveToStream(out, true, false) != ssrSuccess)
        return {};
    return out.Bytes();
}

inline bool ReferenceReadPictureDataBase(const QString& FileName, QString& DataBaseName,
                                         TFileNames& FileNames, TPictureObjects& PictureObjects,
                                         int32_t NeededWidth, int32_t NeededHeight,
                                         QString& RootFolder, int32_t& Width, int32_t& Height,
                                         const TPictureDataBaseProgress& Progress) {
    // Throws instead of returning, so every call below ends the read; the message names what
    // failed and the file.
    auto Damaged = [](const QString& File, const QString& What) {
        throw EPictureDataBaseError(QStringLiteral("Picture database file is damaged (") + What +
                                    QStringLiteral("): ") + File);
    };
    // Blank means every character is at or below U+0020, so an empty name, spaces or control
    // characters all count.
    auto IsBlank = [](const QString& Text) {
        for (QChar c : Text)
            if (c.unicode() > 0x20)
                return false;
        return true;
    };
    TStorageStream ss(QStringLiteral("LKWD"));
    // The open filter gets the same four-character identifier the container is built with.
    std::memcpy(ss.OpenFilterID.data(), "LKWD", 4);
    // A load failure is reported through the result text for its code, not through Damaged.
    const int32_t code = ss.LoadFromFile(FileName, true);
    if (code != ssrSuccess)
        throw EPictureDataBaseError(StorageStreamResultText(code));

    Width = ss.GetInteger32(QStringLiteral("Picture width"));
    Height = ss.GetInteger32(QStringLiteral("Picture height"));
    // The version is checked only after width and height are read, so a rejected old file has
    // still set the caller's Width and Height.
    if (ss.MinorVersion < 2)
        throw EPictureDataBaseError(
            QStringLiteral("Picture database version is not supported, please re-create this "
                           "picture database: ") +
            FileName);
    // Zero for both needed sides accepts any stored size; otherwise both must match, e.g. needing
    // 64 x 0 against a stored 64 x 64 throws because the height differs.
    if ((NeededWidth != 0 || NeededHeight != 0) && (Width != NeededWidth || Height != NeededHeight))
        throw EPictureDataBaseError(
            QStringLiteral("Needed and picture database dimensions do not match. Dimensions "
                           "used in the database are ") +
            QString::number(Width) + QStringLiteral(" x ") + QString::number(Height));

    DataBaseName = ss.GetText(QStringLiteral("Database name"));
    if (IsBlank(DataBaseName))
        DataBaseName = QString::fromLatin1(UnnamedPictureDataBase);
    RootFolder = ss.GetText(QStringLiteral("Root folder"));

    const int32_t count = ss.GetInteger32(QStringLiteral("Pictures count"));
    if (count < 0)
        Damaged(FileName, QStringLiteral("negative pictures count"));
    TStorageStreamFrame* pictures = ss.FindFrame(QStringLiteral("Pictures"));
    // The arrays are never sized past the entries the file holds, whatever count it claims.
    const int64_t present = pictures ? int64_t(pictures->Frames.size()) : 0;
    // Example: a file claiming 5 pictures whose "Pictures" frame holds 3 entries gets arrays of 3,
    // and the loop then throws at entry 3. A missing "Pictures" frame gives arrays of 0.
    const int32_t sized = int32_t(std::min<int64_t>(count, present));
    FileNames.resize(sized);
    // Clearing first makes every object start fresh instead of keeping anything from the caller's
    // earlier contents.
    PictureObjects.clear();
    PictureObjects.resize(size_t(sized));

    for (int32_t i = 0; i < count; ++i) {
        if (!pictures || present < int64_t(i) + 1)
            Damaged(FileName, QStringLiteral("entry %1 of %2 is missing").arg(i).arg(count));
        const QString id = QString::number(i);
        // Position i is tried first; only a mismatched ID costs a search by name.
        TStorageStreamFrame* entry = pictures->Frames[size_t(i)].get();
        if (entry->ID != id)
            entry = pictures->FindFrame(id);
        if (!entry)
            Damaged(FileName, QStringLiteral("entry %1 of %2 is missing").arg(i).arg(count));

        FileNames[i] = entry->GetText(QStringLiteral("File name"));
        // Progress gets the current index and count - 1 as the last index; a false answer ends the
        // read with false, leaving the names and objects already filled in place.
        if (Progress && !Progress(0, i, count - 1, FileNames[i]))
            return false;

        TLumoObject& o = PictureObjects[size_t(i)];
        TStorageStreamFrame* bitmap = entry->FindFrame(QStringLiteral("Bitmap"));
        if (!bitmap)
            Damaged(FileName, QStringLiteral("entry %1 has no bitmap").arg(i));
        const int32_t w = entry->GetInteger32(QStringLiteral("Processed width"));
        const int32_t h = entry->GetInteger32(QStringLiteral("Processed height"));
        const int64_t payload = bitmap->PayloadSize();
        // A bitmap larger than its payload is refused rather than invented. Compared by
        // division: the product of two stored sides can exceed 64 bits.
        const bool fits = w >= 0 && h >= 0 && (w == 0 || h == 0 || int64_t(w) <= payload / 4 / h);
        // needed stays 0 for a zero side, so such a bitmap is sized but no bytes are copied.
        const int64_t needed = fits && w > 0 && h > 0 ? int64_t(w) * int64_t(h) * 4 : 0;
        if (!fits)
            Damaged(FileName, QStringLiteral("the bitmap of entry %1 does not fit its %2 x %3 "
                                             "dimensions")
                                  .arg(i)
                                  .arg(w)
                                  .arg(h));
        // The image object is created only after the fit check, so an entry that throws leaves its
        // object without an image.
        o.ImageObject = std::make_unique<TLumoImageObject>();
        o.ImageObject->Bitmap.SetSize(w, h);
        if (needed > 0) {
            // Only the first w * h * 4 payload bytes are copied; any further payload bytes are
            // ignored.
            const QByteArray bytes = bitmap->Payload();
            std::memcpy(o.ImageObject->Bitmap.Bits.data(), bytes.constData(), size_t(needed));
        }
        o.OriginalDimensions = {entry->GetInteger32(QStringLiteral("Original width")),
                                entry->GetInteger32(QStringLiteral("Original height"))};
        o.ProcessedDimensions = {w, h};
        o.FileLastModifiedTFileTime = entry->GetIntegerU64(QStringLiteral("File last modified ft"));
    }
    return true;
}

// Everything a read gives back, so that two readers can be compared.
struct TPictureDataBaseOutcome {
    // One object's state after a read; the file name and user pointers are recorded only as null
    // or not null.
    struct TEntry {
        bool HasImage = false;
        int32_t Width = 0, Height = 0;
        std::vector<uint32_t> Pixels;
        TLumoDimensions Original, Processed;
        uint64_t LastModified = 0;
        bool FileNameNil = true, UserNil = true;
        bool operator==(const TEntry& o) const {
            return HasImage == o.HasImage && Width == o.Width && Height == o.Height &&
                   Pixels == o.Pixels && Original.Width == o.Original.Width &&
                   Original.Height == o.Original.Height && Processed.Width == o.Processed.Width &&
                   Processed.Height == o.Processed.Height && LastModified == o.LastModified &&
                   FileNameNil == o.FileNameNil && UserNil == o.UserNil;
        }
    };
    // Returned stays false when the reader threw.
    bool Returned = false;
    QString Error;
    QString Name, Root;
    // Width and Height start at -1 so a reader that throws before storing them differs from one
    // that stored 0.
    int32_t Width = -1, Height = -1;
    TFileNames Names;
    std::vector<TEntry> Entries;
    bool operator==(const TPictureDataBaseOutcome& o) const {
        return Returned == o.Returned && Error == o.Error && Name == o.Name && Root == o.Root &&
               Width == o.Width && Height == o.Height && Names == o.Names && Entries == o.Entries;
    }
};

// Reader must take the same arguments as ReferenceReadPictureDataBase; it is always called without
// a progress callback.
template <class TReader>
TPictureDataBaseOutcome ReadOutcome(TReader Reader, const QString& File, int32_t NeededWidth,
                                    int32_t NeededHeight) {
    TPictureDataBaseOutcome out;
    TPictureObjects objects;
    try {
        out.Returned = Reader(File, out.Name, out.Names, objects, NeededWidth, NeededHeight,
                              out.Root, out.Width, out.Height, nullptr);
    } catch (const EPictureDataBaseError& e) {
        out.Error = e.Message();
    }
    // Objects are recorded even after a throw, so two readers must also agree on how far they
    // filled the array before failing.
    for (TLumoObject& o : objects) {
        TPictureDataBaseOutcome::TEntry e;
        e.HasImage = o.ImageObject != nullptr;
        if (o.ImageObject) {
            const TBitmap32& b = o.ImageObject->Bitmap;
            e.Width = b.Width;
            e.Height = b.Height;
            e.Pixels = b.Bits;
        }
        e.Original = o.OriginalDimensions;
        e.Processed = o.ProcessedDimensions;
        e.LastModified = o.FileLastModifiedTFileTime;
        e.FileNameNil = o.FileName == nullptr;
        e.UserNil = o.User == nullptr;
        out.Entries.push_back(std::move(e));
        // Each object is freed once its fields are recorded.
        LumoFreeObject(o);
    }
    return out;
}
