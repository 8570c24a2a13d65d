// libFuzzer target: any bytes as a command line (arguments split at NUL bytes) for the option
// parser and the show's own -m/-s rule.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "driver/options.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

bool finiteAtLeast(double value, double low) { return std::isfinite(value) && value >= low; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> arguments{"seventy"};
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            arguments.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    if (size > 0) arguments.push_back(current);
    std::vector<const char*> argv;
    for (const std::string& a : arguments) argv.push_back(a.c_str());
    argv.push_back(nullptr);

    CommandLine line = parseCommandLine(static_cast<int>(arguments.size()), argv.data());
    ShowOptions show = readShowOptions(line.showArguments);
    (void)show;
    if (!line.error.empty()) {
        check(line.error.rfind("option --", 0) == 0);
        return 0;
    }
    // What an accepted command line holds lies within each option's stated range.
    const PlatformOptions& p = line.platform;
    check(p.scale >= 0 && p.scale <= 16);
    check(p.fps >= 0 && p.fps <= 1000);
    check(p.startOrder >= 0 && p.startOrder <= 255);
    check(p.recordWidth >= 16 && p.recordWidth <= 5760 && p.recordHeight >= 16 && p.recordHeight <= 4320);
    check(std::isfinite(p.avOffsetMs) && p.avOffsetMs >= -1000 && p.avOffsetMs <= 1000);
    // Times: at most a million seconds, snapshots in time order.
    constexpr int64_t latestMs = 1000000000;
    check(p.stopAfterMs == -1 || (p.stopAfterMs >= 0 && p.stopAfterMs <= latestMs));
    for (size_t i = 0; i < p.snapshotMs.size(); ++i)
        check(p.snapshotMs[i] >= 0 && p.snapshotMs[i] <= latestMs && (i == 0 || p.snapshotMs[i - 1] <= p.snapshotMs[i]));
    for (const auto& [key, seconds] : p.presses) check(!key.empty() && finiteAtLeast(seconds, 0) && seconds <= 1e6);
    check(p.recordVideo.empty() || p.headless);
    // The show's own arguments are the command line's in their order, and one that looks like an
    // option comes after a lone --.
    size_t next = 0;
    bool optionsEnded = false;
    for (size_t i = 1; i < arguments.size() && next < line.showArguments.size(); ++i) {
        if (line.showArguments[next] != arguments[i]) {
            if (arguments[i] == "--") optionsEnded = true;
            continue;
        }
        check(optionsEnded || arguments[i].rfind("--", 0) != 0);
        ++next;
    }
    check(next == line.showArguments.size());
    return 0;
}
