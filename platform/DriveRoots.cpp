/*
 * Lists the root folders of mounted volumes, sorted into drive kinds. DriveRoots asks Qt for the
 * mounted volumes and reads from sysfs whether each block device is removable. DriveTypeOf then
 * classifies each volume by its file system type and device name. Only volumes whose kinds have
 * their bits set in Types are kept, and a mount point is dropped when it lies on a device already
 * listed.
 */
#include "platform/DriveRoots.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>

#include <sys/stat.h>

namespace {

bool IsRemovableBlockDevice(const QString& Device) {
    // /dev/sdb1 -> /sys/class/block/sdb1 -> .../sdb/removable (partitions have no own file).
    if (!Device.startsWith(QLatin1String("/dev/")))
        return false;
    // Resolving links turns a name such as a /dev/disk/by-uuid entry into the kernel name, such as
    // sdb1, that sysfs uses.
    const QString name = QFileInfo(Device).canonicalFilePath().section(QLatin1Char('/'), -1);
    if (name.isEmpty())
        return false;
    // The first file that opens decides. When neither opens, the device counts as not removable.
    for (const QString& candidate :
         {QStringLiteral("/sys/class/block/%1/removable").arg(name),
          QStringLiteral("/sys/class/block/%1/../removable").arg(name)}) {
        QFile f(candidate);
        if (f.open(QIODevice::ReadOnly))
            return f.readAll().trimmed() == "1";
    }
    return false;
}

} // namespace

bool DriveTypeOf(const TMountedVolume& Volume, TMediaTypes& Type) {
    const QString fs = Volume.FileSystem.toLower();
    static const QStringList ramDisks = {QStringLiteral("tmpfs"), QStringLiteral("ramfs"),
                                         QStringLiteral("devtmpfs")};
    static const QStringList remotes = {
        QStringLiteral("nfs"),  QStringLiteral("nfs4"),  QStringLiteral("cifs"),
        QStringLiteral("smb3"), QStringLiteral("smbfs"), QStringLiteral("9p"),
        QStringLiteral("afs"),  QStringLiteral("ceph"),  QStringLiteral("fuse.sshfs")};
    static const QStringList opticals = {QStringLiteral("iso9660"), QStringLiteral("udf")};
    if (ramDisks.contains(fs)) {
        Type = mtDRIVE_RAMDISK;
        return true;
    }
    // The prefix also takes nfs variants that are not in the list.
    if (remotes.contains(fs) || fs.startsWith(QLatin1String("nfs"))) {
        Type = mtDRIVE_REMOTE;
        return true;
    }
    if (opticals.contains(fs)) {
        Type = mtDRIVE_CDROM;
        return true;
    }
    // Everything else must be a real local block device: no loop images, overlays, squashfs
    // snapshots or user-space file systems.
    if (!Volume.Device.startsWith(QLatin1String("/dev/")) ||
        Volume.Device.startsWith(QLatin1String("/dev/loop")) || fs == QLatin1String("overlay") ||
        fs == QLatin1String("squashfs") || fs.startsWith(QLatin1String("fuse")))
        return false;
    Type = Volume.Removable ? mtDRIVE_REMOVABLE : mtDRIVE_FIXED;
    return true;
}

QStringList DriveRoots(TMediaTypesSet Types) {
    QStringList roots;
    QSet<dev_t> devices;
    const QList<QStorageInfo> volumes = QStorageInfo::mountedVolumes();
    for (const QStorageInfo& v : volumes) {
        if (!v.isValid() || !v.isReady())
            continue;
        TMountedVolume volume;
        volume.RootPath = v.rootPath();
        volume.Device = QString::fromLocal8Bit(v.device());
        volume.FileSystem = QString::fromLatin1(v.fileSystemType());
        volume.Removable = IsRemovableBlockDevice(volume.Device);
        TMediaTypes type;
        // Types is a bit set: mtDRIVE_FIXED is value 1, so a set of only fixed drives is 0b10, and
        // MediaTypeBit(mtDRIVE_FIXED) & Types is nonzero.
        if (!DriveTypeOf(volume, type) || !(Types & MediaTypeBit(type)))
            continue;
        // Bind mounts show one file system several times (and may mount single files); each
        // file system is walked once.
        struct stat st {};
        // The st_dev of the root names the file system this mount shows and is the key of the
        // once-per-file-system rule.
        if (stat(QFile::encodeName(volume.RootPath).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue;
        // The first mount in Qt's list wins, so a later bind mount of the same file system adds
        // nothing.
        if (devices.contains(st.st_dev))
            continue;
        devices.insert(st.st_dev);
        roots.append(volume.RootPath);
    }
    return roots;
}
