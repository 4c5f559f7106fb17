/*
 * Implements the locked hand-over queue: each operation holds the mutex, while the picture count
 * is an atomic updated under that lock so that PicturesHeld can read it without locking.
 */
#include "review/TesselItems.h"

namespace {
bool IsPicture(const TTesselItemCustom* Obj) {
    return dynamic_cast<const TTesselItemPicture*>(Obj) != nullptr;
}
} // namespace

void TTesselThreadMessageQueue::Add(std::unique_ptr<TTesselItemCustom> Obj) {
    // Null objects are dropped and never counted.
    if (!Obj)
        return;
    // The type test runs before taking the lock, which keeps the locked section short.
    const bool picture = IsPicture(Obj.get());
    std::lock_guard<std::mutex> lock(FLock);
    FItems.push_back(std::move(Obj));
    if (picture)
        FPictures.fetch_add(1, std::memory_order_release);
}

std::unique_ptr<TTesselItemCustom> TTesselThreadMessageQueue::Pop() {
    std::lock_guard<std::mutex> lock(FLock);
    if (FItems.empty())
        return nullptr;
    std::unique_ptr<TTesselItemCustom> obj = std::move(FItems.front());
    FItems.pop_front();
    // Only pictures decrement the count, matching the increment in Add.
    if (IsPicture(obj.get()))
        FPictures.fetch_sub(1, std::memory_order_release);
    return obj;
}

int32_t TTesselThreadMessageQueue::Count() const {
    std::lock_guard<std::mutex> lock(FLock);
    return int32_t(FItems.size());
}

std::vector<std::unique_ptr<TTesselItemCustom>> TTesselThreadMessageQueue::TakeAll() {
    std::lock_guard<std::mutex> lock(FLock);
    std::vector<std::unique_ptr<TTesselItemCustom>> all;
    all.reserve(FItems.size());
    for (auto& obj : FItems)
        all.push_back(std::move(obj));
    FItems.clear();
    // Every held picture leaves at once, so the count drops straight to zero.
    FPictures.store(0, std::memory_order_release);
    return all;
}
