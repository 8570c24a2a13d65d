// A recording's faults: an ffmpeg that stalls is stopped in bounded time, a data fault leaves no
// ffmpeg behind, and a never-ending module is recorded to its estimated length.
#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "music_builder.h"
#include "program_run.h"

using namespace programrun;

namespace {

const std::string hint = " -s for manual sound config, -m to use just 8 bit videomode\n";

// A folder with an ffmpeg of its own (a shell script) and a data folder of links to the generated
// files; returns the PATH setting that finds that ffmpeg first.
std::string fakeFfmpeg(const std::filesystem::path& dir, const std::string& body) {
    std::filesystem::create_directories(dir / "bin");
    {
        std::ofstream fake(dir / "bin" / "ffmpeg");
        fake << "#!/bin/sh\necho $$ > " << quoted(dir / "ffmpeg.pid") << "\n" << body;
    }
    std::filesystem::permissions(dir / "bin" / "ffmpeg", std::filesystem::perms::owner_all);
    std::filesystem::create_directories(dir / "dati");
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(SEVENTY_DATA_DIR) / "dati"))
        std::filesystem::create_symlink(entry.path(), dir / "dati" / entry.path().filename());
    const char* path = std::getenv("PATH");
    return "env PATH=" + quoted(dir / "bin") + ":" + (path ? path : "/usr/bin:/bin");
}

RunResult record(const std::filesystem::path& dir, const std::string& environment, const std::string& arguments) {
    return runCommand("timeout 120 " + environment + " '" SEVENTY_BINARY "' --data=" + quoted(dir) + " --record=" +
                      quoted(dir / "show.mkv") + " --record-size=320x240 " + arguments + " 2>&1");
}

// The fake ffmpeg's process has ended and been reaped.
bool ffmpegIsGone(const std::filesystem::path& dir) {
    std::vector<uint8_t> text = readFile(dir / "ffmpeg.pid");
    const int pid = std::atoi(std::string(text.begin(), text.end()).c_str());
    return pid > 0 && kill(pid, 0) != 0 && errno == ESRCH;
}

// Both inputs read to their ends.
const std::string consume = "cat /dev/fd/3 > /dev/null &\ncat > /dev/null\nwait\n";

}  // namespace

TEST(RecordFaults, AStalledFfmpegIsStoppedInBoundedTime) {
    struct Case {
        const char* what;
        std::string script;
    };
    const Case cases[] = {
        {"stopped by SIGSTOP after its input", consume + "kill -STOP $$\n"},
        {"deaf to SIGTERM and never ending", "trap '' TERM\n" + consume + "while :; do sleep 1; done\n"},
    };
    for (const Case& c : cases) {
        std::filesystem::path dir = freshFolder("record-stalled");
        const std::string environment = fakeFfmpeg(dir, c.script);
        const auto start = std::chrono::steady_clock::now();
        RunResult run = record(dir, environment, "--stop-after=0.5");
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(run.status, 1) << c.what << "\n" << run.out;
        EXPECT_NE(run.out.find("cannot record " + (dir / "show.mkv").string() + ": ffmpeg did not finish"), std::string::npos)
            << c.what << "\n" << run.out;
        EXPECT_EQ(run.out.find(hint), std::string::npos) << c.what << ": no hint after a failed recording";
        EXPECT_LT(seconds, 40) << c.what;
        EXPECT_TRUE(ffmpegIsGone(dir)) << c.what;
    }
}

// The data folder is checked whole before the recording starts: a damaged file starts no ffmpeg.
TEST(RecordFaults, ADataFaultStartsNoFfmpeg) {
    std::filesystem::path dir = freshFolder("record-data-fault");
    const std::string environment = fakeFfmpeg(dir, consume);
    std::filesystem::remove(dir / "dati" / "demo.s3m");
    std::filesystem::create_directory(dir / "dati" / "demo.s3m");
    RunResult run = record(dir, environment, "");
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find((dir / "dati" / "demo.s3m").string() + ": cannot read: Is a directory"), std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find(hint), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir / "ffmpeg.pid")) << run.out;
}

TEST(RecordFaults, ANeverEndingModuleIsRecordedToItsEstimatedLength) {
    std::filesystem::path dir = freshFolder("record-endless");
    // The fake counts the sound bytes: 48000 frames of 16-bit stereo a second, 70 pictures a second.
    const std::string environment = fakeFfmpeg(dir, "wc -c < /dev/fd/3 > " + quoted(dir / "bytes") + " &\ncat > /dev/null\nwait\n");
    // Ten orders of 64 rows of 2.5/255 s (6.27 s in all): the show never reaches order 16.
    std::filesystem::remove(dir / "dati" / "demo.s3m");
    std::vector<uint8_t> orders(10, 0);
    writeTestFile((dir / "dati" / "demo.s3m").string(), buildTestModule(orders, {TestPattern{}}, 1, 255));
    RunResult run = record(dir, environment, "");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("this module never reaches order 16"), std::string::npos) << run.out;
    // The title (the whole song from order 0, as order 16 is missing), one more pass and 10 s.
    EXPECT_NE(run.out.find("the recording stops at 0:22"), std::string::npos) << run.out;
    std::vector<uint8_t> text = readFile(dir / "bytes");
    const long frames = std::atol(std::string(text.begin(), text.end()).c_str()) / 4 * 70 / 48000;
    EXPECT_GE(frames, 22 * 70);
    EXPECT_LE(frames, 23 * 70);
    EXPECT_NE(run.out.find(hint), std::string::npos) << "a complete recording: " << run.out;
}
