/*
 * Collects lookwise-cli's commands into one list, filled as each file's static registration object
 * is built before main and kept sorted by name, so CliCommands needs no sorting afterwards.
 */
#include "cli/CliCommand.h"

#include <algorithm>
#include <cstring>

namespace {
std::vector<TCliCommand>& Commands() {
    static std::vector<TCliCommand> commands;
    return commands;
}
} // namespace

const std::vector<TCliCommand>& CliCommands() {
    return Commands();
}

TCliCommandRegistration::TCliCommandRegistration(const char* Name, const char* Summary,
                                                 TCliCommandFunc Run) {
    auto& commands = Commands();
    // Inserts before the first name that sorts after Name byte by byte, so an equal name lands
    // after the one already there.
    const auto at = std::find_if(commands.begin(), commands.end(), [Name](const TCliCommand& c) {
        return std::strcmp(c.Name, Name) > 0;
    });
    commands.insert(at, {Name, Summary, Run});
}
