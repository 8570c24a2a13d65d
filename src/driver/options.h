// Command-line options: the port's --name=value options and the show's own "-m"/"-s" rule.
#pragma once
#include <string>
#include <vector>

#include "hosts/platform.h"

struct ShowOptions {
    bool eightBitOnly = false;
    bool configurationRequest = false;
};

// The show's rule: argument 1's second character, or else argument 2's, decides each flag.
ShowOptions readShowOptions(const std::vector<std::string>& arguments);

struct CommandLine {
    PlatformOptions platform;
    std::vector<std::string> showArguments;  // what is left for the show's rule
    bool help = false;
    bool version = false;
    bool dataDirGiven = false;  // --data was given: no search, its faults are named
    std::string configFile;     // --config: the settings file to read instead of the usual one
    bool noConfig = false;      // --no-config: no settings file is read
    std::string checkDataDir;   // --check-data=DIR: check DIR/dati and exit
    std::string error;  // non-empty: the command line is wrong (the message says why)
};

// Takes every argument that begins with "--" as an option of this port.
CommandLine parseCommandLine(int argc, const char* const* argv);

const char* helpText();
