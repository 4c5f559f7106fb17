#include "search/SearchWorkers.h"

#include "engine/LumoCompare.h"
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

TLoadThread::TLoadThread(TSearchShared& Shared, const TLoadThreadParameters& Parameters)
    : FShared(Shared), FParameters(Parameters) {
    Start(TThreadPriority::Idle);
}

TLoadThread::~TLoadThread() {
    Terminate();
    WaitFor();
}

void TLoadThread::Execute() {
    TRunningGuard running{FShared.RunningLoadThreads};
    const int64_t count = FShared.SessionFileNames.size();
    int64_t index = -1;
    while (index < count && !Terminated()) {
        index = FShared.LoadIndex.fetch_add(1) + 1;
        if (index >= count)
            break;
        const QString& fileName = FShared.SessionFileNames.at(index);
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

        TLumoObject object;
        object.FileName = reinterpret_cast<const char16_t*>(fileName.constData());
        object.FileLastModifiedTFileTime = lastWrite;
        try {
            LumoLoadObject(object, FShared.LoadParameters, false);
        } catch (...) {
        }
        if (FParameters.DebugMode)
            QFile::remove(FParameters.DebugFileName);

        const int64_t size = FileSizeOf(fileName);
        {
            std::lock_guard<std::mutex> lock(FShared.WorkLock);
            if (index < static_cast<int64_t>(FShared.SessionPictureObjects.size())) {
                FShared.SessionPictureObjects[index] = object;
                object.ImageObject = nullptr;
            }
            FShared.WorkDone.fetch_add(1);
            FShared.LoadedBytes.fetch_add(size);
        }
        // An object with no slot to go to would otherwise be lost with its bitmap.
        LumoFreeObject(object);
        if (Terminated())
            return;
    }
}

TCompareThread::TCompareThread(TSearchShared& Shared, const TCompareThreadParameters& Parameters)
    : FShared(Shared), FParameters(Parameters) {
    Start(TThreadPriority::Idle);
}

TCompareThread::~TCompareThread() {
    Terminate();
    WaitFor();
}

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

    // Both lists are read only while comparing; the shorter bounds the claims.
    const int64_t count =
        std::min<int64_t>(FShared.SessionFileNames.size(), FShared.SessionPictureObjects.size());
    TLumoResult result;
    int64_t batch = 0;
    int64_t index = -1;
    while (index < count && !Terminated()) {
        index = FShared.CompareIndex.fetch_add(1) + 1;
        if (index >= count)
            break;
        result = TLumoResult{};
        const int32_t code =
            LumoProcessObjects(FShared.SearchPictureObject, FShared.SessionPictureObjects[index],
                               parameters, result, nullptr);
        const bool match = code == lrOK && result.Success;
        // Only the verdict is needed; the match block is released before anything else so a
        // stop in between cannot lose it.
        if (code == lrOK && result.Matches)
            LumoFreeResult(result);
        if (++batch % CompareBatchSize == 0) {
            FShared.WorkDone.fetch_add(batch);
            batch = 0;
        }
        if (Terminated())
            return;
        if (match && FParameters.TargetHandle)
            FParameters.TargetHandle->Post(
                std::make_unique<TCompareResult>(FShared.SessionFileNames.at(index)));
    }
    if (batch != 0)
        FShared.WorkDone.fetch_add(batch);
}
