// The command line read after the settings file's options, so that the command line wins.
#pragma once
#include <string>
#include <vector>

#include "driver/options.h"
#include "settings/settings.h"

// The settings file a command line reads: --config's file, else the usual one (empty with
// --no-config, or without a home folder).
std::string settingsFileFor(const CommandLine& line);

// The command line `argv` with the settings' options before its own arguments. Each setting is
// first checked alone as the option it stands for: one the option refuses is left out, and its
// message ("FILE:LINE: option --scale: ...; line skipped") joins `problems` after the file's own.
CommandLine withSettings(int argc, const char* const* argv, const Settings& settings, std::vector<std::string>& problems);
