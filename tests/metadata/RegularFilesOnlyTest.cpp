// A FIFO or a folder named like a picture never blocks a reader, whichever thread asks: every
// loader, the file type detection, the header probes, the EXIF reader and the media information
// reader only open regular files.

#include "metadata/DetailsList.h"
#include "metadata/ExifList.h"
#include "metadata/MediaInfoLibrary.h"
#include "picture/FreeImageLibrary.h"
#include "picture/HeaderProbes.h"
#include "picture/PictureLoad.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs Read on another thread. A reader stuck opening the FIFO is let go by opening the FIFO's
// other end, so a failing test ends instead of hanging.
bool EndsWithoutBlocking(const QString& Fifo, const std::function<void()>& Read) {
    auto done = std::async(std::launch::async, Read);
    if (done.wait_for(std::chrono::seconds(10)) == std::future_status::ready)
        return true;
    while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        const int fd = ::open(QFile::encodeName(Fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    }
    return false;
}

} // namespace

TEST(RegularFilesOnly, AFifoOrFolderNamedLikeAPictureNeverBlocks) {
    ASSERT_TRUE(LoadFreeImageLibrary());
    QTemporaryDir dir;
    const QString fifo = dir.filePath("x.jpg");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = dir.filePath("y.png");
    ASSERT_TRUE(QDir().mkpath(folder));

    for (const QString& file : {fifo, folder}) {
        const struct {
            const char* Name;
            std::function<void()> Read;
        } readers[] = {
            {"file type", [&] { EXPECT_EQ(GetFreeImageFileType(file), file == fifo ? 2 : 13); }},
            {"compare load",
             [&] {
                 TLumoObject obj;
                 obj.FileName = reinterpret_cast<const char16_t*>(file.utf16());
                 EXPECT_EQ(LumoLoadObject(obj, {1, 50, 50, 2}), lrLoadFailed);
                 LumoFreeObject(obj);
             }},
            {"full size",
             [&] {
                 TBitmap32 b;
                 int32_t w, h, id, bpp;
                 EXPECT_FALSE(LoadPicture32(file, b, w, h, id));
                 EXPECT_FALSE(LoadPicture32Info(file, b, id, w, h, bpp));
             }},
            {"fitted",
             [&] {
                 TBitmap32 b;
                 int32_t w, h, id;
                 EXPECT_FALSE(LoadPicture32Fit(file, b, 64, 64, 3, w, h, id));
             }},
            {"info",
             [&] {
                 int32_t w, h, id, bpp;
                 EXPECT_FALSE(GetPictureInfo(file, id, bpp, w, h));
                 EXPECT_FALSE(GetJPEGOriginalSize(file, w, h));
             }},
            {"header probes",
             [&] {
                 int32_t w = 1, h = 1;
                 for (int32_t id : {0, 13, 25})
                     ProbeHeaderDimensions(file, id, w, h);
                 EXPECT_EQ(w, 0);
             }},
            {"exif", [&] { EXPECT_EQ(ExifListRowsForFile(file).size(), 1u); }},
            {"media information",
             [&] { EXPECT_TRUE(ReadMediaInformation(file, false).isEmpty()); }},
            {"details",
             [&] {
                 TDetailsList list;
                 FillDetailsList(file, list);
             }},
        };
        for (const auto& r : readers)
            EXPECT_TRUE(EndsWithoutBlocking(fifo, r.Read))
                << r.Name << " blocked on " << qPrintable(file);
    }
}
