// Helpers of the tests that run the executable: running commands, reading files, temp folders.
#pragma once
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace programrun {

struct RunResult {
    std::string out;  // standard output, and standard error when asked
    int status = -1;
};

// Runs a shell command line, collecting its standard output.
inline RunResult runCommand(const std::string& command) {
    RunResult run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.out.append(buffer.data(), n);
    int raw = pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

// Runs a program with these arguments, no shell between, collecting its standard output and
// standard error together.
inline RunResult runArguments(const std::vector<std::string>& arguments) {
    RunResult run;
    int output[2];
    if (arguments.empty() || pipe(output) != 0) return run;
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_adddup2(&actions, output[1], 2);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    posix_spawn_file_actions_addclose(&actions, output[1]);
    pid_t child = -1;
    const int started = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(output[1]);
    std::array<char, 4096> buffer;
    for (ssize_t n; (n = read(output[0], buffer.data(), buffer.size())) > 0;) run.out.append(buffer.data(), static_cast<size_t>(n));
    close(output[0]);
    int raw = 0;
    if (started == 0 && waitpid(child, &raw, 0) == child) run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

// Runs seventy with the generated data folder; `prefix` goes before the program (env, xvfb-run).
inline RunResult runSeventy(const std::string& arguments, const std::string& prefix = "", bool withStderr = true) {
    return runCommand(prefix + " '" SEVENTY_BINARY "' --data='" SEVENTY_DATA_DIR "' " + arguments +
                      (withStderr ? " 2>&1" : " 2>/dev/null"));
}

inline bool haveProgram(const std::string& name) {
    return runCommand("command -v " + name + " >/dev/null 2>&1 && echo yes").out == "yes\n";
}

inline std::vector<uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The folders this test process made; removed when it exits.
struct MadeFolders {
    std::vector<std::filesystem::path> paths;
    ~MadeFolders() {
        std::error_code ignored;
        for (const auto& path : paths) std::filesystem::remove_all(path, ignored);
    }
};
inline MadeFolders madeFolders;

// A fresh empty folder below the system's temporary folder, of this process alone (suites run
// side by side, from other checkouts too, never share one).
inline std::filesystem::path freshFolder(const std::string& name) {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("seventy-" + name + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    madeFolders.paths.push_back(dir);
    return dir;
}

// A path as one word of a shell command line.
inline std::string quoted(const std::filesystem::path& path) {
    std::string out = "'";
    for (char c : path.string()) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace programrun
