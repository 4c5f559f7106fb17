#include "platform/WorkerThread.h"

#include "platform/Logging.h"

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

void SetCurrentThreadPriority(TThreadPriority Priority) {
#if defined(__linux__)
    switch (Priority) {
    case TThreadPriority::Idle: {
        sched_param param{};
        param.sched_priority = 0;
        pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
        break;
    }
    case TThreadPriority::Lower:
        // Per-thread nice value: one step below normal.
        setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 1);
        break;
    case TThreadPriority::Normal:
        break;
    }
#else
    (void)Priority;
#endif
}

TWorkerThread::~TWorkerThread() {
    // TWorker has joined already; a joinable thread must never reach std::thread's destructor.
    Terminate();
    WaitFor();
}

void TWorkerThread::WaitFor() {
    if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id())
        FThread.join();
}

void TWorkerThread::Start() {
    FThread = std::thread([this] {
        SetCurrentThreadPriority(FPriority);
        // Failures inside a worker end only that worker.
        TSwallowedExceptions swallowed(lcPlatform, "worker thread");
        try {
            Execute();
        } catch (...) {
            swallowed.Swallowed();
        }
        FFinished.store(true, std::memory_order_release);
    });
}
