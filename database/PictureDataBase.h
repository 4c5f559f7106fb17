#pragma once
// A named set of pictures resampled to one processing size, as read from and saved to a
// picture database file. The object owns the image objects of its PictureObjects.

#include "search/SearchTypes.h"

#include <QString>

class TPictureDataBase {
public:
    TPictureDataBase() = default;
    TPictureDataBase(const TPictureDataBase&) = delete;
    TPictureDataBase& operator=(const TPictureDataBase&) = delete;
    ~TPictureDataBase() { ClearPictures(); }

    // Releases every image object in index order (failures swallowed), then empties both
    // arrays; the name, file name, root folder and dimensions stay.
    void ClearPictures();
    // Releases entry Index's image object and removes the entry from both arrays.
    void DeleteEntry(qsizetype Index);

    QString FileName;
    QString DataBaseName;
    QString RootFolder;
    TLumoDimensions Dimensions;
    TFileNames FileNames;
    TPictureObjects PictureObjects;
};

// Releases the image objects of a picture-object array and empties it, as the owner of the
// objects does; failures are swallowed so one bad entry cannot keep the rest alive.
void FreePictureObjectArray(TPictureObjects& Objects);
