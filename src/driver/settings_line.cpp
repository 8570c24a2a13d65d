// The settings file's options checked one by one and read before the command line's own.
#include "driver/settings_line.h"

#include <cstdlib>

// noConfig is tested first, so --no-config beats --config in either order. Unset variables become
// empty strings, because a std::string must not be built from a null pointer.
std::string settingsFileFor(const CommandLine& line) {
    if (line.noConfig) return "";
    if (!line.configFile.empty()) return line.configFile;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    return settingsPath(config ? config : "", home ? home : "");
}

CommandLine withSettings(int argc, const char* const* argv, const Settings& settings, std::vector<std::string>& problems) {
    problems = settings.problems;
    std::vector<std::string> arguments;
    arguments.emplace_back(argc > 0 ? argv[0] : "seventy");
    for (const SettingArgument& setting : settings.arguments) {
        // Parsed alone first, since parseCommandLine keeps one error for everything: a bad setting
        // costs its own line, not the whole run.
        const char* alone[] = {"seventy", setting.argument.c_str()};
        const CommandLine checked = parseCommandLine(2, alone);
        if (!checked.error.empty()) {
            problems.push_back(settings.fileName + ":" + std::to_string(setting.line) + ": " + checked.error + "; line skipped");
            continue;
        }
        arguments.push_back(setting.argument);
    }
    // Added after the settings, so the command line's own --volume replaces the file's.
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    std::vector<const char*> pointers;
    // Taken once arguments is complete, as growth could move the strings and invalidate these
    // pointers.
    for (const std::string& a : arguments) pointers.push_back(a.c_str());
    return parseCommandLine(static_cast<int>(pointers.size()), pointers.data());
}
