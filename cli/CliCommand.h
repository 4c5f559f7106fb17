#pragma once
// lookwise-cli's commands register themselves here, one file per command group.

#include <QStringList>

#include <vector>

// Runs a command with the arguments after its name; returns the process exit code.
using TCliCommandFunc = int (*)(const QStringList& Arguments);

struct TCliCommand {
    const char* Name;
    const char* Usage;
    TCliCommandFunc Run;
};

std::vector<TCliCommand>& CliCommands();

struct TCliCommandRegistration {
    TCliCommandRegistration(const char* Name, const char* Usage, TCliCommandFunc Run) {
        CliCommands().push_back({Name, Usage, Run});
    }
};
