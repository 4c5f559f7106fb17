#pragma once
// The workers of a search's stages. Each claims the next index with one atomic increment of a
// shared counter, so work spreads over the threads by speed; each reports only through the
// shared counters and messages posted to the main thread. They run at idle priority, are
// started with StartWorker, and decrement their running counter exactly once on every way out.

#include "platform/WorkerThread.h"
#include "search/SearchShared.h"

#include <QString>

struct TLoadThreadParameters {
    int32_t ThreadNumber = 0;
    int32_t Step = 1; // the number of load threads
    TWorkerMessageQueue* TargetHandle = nullptr;
    bool DebugMode = false;
    QString DebugFileName; // the crash file, in debug mode
};

struct TCompareThreadParameters {
    int32_t ThreadNumber = 0;
    int32_t NoOfThreads = 1;
    int32_t Step = 1;
    TWorkerMessageQueue* TargetHandle = nullptr;
};

// Decodes and resamples one picture file into a new compare object at Parameters; a file that
// cannot be loaded gives an object without a usable bitmap.
TLumoObject LoadPictureFile(const QString& FileName, uint64_t LastWriteTime,
                            const TLumoLoadParameters& Parameters);

// A load stage: turns each claimed file of the stage's FileNames into its entry of the stage's
// PictureObjects. A subclass may keep entries that need no new load (a refresh does).
class TLoadThread : public TWorkerThread {
public:
    TLoadThread(TSearchShared& Shared, const TLoadThreadParameters& Parameters);

protected:
    void Execute() override;
    // Whether the entry needs loading, given the file's last-write time now; called without the
    // lock, by the only worker that claimed the entry. Every entry does here.
    virtual bool PrepareEntry(TLumoObject& Entry, uint64_t LastWriteTime);
    // Called under WorkLock after a loaded object was stored.
    virtual void EntryStored() {}

private:
    TSearchShared& FShared;
    TLoadThreadParameters FParameters;
};

// Stage 2: compares the search picture with each compare object and posts the matches.
class TCompareThread : public TWorkerThread {
public:
    TCompareThread(TSearchShared& Shared, const TCompareThreadParameters& Parameters);

protected:
    void Execute() override;

private:
    TSearchShared& FShared;
    TCompareThreadParameters FParameters;
};

// Publishing the compare progress every this many comparisons keeps the counter's cache line
// quiet.
constexpr int64_t CompareBatchSize = 64;
