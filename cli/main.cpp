// lookwise-cli: the headless front-end of Lookwise.

#include "cli/CliCommand.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>

static void PrintUsage(FILE* out) {
    std::fprintf(out, "Usage: lookwise-cli COMMAND [OPTIONS]\n\nCommands:\n");
    for (const TCliCommand& c : CliCommands())
        std::fprintf(out, "  %s\n", c.Usage);
    if (CliCommands().empty())
        std::fprintf(out, "  (none yet)\n");
    std::fprintf(out, "  help\n");
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Norvelt");
    QCoreApplication::setApplicationName("Lookwise");
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    if (args.isEmpty() || args.first() == "help" || args.first() == "--help" ||
        args.first() == "-h") {
        PrintUsage(args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? 2 : 0;
    }
    const QString name = args.takeFirst();
    for (const TCliCommand& c : CliCommands())
        if (name == QLatin1String(c.Name))
            return c.Run(args);
    std::fprintf(stderr, "Unknown command: %s\n\n", qPrintable(name));
    PrintUsage(stderr);
    return 2;
}
