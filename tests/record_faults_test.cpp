// A recording's faults: an ffmpeg that stalls is stopped in bounded time (at once after a signal),
// one that writes no video fails the run, a data fault leaves no ffmpeg behind, a target that
// cannot be written is refused before the show, and a never-ending module is recorded to its
// estimated length.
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


// Both inputs read to their ends.
const std::string consume = "cat /dev/fd/3 > /dev/null &\ncat > /dev/null\nwait\n";
// The start of a Matroska file in the file named last on the command line, as ffmpeg writes it.
const std::string writesVideo = "for out; do :; done\nprintf '\\032\\105\\337\\243 matroska' > \"$out\"\n";

// The process has ended (a zombie left to its reaper counts as ended).
bool processGone(pid_t pid) {
    if (pid <= 0) return false;
    if (kill(pid, 0) != 0) return errno == ESRCH;
    std::vector<uint8_t> stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const std::string text(stat.begin(), stat.end());
    const size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

int pidIn(const std::filesystem::path& file) {
    std::vector<uint8_t> text = readFile(file);
    return std::atoi(std::string(text.begin(), text.end()).c_str());
}

// The fake ffmpeg's process has ended.
bool ffmpegIsGone(const std::filesystem::path& dir) { return processGone(pidIn(dir / "ffmpeg.pid")); }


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
    const std::string environment =
        fakeFfmpeg(dir, writesVideo + "wc -c < /dev/fd/3 > " + quoted(dir / "bytes") + " &\ncat > /dev/null\nwait\n");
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

TEST(RecordFaults, AnFfmpegThatEndsWellWithoutAVideoFailsTheRun) {
    struct Case {
        const char* what;
        std::string script, file, fault;
    };
    const Case cases[] = {
        {"no file (it removes the one made for it)", consume + "rm -f \"$out\"\n", "show.mkv",
         "ffmpeg ended without writing it"},
        {"an empty file", consume + ": > \"$out\"\n", "show.mkv", "ffmpeg ended and left it empty"},
        {"random bytes", consume + "head -c 100000 /dev/urandom > \"$out\"\n", "show.mkv",
         "ffmpeg ended, but the file is not a Matroska video"},
        {"a Matroska file for an MP4", writesVideo + consume, "show.mp4", "ffmpeg ended, but the file is not an MP4 video"},
    };
    for (const Case& c : cases) {
        std::filesystem::path dir = freshFolder("record-no-video");
        const std::string environment = fakeFfmpeg(dir, "for out; do :; done\n" + c.script);
        RunResult run = runCommand("timeout 120 " + environment + " '" SEVENTY_BINARY "' --data=" + quoted(dir) +
                                   " --record=" + quoted(dir / c.file) + " --record-size=320x240 --stop-after=0.5 2>&1");
        EXPECT_EQ(run.status, 1) << c.what << "\n" << run.out;
        EXPECT_NE(run.out.find("cannot record " + (dir / c.file).string() + ": " + c.fault), std::string::npos)
            << c.what << "\n" << run.out;
        EXPECT_EQ(run.out.find(hint), std::string::npos) << c.what << ": no hint after a failed recording";
    }
}

TEST(RecordFaults, ASignalEndsARecordingAtOnceWhateverFfmpegDoes) {
    struct Case {
        const char* what;
        std::string script;
    };
    // Deaf to SIGTERM, running a child of its own: stalled (taking nothing), or taking everything.
    const std::string deaf = "trap '' TERM\nsleep 300 &\necho $! > \"$(dirname \"$0\")/../child.pid\"\n";
    const Case cases[] = {
        {"stalled", deaf + "while :; do sleep 1; done\n"},
        {"taking all", deaf + writesVideo + consume + "while :; do sleep 1; done\n"},
    };
    // One signal: the shutdown, said; a second one half a second later: the end at once.
    const std::pair<const Case*, const char*> runs[] = {
        {&cases[0], "INT"}, {&cases[0], "HUP"}, {&cases[1], "TERM"}, {&cases[0], "INT twice"}};
    for (const auto& [c, signal] : runs) {
        std::filesystem::path dir = freshFolder("record-signal");
        const std::string environment = fakeFfmpeg(dir, c->script);
        const bool twice = std::string(signal) == "INT twice";
        const std::string name = twice ? "INT" : signal;
        const auto start = std::chrono::steady_clock::now();
        RunResult run =
            twice ? runCommand(environment + " '" SEVENTY_BINARY "' --data=" + quoted(dir) + " --record=" + quoted(dir / "show.mkv") +
                               " --record-size=320x240 2>&1 & p=$!; sleep 3; kill -INT $p; sleep 0.5; kill -INT $p; wait $p")
                  : record(dir, "timeout --preserve-status --foreground -s " + name + " 3 " + environment, "");
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const std::string what = c->what + std::string(", SIG") + signal;
        EXPECT_EQ(run.status, name == "INT" ? 130 : name == "TERM" ? 143 : 129) << what << "\n" << run.out;
        EXPECT_NE(run.out.find(twice ? "seventy: ended at once by a second signal" : "seventy: ended by SIG" + name),
                  std::string::npos)
            << what << "\n" << run.out;
        EXPECT_LT(seconds, 3 + 10) << what << ": ended within a few seconds of the signal";
        EXPECT_TRUE(ffmpegIsGone(dir)) << what;
        EXPECT_TRUE(processGone(pidIn(dir / "child.pid"))) << what << ": ffmpeg's child is left";
    }
}

TEST(RecordFaults, TargetsThatCannotBeWrittenAreRefusedBeforeTheShow) {
    std::filesystem::path dir = freshFolder("record-targets");
    const std::string environment = fakeFfmpeg(dir, writesVideo + consume);
    std::filesystem::create_directory(dir / "x.mp4");
    std::filesystem::create_symlink("/dev/full", dir / "full.mp4");
    const std::string longName = std::string(300, 'n') + ".mp4";
    struct Case {
        std::string target, size, fault;
    };
    const Case cases[] = {
        {(dir / "x.mp4").string(), "320x240", "that is a folder, not a video file"},
        {(dir / "full.mp4").string(), "320x240", "that is not a plain file, not a video file"},
        {(dir / longName).string(), "320x240", "the file name is longer than the 255 characters its folder allows"},
        {"/proc/x.mp4", "320x240", "/proc/x.mp4"},
        {(dir / "odd.mp4").string(), "324x243", "the picture must be 4:3 with a width divisible by 4 and an even height"},
    };
    for (const Case& c : cases) {
        RunResult run = runCommand("timeout 60 " + environment + " '" SEVENTY_BINARY "' --data=" + quoted(dir) + " --record=" +
                                   quoted(std::filesystem::path(c.target)) + " --record-size=" + c.size + " 2>&1");
        EXPECT_EQ(run.status, 1) << c.target << "\n" << run.out;
        EXPECT_NE(run.out.find(c.fault), std::string::npos) << c.target << "\n" << run.out;
        EXPECT_FALSE(std::filesystem::exists(dir / "ffmpeg.pid")) << c.target << ": ffmpeg was started";
        EXPECT_EQ(run.out.find(hint), std::string::npos) << c.target;
    }
}

TEST(RecordFaults, ASecondRunWritingTheSameVideoIsRefused) {
    std::filesystem::path dir = freshFolder("record-twice");
    const std::string environment = fakeFfmpeg(dir, writesVideo + consume);
    // The first run records for a while; the second starts once the first has made the file.
    RunResult runs = runCommand("(" + environment + " '" SEVENTY_BINARY "' --data=" + quoted(dir) + " --record=" +
                                quoted(dir / "show.mkv") + " --record-size=320x240 --stop-after=8 > " +
                                quoted(dir / "first.txt") + " 2>&1; echo first $? >> " + quoted(dir / "first.txt") +
                                ") & while [ ! -e " + quoted(dir / "ffmpeg.pid") + " ]; do sleep 0.1; done; timeout 60 " +
                                environment + " '" SEVENTY_BINARY "' --data=" + quoted(dir) + " --record=" +
                                quoted(dir / "show.mkv") + " --record-size=320x240 --stop-after=1 2>&1; echo second $?; wait");
    EXPECT_NE(runs.out.find("cannot record " + (dir / "show.mkv").string() + ": another run is writing it"), std::string::npos)
        << runs.out;
    EXPECT_NE(runs.out.find("second 1"), std::string::npos) << runs.out;
    std::vector<uint8_t> first = readFile(dir / "first.txt");
    EXPECT_NE(std::string(first.begin(), first.end()).find("first 0"), std::string::npos)
        << std::string(first.begin(), first.end());
}

// A disk that fills while ffmpeg writes (a small tmpfs): the recording fails at once, saying why.
TEST(RecordFaults, AFullDiskEndsTheRecordingAtOnce) {
    if (!haveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    std::filesystem::path dir = freshFolder("record-full");
    std::filesystem::create_directory(dir / "small");
    if (geteuid() != 0 || runCommand("mount -t tmpfs -o size=512k tmpfs " + quoted(dir / "small") + " 2>&1").status != 0)
        GTEST_SKIP() << "needs root and a tmpfs mount for a small disk";
    const auto start = std::chrono::steady_clock::now();
    RunResult run = runSeventy("--record=" + quoted(dir / "small" / "x.mkv") + " --record-size=320x240");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    runCommand("umount " + quoted(dir / "small"));
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find("cannot record " + (dir / "small" / "x.mkv").string() + ": the disk is full"), std::string::npos)
        << run.out;
    EXPECT_LT(seconds, 20) << "not after a minute without progress";
}
