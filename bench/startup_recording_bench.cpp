// Start-up beside `seventy --version`, and recording beside ffmpeg alone on the same pictures and sound.
#include <benchmark/benchmark.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const std::string program = std::string(SEVENTY_DATA_DIR) + "/seventy";

double secondsOf(const std::string& command) {
    const auto start = Clock::now();
    const int status = std::system(command.c_str());
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// startup/stop_after_0: the quickest of many `--headless --stop-after=0` runs (the title's first
// frame and the shutdown), beside the quickest `--version` (loading the program and its
// libraries), the two taken in turn so that both meet the same load.
void startupToFirstFrame(benchmark::State& state) {
    const std::string first = program + " --data=" + SEVENTY_DATA_DIR + " --headless --stop-after=0 >/dev/null 2>&1";
    const std::string version = program + " --version >/dev/null 2>&1";
    double bestFirst = 1e9, bestVersion = 1e9;
    for (auto _ : state) {
        const double v = secondsOf(version), f = secondsOf(first);
        if (v < 0 || f < 0) {
            state.SkipWithError("the program failed");
            return;
        }
        bestVersion = std::min(bestVersion, v);
        bestFirst = std::min(bestFirst, f);
        state.SetIterationTime(f);
    }
    state.counters["first_ms"] = bestFirst * 1e3;
    state.counters["version_ms"] = bestVersion * 1e3;
    state.counters["over_version_ms"] = (bestFirst - bestVersion) * 1e3;
}
BENCHMARK(startupToFirstFrame)->Name("startup/stop_after_0")->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

// recording/<size>: `--record` of the show's first seconds, and ffmpeg alone encoding the same
// pictures and sound from files with the same arguments (a stand-in ffmpeg keeps what it is
// handed and how it was asked): the recording's floor. Skipped without ffmpeg.
void recordingBesideFfmpeg(benchmark::State& state, const std::string& size, int seconds) {
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) {
        state.SkipWithError("ffmpeg is not installed");
        return;
    }
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("seventy-bench-record-" + size);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "bin");
    {
        std::ofstream fake(dir / "bin" / "ffmpeg");
        // It also writes the start of a Matroska file where it is told, as ffmpeg would.
        fake << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " << shellQuoted((dir / "arguments").string())
             << "\nfor out; do :; done\nprintf '\\032\\105\\337\\243' > \"$out\"\ncat <&3 > " << shellQuoted((dir / "sound").string()) << " &\ncat > " << shellQuoted((dir / "pictures").string())
             << "\nwait\n";
    }
    std::filesystem::permissions(dir / "bin" / "ffmpeg", std::filesystem::perms::owner_all);
    const std::string run = program + " --data=" + SEVENTY_DATA_DIR + " --record-size=" + size +
                            " --stop-after=" + std::to_string(seconds) + " --record=";
    const char* path = std::getenv("PATH");
    if (secondsOf("env PATH=" + shellQuoted((dir / "bin").string()) + ":" + (path ? path : "/usr/bin:/bin") + " " + run +
                  shellQuoted((dir / "kept.mkv").string()) + " >/dev/null 2>&1") < 0) {
        state.SkipWithError("the recording with the stand-in ffmpeg failed");
        return;
    }
    // ffmpeg's own command: the pipes replaced by the files they carried.
    std::ifstream lines(dir / "arguments");
    std::string alone, argument;
    for (bool first = true; std::getline(lines, argument); first = false) {
        if (first) continue;  // the program's name
        if (argument == "pipe:0") argument = (dir / "pictures").string();
        if (argument.rfind("/dev/fd/", 0) == 0) argument = (dir / "sound").string();
        if (argument.size() > 4 && argument.substr(argument.size() - 4) == ".mkv") argument = (dir / "alone.mkv").string();
        alone += " " + shellQuoted(argument);
    }
    double recording = 0, ffmpegAlone = 0;
    for (auto _ : state) {
        ffmpegAlone = secondsOf("ffmpeg" + alone + " >/dev/null 2>&1");
        recording = secondsOf(run + shellQuoted((dir / "show.mkv").string()) + " >/dev/null 2>&1");
        if (recording < 0 || ffmpegAlone < 0) {
            state.SkipWithError("the recording or ffmpeg failed");
            break;
        }
        state.SetIterationTime(recording);
    }
    std::filesystem::remove_all(dir);
    if (recording <= 0) return;
    state.counters["x_realtime"] = seconds / recording;
    state.counters["ffmpeg_alone_s"] = ffmpegAlone;
    state.counters["x_ffmpeg_alone"] = recording / ffmpegAlone;
}
BENCHMARK_CAPTURE(recordingBesideFfmpeg, r960, std::string("960x720"), 20)
    ->Name("recording/960x720_20s")->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(recordingBesideFfmpeg, r1920, std::string("1920x1440"), 6)
    ->Name("recording/1920x1440_6s")->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
