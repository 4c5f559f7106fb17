// lookwise-cli compare: loads two pictures as the search does and compares them.

#include "cli/CliCommand.h"
#include "cli/CliOutput.h"
#include "cli/CliParser.h"
#include "cli/CompareOptions.h"
#include "engine/LumoCompare.h"
#include "picture/FreeImageLibrary.h"
#include "picture/OptionSearchPicture.h"
#include "picture/PictureLoad.h"
#include "platform/FileInfo.h"
#include "search/Settings.h"

#include <QFileInfo>

#include <cstdio>

namespace {

// Loads a picture like the search picture is loaded; prints the search picture's texts.
bool LoadForCompare(const QString& FileName, TLumoObject& Obj,
                    const TLumoLoadParameters& Parameters) {
    // A negative size stands for a file that cannot be found, so that case gets its own message
    // before any load is tried.
    if (FileSizeOf(FileName) < 0) {
        std::fprintf(stderr, "File not found: %s\n", TerminalText(FileName).constData());
        return false;
    }
    // Starts from an empty object; FileName points into the string's UTF-16 data, so the QString
    // must outlive Obj.
    Obj = TLumoObject();
    Obj.FileName = reinterpret_cast<const char16_t*>(FileName.utf16());
    if (LumoLoadObject(Obj, Parameters) != lrOK) {
        std::fprintf(stderr, "Error while loading picture file: %s\n",
                     TerminalText(FileName).constData());
        // When PictureSizeRefusal gives a reason, it is printed after the load error.
        const QString refusal = PictureSizeRefusal(FileName);
        if (!refusal.isEmpty())
            std::fprintf(stderr, "Not loaded: %s.\n", TerminalText(refusal).constData());
        return false;
    }
    return true;
}

// The comparison with the compare options: one match at most, with the orientation it was
// found in and whether it was a crop.
int CompareWithOptions(const QString& SearchInName, const TLumoObject& SearchIn,
                       const TLumoObject& SearchFor, const TCompareOptions& Options,
                       TOutputFormat Format) {
    // Built from the file name, the load parameters and the bitmap already loaded for SearchIn; a
    // failure ends with exit code 1.
    TOptionSearchPicture picture;
    picture.Options = Options.MatchOptions;
    if (!LoadOptionSearchPicture(SearchInName, Options.LoadParameters, SearchIn.ImageObject->Bitmap,
                                 picture)) {
        std::fprintf(stderr, "Error while loading picture file: %s\n", qPrintable(SearchInName));
        return 1;
    }
    TOptionMatch m;
    bool matched = false;
    // The result code is printed whether or not a match was found; m is printed only when matched
    // is set.
    const int32_t code =
        LumoProcessWithOptions(picture, SearchFor, Options.ProcessParameters, m, matched);
    // The size reported for the match is that of SearchFor's bitmap.
    const TBitmap32& b = SearchFor.ImageObject->Bitmap;
    if (Format == ofJson) {
        // MatchPercentage goes through JsonNumber, so 100 prints as 100.0 and 62.5 as 62.5; the
        // other numbers are written as they are.
        QString json = QStringLiteral("{\"code\": %1, \"success\": %2, \"matches\": [")
                           .arg(code)
                           .arg(matched ? "true" : "false");
        if (matched)
            json += QStringLiteral("{\"width\": %1, \"height\": %2, \"difference\": %3, "
                                   "\"matchPercentage\": %4, \"orientation\": %5, "
                                   "\"cropped\": %6}")
                        .arg(b.Width)
                        .arg(b.Height)
                        .arg(m.Difference)
                        .arg(JsonNumber(m.MatchPercentage))
                        .arg(m.Orientation)
                        .arg(m.Cropped ? "true" : "false");
        std::printf("%s]}\n", qPrintable(json));
    } else {
        std::printf("Result code: %d\n", code);
        std::printf("Match: %s\n", matched ? "yes" : "no");
        if (matched)
            std::printf("Match 1: orientation %d%s; difference %d; match %.2f %%\n", m.Orientation,
                        m.Cropped ? "; cropped" : "", m.Difference, m.MatchPercentage);
    }
    return 0;
}

int RunCompare(const QStringList& Arguments) {
    TCliParser parser("compare", "SEARCH-IN SEARCH-FOR [options]",
                      "Load both pictures as the search does and compare them. The compare "
                      "options of the settings are the defaults.");
    // The search compares its search picture as the picture searched in, and turns, greys and
    // crops it for the compare options.
    parser.AddPositional("SEARCH-IN", "The picture searched in (the search picture of a search).");
    parser.AddPositional("SEARCH-FOR", "The picture searched for (a candidate of a search).");
    AddCompareOptions(parser);
    AddFormatOption(parser);
    // Help or a usage error ends the command with the exit code Parse returns.
    if (const auto exit = parser.Parse(Arguments))
        return *exit;
    // The stored settings give the defaults; --format and the compare options then overwrite them,
    // and a bad value gives exit code 2.
    TCompareOptions options = CompareOptionsFromSettings(StoredSettings());
    QString error;
    TOutputFormat format = ofText;
    if (!ReadFormat(parser, format, error) || !ReadCompareOptions(parser, options, error))
        return UsageError(error);
    const QStringList args = parser.Positional();
    // Exactly two positionals are needed; any other count is a usage error.
    if (args.size() != 2)
        return UsageError(QStringLiteral("compare takes two picture files: SEARCH-IN SEARCH-FOR"));
    // Runs only after all arguments were checked, so a usage error loads no library and prints no
    // warnings.
    PrepareToLoadPictures();

    // The file names outlive the objects that point at them.
    const QString searchInName = QFileInfo(args[0]).absoluteFilePath();
    const QString searchForName = QFileInfo(args[1]).absoluteFilePath();
    TLumoObject searchIn, searchFor;
    // && skips the second load when the first fails; both objects are freed whichever load failed.
    const bool loaded = LoadForCompare(searchInName, searchIn, options.LoadParameters) &&
                        LoadForCompare(searchForName, searchFor, options.LoadParameters);
    if (!loaded) {
        LumoFreeObject(searchIn);
        LumoFreeObject(searchFor);
        return 1;
    }

    // Any match option (orientations, brightness only, crops) takes the path that reports at most
    // one match; otherwise the plain comparison may list several.
    if (options.MatchOptions.Any()) {
        const int exitCode = CompareWithOptions(searchInName, searchIn, searchFor, options, format);
        LumoFreeObject(searchIn);
        LumoFreeObject(searchFor);
        return exitCode;
    }

    TLumoResult result;
    const int32_t code =
        LumoProcessObjects(searchIn, searchFor, options.ProcessParameters, result, nullptr);
    // A match needs both an OK code and a Success other than LongFalse; otherwise count stays 0
    // and no match is listed.
    const bool success = code == lrOK && result.Success != LongFalse;
    const int32_t count = success ? result.MatchCount : 0;

    if (format == ofJson) {
        QString json = QStringLiteral("{\"code\": %1, \"success\": %2, \"matches\": [")
                           .arg(code)
                           .arg(success ? "true" : "false");
        // Matches are joined with ", " before all but the first.
        for (int32_t i = 0; i < count; ++i) {
            const TLumoResultMatches& m = result.Matches[i];
            json += QStringLiteral("%1{\"x\": %2, \"y\": %3, \"width\": %4, \"height\": %5, "
                                   "\"difference\": %6, \"matchPercentage\": %7}")
                        .arg(i ? ", " : "")
                        .arg(m.Position.X)
                        .arg(m.Position.Y)
                        .arg(m.Dimensions.Width)
                        .arg(m.Dimensions.Height)
                        .arg(m.Difference)
                        .arg(JsonNumber(m.MatchPercentage));
        }
        json += QStringLiteral("]}");
        std::printf("%s\n", TerminalText(json).constData());
    } else {
        std::printf("Result code: %d\n", code);
        std::printf("Match: %s\n", success ? "yes" : "no");
        for (int32_t i = 0; i < count; ++i) {
            const TLumoResultMatches& m = result.Matches[i];
            std::printf("Match %d: position %d, %d; size %d x %d; difference %d; match %.2f %%\n",
                        i + 1, m.Position.X, m.Position.Y, m.Dimensions.Width, m.Dimensions.Height,
                        m.Difference, m.MatchPercentage);
        }
    }
    // Freeing the result follows the same success test that guarded reading its matches.
    if (success)
        LumoFreeResult(result);
    LumoFreeObject(searchIn);
    LumoFreeObject(searchFor);
    // Exit code 0 for a finished comparison, match or not; 1 only for a failed load.
    return 0;
}

// A static object registers the command under "compare" before main runs.
const TCliCommandRegistration
    Registration("compare", "load two pictures as the search does and compare them", RunCompare);

} // namespace
