// Checks the folders of the files a run will write, and keeps whether any of those writes failed.
#include "captures/outputs.h"

#include <unistd.h>

#include <filesystem>

#include "machine/display.h"

namespace {

bool failed = false;

// The fault of writing `file` for `option`, or an empty string.
std::string folderProblem(const std::string& option, const std::string& given, const std::string& file) {
    std::error_code error;
    if (std::filesystem::is_directory(file, error)) return option + "=" + given + ": " + file + " is a folder";
    std::filesystem::path folder = std::filesystem::path(file).parent_path();
    if (folder.empty()) folder = ".";
    if (!std::filesystem::is_directory(folder, error))
        return option + "=" + given + ": the folder " + folder.string() + " does not exist";
    if (access(folder.c_str(), W_OK) != 0)
        return option + "=" + given + ": the folder " + folder.string() + " is not writable";
    if (std::filesystem::exists(file, error) && access(file.c_str(), W_OK) != 0)
        return option + "=" + given + ": " + file + " is not writable";
    return "";
}

}  // namespace

std::string outputsProblem(const PlatformOptions& options) {
    // The sound is written only by a headless run (a recording is one).
    if (!options.recordAudio.empty() && (options.headless || !options.recordVideo.empty())) {
        std::string problem = folderProblem("--record-audio", options.recordAudio, options.recordAudio);
        if (!problem.empty()) return problem;
    }
    if (!options.snapshotMs.empty()) {
        // Any snapshot's name has the folder of them all.
        std::string problem = folderProblem("--snapshot-prefix", options.snapshotPrefix, options.snapshotPrefix + "-0.png");
        if (!problem.empty()) return problem;
    }
    return "";
}

void markOutputFailed(Pc* pc) {
    failed = true;
    if (pc) pressKey(*pc, 1);
}

bool outputFailed() { return failed; }
