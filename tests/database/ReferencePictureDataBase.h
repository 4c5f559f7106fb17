#pragma once
// The picture database file built the plain way, as a frame tree in the storage container that
// is then saved whole: the bytes the streaming writer must reproduce exactly.

#include "database/StorageStream.h"
#include "search/SearchTypes.h"

#include <QByteArray>
#include <QString>

inline QByteArray ReferencePictureDataBaseBytes(const QString& DataBaseName,
                                                const TFileNames& FileNames,
                                                const TPictureObjects& PictureObjects,
                                                int32_t Width, int32_t Height,
                                                const QString& RootFolder) {
    TStorageStream ss(QStringLiteral("LKWD"));
    ss.MinorVersion = 2;
    ss.SetText(QStringLiteral("Database name"), DataBaseName);
    ss.SetText(QStringLiteral("Root folder"), RootFolder);
    ss.SetInteger32(QStringLiteral("Picture width"), Width);
    ss.SetInteger32(QStringLiteral("Picture height"), Height);
    ss.SetInteger32(QStringLiteral("Pictures count"), int32_t(FileNames.size()));
    TStorageStreamFrame* pictures = ss.AddFrame(QStringLiteral("Pictures"));
    for (qsizetype i = 0; i < FileNames.size(); ++i) {
        const TLumoObject& o = PictureObjects[size_t(i)];
        const TBitmap32& b = o.ImageObject->Bitmap;
        TStorageStreamFrame* entry = pictures->AddFrame(QString::number(i));
        entry->AddFrame(QStringLiteral("File name"))->SetText(FileNames[i]);
        entry->AddFrame(QStringLiteral("Bitmap"))
            ->SetBytes(
                QByteArray(reinterpret_cast<const char*>(b.ScanLine(0)), qsizetype(b.ByteSize())));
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
    if (ss.SaveToStream(out, true, false) != ssrSuccess)
        return {};
    return out.Bytes();
}
