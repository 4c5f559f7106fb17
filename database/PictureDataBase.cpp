#include "database/PictureDataBase.h"

void FreePictureObjectArray(TPictureObjects& Objects) {
    for (TLumoObject& o : Objects)
        LumoFreeObject(o);
    Objects.clear();
}

void TPictureDataBase::ClearPictures() {
    FreePictureObjectArray(PictureObjects);
    FileNames.clear();
}

void TPictureDataBase::DeleteEntry(qsizetype Index) {
    if (Index < 0)
        return;
    if (size_t(Index) < PictureObjects.size()) {
        LumoFreeObject(PictureObjects[size_t(Index)]);
        PictureObjects.erase(PictureObjects.begin() + Index);
    }
    if (Index < FileNames.size())
        FileNames.removeAt(Index);
}
