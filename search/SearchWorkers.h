#pragma once
// The workers of the two stages of a search. Each claims the next index with one atomic
// increment of a shared counter, so work spreads over the threads by speed; each reports only
// through the shared counters and messages posted to the main thread. Both run at idle
// priority and decrement their running counter exactly once on every way out.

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

// Stage 1: turns each file of SessionFileNames into its compare object.
class TLoadThread : public TWorkerThread {
public:
    TLoadThread(TSearchShared& Shared, const TLoadThreadParameters& Parameters);
    ~TLoadThread() override;

protected:
    void Execute() override;

private:
    TSearchShared& FShared;
    TLoadThreadParameters FParameters;
};

// Stage 2: compares the search picture with each compare object and posts the matches.
class TCompareThread : public TWorkerThread {
public:
    TCompareThread(TSearchShared& Shared, const TCompareThreadParameters& Parameters);
    ~TCompareThread() override;

protected:
    void Execute() override;

private:
    TSearchShared& FShared;
    TCompareThreadParameters FParameters;
};

// Publishing the compare progress every this many comparisons keeps the counter's cache line
// quiet.
constexpr int64_t CompareBatchSize = 64;
