#include "database/PictureDataBase.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Freeing hundreds of thousands of small blocks leaves the heap's pages with the process;
// trimming hands every free page back.
void ReleaseFreedMemory(size_t Freed) {
#if defined(__GLIBC__)
    if (Freed >= 10000)
        malloc_trim(0);
#else
    (void)Freed;
#endif
}

} // namespace

void TPictureDataBase::ClearPictures() {
    const size_t freed = PictureObjects.size();
    PictureObjects = TPictureObjects();
    FileNames = TFileNames();
    ReleaseFreedMemory(freed);
}

qsizetype
TPictureDataBase::RemoveEntries(const std::function<bool(const QString& FileName)>& Remove) {
    TFileNames names;
    TPictureObjects pictures;
    names.reserve(FileNames.size());
    pictures.reserve(PictureObjects.size());
    qsizetype removed = 0;
    for (qsizetype i = 0; i < FileNames.size(); ++i) {
        const bool picture = size_t(i) < PictureObjects.size();
        if (Remove(FileNames.at(i))) {
            ++removed;
            continue;
        }
        names.append(FileNames.at(i));
        if (picture)
            pictures.push_back(std::move(PictureObjects[size_t(i)]));
    }
    // Pictures beyond the file names have no entry to judge them by and stay.
    for (size_t i = size_t(FileNames.size()); i < PictureObjects.size(); ++i)
        pictures.push_back(std::move(PictureObjects[i]));
    FileNames = std::move(names);
    PictureObjects = std::move(pictures);
    return removed;
}
