// The hosts' start-up and shutdown of a machine: window, virtual clock, timed events, outputs.
#pragma once
#include <string>

#include "looks/looks.h"
#include "machine/host.h"

// Brings up the host of the machine (window, audio, virtual clock) before the show's start-up,
// and links the machine to it.
void platformStartup(Pc& pc, Host& host, const PlatformOptions& options);
// Prints a line for each requested snapshot the show ended before, or that came before the run's
// start (once); true when there was one.
bool reportMissedSnapshots(Pc& pc);
// Tears it down after the show has ended (closes the window).
void platformShutdown(Pc& pc);
// A window run without a window: what was missing (naming SDL's video driver); empty when a
// window is open or the run is headless.
std::string displayProblem(const Pc& pc);
// The viewer's pause (window runs): machineTime stands still until it is released.
void setMachinePaused(Pc& pc, bool paused);
// Runs after every presented frame (tests keep the frames); nullptr removes it.
void setPresentHook(Pc& pc, TickHook hook);
