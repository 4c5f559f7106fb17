/*
 * Gathers the output helpers the commands share: reading --format, turning text into terminal
 * bytes through the file-name encoding, writing doubles and strings as JSON, loading the stored
 * settings, and preparing the picture library and its warnings before pictures load.
 */
#include "cli/CliOutput.h"

#include "cli/CliParser.h"
#include "picture/FreeImageLibrary.h"
#include "picture/PictureSizeLimit.h"
#include "platform/FileNames.h"
#include "search/DebugLoadCrashFile.h"
#include "search/Settings.h"

#include <QFileInfo>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <cmath>
#include <cstdio>

void AddFormatOption(TCliParser& Parser) {
    Parser.AddOption("format", "Output as text (the default) or json.", "text|json");
}

bool ReadFormat(const TCliParser& Parser, TOutputFormat& Format, QString& Error) {
    // Without --format, Format is left as the caller set it.
    if (!Parser.IsSet("format"))
        return true;
    const QString value = Parser.Value("format");
    if (value == QLatin1String("text"))
        Format = ofText;
    else if (value == QLatin1String("json"))
        Format = ofJson;
    else {
        Error = QStringLiteral("Bad value for --format: \"%1\" (expected text or json)").arg(value);
        return false;
    }
    return true;
}

QByteArray TerminalText(const QString& Text) {
    return EncodeFileName(Text);
}

QString JsonNumber(double Value) {
    // NaN and infinities have no JSON form, so they are written as null.
    if (!std::isfinite(Value))
        return QStringLiteral("null");
    // Fifteen significant digits; an integral value such as 100 prints as "100" and gets ".0",
    // giving "100.0", while "62.5" and "1e+20" stay as they are.
    QString text = QString::number(Value, 'g', 15);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QLatin1String(".0");
    return text;
}

QString JsonString(const QString& Value) {
    // A one-element array is the shortest way to let Qt escape a lone string.
    QString array = QString::fromUtf8(
        QJsonDocument(QJsonArray{QJsonValue(Value)}).toJson(QJsonDocument::Compact));
    // Cuts the first and last character, the array's brackets, leaving the quoted and escaped
    // string.
    return array.mid(1, array.size() - 2);
}

TSettings StoredSettings() {
    TSettings settings;
    settings.Load(SettingsFileName());
    return settings;
}

void PrepareToLoadPictures() {
    // The pixel limit from the stored settings is set before any picture is loaded, as the window
    // would start with it.
    SetMaximumPicturePixels(StoredSettings().MaximumPicturePixels());
    if (!LoadFreeImageLibrary())
        std::fprintf(stderr, "Warning: the FreeImage library could not be loaded; "
                             "Qt's picture readers are used instead.\n");
    const QString crashFile = DebugLoadCrashFileName();
    // No warning when there is no crash file name or no such file.
    if (crashFile.isEmpty() || !QFileInfo::exists(crashFile))
        return;
    std::fprintf(stderr,
                 "Warning: an earlier debug run ended while it was loading this picture: %s\n"
                 "  The picture may crash the decoder; remove it from the folders you search. A "
                 "search with --debug\n  loads with one worker and names the picture that "
                 "crashes. Crash file: %s\n",
                 TerminalText(ReadDebugLoadCrashFile(crashFile)).constData(),
                 TerminalText(crashFile).constData());
}
