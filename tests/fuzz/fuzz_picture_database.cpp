// Feeds arbitrary bytes to the picture database reader as a .lkwdb file, read the way the
// program reads it: mapped, with the pictures taken in place. Every input must end in a read or
// in one of the reader's refusals, never in a crash or a runaway allocation, and with exactly
// what the plain reader over the container's frame tree gives for the same bytes.

#include "../database/ReferencePictureDataBase.h"
#include "database/PictureDataBase.h"
#include "database/PictureDataBaseFile.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    // The input as a file in memory. A file on disk rewritten in place for every input made
    // ext4 write it out to the disk each time, which held this target at about 200 runs a
    // second.
    static const int Fd = memfd_create("fuzz_picture_database", MFD_CLOEXEC);
    static const QString FileName = QStringLiteral("/proc/self/fd/%1").arg(Fd);
    if (Fd < 0 || ftruncate(Fd, 0) != 0 || (Size > 0 && pwrite(Fd, Data, Size, 0) != ssize_t(Size)))
        return 0;
    // Any size, then the size the window would ask for.
    for (int32_t needed : {0, 50}) {
        const TPictureDataBaseOutcome read =
            ReadOutcome(ReadPictureDataBase, FileName, needed, needed);
        const TPictureDataBaseOutcome reference =
            ReadOutcome(ReferenceReadPictureDataBase, FileName, needed, needed);
        if (!(read == reference)) {
            std::fprintf(stderr, "readers disagree: \"%s\" / \"%s\", %zu / %zu entries\n",
                         qPrintable(read.Error), qPrintable(reference.Error), read.Entries.size(),
                         reference.Entries.size());
            std::abort();
        }
    }
    return 0;
}
