/*
 * Runs thumbnail jobs on a set of lower-priority worker threads that share one deque guarded by
 * FLock. AddWork queues at the back and AddUrgentWork at the front. Each worker sleeps on FWork
 * until the front job may start, then runs the callback outside the lock and is counted in
 * FRunning while it does. FIdle is signalled whenever the queue is empty and nothing runs, which
 * is what WaitIdle waits for.
 */
#include "review/PictureLoaderPool.h"

#include "platform/WorkerThread.h"

#include <chrono>

class TPictureLoaderPool::TLoader : public TWorkerThread {
public:
    explicit TLoader(TPictureLoaderPool& Pool)
        : TWorkerThread(TThreadPriority::Lower), FPool(Pool) {}

protected:
    void Execute() override { FPool.WorkerLoop(*this); }

private:
    TPictureLoaderPool& FPool;
};

TPictureLoaderPool::TPictureLoaderPool(int32_t ThreadCount, TCallback Callback,
                                       std::function<bool()> Gate)
    : FCallback(std::move(Callback)), FGate(std::move(Gate)) {
    // At least one worker is started, even for a zero or negative count.
    for (int32_t i = 0; i < std::max(ThreadCount, 1); ++i)
        FThreads.push_back(StartWorker<TLoader>(*this));
}

TPictureLoaderPool::~TPictureLoaderPool() {
    Stop();
}

void TPictureLoaderPool::Stop() {
    {
        // FStopping and Terminate are set under the lock, so a worker cannot miss them between
        // checking its wait predicate and going to sleep.
        std::lock_guard<std::mutex> lock(FLock);
        FStopping = true;
        for (auto& t : FThreads)
            t->Terminate();
    }
    FWork.notify_all();
    for (auto& t : FThreads)
        t->WaitFor();
    std::lock_guard<std::mutex> lock(FLock);
    // Jobs still queued after every worker has returned are discarded, and FIdle is woken so
    // WaitIdle callers return.
    FJobs.clear();
    FIdle.notify_all();
}

bool TPictureLoaderPool::Runnable() const {
    if (FJobs.empty())
        return false;
    // Only the front job is judged. An urgent (Reload) job passes the gate, but an ordinary front
    // job held back by a closed gate also holds back every job behind it. This is called with
    // FLock held, so the gate runs under the lock.
    return FJobs.front().Reload || !FGate || FGate();
}

void TPictureLoaderPool::WorkerLoop(TLoader& Worker) {
    for (;;) {
        TPictureLoaderThreadWork job;
        {
            std::unique_lock<std::mutex> lock(FLock);
            FWork.wait(lock, [&] { return Worker.Terminated() || Runnable(); });
            if (Worker.Terminated())
                return;
            job = std::move(FJobs.front());
            FJobs.pop_front();
            // Counted before the lock is released, so WorkToDo and WaitIdle never see a job that
            // is neither queued nor running.
            ++FRunning;
        }
        try {
            FCallback(job);
        } catch (...) {
            // A job that fails delivers nothing; the pool goes on.
        }
        {
            std::lock_guard<std::mutex> lock(FLock);
            --FRunning;
            if (FRunning == 0 && FJobs.empty())
                FIdle.notify_all();
        }
    }
}

void TPictureLoaderPool::AddWork(TPictureLoaderThreadWork Job) {
    {
        std::lock_guard<std::mutex> lock(FLock);
        if (FStopping)
            return;
        FJobs.push_back(std::move(Job));
    }
    FWork.notify_one();
}

void TPictureLoaderPool::AddUrgentWork(TPictureLoaderThreadWork Job) {
    // Marking the job Reload lets it pass a closed gate in Runnable.
    Job.Reload = true;
    {
        std::lock_guard<std::mutex> lock(FLock);
        if (FStopping)
            return;
        FJobs.push_front(std::move(Job));
    }
    FWork.notify_one();
}

int32_t TPictureLoaderPool::DropPendingWork() {
    std::lock_guard<std::mutex> lock(FLock);
    const int32_t dropped = int32_t(FJobs.size());
    FJobs.clear();
    // While jobs still run, FIdle fires later, when the last running job finishes.
    if (FRunning == 0)
        FIdle.notify_all();
    return dropped;
}

void TPictureLoaderPool::Wake() {
    // Taking the lock orders this with a worker that is checking the gate.
    { std::lock_guard<std::mutex> lock(FLock); }
    FWork.notify_all();
}

int32_t TPictureLoaderPool::WorkToDo() const {
    std::lock_guard<std::mutex> lock(FLock);
    return int32_t(FJobs.size()) + FRunning;
}

bool TPictureLoaderPool::WaitIdle(int32_t TimeoutMs) {
    std::unique_lock<std::mutex> lock(FLock);
    return FIdle.wait_for(lock, std::chrono::milliseconds(TimeoutMs),
                          [&] { return FJobs.empty() && FRunning == 0; });
}
