#pragma once
// What the workers of the running stage share with the session: the lists they work on, the
// parameters copied when the stage began, the claim and progress counters, the lock and the
// queue they post to. The session sets the lists and parameters only while no worker runs, so
// a change of the window's parameters during a stage reaches only the next one.

#include "engine/LumoTypes.h"
#include "engine/MatchOptions.h"
#include "search/SearchTypes.h"
#include "search/WorkerMessages.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

struct TSearchShared {
    // The files of the stage; a load stage stores entry i of PictureObjects for file i.
    const TFileNames* FileNames = nullptr;
    TPictureObjects* PictureObjects = nullptr;
    // A compare stage's pictures, index-aligned with FileNames; held or lent by databases.
    std::vector<const TLumoObject*> ComparePictures;
    const TLumoObject* SearchPictureObject = nullptr;
    // The search picture prepared for the compare options; null when they are all off.
    const TOptionSearchPicture* OptionSearchPicture = nullptr;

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
