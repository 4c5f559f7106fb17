#pragma once
// lookwise-cli's commands register themselves here, one file per command group.

#include <QStringList>

#include <vector>

// Runs a command with the arguments after its name; returns the process exit code. Each
// command answers --help itself.
using TCliCommandFunc = int (*)(const QStringList& Arguments);

struct TCliCommand {
    const char* Name;
    const char* Summary; // one line for the list of commands
    TCliCommandFunc Run;
};

// The registered commands, sorted by name.
const std::vector<TCliCommand>& CliCommands();

struct TCliCommandRegistration {
    TCliCommandRegistration(const char* Name, const char* Summary, TCliCommandFunc Run);
};
