#pragma once
// Stands in for a window that worker threads post messages to: a thread-safe FIFO that the
// owning thread drains in its wait loop. Messages arrive in the order they were posted; a
// message that owns something frees it when the queue or its taker lets go of it.

#include <cstddef>
#include <deque>
#include <mutex>
#include <utility>

template <typename TMessage> class TMessageQueue {
public:
    void Post(TMessage Message) {
        std::lock_guard<std::mutex> lock(FLock);
        FMessages.push_back(std::move(Message));
    }
    // Takes the oldest message; false when none is waiting.
    bool Take(TMessage& Message) {
        std::lock_guard<std::mutex> lock(FLock);
        if (FMessages.empty())
            return false;
        Message = std::move(FMessages.front());
        FMessages.pop_front();
        return true;
    }
    size_t Size() const {
        std::lock_guard<std::mutex> lock(FLock);
        return FMessages.size();
    }
    bool Empty() const { return Size() == 0; }

private:
    mutable std::mutex FLock;
    std::deque<TMessage> FMessages;
};
