#pragma once
// One comparison split by start row over one worker per processor, with a collector on the
// calling thread that merges the workers' progress and matches from its message queue.

#include "engine/LumoTypes.h"
#include "platform/MessageQueue.h"
#include "platform/WorkerThread.h"

#include <memory>
#include <vector>

class TLumoProcessThread : public TWorkerThread {
public:
    TLumoProcessThread(const TLumoObject& SearchIn, const TLumoObject& SearchFor,
                       const TLumoProcessParameters& Parameters, void* User, TPoint SearchStart,
                       int32_t SearchLength, TMessageQueue* TargetHWND, int32_t ID);
    ~TLumoProcessThread() override;

protected:
    void Execute() override;

private:
    TLumoObject FLumoObjectSearchIn;
    TLumoObject FLumoObjectSearchFor;
    TLumoProcessParameters FParameters;
    int32_t FID;
    void* FUser;
    TPoint FSearchStart;
    int32_t FSearchLength;
    TMessageQueue* FTargetHWND;
};

// One worker's matches on their way to the collector.
class TLumoThreadResult {
public:
    LongBool Success = LongFalse;
    int32_t MatchCount = 0;
    PLumoResultMatches Matches = nullptr;
};

class TLumoProcessThreadListenObject {
public:
    TLumoProcessThreadListenObject(TLumoStatusCallback StatusCallback, void* AUser);
    ~TLumoProcessThreadListenObject();

    // Handles every message waiting in the collector's queue.
    void DispatchMessages();
    TMessageQueue* Window() { return &FHWND; }

    std::vector<std::unique_ptr<TLumoProcessThread>> FThreads;
    int32_t FActiveThreads = 0;
    std::vector<double> FThreadProgresses;
    TLumoResult LumoResult;
    TLumoStatusCallback FStatusCallback;
    bool Ready = false;
    void* User;

private:
    void WindowProc(const TPostedMessage& Message);
    void ReceiveThreadProgress(const TPostedMessage& Message);
    void ReceiveThreadResult(const TPostedMessage& Message);
    void ReceiveThreadFinished(const TPostedMessage& Message);

    TMessageQueue FHWND;
};

// The parallel path of LumoProcessObjects, after its checks. Processors 0 asks the system.
int32_t LumoProcessParallel(const TLumoObject& SearchIn, const TLumoObject& SearchFor,
                            const TLumoProcessParameters& Parameters, TLumoResult& Result,
                            void* User, int32_t Processors = 0) noexcept;
