#pragma once
// The results list's thumbnail loaders: one worker per processor, one step below normal
// priority, taking jobs oldest first from a locked queue and sleeping on a condition variable
// while there is nothing to do. Urgent jobs (thumbnails coming back into view) go first. A gate
// holds back ordinary jobs while the list has enough decoded pictures waiting for it.

#include "review/TesselItems.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// One thumbnail to make: which file, which entry (by address and GUID) and how its parts appear.
struct TPictureLoaderThreadWork {
    QString FileName;
    const TTesselItem* ParentTesselItem = nullptr;
    QUuid ParentGUID;
    int32_t ListingID = 0;
    TTesselPictureAlign Align = TTesselPictureAlign::paCenter;
    TTesselAppear Animation = TTesselAppear::Zoom;
    int32_t AnimationDuration = 400;
    TTesselAppear TextAnimation = TTesselAppear::SlideIn;
    int32_t TextAnimationX = 250;
    int32_t TextAnimationDuration = 400;
    bool DimensionsVisible = true;
    bool EXIFVisible = true;
    TTesselAppear EXIFTextAnimation = TTesselAppear::SlideIn;
    int32_t EXIFTextAnimationX = 250;
    int32_t EXIFTextAnimationDuration = 400;
    int32_t X = 0;
    int32_t Y = 21;
    // Device pixels per list pixel of the screen the list is on.
    double DecodeRatio = 1.0;
    // Only the picture, again, for an entry whose thumbnail was dropped.
    bool Reload = false;
};

// What every job shares: the thumbnail box and the dimension and EXIF texts' looks.
struct TPictureLoaderThreadParameters {
    int32_t PictureWidth = 256;
    int32_t PictureHeight = 256;
    int32_t DimensionsIndex = 3;
    TTesselFont DimensionsFont;
    int32_t DimensionsPosX = 4;
    int32_t DimensionsPosY = 65;
    int32_t DimensionsPaddingX = 2;
    int32_t DimensionsPaddingY = 2;
    int32_t DimensionsColumn = 1;
    TTesselFont EXIFFont;
    int32_t EXIFPosX = 4;
    int32_t EXIFPosY = 123;
    int32_t EXIFPaddingX = 2;
    int32_t EXIFPaddingY = 2;
    int32_t EXIFColumn = 1;
    double EXIFRowIncrement = 24;
};

class TPictureLoaderPool {
public:
    using TCallback = std::function<void(const TPictureLoaderThreadWork&)>;
    // Gate: whether an ordinary job may start now; the pool asks again after Wake().
    TPictureLoaderPool(int32_t ThreadCount, TCallback Callback, std::function<bool()> Gate = {});
    ~TPictureLoaderPool();
    TPictureLoaderPool(const TPictureLoaderPool&) = delete;
    TPictureLoaderPool& operator=(const TPictureLoaderPool&) = delete;

    void AddWork(TPictureLoaderThreadWork Job);
    void AddUrgentWork(TPictureLoaderThreadWork Job);
    // Forgets the jobs not yet started; returns how many.
    int32_t DropPendingWork();
    // The gate may have opened.
    void Wake();
    // Jobs queued or running.
    int32_t WorkToDo() const;
    // Blocks until no job is queued or running, or the time is up; true when idle.
    bool WaitIdle(int32_t TimeoutMs);
    int32_t ThreadCount() const { return int32_t(FThreads.size()); }
    // Ends every worker after its current job and waits for each.
    void Stop();

private:
    class TLoader;
    void WorkerLoop(TLoader& Worker);
    bool Runnable() const;

    TCallback FCallback;
    std::function<bool()> FGate;
    mutable std::mutex FLock;
    std::condition_variable FWork;
    std::condition_variable FIdle;
    std::deque<TPictureLoaderThreadWork> FJobs;
    int32_t FRunning = 0;
    bool FStopping = false;
    std::vector<std::unique_ptr<TLoader>> FThreads;
};
