// The tests' way to parse a command line given as strings, as the program's main receives it.
#pragma once
#include <string>
#include <vector>

#include "driver/options.h"

// Parses `args` behind the program's name.
inline CommandLine parse(std::vector<std::string> args) {
    args.insert(args.begin(), "seventy");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    return parseCommandLine(static_cast<int>(argv.size()), argv.data());
}
