// lookwise-cli settings: the settings the commands start from, and the file they came from.

#include "cli/CliCommand.h"
#include "cli/CliOutput.h"
#include "cli/CliParser.h"
#include "search/Settings.h"

#include <QFileInfo>

#include <cstdio>

namespace {

// Booleans and ints become JSON literals; every other type, doubles included, is written as a
// quoted string of its text.
QString JsonValue(const QVariant& Value) {
    if (Value.typeId() == QMetaType::Bool)
        return Value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (Value.typeId() == QMetaType::Int)
        return QString::number(Value.toInt());
    return JsonString(Value.toString());
}

// Booleans are written as 1 or 0, and everything else as its text.
QString IniValue(const QVariant& Value) {
    if (Value.typeId() == QMetaType::Bool)
        return Value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return Value.toString();
}

// Loads the settings file itself and prints it either as JSON or as an INI-style listing,
// returning ExitOK once it is printed.
int RunSettings(const QStringList& Arguments) {
    TCliParser parser("settings", "[options]",
                      "The effective settings, as the window and the searches of lookwise-cli "
                      "start from them, and the configuration file they came from (missing keys "
                      "show their defaults).");
    AddFormatOption(parser);
    if (const auto exit = parser.Parse(Arguments))
        return *exit;
    TOutputFormat format = ofText;
    QString error;
    if (!ReadFormat(parser, format, error))
        return UsageError(error);
    if (!parser.Positional().isEmpty())
        return UsageError(QStringLiteral("Unexpected argument: %1").arg(parser.Positional()[0]));

    const QString fileName = SettingsFileName();
    // An empty name means there is no configuration folder, and exists then stays false.
    const bool exists = !fileName.isEmpty() && QFileInfo(fileName).isFile();
    TSettings settings;
    settings.Load(fileName);
    const auto values = settings.Values();

    QString out;
    if (format == ofJson) {
        out = QStringLiteral("{\"file\": %1, \"exists\": %2, \"sections\": {")
                  .arg(JsonString(fileName), exists ? "true" : "false");
        QString section;
        // A new section object opens, closing the previous one, whenever Section differs from the
        // previous value's. Values of one section are therefore expected to come next to each
        // other.
        for (const TSettings::TValue& v : values) {
            if (v.Section != section) {
                out += section.isEmpty() ? QString() : QStringLiteral("}, ");
                out += JsonString(v.Section) + QStringLiteral(": {");
                section = v.Section;
            } else {
                out += QStringLiteral(", ");
            }
            out += JsonString(v.Key) + QStringLiteral(": ") + JsonValue(v.Value);
        }
        out += QStringLiteral("}}, \"fileTypes\": [");
        for (size_t i = 0; i < settings.FileTypes.size(); ++i)
            out += QStringLiteral("%1{\"pattern\": %2, \"checked\": %3}")
                       .arg(i ? QStringLiteral(", ") : QString(),
                            JsonString(settings.FileTypes[i].Pattern),
                            settings.FileTypes[i].Checked ? "true" : "false");
        out += QStringLiteral("]}\n");
    } else {
        out = QStringLiteral("; %1%2\n")
                  .arg(fileName.isEmpty() ? QStringLiteral("(no configuration folder)") : fileName,
                       exists ? QString() : QStringLiteral(" (not found: the defaults apply)"));
        QString section;
        for (const TSettings::TValue& v : values) {
            if (v.Section != section) {
                out += QStringLiteral("[%1]\n").arg(v.Section);
                section = v.Section;
            }
            out += v.Key + QLatin1Char('=') + IniValue(v.Value) + QLatin1Char('\n');
        }
    }
    std::fputs(out.toUtf8().constData(), stdout);
    return ExitOK;
}

const TCliCommandRegistration
    Registration("settings", "the effective settings and the file they came from", RunSettings);

} // namespace
