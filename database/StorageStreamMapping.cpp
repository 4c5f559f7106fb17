#include "database/StorageStreamMapping.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The mapped ranges the SIGBUS handler answers for. Plain atomics: the handler may run on any
// thread at any moment and must not take a lock.
struct TGuardSlot {
    std::atomic<bool> Used{false};
    std::atomic<uintptr_t> Begin{0};
    std::atomic<uintptr_t> End{0};
    std::atomic<bool> Damaged{false};
};
constexpr int GuardSlots = 256;
TGuardSlot Slots[GuardSlots];
// Set once any mapping was damaged, so the common case asks one flag instead of every slot.
std::atomic<bool> AnyDamaged{false};
uintptr_t PageSize = 4096;
struct sigaction PreviousBusAction {};
std::once_flag GuardInstalled;

// A page past the end of a file cut short while mapped: replaced by a page of zeros, so the
// reading instruction runs again and reads zeros. Faults elsewhere go where they went before.
void OnBusError(int Signal, siginfo_t* Info, void* Context) {
    const int savedErrno = errno;
    const uintptr_t at = reinterpret_cast<uintptr_t>(Info->si_addr);
    for (TGuardSlot& slot : Slots) {
        const uintptr_t begin = slot.Begin.load(std::memory_order_acquire);
        if (begin == 0 || at < begin || at >= slot.End.load(std::memory_order_acquire))
            continue;
        void* page = reinterpret_cast<void*>(at & ~(PageSize - 1));
        if (mmap(page, PageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) !=
            MAP_FAILED) {
            slot.Damaged.store(true, std::memory_order_release);
            AnyDamaged.store(true, std::memory_order_release);
            errno = savedErrno;
            return;
        }
    }
    errno = savedErrno;
    if ((PreviousBusAction.sa_flags & SA_SIGINFO) && PreviousBusAction.sa_sigaction) {
        PreviousBusAction.sa_sigaction(Signal, Info, Context);
        return;
    }
    if (!(PreviousBusAction.sa_flags & SA_SIGINFO) && PreviousBusAction.sa_handler != SIG_DFL &&
        PreviousBusAction.sa_handler != SIG_IGN) {
        PreviousBusAction.sa_handler(Signal);
        return;
    }
    // The default action: the faulting instruction runs again and ends the process as it would
    // have without this handler.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(SIGBUS, &fallback, nullptr);
}

void InstallGuard() {
    PageSize = uintptr_t(sysconf(_SC_PAGESIZE));
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &PreviousBusAction);
}

int ClaimSlot() {
    for (int i = 0; i < GuardSlots; ++i) {
        bool free = false;
        if (Slots[i].Used.compare_exchange_strong(free, true))
            return i;
    }
    return -1;
}

bool ReadWhole(int Fd, uint8_t* Into, int64_t Size) {
    int64_t done = 0;
    while (done < Size) {
        const ssize_t n = pread(Fd, Into + done, size_t(Size - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

std::shared_ptr<const TStorageStreamMapping> TStorageStreamMapping::Open(const QString& FileName) {
    const int fd = open(QFile::encodeName(FileName).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    std::shared_ptr<TStorageStreamMapping> m(new TStorageStreamMapping);
    // Only regular files: a pipe or a device would block a reader or never end.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return nullptr;
    }
    m->FSize = int64_t(st.st_size);
    bool ok = true;
    if (m->FSize > 0) {
        std::call_once(GuardInstalled, InstallGuard);
        m->FGuard = ClaimSlot();
        if (m->FGuard >= 0) {
            void* at = mmap(nullptr, size_t(m->FSize), PROT_READ, MAP_PRIVATE, fd, 0);
            if (at == MAP_FAILED) {
                Slots[m->FGuard].Used.store(false);
                m->FGuard = -1;
                ok = false;
            } else {
                m->FData = static_cast<const uint8_t*>(at);
                m->FMappedLength = size_t(m->FSize);
                TGuardSlot& slot = Slots[m->FGuard];
                slot.Damaged.store(false);
                const uintptr_t begin = reinterpret_cast<uintptr_t>(at);
                slot.End.store(begin + ((m->FMappedLength + PageSize - 1) & ~(PageSize - 1)),
                               std::memory_order_release);
                slot.Begin.store(begin, std::memory_order_release);
            }
        } else {
            // Every guard slot in use: a copy in memory cannot be cut short by anyone.
            m->FCopy.resize(size_t(m->FSize));
            ok = ReadWhole(fd, m->FCopy.data(), m->FSize);
            m->FData = m->FCopy.data();
        }
    }
    close(fd);
    return ok ? m : nullptr;
}

TStorageStreamMapping::~TStorageStreamMapping() {
    if (FGuard < 0)
        return;
    TGuardSlot& slot = Slots[FGuard];
    slot.Begin.store(0, std::memory_order_release);
    slot.End.store(0, std::memory_order_release);
    munmap(const_cast<uint8_t*>(FData), FMappedLength);
    slot.Used.store(false, std::memory_order_release);
}

bool TStorageStreamMapping::Damaged() const {
    return FGuard >= 0 && Slots[FGuard].Damaged.load(std::memory_order_acquire);
}

TStorageStreamPrefault::TStorageStreamPrefault(const TStorageStreamMapping& Mapping,
                                               int64_t MinimumSize) {
    // With one processor the reader would only wait for it.
    if (!Mapping.Mapped() || Mapping.Size() < MinimumSize ||
        std::thread::hardware_concurrency() < 2)
        return;
    // One byte of every 64 KiB: a page fault maps the cached pages around it as well (64 KiB
    // by default), and touching every page would leave the reader behind. A page past the end
    // of a file cut short meanwhile goes through the SIGBUS guard like any reader's and marks
    // the mapping damaged.
    FThread = std::thread([this, Data = Mapping.Data(), Size = size_t(Mapping.Size())] {
        constexpr size_t Step = size_t(64) << 10;
        uint8_t sum = 0;
        for (size_t at = 0; at < Size && !FStop.load(std::memory_order_relaxed); at += Step)
            sum += *static_cast<const volatile uint8_t*>(Data + at);
        (void)sum;
    });
}

TStorageStreamPrefault::~TStorageStreamPrefault() {
    FStop.store(true, std::memory_order_relaxed);
    if (FThread.joinable())
        FThread.join();
}

void TStorageStreamPrefault::Finish() {
    if (FThread.joinable())
        FThread.join();
}

bool TStorageStreamMapping::DamagedAt(const void* Address) {
    if (!AnyDamaged.load(std::memory_order_acquire))
        return false;
    const uintptr_t at = reinterpret_cast<uintptr_t>(Address);
    for (const TGuardSlot& slot : Slots) {
        const uintptr_t begin = slot.Begin.load(std::memory_order_acquire);
        if (begin != 0 && at >= begin && at < slot.End.load(std::memory_order_acquire) &&
            slot.Damaged.load(std::memory_order_acquire))
            return true;
    }
    return false;
}
