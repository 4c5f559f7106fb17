#include "database/PictureDataBase.h"

void TPictureDataBase::ClearPictures() {
    PictureObjects.clear();
    FileNames.clear();
}

void TPictureDataBase::DeleteEntry(qsizetype Index) {
    if (Index < 0)
        return;
    if (size_t(Index) < PictureObjects.size())
        PictureObjects.erase(PictureObjects.begin() + Index);
    if (Index < FileNames.size())
        FileNames.removeAt(Index);
}
