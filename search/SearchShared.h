#pragma once
// The part of a search session that its workers share: the lists, the parameters, the claim
// and progress counters, the lock and the queue the workers post to. The main thread writes
// the lists and parameters only while no worker of a stage runs.

#include "engine/LumoTypes.h"
#include "search/SearchTypes.h"
#include "search/WorkerMessages.h"

#include <atomic>
#include <cstdint>
#include <mutex>

struct TSearchShared {
    TFileNames SessionFileNames;
    TPictureObjects SessionPictureObjects;
    TLumoObject SearchPictureObject;
    TLumoLoadParameters LoadParameters;
    int32_t MaxDifferentPixels = 0;
    uint8_t ToleranceAlpha = 35;
    uint8_t ToleranceRed = 35;
    uint8_t ToleranceGreen = 35;
    uint8_t ToleranceBlue = 35;

    // Last index claimed in stage 1 / stage 2; -1 before a stage so the first claim gives 0.
    std::atomic<int64_t> LoadIndex{-1};
    std::atomic<int64_t> CompareIndex{-1};
    std::atomic<int64_t> WorkDone{0};
    // Added to under WorkLock; atomic so the main thread may read it without the lock.
    std::atomic<int64_t> LoadedBytes{0};
    std::atomic<int32_t> RunningLoadThreads{0};
    std::atomic<int32_t> RunningCompareThreads{0};
    // Guards the store of a loaded object together with the byte count.
    std::mutex WorkLock;

    // Stands in for the main window the workers post to.
    TWorkerMessageQueue Messages;
};
