// Does the fast JPEG load (Mode 2) change any match verdict of the full-size load (Mode 1)?
// Takes the JPEGs of LOOKWISE_BENCH_PHOTOS, makes near copies of each (re-saved at a lower
// quality, half size, 800 pixels wide, half size as PNG), loads every file in both modes and
// compares every ordered pair with the search's defaults. Prints the load time per mode and
// every pair whose verdict differs.

#include "engine/LumoCompare.h"
#include "picture/FreeImageLibrary.h"
#include "picture/PictureLoad.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>

namespace {

// Counts only the calling thread's processor time, so time spent waiting on the disk or on other
// processes stays out of the load figures.
double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Each original and its near copies share one Family, so a pair within a family should match and a
// pair across families should not.
struct TFile {
    QString Name;
    int Family; // index of the original it was made from
};

// A pair counts as a match only if the call returns lrOK and reports success; the result is freed
// only in that case.
bool Matches(const TLumoObject& SearchIn, const TLumoObject& SearchFor,
             const TLumoProcessParameters& Parameters) {
    TLumoResult result;
    const int32_t code = LumoProcessObjects(SearchIn, SearchFor, Parameters, result, nullptr);
    const bool match = code == lrOK && result.Success;
    if (match)
        LumoFreeResult(result);
    return match;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString source = qEnvironmentVariable("LOOKWISE_BENCH_PHOTOS");
    if (source.isEmpty() || !LoadFreeImageLibrary()) {
        std::fprintf(stderr, "Set LOOKWISE_BENCH_PHOTOS to a folder of JPEG photos.\n");
        return 2;
    }
    // Optional arguments: compare size, channel tolerance, "Allowed pixel difference" slider.
    auto argument = [&](int Index, int Default) {
        // Arguments are read with toInt, so a non-numeric argument gives 0, not the default.
        return argc > Index ? QString::fromLocal8Bit(argv[Index]).toInt() : Default;
    };
    const int compareSize = argument(1, 50);
    const int tolerance = argument(2, 35);
    const int slider = argument(3, 150);
    QTemporaryDir work;
    std::vector<TFile> files;
    const QDir dir(source);
    int family = 0;
    // Originals are taken in name order. A file that Qt cannot read is skipped without using up a
    // family number, so family numbers stay consecutive.
    for (const QString& name :
         dir.entryList({QStringLiteral("*.jpg"), QStringLiteral("*.JPG"), QStringLiteral("*.jpeg")},
                       QDir::Files, QDir::Name)) {
        const QString original = dir.filePath(name);
        const QImage image(original);
        if (image.isNull())
            continue;
        // The copies go into the temporary folder, named after the original: "beach.jpg" gives
        // beach-q70.jpg, beach-half.jpg, beach-800.jpg and beach-half.png. A copy that fails to
        // save is left out, and quality -1 leaves the PNG at Qt's default.
        const QString base = work.filePath(QFileInfo(name).completeBaseName());
        files.push_back({original, family});
        const QImage half =
            image.scaled(image.size() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        struct Copy {
            QString Suffix;
            QImage Image;
            const char* Format;
            int Quality;
        } copies[] = {{"-q70.jpg", image, "JPEG", 70},
                      {"-half.jpg", half, "JPEG", 85},
                      {"-800.jpg", image.scaledToWidth(800, Qt::SmoothTransformation), "JPEG", 80},
                      {"-half.png", half, "PNG", -1}};
        for (const Copy& c : copies) {
            const QString copyName = base + c.Suffix;
            if (c.Image.save(copyName, c.Format, c.Quality))
                files.push_back({copyName, family});
        }
        ++family;
    }
    std::printf("%d originals, %zu files, compare size %d x %d, tolerance %d, slider %d\n", family,
                files.size(), compareSize, compareSize, tolerance, slider);

    // By default the search's: tolerance 35 per channel, 15 % of the pixels, bilinear.
    TLumoProcessParameters process;
    process.CompareType = ctARGBTolerance;
    process.ARGBATolerance = process.ARGBRTolerance = process.ARGBGTolerance =
        process.ARGBBTolerance = uint8_t(tolerance);
    process.DifferenceTolerance = DifferenceToleranceFor(compareSize, compareSize, slider);

    // objects[0] holds the full-size load and objects[1] the fast load, both in the order of
    // files, so index i is the same file in either list.
    std::vector<TLumoObject> objects[2];
    for (int m = 0; m < 2; ++m) {
        const TLumoLoadParameters load{m == 0 ? lmResampled : lmFastResampled, compareSize,
                                       compareSize, 2};
        double jpegSeconds = 0;
        int jpegs = 0;
        for (const TFile& f : files) {
            TLumoObject obj;
            obj.FileName = reinterpret_cast<const char16_t*>(f.Name.utf16());
            const double start = ThreadCpuSeconds();
            if (LumoLoadObject(obj, load) != lrOK)
                std::printf("load failed: %s\n", qPrintable(f.Name));
            // Only files not ending in .png add to the timing, so the time per load is a per-JPEG
            // figure. A failed load is still stored, which keeps the indices of both lists
            // aligned.
            if (!f.Name.endsWith(QLatin1String(".png"))) {
                jpegSeconds += ThreadCpuSeconds() - start;
                ++jpegs;
            }
            objects[m].push_back(std::move(obj));
        }
        std::printf("Mode %d: %d JPEGs loaded in %.3f s of processor time, %.1f ms each\n",
                    load.Mode, jpegs, jpegSeconds, 1000.0 * jpegSeconds / std::max(1, jpegs));
    }

    int matches[2] = {0, 0}, sameFamily[2] = {0, 0}, otherFamily[2] = {0, 0}, differ = 0, pairs = 0,
        familyPairs = 0;
    // Every ordered pair with i ≠ j is compared, in both directions. Example: 2 originals give 10
    // files, 90 pairs, and 2 × 5 × 4 = 40 pairs within a family.
    for (size_t i = 0; i < files.size(); ++i)
        for (size_t j = 0; j < files.size(); ++j) {
            if (i == j)
                continue;
            ++pairs;
            const bool family = files[i].Family == files[j].Family;
            familyPairs += family;
            bool verdict[2];
            for (int m = 0; m < 2; ++m) {
                verdict[m] = Matches(objects[m][i], objects[m][j], process);
                matches[m] += verdict[m];
                (family ? sameFamily[m] : otherFamily[m]) += verdict[m];
            }
            // Only pairs whose verdict differs between the two modes are listed by name; agreeing
            // pairs appear only in the totals.
            if (verdict[0] != verdict[1]) {
                ++differ;
                std::printf("differs: %s / %s: Mode 1 %s, Mode 2 %s\n",
                            qPrintable(QFileInfo(files[i].Name).fileName()),
                            qPrintable(QFileInfo(files[j].Name).fileName()),
                            verdict[0] ? "match" : "no match", verdict[1] ? "match" : "no match");
            }
        }
    std::printf("%d ordered pairs (%d of near copies): Mode 1 %d matches (%d near copies, %d "
                "others), Mode 2 %d matches (%d near copies, %d others), %d verdicts differ\n",
                pairs, familyPairs, matches[0], sameFamily[0], otherFamily[0], matches[1],
                sameFamily[1], otherFamily[1], differ);

    // Compares the same file's bitmap under both modes. Shifts 0, 8 and 16 cover the three colour
    // channels and leave alpha out.
    int worst = 0;
    double sum = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        const TBitmap32& a = objects[0][i].ImageObject->Bitmap;
        const TBitmap32& b = objects[1][i].ImageObject->Bitmap;
        for (size_t k = 0; k < a.Bits.size() && k < b.Bits.size(); ++k)
            for (int shift = 0; shift < 24; shift += 8) {
                const int d =
                    std::abs(int((a.Bits[k] >> shift) & 0xFF) - int((b.Bits[k] >> shift) & 0xFF));
                worst = std::max(worst, d);
                sum += d;
            }
    }
    // The mean divides by files × size² × 3, which takes every bitmap to have the full compare
    // size.
    std::printf("Pixel channels Mode 2 vs Mode 1: mean difference %.2f, largest %d\n",
                sum / (files.size() * compareSize * compareSize * 3.0), worst);
    // Every loaded object, in both modes, is released before exit.
    for (auto& set : objects)
        for (TLumoObject& o : set)
            LumoFreeObject(o);
    return 0;
}
