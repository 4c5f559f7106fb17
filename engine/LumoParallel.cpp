/*
 * Runs one comparison on several worker threads and gathers their answers on the calling thread.
 * LumoProcessParallel gives each TLumoProcessThread its own start row, then polls the collector's
 * queue until every worker has reported finishing. WindowProc routes each posted message to a
 * handler that averages progress, appends matches to one merged block, or joins the finished
 * worker. The collector's fields are touched only by the calling thread; workers reach it only
 * through its queue.
 */
#include "engine/LumoParallel.h"

#include "engine/LumoCompare.h"
#include "platform/SystemInfo.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

TLumoProcessThread::TLumoProcessThread(const TLumoObject& SearchIn, const TLumoObject& SearchFor,
                                       const TLumoProcessParameters& Parameters, void* User,
                                       TPoint SearchStart, int32_t SearchLength,
                                       TLumoMessageQueue* TargetHWND, int32_t ID)
    : FLumoObjectSearchIn(SearchIn), FLumoObjectSearchFor(SearchFor), FParameters(Parameters),
      FID(ID), FUser(User), FSearchStart(SearchStart), FSearchLength(SearchLength),
      FTargetHWND(TargetHWND) {}

void TLumoProcessThread::Execute() {
    // The worker's copy drops the caller's callback, so the callback is only called from the
    // collector, on the calling thread, with the averaged progress.
    FParameters.StatusCallback = nullptr;
    TLumoResult result;
    if (!FParameters.StretchCompare) {
        const int32_t code = LumoProcessBitmaps(FLumoObjectSearchIn.ImageObject->Bitmap,
                                                FLumoObjectSearchFor.ImageObject->Bitmap,
                                                FParameters, result, static_cast<uintptr_t>(FID),
                                                FSearchStart, FSearchLength, FTargetHWND);
        // The match block changes owner here: the message's TLumoThreadResult frees it when the
        // message goes, whether or not the collector merged it.
        if (code == lrOK && result.Success) {
            auto carried = std::make_unique<TLumoThreadResult>();
            carried->Success = result.Success;
            carried->MatchCount = result.MatchCount;
            carried->Matches = result.Matches;
            FTargetHWND->Post({WM_LUMO_RESULT, static_cast<uintptr_t>(FID), 0, std::move(carried)});
        }
    }
    // Posted on every path, also when StretchCompare skips the comparison, and after any result
    // message of this worker.
    FTargetHWND->Post({WM_LUMO_FINISHED, static_cast<uintptr_t>(FID), 0, nullptr});
}

TLumoProcessThreadListenObject::TLumoProcessThreadListenObject(TLumoStatusCallback StatusCallback,
                                                               void* AUser)
    : FStatusCallback(StatusCallback), User(AUser) {}

// Joining in the body matters: FHWND is declared last and so is destroyed first among the members,
// while a worker still running could yet post to it.
TLumoProcessThreadListenObject::~TLumoProcessThreadListenObject() {
    FThreads.clear(); // joins any worker still running; unmerged results go with the queue
}

void TLumoProcessThreadListenObject::DispatchMessages() {
    TLumoMessage m;
    while (FHWND.Take(m))
        WindowProc(m);
}

void TLumoProcessThreadListenObject::WindowProc(const TLumoMessage& Message) {
    switch (Message.Msg) {
    case WM_LUMO_PROGRESS:
        ReceiveThreadProgress(Message);
        break;
    case WM_LUMO_RESULT:
        ReceiveThreadResult(Message);
        break;
    case WM_LUMO_FINISHED:
        ReceiveThreadFinished(Message);
        break;
    default:
        break;
    }
}

// WParam is the worker's ID and LParam its percent; the callback gets the mean over all workers,
// so with four workers and one at 100 it reports 25.
void TLumoProcessThreadListenObject::ReceiveThreadProgress(const TLumoMessage& Message) {
    if (Message.WParam < FThreadProgresses.size())
        FThreadProgresses[Message.WParam] =
            static_cast<double>(static_cast<int32_t>(Message.LParam));
    double sum = 0;
    for (double p : FThreadProgresses)
        sum += p;
    const double average = FThreadProgresses.empty() ? 0 : sum / double(FThreadProgresses.size());
    if (FStatusCallback)
        FStatusCallback(average, 1, User);
}

void TLumoProcessThreadListenObject::ReceiveThreadResult(const TLumoMessage& Message) {
    const TLumoThreadResult* worker = Message.Result.get();
    if (!worker)
        return;
    // Success is set before the copy; if calloc fails, the block and count stay as they were and
    // this worker's matches go with its message.
    LumoResult.Success = LongTrue;
    const size_t oldCount = static_cast<size_t>(LumoResult.MatchCount);
    const size_t addCount = static_cast<size_t>(worker->MatchCount);
    auto* merged = static_cast<TLumoResultMatches*>(
        std::calloc(oldCount + addCount, sizeof(TLumoResultMatches)));
    if (merged) {
        if (oldCount)
            std::memcpy(merged, LumoResult.Matches, oldCount * sizeof(TLumoResultMatches));
        if (addCount)
            std::memcpy(merged + oldCount, worker->Matches, addCount * sizeof(TLumoResultMatches));
        std::free(LumoResult.Matches);
        LumoResult.Matches = merged;
        LumoResult.MatchCount = static_cast<int32_t>(oldCount + addCount);
    }
}

void TLumoProcessThreadListenObject::ReceiveThreadFinished(const TLumoMessage& Message) {
    if (Message.WParam < FThreads.size())
        FThreads[Message.WParam].reset(); // it posted this as its last act: the join is short
    // Ready turns true once each started worker has reported finishing, which ends the polling
    // loop in LumoProcessParallel.
    --FActiveThreads;
    if (FActiveThreads <= 0)
        Ready = true;
}

int32_t LumoProcessParallel(const TLumoObject& SearchIn, const TLumoObject& SearchFor,
                            const TLumoProcessParameters& Parameters, TLumoResult& Result,
                            void* User, int32_t Processors) noexcept {
    try {
        TLumoProcessThreadListenObject collector(Parameters.StatusCallback, User);
        const int32_t n = Processors > 0 ? Processors : ProcessorCount();
        collector.FThreads.resize(static_cast<size_t>(n));
        collector.FThreadProgresses.assign(static_cast<size_t>(n), 0.0);
        const double height = SearchIn.ImageObject->Bitmap.Height;
        // Start rows come from truncation: a 50-row picture over 4 workers gives 0, 12, 24 and 36;
        // nearbyint rounds 12.5 to 12 under the default rounding mode.
        const int32_t rowsPerWorker = static_cast<int32_t>(std::trunc(height / n));
        const int32_t searchLength = static_cast<int32_t>(std::nearbyint(height / n));
        for (int32_t i = 0; i < n; ++i) {
            collector.FThreads[static_cast<size_t>(i)] = StartWorker<TLumoProcessThread>(
                SearchIn, SearchFor, Parameters, User, TPoint{0, rowsPerWorker * i}, searchLength,
                collector.Window(), i);
            // No message is dispatched until every worker has started, so each increment lands
            // before any decrement and Ready cannot turn true early.
            ++collector.FActiveThreads;
        }
        while (!collector.Ready) {
            collector.DispatchMessages();
            if (!collector.Ready)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The copy hands the caller the merged block's pointer; the collector does not free it, so
        // the caller releases it with LumoFreeResult.
        Result = collector.LumoResult;
        return lrOK;
    } catch (...) {
        return lrFailed;
    }
}
