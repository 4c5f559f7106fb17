#pragma once
// The one thread class every worker derives from: a cooperative Terminated flag, a virtual
// Execute and WaitFor to join. A worker runs only as TWorker<T> (made by StartWorker), which
// starts the thread once T is fully built and, when destroyed, ends and joins it before any
// member of T goes: no subclass can forget the join.

#include <atomic>
#include <memory>
#include <thread>
#include <utility>

enum class TThreadPriority { Idle, Lower, Normal };

// Sets the calling thread's scheduling priority; Idle cannot be undone for that thread.
void SetCurrentThreadPriority(TThreadPriority Priority);

class TWorkerThread {
public:
    TWorkerThread(const TWorkerThread&) = delete;
    TWorkerThread& operator=(const TWorkerThread&) = delete;
    virtual ~TWorkerThread();

    void Terminate() { FTerminated.store(true, std::memory_order_relaxed); }
    bool Terminated() const { return FTerminated.load(std::memory_order_relaxed); }
    // Joins the thread; safe to call more than once and from the owner only.
    void WaitFor();
    bool Finished() const { return FFinished.load(std::memory_order_acquire); }

protected:
    explicit TWorkerThread(TThreadPriority Priority = TThreadPriority::Normal)
        : FPriority(Priority) {}
    virtual void Execute() = 0;

private:
    template <typename T> friend class TWorker;
    void Start();

    const TThreadPriority FPriority;
    std::thread FThread;
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FFinished{false};
};

// The running form of a worker class T: the most derived class, so its constructor starts the
// thread after T's and its destructor joins before T's members are destroyed.
template <typename T> class TWorker final : public T {
public:
    template <typename... Args> explicit TWorker(Args&&... A) : T(std::forward<Args>(A)...) {
        this->Start();
    }
    ~TWorker() override {
        this->Terminate();
        this->WaitFor();
    }
};

// Creates a worker of class T from T's constructor arguments; it runs at once.
template <typename T, typename... Args> std::unique_ptr<T> StartWorker(Args&&... A) {
    return std::make_unique<TWorker<T>>(std::forward<Args>(A)...);
}
