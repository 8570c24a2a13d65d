// The sound set-up screen: a full-screen terminal menu to pick the output device and mixing rate.
#pragma once
#include <string>
#include <vector>

#include "music/player.h"

// Shows the screen on the terminal with `devices` (the SDL output devices) offered besides the
// system default and "no sound". Returns 1 when the user accepts with Enter (`setup` filled in),
// 0 when Escape cancels, and -1 when there is no terminal to show it on (said on standard error).
int runSoundSetupScreen(const std::vector<std::string>& devices, SoundSetup& setup);
