#pragma once
// What the workers of one parallel comparison post to its collector, and the queue they post
// through. A message owns what it carries, so whatever nobody handled is freed with the queue.

#include "engine/LumoTypes.h"
#include "platform/MessageQueue.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

// One worker's matches on their way to the collector; frees its match block.
class TLumoThreadResult {
public:
    TLumoThreadResult() = default;
    TLumoThreadResult(const TLumoThreadResult&) = delete;
    TLumoThreadResult& operator=(const TLumoThreadResult&) = delete;
    ~TLumoThreadResult() { std::free(Matches); }

    LongBool Success = LongFalse;
    int32_t MatchCount = 0;
    PLumoResultMatches Matches = nullptr;
};

struct TLumoMessage {
    uint32_t Msg = 0;
    uintptr_t WParam = 0;
    intptr_t LParam = 0;
    std::unique_ptr<TLumoThreadResult> Result; // the matches of WM_LUMO_RESULT
};

using TLumoMessageQueue = TMessageQueue<TLumoMessage>;
