#pragma once
// Messages that workers post to the main thread, and the queue they travel through. A message
// is owned by the queue once posted and by its handler once taken; the handler frees it.

#include "platform/MessageQueue.h"

#include <QString>

#include <cstdint>
#include <memory>

constexpr uint32_t WM_USER = 0x0400;
constexpr uint32_t WM_LOAD_PROGRESS = WM_USER + 112;
constexpr uint32_t WM_COMPARE_MATCH = WM_USER + 114;

class TWorkerMessage {
public:
    explicit TWorkerMessage(uint32_t Msg) : Msg(Msg) {}
    virtual ~TWorkerMessage() = default;
    const uint32_t Msg;
};

// The file a load or refresh worker is about to load.
class TWorkLoadMessage : public TWorkerMessage {
public:
    explicit TWorkLoadMessage(QString FileName)
        : TWorkerMessage(WM_LOAD_PROGRESS), FileName(std::move(FileName)) {}
    QString FileName;
};

// A picture that matched the search picture.
// The figures of a match: its failing pixels, its match percentage, the orientation (EXIF
// numbering) the search picture was turned into and whether a crop of it matched.
struct TMatchFigures {
    int32_t Difference = 0;
    double MatchPercentage = 0;
    int32_t Orientation = 1;
    bool Cropped = false;
};

class TCompareResult : public TWorkerMessage {
public:
    explicit TCompareResult(QString FileNameFound, TMatchFigures Figures = {})
        : TWorkerMessage(WM_COMPARE_MATCH), FileNameFound(std::move(FileNameFound)),
          Figures(Figures) {}
    QString FileName1; // left empty
    QString FileNameFound;
    bool Match = true;
    TMatchFigures Figures;
};

// The queue the workers of a search post to; the main thread drains it.
using TWorkerMessageQueue = TMessageQueue<std::unique_ptr<TWorkerMessage>>;
