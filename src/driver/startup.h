// The show from start to end: start-up, display check, music, the chain and the shutdown.
#pragma once

#include <string>
#include <vector>

#include "hosts/platform.h"

struct Show;
struct Settings;

// Reads every object, picture, texture and palette and runs every scene's preparation, in the
// start-up order. Throws StartupError on a missing or damaged file.
void prepareShow(Show& show);

// The start-up of a show after its options are read: memory, tables, data, the host (window,
// virtual clock), sound, display check, timer and the music playing from the show's beginning.
// Returns -1 when the show is ready for its chain (runSceneChain or stepSceneChain), or else the
// exit status the program ends with (everything started is shut down then).
// `settings` and `settingsFile`: the settings file's sound choice for the set-up screen, and where
// an accepted choice is kept.
int startShow(Show& show, Host& host, const PlatformOptions& options, const std::vector<std::string>& showArguments,
              TickHook testTickHook = nullptr, const Settings* settings = nullptr, const std::string& settingsFile = "");
// The shutdown after the chain: the music stopped, outputs finished, text mode and the hint line.
// Returns the exit status (1 when an output failed).
int endShow(Show& show, int status);

// The whole program; returns the process's exit status. `testTickHook` (tests) runs at the end
// of every virtual tick.
int runShow(int argc, const char* const* argv, TickHook testTickHook = nullptr);
