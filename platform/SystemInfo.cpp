/*
 * Reports processor count, physical memory and available memory from the C++ runtime, sysconf and
 * /proc/meminfo, each with a fallback when the system gives nothing.
 */
#include "platform/SystemInfo.h"

#include <QFile>

#include <thread>
#include <unistd.h>

int32_t ProcessorCount() {
    const unsigned n = std::thread::hardware_concurrency();
    // hardware_concurrency returns 0 when unknown, so at least 1 is reported.
    return n == 0 ? 1 : static_cast<int32_t>(n);
}

int64_t PhysicalMemoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0)
        return int64_t(1) << 30;
    // Multiplying in int64_t avoids overflowing long.
    return int64_t(pages) * pageSize;
}

int64_t AvailableMemory() {
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (!meminfo.open(QIODevice::ReadOnly))
        return -1;
    int64_t available = -1, swapFree = 0;
    for (const QByteArray& line : meminfo.readAll().split('\n')) {
        // "MemAvailable:   2048 kB" becomes fields "MemAvailable:", "2048", "kB", giving 2048 *
        // 1024 = 2097152 bytes.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2)
            continue;
        if (fields[0] == "MemAvailable:")
            available = fields[1].toLongLong() * 1024;
        else if (fields[0] == "SwapFree:")
            swapFree = fields[1].toLongLong() * 1024;
    }
    // Without a MemAvailable line the result is -1 even when free swap is known.
    return available < 0 ? -1 : available + swapFree;
}
