/*
 * Wraps Qt's command line parser for one command. The constructor builds the usage line and adds
 * -h and --help, and the command then adds its options and positionals. Parse then reads the
 * arguments. It either prints help or an error and returns the exit code, or returns nothing so
 * the command runs.
 */
#include "cli/CliParser.h"

#include "cli/CliOutput.h"

#include <cstdio>

TCliParser::TCliParser(const QString& Command, const QString& Syntax, const QString& Description)
    : FUsage(QStringLiteral("Usage: lookwise-cli %1 %2").arg(Command, Syntax).trimmed()) {
    FParser.setApplicationDescription(Description);
    // Single-dash words such as -size read as long options, not as a bundle of one-letter
    // switches.
    FParser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    FParser.addOption(QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                                         QStringLiteral("Show this help.")));
}

void TCliParser::AddOption(const QString& Name, const QString& Description,
                           const QString& ValueName) {
    FParser.addOption(QCommandLineOption(Name, Description, ValueName));
}

void TCliParser::AddPositional(const QString& Name, const QString& Description) {
    FParser.addPositionalArgument(Name, Description);
}

QString TCliParser::HelpText() const {
    // Qt's first line names the program as it was started; ours names the command.
    QString text = FParser.helpText();
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    // Qt's help with its first line replaced by FUsage; when Qt's text has no line break, only the
    // usage line remains.
    return FUsage + (end < 0 ? QString() : QLatin1Char('\n') + text.mid(end));
}

std::optional<int> TCliParser::Parse(const QStringList& Arguments) {
    // Qt expects the program's name first, so one is put before the command's arguments.
    if (!FParser.parse(QStringList{QStringLiteral("lookwise-cli")} + Arguments)) {
        const QStringList unknown = FParser.unknownOptionNames();
        if (!unknown.isEmpty())
            return UsageError(QStringLiteral("Unknown option: %1%2")
                                  .arg(unknown.first().size() == 1 ? "-" : "--", unknown.first()));
        return UsageError(FParser.errorText());
    }
    // Help is checked only after a successful parse, so a bad option wins over --help.
    if (FParser.isSet(QStringLiteral("help"))) {
        std::fputs(TerminalText(HelpText()).constData(), stdout);
        return ExitOK;
    }
    return std::nullopt;
}

int UsageError(const QString& Error) {
    std::fprintf(stderr, "%s\n", TerminalText(Error).constData());
    return ExitUsage;
}

int Refusal(const QString& Error) {
    std::fprintf(stderr, "%s\n", TerminalText(Error).constData());
    return ExitRefused;
}
