// SIGINT, SIGTERM and SIGHUP noted by an async-signal-safe handler, read by the show's poll.
#include "hosts/interrupt.h"

#include "machine/host.h"

#include <SDL.h>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <initializer_list>

namespace {

volatile std::sig_atomic_t caughtSignal = 0;
volatile std::sig_atomic_t childGroup = 0;  // a helper's process group, ended with the program

extern "C" void onInterrupt(int signo) {
    if (caughtSignal == 0) {
        caughtSignal = signo;
        return;
    }
    // A second signal (the shutdown hangs, or the sender signals twice) ends the program at once,
    // and the helper with it: nothing is left running. Only async-signal-safe calls here.
    if (childGroup > 0) kill(-static_cast<pid_t>(childGroup), SIGKILL);
    static const char said[] = "seventy: ended at once by a second signal\n";
    const ssize_t ignored = write(STDERR_FILENO, said, sizeof said - 1);
    (void)ignored;
    _exit(128 + signo);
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
    // The first signal asks for the shutdown; a second one ends the program. No SA_RESTART: a
    // call that waits (poll, a read, a sleep) returns at once, so the show sees the request
    // without waiting for what it waited on.
    action.sa_flags = 0;
    // A closed terminal (SIGHUP) ends the show as SIGTERM does, its files finished.
    for (int signo : {SIGINT, SIGTERM, SIGHUP}) sigaction(signo, &action, nullptr);
}

int interruptSignal() { return static_cast<int>(caughtSignal); }

void setInterruptChildGroup(int group) { childGroup = group; }

const char* interruptSignalName(int signo) {
    switch (signo) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: {
        static char name[24];
        std::snprintf(name, sizeof name, "signal %d", signo);
        return name;
    }
    }
}
