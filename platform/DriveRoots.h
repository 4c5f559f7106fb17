#pragma once
// The "drives" of the machine: on Linux the mounted file systems, sorted into the drive kinds
// a walk of every drive can ask for.

#include <QString>
#include <QStringList>

#include <cstdint>

enum TMediaTypes : uint8_t {
    mtDRIVE_REMOVABLE,
    mtDRIVE_FIXED,
    mtDRIVE_REMOTE,
    mtDRIVE_CDROM,
    mtDRIVE_RAMDISK,
};

// A set of TMediaTypes, bit n standing for the value n.
using TMediaTypesSet = uint8_t;
constexpr TMediaTypesSet MediaTypeBit(TMediaTypes t) {
    return TMediaTypesSet(1u << t);
}

struct TMountedVolume {
    QString RootPath;
    QString Device;         // "/dev/vda1", "server:/share", "tmpfs", ...
    QString FileSystem;     // "ext4", "nfs4", "fuse.sshfs", ...
    bool Removable = false; // the block device reports removable media
};

// The drive kind of a mounted volume; false for pseudo file systems that are no drive at all.
bool DriveTypeOf(const TMountedVolume& Volume, TMediaTypes& Type);

// Root folders of the mounted volumes whose kind is in Types, one per device, in mount order.
QStringList DriveRoots(TMediaTypesSet Types);
