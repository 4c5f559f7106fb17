/*
 * Checks the helpers that report file sizes and times, locate configuration and special folders,
 * and classify mounted volumes. Times come back in 100-nanosecond units counted from the FILETIME
 * epoch, and missing files give -1 or 0. The configuration folder can be redirected through an
 * environment variable, and it is created on demand. Drive kinds are decided from the device and
 * file system of a mount. The listed roots are then checked against this machine's real mounts.
 */
#include "platform/DriveRoots.h"
#include "platform/FileInfo.h"
#include "platform/SpecialFolders.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

TEST(FileInfo, SizeAndLastWriteTimeAtFullPrecision) {
    QTemporaryDir dir;
    // The non-ASCII name makes sure the helpers pass paths through the file-name encoding.
    const QString name = dir.path() + "/f\u00e9.bin";
    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1234, 'x'));
    }
    EXPECT_EQ(FileSizeOf(name), 1234);
    EXPECT_EQ(FileSizeOf(dir.path() + "/missing"), -1);
    EXPECT_EQ(FileSizeOf(QString()), -1);
    EXPECT_EQ(FileLastWriteTime(dir.path() + "/missing"), 0u);

    // 2021-01-01 00:00:00.1234567 UTC; ext4 keeps nanoseconds, FILETIME keeps 100 ns.
    timespec times[2] = {{1609459200, 123456789}, {1609459200, 123456789}};
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(name).constData(), times, 0), 0);
    // Traced: 1609459200 s times 10^7 is 16094592000000000, plus the epoch offset
    // 116444736000000000 gives 132539328000000000. Then 123456789 ns divided by 100 is 1234567,
    // with the last two digits dropped, giving 132539328001234567.
    EXPECT_EQ(FileLastWriteTime(name), 132539328001234567ull);
    // Unix time zero maps to the FILETIME epoch offset, which is the base added in the trace
    // above.
    EXPECT_EQ(FileTimeFromUnix(0, 0), 116444736000000000ull);
}

TEST(FileInfo, SamePathIsExactOnLinux) {
    EXPECT_TRUE(SamePath("/a/B.jpg", "/a/B.jpg"));
    // Differing only in case is enough to make two paths different.
    EXPECT_FALSE(SamePath("/a/B.jpg", "/a/b.jpg"));
}

TEST(SpecialFolders, ConfigFolderIsCreatedAndOverridable) {
    QTemporaryDir dir;
    const QString target = dir.path() + "/deep/er/config";
    // The override names a folder three levels below an existing one, so the folder must be
    // created with all its parents.
    qputenv("LOOKWISE_CONFIG_DIR", QFile::encodeName(target));
    const QString folder = ConfigFolder();
    qunsetenv("LOOKWISE_CONFIG_DIR");
    // The folder is returned with a trailing slash.
    EXPECT_EQ(folder, target + "/");
    EXPECT_TRUE(QDir(target).exists());
    qputenv("LOOKWISE_CONFIG_DIR", QFile::encodeName(target));
    // The file name is taken from the running test executable.
    EXPECT_EQ(ConfigFileName(), target + "/test_platform.ini"); // named after the executable
    qunsetenv("LOOKWISE_CONFIG_DIR");

    // A folder that cannot be created gives the empty string.
    QFile blocker(dir.path() + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A path below a regular file can never become a folder.
    qputenv("LOOKWISE_CONFIG_DIR", QFile::encodeName(dir.path() + "/file/sub"));
    EXPECT_EQ(ConfigFolder(), QString());
    qunsetenv("LOOKWISE_CONFIG_DIR");

    EXPECT_FALSE(SpecialFolderPath(CSIDL_PERSONAL).isEmpty());
    EXPECT_FALSE(SpecialFolderPath(CSIDL_MYPICTURES).endsWith('/'));
    // An id with no mapped folder gives the empty string rather than a fallback.
    EXPECT_TRUE(SpecialFolderPath(0x7777).isEmpty());
}

TEST(DriveRoots, KindsOfMountedVolumes) {
    const struct {
        const char* device;
        const char* fs;
        bool removable;
        bool isDrive;
        TMediaTypes type;
    } cases[] = {
        {"/dev/sda1", "ext4", false, true, mtDRIVE_FIXED},
        {"/dev/nvme0n1p2", "btrfs", false, true, mtDRIVE_FIXED},
        {"/dev/sdb1", "vfat", true, true, mtDRIVE_REMOVABLE},
        {"/dev/sr0", "iso9660", false, true, mtDRIVE_CDROM},
        {"server:/export", "nfs4", false, true, mtDRIVE_REMOTE},
        {"//server/share", "cifs", false, true, mtDRIVE_REMOTE},
        {"tmpfs", "tmpfs", false, true, mtDRIVE_RAMDISK},
        {"/dev/loop3", "squashfs", false, false, mtDRIVE_FIXED},
        {"/dev/loop0", "ext4", false, false, mtDRIVE_FIXED},
        {"overlay", "overlay", false, false, mtDRIVE_FIXED},
        {"/dev/fuse", "fuse.gvfsd-fuse", false, false, mtDRIVE_FIXED},
        {"proc", "proc", false, false, mtDRIVE_FIXED},
    };
    for (const auto& c : cases) {
        TMountedVolume v;
        v.Device = c.device;
        v.FileSystem = c.fs;
        v.Removable = c.removable;
        // The type is preset to fixed so that cases returning false leave a known value; the type
        // is compared only when the mount counts as a drive.
        TMediaTypes type = mtDRIVE_FIXED;
        EXPECT_EQ(DriveTypeOf(v, type), c.isDrive) << c.device;
        if (c.isDrive) {
            EXPECT_EQ(type, c.type) << c.device;
        }
    }
    // Whatever this machine mounts, each root listed is a folder of its own file system.
    const QStringList roots = DriveRoots(MediaTypeBit(mtDRIVE_FIXED));
    QSet<dev_t> devices;
    for (const QString& r : roots) {
        struct stat st {};
        ASSERT_EQ(stat(QFile::encodeName(r).constData(), &st), 0) << qPrintable(r);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        // A second root with the same device id would mean a file system was listed twice.
        EXPECT_FALSE(devices.contains(st.st_dev)) << qPrintable(r);
        devices.insert(st.st_dev);
    }
}
