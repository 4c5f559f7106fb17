// lookwise-cli: the headless front-end of Lookwise.

#include "cli/CliCommand.h"
#include "cli/CliOutput.h"
#include "platform/FileNames.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

// Each registered command is listed with its name padded to 10 columns, followed by the help entry
// and the global options.
void PrintUsage(FILE* Out) {
    std::fprintf(Out, "Usage: lookwise-cli COMMAND [OPTIONS]\n\nCommands:\n");
    for (const TCliCommand& c : CliCommands())
        std::fprintf(Out, "  %-10s %s\n", c.Name, c.Summary);
    std::fprintf(Out, "  %-10s %s\n", "help", "the options of a command: help COMMAND");
    std::fprintf(Out, "\nOptions:\n  -h, --help  Show this help.\n"
                      "  --version   Show the version.\n"
                      "\nEach command answers --help with its own options.\n");
}

const TCliCommand* FindCommand(const QString& Name) {
    for (const TCliCommand& c : CliCommands())
        if (Name == QLatin1String(c.Name))
            return &c;
    return nullptr;
}

// Exits with status 2, the same as running with no arguments.
int UnknownCommand(const QString& Name) {
    std::fprintf(stderr, "Unknown command: %s\n\n", TerminalText(Name).constData());
    PrintUsage(stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Norvelt");
    QCoreApplication::setApplicationName("Lookwise");
    QCoreApplication::setApplicationVersion(LOOKWISE_VERSION);
    // Qt would turn the bytes of a file name that is not UTF-8 into U+FFFD; keep them.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << DecodeFileName(argv[i]);
    // With no command at all, the help goes to stderr with status 2; when help is asked for, it
    // goes to stdout with status 0.
    if (args.isEmpty()) {
        PrintUsage(stderr);
        return 2;
    }
    // The command name is removed, so args holds only the command's own arguments.
    const QString first = args.takeFirst();
    if (first == QLatin1String("--version")) {
        std::printf("lookwise-cli %s\n", LOOKWISE_VERSION);
        return 0;
    }
    if (first == QLatin1String("--help") || first == QLatin1String("-h") ||
        (first == QLatin1String("help") && args.isEmpty())) {
        PrintUsage(stdout);
        return 0;
    }
    if (first == QLatin1String("help")) {
        // "help database create" is "database create --help".
        const QString name = args.takeFirst();
        // Any arguments after the command name come before the appended --help.
        const TCliCommand* command = FindCommand(name);
        return command ? command->Run(args << QStringLiteral("--help")) : UnknownCommand(name);
    }
    const TCliCommand* command = FindCommand(first);
    return command ? command->Run(args) : UnknownCommand(first);
}
