// Feeds arbitrary bytes to the picture database reader as a .lkwdb file: every input must end
// in a read or in one of the reader's refusals, never in a crash or a runaway allocation.

#include "database/PictureDataBase.h"
#include "database/PictureDataBaseFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    // One file per process, so parallel fuzzing jobs do not read each other's inputs.
    static const QString FileName =
        QDir::tempPath() + QStringLiteral("/fuzz_picture_database_%1.lkwdb").arg(getpid());
    {
        QFile file(FileName);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(Data), qint64(Size));
    }
    // Any size, then the size the window would ask for.
    for (int32_t needed : {0, 50}) {
        QString name, root;
        TFileNames names;
        TPictureObjects objects;
        int32_t width = 0, height = 0;
        try {
            ReadPictureDataBase(FileName, name, names, objects, needed, needed, root, width, height,
                                nullptr);
        } catch (const EPictureDataBaseError&) {
        }
    }
    return 0;
}
