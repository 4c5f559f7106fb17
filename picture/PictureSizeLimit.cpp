#include "picture/PictureSizeLimit.h"

#include "platform/SystemInfo.h"

#include <algorithm>
#include <atomic>

namespace {

std::atomic<int64_t> Limit{0};

// Bytes a worker may hold per pixel while decoding: the decoded picture and one conversion.
constexpr int64_t BytesPerPixel = 8;
constexpr int64_t Megapixel = 1000000;

} // namespace

int64_t AutomaticMaximumPicturePixels() {
    // An eighth of the memory, shared by one load worker per processor.
    const int64_t share = PhysicalMemoryBytes() / 8 / ProcessorCount() / BytesPerPixel;
    return std::max<int64_t>(64 * Megapixel, share);
}

void SetMaximumPicturePixels(int64_t Pixels) {
    Limit.store(std::max<int64_t>(0, Pixels));
}

int64_t MaximumPicturePixels() {
    const int64_t limit = Limit.load();
    if (limit > 0)
        return limit;
    static const int64_t automatic = AutomaticMaximumPicturePixels();
    return automatic;
}

bool PictureTooLarge(int64_t Width, int64_t Height) {
    return Width > 0 && Height > 0 && Width * Height > MaximumPicturePixels();
}

QString PictureTooLargeText(int64_t Width, int64_t Height) {
    return QStringLiteral("the picture claims %1 x %2 pixels, more than the limit of %3 "
                          "megapixels")
        .arg(Width)
        .arg(Height)
        .arg(double(MaximumPicturePixels()) / Megapixel, 0, 'g', 4);
}
