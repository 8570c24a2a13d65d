// Reads the running executable's folder from the kernel's /proc/self/exe link.
#include "base/location.h"

#include <filesystem>
#include <system_error>

std::string executableFolder() {
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !exe.is_absolute()) return {};
    return exe.parent_path().string();
}
