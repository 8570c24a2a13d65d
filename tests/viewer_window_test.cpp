// The window under Xvfb: F12 screenshots, the overlay kept out of them, P pause; skipped without Xvfb.
#include <gtest/gtest.h>

#include <cstdlib>

#include "program_run.h"

using namespace programrun;

namespace {

// The window needs a display; the sound goes to SDL's dummy device (no sound card needed).
std::string underXvfb() { return "SDL_AUDIODRIVER=dummy xvfb-run -a -s '-screen 0 1024x768x24'"; }

}  // namespace

TEST(ViewerWindow, ScreenshotEqualsTheHeadlessSnapshotAndLeavesOutTheOverlay) {
    if (!haveProgram("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
    std::filesystem::path dir = freshFolder("window-screenshot");
    // The title shows its picture at full strength for its first 32 rows (more than 3 s): one
    // screenshot without the overlay, one with it.
    RunResult window = runSeventy("--screenshot-dir=" + quoted(dir) + " --press=F12@1,O@1.2,F12@1.6,Escape@2.2", underXvfb());
    ASSERT_EQ(window.status, 0) << window.out;
    ASSERT_NE(window.out.find("screenshot " + (dir / "seventy-0001.png").string()), std::string::npos) << window.out;
    RunResult headless = runSeventy("--headless --snapshot=1 --snapshot-prefix=" + quoted(dir / "headless") + " --stop-after=1.1");
    ASSERT_EQ(headless.status, 0) << headless.out;
    std::vector<uint8_t> expected = readFile(dir / "headless-001.00.png");
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(readFile(dir / "seventy-0001.png") == expected);
    EXPECT_TRUE(readFile(dir / "seventy-0002.png") == expected) << "the overlay reached the show's picture";
}

TEST(ViewerWindow, PauseHoldsThePictureAndResumes) {
    if (!haveProgram("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
    std::filesystem::path dir = freshFolder("window-pause");
    // The tunnel (from 122.88 s) moves every frame: two screenshots a second apart are equal only when paused;
    // after the release it moves again.
    RunResult window = runSeventy("--start=14 --screenshot-dir=" + quoted(dir) +
                                      " --press=P@123.68,F12@124.08,F12@125.08,P@125.38,F12@126.08,Escape@126.38",
                                  underXvfb());
    ASSERT_EQ(window.status, 0) << window.out;
    std::vector<uint8_t> first = readFile(dir / "seventy-0001.png");
    ASSERT_FALSE(first.empty()) << window.out;
    EXPECT_TRUE(readFile(dir / "seventy-0002.png") == first) << "the show went on during the pause";
    EXPECT_FALSE(readFile(dir / "seventy-0003.png") == first) << "the show did not resume";
}

TEST(ViewerWindow, SigtermDuringAPauseEndsTheShowThroughItsShutdown) {
    if (!haveProgram("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
    // SIGTERM during a pause: the show still ends, with the hint line and the signal's status.
    RunResult run = runCommand("SDL_AUDIODRIVER=dummy timeout 30 xvfb-run -a sh -c \"'" SEVENTY_BINARY "' --data='" SEVENTY_DATA_DIR
                               "' --press=P@0.5 & p=\\$!; sleep 1.5; kill -TERM \\$p; wait \\$p; echo status \\$?\" 2>&1");
    EXPECT_NE(run.out.find(" -s for manual sound config, -m to use just 8 bit videomode\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("status 143\n"), std::string::npos) << run.out;
}

// A start at the song's wrap (order 0, the picture cube): the sound device's delay must not take
// the status the show reads back into the title, which would end every scene at once.
TEST(ViewerWindow, AStartAtTheWrapPlaysThePictureCube) {
    if (!haveProgram("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
    RunResult window = runSeventy("--start=0 --stop-after=16.5 --frame-rates", underXvfb());
    ASSERT_EQ(window.status, 0) << window.out;
    const size_t at = window.out.find("frames made ");
    ASSERT_NE(at, std::string::npos) << window.out;
    const size_t made = window.out.find('(', at);
    ASSERT_NE(made, std::string::npos) << window.out;
    EXPECT_GT(std::atoi(window.out.c_str() + made + 1), 40) << window.out;
}
