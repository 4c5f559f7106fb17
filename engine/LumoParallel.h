#pragma once
// One comparison split by start row over one worker per processor, with a collector on the
// calling thread that merges the workers' progress and matches from its message queue.

#include "engine/LumoMessages.h"
#include "engine/LumoTypes.h"
#include "platform/WorkerThread.h"

#include <memory>
#include <vector>

// One worker of a parallel comparison; the pictures are the caller's, who waits for it.
class TLumoProcessThread : public TWorkerThread {
public:
    TLumoProcessThread(const TLumoObject& SearchIn, const TLumoObject& SearchFor,
                       const TLumoProcessParameters& Parameters, void* User, TPoint SearchStart,
                       int32_t SearchLength, TLumoMessageQueue* TargetHWND, int32_t ID);

protected:
    void Execute() override;

private:
    const TLumoObject& FLumoObjectSearchIn;
    const TLumoObject& FLumoObjectSearchFor;
    TLumoProcessParameters FParameters;
    int32_t FID;
    void* FUser;
    TPoint FSearchStart;
    int32_t FSearchLength;
    TLumoMessageQueue* FTargetHWND;
};

class TLumoProcessThreadListenObject {
public:
    TLumoProcessThreadListenObject(TLumoStatusCallback StatusCallback, void* AUser);
    ~TLumoProcessThreadListenObject();

    // Handles every message waiting in the collector's queue.
    void DispatchMessages();
    TLumoMessageQueue* Window() { return &FHWND; }

    std::vector<std::unique_ptr<TLumoProcessThread>> FThreads;
    int32_t FActiveThreads = 0;
    std::vector<double> FThreadProgresses;
    TLumoResult LumoResult;
    TLumoStatusCallback FStatusCallback;
    bool Ready = false;
    void* User;

private:
    void WindowProc(const TLumoMessage& Message);
    void ReceiveThreadProgress(const TLumoMessage& Message);
    void ReceiveThreadResult(const TLumoMessage& Message);
    void ReceiveThreadFinished(const TLumoMessage& Message);

    TLumoMessageQueue FHWND;
};

// The parallel path of LumoProcessObjects, after its checks. Processors 0 asks the system.
int32_t LumoProcessParallel(const TLumoObject& SearchIn, const TLumoObject& SearchFor,
                            const TLumoProcessParameters& Parameters, TLumoResult& Result,
                            void* User, int32_t Processors = 0) noexcept;
