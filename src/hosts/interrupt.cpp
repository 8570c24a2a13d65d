// SIGINT and SIGTERM noted by an async-signal-safe handler, read by the show's poll.
#include "hosts/interrupt.h"

#include "machine/host.h"

#include <SDL.h>

#include <csignal>
#include <cstdio>

namespace {

volatile std::sig_atomic_t caughtSignal = 0;

extern "C" void onInterrupt(int signo) {
    if (caughtSignal == 0) caughtSignal = signo;
}

}  // namespace

void installInterruptHandlers() {
    caughtSignal = 0;
    // SDL would turn both signals into a quit event of the window (status 0): the show's own
    // handling ends every kind of run the same way, with the signal's status.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // The first signal asks for the shutdown; a second one (the shutdown hangs) ends the program.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int interruptSignal() { return static_cast<int>(caughtSignal); }

const char* interruptSignalName(int signo) {
    switch (signo) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    default: {
        static char name[24];
        std::snprintf(name, sizeof name, "signal %d", signo);
        return name;
    }
    }
}
