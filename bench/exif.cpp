// What filling a pane's EXIF and details lists costs for a 12-megapixel camera JPEG (EXIF with
// GPS and a thumbnail, written with exiftool), next to the full-size decode the pane does for the
// same file, measured in the same run. The thumbnail cards' EXIF summary is timed too.

#include "metadata/DetailsList.h"
#include "metadata/ExifList.h"
#include "metadata/MediaInfoLibrary.h"
#include "picture/FreeImageLibrary.h"
#include "picture/PictureLoad.h"

#include <QCoreApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// Set by MakeCameraJpeg before any benchmark runs; the file lives in the temporary folder that
// main owns.
QString CameraJpeg;

bool MakeCameraJpeg(const QTemporaryDir& Dir) {
    // The picture is 4000 x 3000, 12 megapixels. Its thumbnail is a 160 x 120 copy.
    CameraJpeg = Dir.filePath("camera.jpg");
    const QString thumb = Dir.filePath("thumb.jpg");
    QImage big(4000, 3000, QImage::Format_RGB32);
    for (int y = 0; y < big.height(); ++y)
        for (int x = 0; x < big.width(); ++x)
            big.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    if (!big.save(CameraJpeg, "JPG", 90) || !big.scaled(160, 120).save(thumb, "JPG"))
        return false;
    // exiftool writes the tags and embeds the thumbnail into the JPEG in place. The setup fails if
    // exiftool cannot run, takes longer than 60 s, or exits with a non-zero code.
    QProcess p;
    p.start("exiftool",
            {"-q", "-overwrite_original", "-Make=Bench Cam", "-Model=B-12",
             "-ModifyDate=2021:05:04 15:04:05", "-DateTimeOriginal=2021:05:04 15:04:05",
             "-FNumber=2.8", "-ExposureTime=1/200", "-ISO=100", "-ExifIFD:Flash#=25",
             "-FocalLength=35", "-GPSLatitude=51.5", "-GPSLatitudeRef=N", "-GPSLongitude=0.12",
             "-GPSLongitudeRef=W", "-XPTitle=Bench", "-ThumbnailImage<=" + thumb, CameraJpeg});
    return p.waitForFinished(60000) && p.exitCode() == 0;
}

void BM_FullDecode(benchmark::State& State) {
    for (auto _ : State) {
        TBitmap32 bitmap;
        int32_t format = 0, width = 0, height = 0, bits = 0;
        // Each iteration decodes the file afresh at full size, the work the pane does for the same
        // file.
        if (!LoadPicture32Info(CameraJpeg, bitmap, format, width, height, bits))
            State.SkipWithError("decode failed");
        benchmark::DoNotOptimize(bitmap.Bits.data());
    }
}

void BM_ExifList(benchmark::State& State) {
    for (auto _ : State) {
        const TExifListRows rows = ExifListRowsForFile(CameraJpeg);
        // Fewer than 20 rows is taken to mean the EXIF was not read, and the benchmark is skipped
        // rather than timing an empty list.
        if (rows.size() < 20)
            State.SkipWithError("too few rows");
        benchmark::DoNotOptimize(rows.data());
    }
}

void BM_ExifSummary(benchmark::State& State) {
    for (auto _ : State) {
        TExifData exif;
        exif.LoadFromFile(CameraJpeg);
        const QString text = EXIFSummaryText(exif);
        benchmark::DoNotOptimize(text.constData());
    }
}

void BM_DetailsList(benchmark::State& State) {
    for (auto _ : State) {
        TDetailsList list;
        FillDetailsList(CameraJpeg, list);
        // Fewer than two groups means the media report is missing, which points to the MediaInfo
        // library.
        if (list.Groups.size() < 2)
            State.SkipWithError("no media report");
        benchmark::DoNotOptimize(list.Rows.data());
    }
}

// The decode is reported in milliseconds and the list fills in microseconds, each run for a
// minimum time so that its figure is stable.
BENCHMARK(BM_FullDecode)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ExifList)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_ExifSummary)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_DetailsList)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // The libraries must be loaded and the test file made before any benchmark runs. The temporary
    // folder is deleted when main returns.
    if (!LoadFreeImageLibrary() || !LoadMediaInfoLibrary() || !MakeCameraJpeg(dir)) {
        std::fprintf(stderr, "FreeImage, MediaInfo or exiftool is missing\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
