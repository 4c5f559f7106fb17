#pragma once
// Stands in for a window that worker threads post messages to: a thread-safe FIFO that the
// owning thread drains in its wait loop. Messages arrive in the order they were posted.

#include <cstdint>
#include <deque>
#include <mutex>

struct TPostedMessage {
    uint32_t Msg = 0;
    uintptr_t WParam = 0;
    intptr_t LParam = 0;
};

class TMessageQueue {
public:
    void Post(uint32_t Msg, uintptr_t WParam, intptr_t LParam) {
        std::lock_guard<std::mutex> lock(FLock);
        FMessages.push_back({Msg, WParam, LParam});
    }
    // Takes the oldest message; false when none is waiting.
    bool Take(TPostedMessage& Message) {
        std::lock_guard<std::mutex> lock(FLock);
        if (FMessages.empty())
            return false;
        Message = FMessages.front();
        FMessages.pop_front();
        return true;
    }
    bool Empty() const {
        std::lock_guard<std::mutex> lock(FLock);
        return FMessages.empty();
    }

private:
    mutable std::mutex FLock;
    std::deque<TPostedMessage> FMessages;
};
