// lookwise-cli probe: what the program sees of one picture file without comparing it.

#include "cli/CliCommand.h"
#include "cli/CliOutput.h"
#include "cli/CliParser.h"
#include "picture/FreeImageLibrary.h"
#include "picture/HeaderProbes.h"
#include "picture/PictureFileTypes.h"
#include "picture/PictureLoad.h"
#include "platform/FileNames.h"

#include <QFileInfo>

#include <cstdio>

namespace {

int RunProbe(const QStringList& Arguments) {
    TCliParser parser("probe", "FILE [options]",
                      "Format id and name, compression, header size, decoded size and bits per "
                      "pixel of a picture file.");
    parser.AddPositional("FILE", "The picture file.");
    AddFormatOption(parser);
    if (const auto exit = parser.Parse(Arguments))
        return *exit;
    TOutputFormat format = ofText;
    QString error;
    if (!ReadFormat(parser, format, error))
        return UsageError(error);
    const QStringList args = parser.Positional();
    if (args.size() != 1)
        return UsageError(QStringLiteral("probe takes one picture file"));
    // The absolute path is used for the checks and appears in every output line.
    const QString fileName = QFileInfo(args[0]).absoluteFilePath();
    if (!IsRegularFile(fileName))
        return Refusal(QStringLiteral("File not found: ") + fileName);
    PrepareToLoadPictures();

    const int32_t formatId = GetFreeImageFileType(fileName);
    int32_t headerWidth = 0, headerHeight = 0;
    // The header probe runs whether or not decoding succeeds; its sizes stay 0 when it fills
    // nothing in.
    ProbeHeaderDimensions(fileName, formatId, headerWidth, headerHeight);
    int32_t infoFormat = formatId, bpp = 0, width = 0, height = 0;
    // Decoding is attempted only for a known format id; infoFormat starts from the probed id.
    const bool decoded =
        formatId != fiUnknown && GetPictureInfo(fileName, infoFormat, bpp, width, height);
    // The refusal reason is asked for only when decoding failed, and it may still be empty.
    const QString refusal = decoded ? QString() : PictureSizeRefusal(fileName);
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
        // The decoded size and depth appear only after a successful decode.
        if (decoded)
            json += QStringLiteral(", \"width\": %1, \"height\": %2, \"bitsPerPixel\": %3")
                        .arg(width)
                        .arg(height)
                        .arg(bpp);
        if (!refusal.isEmpty())
            json += QStringLiteral(", \"refused\": %1").arg(JsonString(refusal));
        json += QLatin1Char('}');
        std::printf("%s\n", TerminalText(json).constData());
    } else {
        std::printf("File: %s\n", TerminalText(fileName).constData());
        std::printf("Format: %d %s\n", formatId, TerminalText(typeText).constData());
        std::printf("Compression: %s\n",
                    compression.isEmpty() ? "(unknown)" : TerminalText(compression).constData());
        std::printf("Header size: %d x %d\n", headerWidth, headerHeight);
        // There are three cases: decoded, refused with a reason, or failed without one.
        if (decoded) {
            std::printf("Decoded size: %d x %d\n", width, height);
            std::printf("Bits per pixel: %d\n", bpp);
        } else if (!refusal.isEmpty()) {
            std::printf("Decoded size: (not decoded: %s)\n", TerminalText(refusal).constData());
        } else {
            std::printf("Decoded size: (could not decode)\n");
        }
    }
    // The exit code is 1 whenever the picture was not decoded, even though its information was
    // printed.
    return decoded ? 0 : 1;
}

// Registers RunProbe under the command name "probe" with its summary.
const TCliCommandRegistration
    Registration("probe", "format, compression, header size, decoded size and depth of a picture",
                 RunProbe);

} // namespace
