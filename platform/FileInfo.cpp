/*
 * Reads a file's size and modification time through stat, which follows links, and compares paths
 * by the build platform's rule.
 */
#include "platform/FileInfo.h"

#include "platform/FileNames.h"

#include <sys/stat.h>

namespace {
// Seconds from 1601-01-01 to 1970-01-01.
constexpr int64_t FileTimeEpochOffset = 11644473600LL;
} // namespace

int64_t FileSizeOf(const QString& FileName) {
    if (FileName.isEmpty())
        return -1;
    struct stat st {};
    if (stat(EncodeFileName(FileName).constData(), &st) != 0)
        return -1;
    return S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : 0;
}

uint64_t FileTimeFromUnix(int64_t Seconds, int64_t Nanoseconds) {
    // Seconds move to the 1601 epoch and become 100 ns ticks. For example, 1970-01-01 plus 0.5 s
    // gives 11644473600 * 10000000 + 5000000 = 116444736005000000. Times before 1601 clamp to 0.
    const int64_t ticks = (Seconds + FileTimeEpochOffset) * 10000000LL + Nanoseconds / 100;
    return ticks < 0 ? 0 : static_cast<uint64_t>(ticks);
}

uint64_t FileLastWriteTime(const QString& FileName) {
    if (FileName.isEmpty())
        return 0;
    struct stat st {};
    if (stat(EncodeFileName(FileName).constData(), &st) != 0)
        return 0;
    return FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
}

QString PathKey(const QString& Path) {
#if defined(_WIN32)
    // Case folding gives all case variants one key, matching the case-insensitive compare in
    // SamePath.
    return Path.toCaseFolded();
#else
    return Path;
#endif
}

bool SamePath(const QString& A, const QString& B) {
#if defined(_WIN32)
    return A.compare(B, Qt::CaseInsensitive) == 0;
#else
    return A == B;
#endif
}
