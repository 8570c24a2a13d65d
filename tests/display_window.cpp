// Runs the executable in a real window on a virtual X server (xvfb-run), when one is installed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "program_run.h"

namespace {

bool haveXvfb() { return std::system("command -v xvfb-run >/dev/null 2>&1") == 0; }

struct WindowRun {
    std::string out;
    int status = -1;
    double seconds = 0;
};

WindowRun runInXvfb(const std::string& arguments) {
    // X11, D-Bus and the GL driver keep memory to the end: no leak report for window runs.
    std::string command = "xvfb-run -a env SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 '" SEVENTY_BINARY "' --data='" SEVENTY_DATA_DIR
                          "' " + arguments + " 2>/dev/null";
    WindowRun run;
    auto start = std::chrono::steady_clock::now();
    programrun::RunResult result = programrun::runCommand(command);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.out = result.out;
    run.status = result.status;
    return run;
}

const std::string hint = " -s for manual sound config, -m to use just 8 bit videomode\n";

TEST(DisplayWindow, ShowRunsInAWindowUntilEscape) {
    if (!haveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
    // With a display the VESA check passes; the window runs on the wall clock until Escape.
    WindowRun run = runInXvfb("--music=scripted --stop-after=1.5 --scale=1");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, hint);
    EXPECT_GE(run.seconds, 1.5);

    WindowRun grey = runInXvfb("--music=scripted --stop-after=1 --fps=0 -m");
    EXPECT_EQ(grey.status, 0);
    EXPECT_EQ(grey.out,
              "Sorry, no image for you who haven't 640x480\n"
              "Use this time to think about buying some good videocard\n" + hint);
}

}  // namespace
