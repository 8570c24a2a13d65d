// SIGINT, SIGTERM and SIGHUP as a request to end the show: the handler only notes the signal, and the
// show's Escape test sees it, so the run ends through its normal shutdown.
#pragma once

// Installs the handlers (and keeps SDL from installing its own); forgets any earlier signal.
void installInterruptHandlers();
// The signal number that asked the show to end, or 0. A second signal ends the program at once
// (with status 128 + its number), killing the process group given below.
int interruptSignal();
// The process group of a helper program (ffmpeg) that must not outlive the show; 0 for none.
void setInterruptChildGroup(int group);
// "SIGINT", "SIGTERM", "SIGHUP" (or "signal N").
const char* interruptSignalName(int signo);
