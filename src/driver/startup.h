// The show from start to end: start-up, display check, music, the chain and the shutdown.
#pragma once

#include "platform/platform.h"

struct Show;

// Reads every object, picture, texture and palette and runs every scene's preparation, in the
// start-up order. Throws StartupError on a missing or damaged file.
void prepareShow(Show& show);

// The whole program; returns the process's exit status. `testTickHook` (tests) runs at the end
// of every virtual tick.
int runShow(int argc, const char* const* argv, TickHook testTickHook = nullptr);
