// Every test and every program it runs reads the settings of a private, empty config folder, so
// that a user's settings file never changes a test.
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
