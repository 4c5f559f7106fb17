// lookwise-cli probe: what the program sees of one picture file without comparing it.

#include "cli/CliCommand.h"
#include "cli/CliOutput.h"
#include "picture/FreeImageLibrary.h"
#include "picture/HeaderProbes.h"
#include "picture/PictureFileTypes.h"
#include "picture/PictureLoad.h"

#include <QFileInfo>

#include <cstdio>

namespace {

int RunProbe(const QStringList& Arguments) {
    QStringList args = Arguments;
    TOutputFormat format = ofText;
    QString error;
    if (!TakeOutputFormat(args, format, error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    if (args.size() != 1 || args[0].startsWith(QLatin1String("--"))) {
        std::fprintf(stderr, "probe takes one picture file\n");
        return 2;
    }
    const QString fileName = QFileInfo(args[0]).absoluteFilePath();
    if (!QFileInfo(fileName).isFile()) {
        std::fprintf(stderr, "File not found: %s\n", qPrintable(fileName));
        return 1;
    }
    WarnWithoutFreeImage();

    const int32_t formatId = GetFreeImageFileType(fileName);
    int32_t headerWidth = 0, headerHeight = 0;
    ProbeHeaderDimensions(fileName, formatId, headerWidth, headerHeight);
    int32_t infoFormat = formatId, bpp = 0, width = 0, height = 0;
    const bool decoded =
        formatId != fiUnknown && GetPictureInfo(fileName, infoFormat, bpp, width, height);
    const QString typeText = GetFileTypeString(formatId);
    const QString compression = GetCompressionModeString(formatId);

    if (format == ofJson) {
        QString json =
            QStringLiteral("{\"file\": %1, \"format\": %2, \"formatText\": %3, "
                           "\"compression\": %4, \"headerWidth\": %5, \"headerHeight\": %6, "
                           "\"decoded\": %7")
                .arg(JsonString(fileName))
                .arg(formatId)
                .arg(JsonString(typeText), JsonString(compression))
                .arg(headerWidth)
                .arg(headerHeight)
                .arg(decoded ? "true" : "false");
        if (decoded)
            json += QStringLiteral(", \"width\": %1, \"height\": %2, \"bitsPerPixel\": %3")
                        .arg(width)
                        .arg(height)
                        .arg(bpp);
        json += QLatin1Char('}');
        std::printf("%s\n", qPrintable(json));
    } else {
        std::printf("File: %s\n", qPrintable(fileName));
        std::printf("Format: %d %s\n", formatId, qPrintable(typeText));
        std::printf("Compression: %s\n",
                    compression.isEmpty() ? "(unknown)" : qPrintable(compression));
        std::printf("Header size: %d x %d\n", headerWidth, headerHeight);
        if (decoded) {
            std::printf("Decoded size: %d x %d\n", width, height);
            std::printf("Bits per pixel: %d\n", bpp);
        } else {
            std::printf("Decoded size: (could not decode)\n");
        }
    }
    return decoded ? 0 : 1;
}

const TCliCommandRegistration Registration(
    "probe",
    "probe FILE [--format text|json]\n"
    "      format id and name, compression, header size, decoded size and bits per pixel",
    RunProbe);

} // namespace
