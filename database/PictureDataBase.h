#pragma once
// A named set of pictures resampled to one processing size, as read from and saved to a
// picture database file. Its PictureObjects own their image objects.

#include "search/SearchTypes.h"

#include <QString>

#include <functional>

class TPictureDataBase {
public:
    TPictureDataBase() = default;
    TPictureDataBase(const TPictureDataBase&) = delete;
    TPictureDataBase& operator=(const TPictureDataBase&) = delete;
    ~TPictureDataBase() { ClearPictures(); }

    // Releases every picture and empties both arrays; the name, file name, root folder and
    // dimensions stay. The memory of a large database goes back to the system, not only to
    // the heap.
    void ClearPictures();
    // Removes, in one pass that keeps the order of the rest, every entry whose file name
    // Remove picks; returns how many went.
    qsizetype RemoveEntries(const std::function<bool(const QString& FileName)>& Remove);

    QString FileName;
    QString DataBaseName;
    QString RootFolder;
    TLumoDimensions Dimensions;
    TFileNames FileNames;
    TPictureObjects PictureObjects;
};
