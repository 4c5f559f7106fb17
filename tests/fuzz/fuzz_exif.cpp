// Feeds arbitrary bytes to the EXIF reader, as a whole file and as a bare block, and builds
// everything the panes and cards make from it.

#include "metadata/ExifList.h"
#include "metadata/ExifReader.h"

#include <QLocale>

#include <cstddef>
#include <cstdint>

namespace {

// Calls every accessor on every tag of every section, plus the list, summary and thumbnail
// builders. The sizes are summed into sink and stored to a volatile, so the calls cannot be
// dropped by the compiler.
void Exercise(const TExifData& Exif) {
    // Built once and shared by all runs, so formatting does not vary between inputs.
    static const QLocale Locale(QLocale::English, QLocale::UnitedStates);
    size_t sink = ExifListRows(Exif, Locale).size();
    sink += size_t(EXIFSummaryText(Exif, Locale).size());
    sink += size_t(Exif.ThumbnailImage().size());
    for (int k = 0; k < ExifSectionCount; ++k) {
        const auto kind = TExifSectionKind(k);
        for (const TExifTag& tag : Exif.Section(kind).Tags) {
            sink += Exif.Text(kind, tag.ID).size();
            sink += Exif.Integers(kind, tag.ID).size();
            // Asks for the tag's last element; a tag with zero elements passes -1.
            sink += size_t(Exif.Fraction(kind, tag.ID, tag.ElementCount - 1).Denominator);
            sink += size_t(Exif.Bytes(kind, tag.ID).size());
            sink += Exif.DateTime(kind, tag.ID, 37520).isValid();
        }
    }
    sink += size_t(Exif.WindowsText(40091).size() + Exif.UserComment().size());
    sink += Exif.GPSDateTime().isValid();
    volatile size_t keep = sink;
    (void)keep;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    // fromRawData wraps the fuzzer's buffer without copying, which holds because bytes lives only
    // within this call.
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(Data), qsizetype(Size));
    TExifData fromFile;
    if (fromFile.LoadFromFileBytes(bytes))
        Exercise(fromFile);
    TExifData fromBlock;
    if (fromBlock.LoadFromBlock(bytes))
        Exercise(fromBlock);
    return 0;
}
