// A private, empty config folder for the tests and the programs they run: no user's settings.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct PrivateConfigFolder {
    std::filesystem::path dir;
    PrivateConfigFolder() {
        dir = std::filesystem::temp_directory_path() / ("seventy-config-" + std::to_string(getpid()));
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
        std::filesystem::create_directories(dir, ignored);
        setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    }
    ~PrivateConfigFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};
const PrivateConfigFolder privateConfigFolder;

}  // namespace
