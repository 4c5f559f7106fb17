/*
 * Installs a SIGINT handler that only sets an atomic flag while an object lives, and puts back the
 * previous handler on destruction.
 */
#include "cli/CliInterrupt.h"

#include <atomic>

namespace {
std::atomic<bool> InterruptRequested{false};

extern "C" void OnInterrupt(int) {
    InterruptRequested.store(true);
}
} // namespace

TCliInterrupt::TCliInterrupt() {
    // Clears a flag left by an earlier object, so Requested reports only presses during this one.
    InterruptRequested.store(false);
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &FPrevious);
}

TCliInterrupt::~TCliInterrupt() {
    sigaction(SIGINT, &FPrevious, nullptr);
}

bool TCliInterrupt::Requested() {
    return InterruptRequested.load();
}
