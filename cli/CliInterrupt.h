#pragma once
// Ctrl+C as the Stop button of every lookwise-cli command that runs a stage: while an object
// lives, SIGINT only sets a flag that the command's event pump turns into Stop; afterwards
// Ctrl+C ends the program as usual again.

#include <csignal>

class TCliInterrupt {
public:
    TCliInterrupt();
    ~TCliInterrupt();
    TCliInterrupt(const TCliInterrupt&) = delete;
    TCliInterrupt& operator=(const TCliInterrupt&) = delete;

    // True once Ctrl+C was pressed while an object lived.
    static bool Requested();

private:
    struct sigaction FPrevious {};
};
