// Where the music tests find the extra corpus of modules made by others (the shared fixtures).
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>

// The fixture folder: $SEVENTY_FIXTURES_DIR when set, else the folder beside the checkout that
// the build names. Its s3m/ holds the modules.
inline std::string sharedFixturesDir() {
    const char* dir = std::getenv("SEVENTY_FIXTURES_DIR");
    return dir != nullptr && *dir != '\0' ? std::string(dir) : std::string(SEVENTY_FIXTURES_DIR);
}

inline std::string sharedModule(const std::string& name) { return sharedFixturesDir() + "/s3m/" + name; }

// Why a corpus test cannot run (use as the GTEST_SKIP() reason), or empty when the modules' folder is there.
inline std::string sharedModulesMissing() {
    std::string folder = sharedFixturesDir() + "/s3m";
    std::error_code error;
    if (std::filesystem::is_directory(folder, error)) return "";
    return "the shared module corpus " + folder +
           " is absent (a plain clone has none; SEVENTY_FIXTURES_DIR names another fixture folder)";
}
