/*
 * Runs the two stages of a search on worker threads: load workers turn files into compare objects,
 * and compare workers test each object against the search picture. Both loops claim indexes from
 * an atomic counter in TSearchShared, so the session must fill the lists and set LoadIndex or
 * CompareIndex to -1 before starting workers. Load workers store each result under WorkLock and
 * add to WorkDone and LoadedBytes. Compare workers add to WorkDone in batches and post one
 * TCompareResult per match. TRunningGuard lowers the running counter on every return, the early
 * ones included.
 */
#include "search/SearchWorkers.h"

#include "engine/LumoCompare.h"
#include "engine/MatchOptions.h"
#include "picture/PictureLoad.h"
#include "platform/FileInfo.h"
#include "search/DebugLoadCrashFile.h"

#include <QFile>

#include <algorithm>

namespace {
// Decrements a running counter when the worker leaves Execute, whichever way.
struct TRunningGuard {
    std::atomic<int32_t>& Counter;
    ~TRunningGuard() { Counter.fetch_sub(1); }
};
} // namespace

TLumoObject LoadPictureFile(const QString& FileName, uint64_t LastWriteTime,
                            const TLumoLoadParameters& Parameters) {
    TLumoObject object;
    // The object keeps a pointer into FileName's characters, so the string must outlive the
    // object; the stage's TFileNames list serves that.
    object.FileName = reinterpret_cast<const char16_t*>(FileName.constData());
    object.FileLastModifiedTFileTime = LastWriteTime;
    // Any exception from loading is dropped, so one bad file gives a partly filled object and the
    // worker goes on to the next claim.
    try {
        LumoLoadObject(object, Parameters, false);
    } catch (...) {
    }
    return object;
}

TLoadThread::TLoadThread(TSearchShared& Shared, const TLoadThreadParameters& Parameters)
    : TWorkerThread(TThreadPriority::Idle), FShared(Shared), FParameters(Parameters) {}

bool TLoadThread::PrepareEntry(TLumoObject&, uint64_t) {
    return true;
}

void TLoadThread::Execute() {
    TRunningGuard running{FShared.RunningLoadThreads};
    if (!FShared.FileNames || !FShared.PictureObjects)
        return;
    const TFileNames& names = *FShared.FileNames;
    TPictureObjects& pictures = *FShared.PictureObjects;
    const int64_t count = names.size();
    int64_t index = -1;
    while (index < count && !Terminated()) {
        // Each claim hands out one index. With LoadIndex at -1 and two workers, one gets 0 and the
        // other 1, and a claim that reaches count ends that worker.
        index = FShared.LoadIndex.fetch_add(1) + 1;
        if (index >= count)
            break;
        const QString& fileName = names.at(index);
        // The name is written before loading and the file removed afterwards, so a file left
        // behind names the picture whose load did not finish.
        if (FParameters.DebugMode)
            AppendDebugLine(FParameters.DebugFileName, fileName);
        if (FParameters.TargetHandle)
            FParameters.TargetHandle->Post(std::make_unique<TWorkLoadMessage>(fileName));
        uint64_t lastWrite = 0;
        try {
            lastWrite = FileLastWriteTime(fileName);
        } catch (...) {
        }
        if (Terminated()) {
            if (FParameters.DebugMode)
                QFile::remove(FParameters.DebugFileName);
            return;
        }

        // The size check comes first, so PrepareEntry never sees an index past the end of
        // PictureObjects.
        const bool load = index < static_cast<int64_t>(pictures.size()) &&
                          PrepareEntry(pictures[size_t(index)], lastWrite);
        TLumoObject object;
        if (load)
            object = LoadPictureFile(fileName, lastWrite, FShared.LoadParameters);
        if (FParameters.DebugMode)
            QFile::remove(FParameters.DebugFileName);

        // The size is read outside the lock. An entry that is not loaded still adds its file size
        // and one unit of work, so progress reaches the full count.
        const int64_t size = FileSizeOf(fileName);
        {
            std::lock_guard<std::mutex> lock(FShared.WorkLock);
            if (load) {
                pictures[size_t(index)] = std::move(object);
                EntryStored();
            }
            FShared.WorkDone.fetch_add(1);
            FShared.LoadedBytes.fetch_add(size);
        }
        if (Terminated())
            return;
    }
}

TCompareThread::TCompareThread(TSearchShared& Shared, const TCompareThreadParameters& Parameters)
    : TWorkerThread(TThreadPriority::Idle), FShared(Shared), FParameters(Parameters) {}

void TCompareThread::Execute() {
    TRunningGuard running{FShared.RunningCompareThreads};
    TLumoProcessParameters parameters{};
    parameters.CompareType = ctARGBTolerance;
    parameters.ARGBATolerance = FShared.ToleranceAlpha;
    parameters.ARGBRTolerance = FShared.ToleranceRed;
    parameters.ARGBGTolerance = FShared.ToleranceGreen;
    parameters.ARGBBTolerance = FShared.ToleranceBlue;
    parameters.MultipleMatches = false;
    parameters.DifferenceTolerance = FShared.MaxDifferentPixels;
    parameters.MultiThreadedProcessing = LongFalse;
    parameters.StatusCallback = nullptr;

    if (!FShared.FileNames || !FShared.SearchPictureObject)
        return;
    const TFileNames& names = *FShared.FileNames;
    const TLumoObject& searchPicture = *FShared.SearchPictureObject;
    // Both lists are read only while comparing; the shorter bounds the claims.
    const int64_t count = std::min<int64_t>(names.size(), FShared.ComparePictures.size());
    TLumoResult result;
    int64_t batch = 0;
    int64_t index = -1;
    while (index < count && !Terminated()) {
        index = FShared.CompareIndex.fetch_add(1) + 1;
        if (index >= count)
            break;
        result = TLumoResult{};
        bool match = false;
        TMatchFigures figures;
        // With compare options on, the prepared option picture is compared and orientation and
        // crop come back. Otherwise a plain comparison gives only the difference and percentage,
        // and orientation stays 1 with no crop.
        if (FShared.OptionSearchPicture) {
            TOptionMatch m;
            LumoProcessWithOptions(*FShared.OptionSearchPicture, *FShared.ComparePictures[index],
                                   parameters, m, match);
            figures = {m.Difference, m.MatchPercentage, m.Orientation, m.Cropped};
        } else {
            const int32_t code = LumoProcessObjects(searchPicture, *FShared.ComparePictures[index],
                                                    parameters, result, nullptr);
            match = code == lrOK && result.Success;
            if (match && result.MatchCount > 0 && result.Matches)
                figures = {result.Matches[0].Difference, result.Matches[0].MatchPercentage};
            // The match block is released before anything else so a stop in between cannot
            // lose it.
            if (code == lrOK && result.Matches)
                LumoFreeResult(result);
        }
        // WorkDone rises once every CompareBatchSize comparisons. A worker that makes 130
        // comparisons adds 64, then 64, and the last 2 after the loop.
        if (++batch % CompareBatchSize == 0) {
            FShared.WorkDone.fetch_add(batch);
            batch = 0;
        }
        // A stop returns before this match is posted and without adding the batch not yet
        // published.
        if (Terminated())
            return;
        if (match && FParameters.TargetHandle)
            FParameters.TargetHandle->Post(
                std::make_unique<TCompareResult>(names.at(index), figures));
    }
    if (batch != 0)
        FShared.WorkDone.fetch_add(batch);
}
