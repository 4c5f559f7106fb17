#pragma once
// The one thread class every worker derives from: a cooperative Terminated flag, a virtual
// Execute, and WaitFor to join. The most-derived constructor calls Start() as its last step so
// Execute never runs on a half-built object.

#include <atomic>
#include <thread>

enum class TThreadPriority { Idle, Lower, Normal };

// Sets the calling thread's scheduling priority; Idle cannot be undone for that thread.
void SetCurrentThreadPriority(TThreadPriority Priority);

class TWorkerThread {
public:
    TWorkerThread() = default;
    TWorkerThread(const TWorkerThread&) = delete;
    TWorkerThread& operator=(const TWorkerThread&) = delete;
    virtual ~TWorkerThread();

    void Terminate() { FTerminated.store(true, std::memory_order_relaxed); }
    bool Terminated() const { return FTerminated.load(std::memory_order_relaxed); }
    // Joins the thread; safe to call more than once and from the owner only.
    void WaitFor();
    bool Finished() const { return FFinished.load(std::memory_order_acquire); }

protected:
    void Start(TThreadPriority Priority = TThreadPriority::Normal);
    virtual void Execute() = 0;

private:
    std::thread FThread;
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FFinished{false};
};
