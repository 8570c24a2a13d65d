// The same pixels for the same look: the window, its F12 "seen" screenshot and a recorded frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "looks/looks.h"
#include "picture_files.h"
#include "program_run.h"

using namespace programrun;

namespace {

ScreenImage seenOf(const ScreenImage& raw, Look look, int width, int height) {
    LookCache cache;
    ScreenImage seen;
    drawLook(raw, look, width, height, seen, cache);
    return seen;
}

double meanDifference(const ScreenImage& a, const ScreenImage& b) {
    if (a.rgb.size() != b.rgb.size() || a.rgb.empty()) return 1e9;
    double sum = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i) sum += std::abs(int{a.rgb[i]} - int{b.rgb[i]});
    return sum / static_cast<double>(a.rgb.size());
}

// The means of blocks of 6x6 pixels.
ScreenImage blocks(const ScreenImage& image) {
    ScreenImage out;
    out.width = image.width / 6;
    out.height = image.height / 6;
    out.rgb.resize(static_cast<size_t>(out.width * out.height * 3));
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int dy = 0; dy < 6; ++dy)
                    for (int dx = 0; dx < 6; ++dx)
                        sum += image.rgb[3 * (static_cast<size_t>(6 * y + dy) * static_cast<size_t>(image.width) + static_cast<size_t>(6 * x + dx)) + static_cast<size_t>(c)];
                out.rgb[3 * (static_cast<size_t>(y * out.width + x)) + static_cast<size_t>(c)] = static_cast<uint8_t>(sum / 36);
            }
    return out;
}

}  // namespace

// Under Xvfb at --scale=3 (960x720, placed at 32,24 of the 1024x768 screen): the tunnel paused,
// F12 writes both screenshots, and the X screen is grabbed. The grab is the seen screenshot
// (but for the "paused" box the window draws at the top left, and the pointer Xvfb draws in
// the middle of its screen), and that is the raw screenshot drawn with the look.
TEST(LooksSeen, WindowShowsTheSeenScreenshotWhichIsTheRawOneWithItsLook) {
    if (!haveProgram("xvfb-run") || !haveProgram("ffmpeg")) GTEST_SKIP() << "xvfb-run or ffmpeg is not installed";
    for (Look look : {Look::scanlines, Look::crt}) {
        const std::filesystem::path dir = freshFolder(std::string("look-window-") + lookName(look));
        // The script waits for the seen screenshot, grabs the screen, then waits for the show.
        const std::filesystem::path script = dir / "grab.sh";
        std::ofstream(script) << "'" SEVENTY_BINARY "' --data='" SEVENTY_DATA_DIR "' --no-config --scale=3 --look=" << lookName(look)
                              << " --start=14 --screenshot-dir=" << quoted(dir) << " --press=P@123.68,F12@124.08,Escape@126.88 &\n"
                              << "pid=$!\nfor i in $(seq 150); do [ -f " << quoted(dir / "seventy-0001-seen.png")
                              << " ] && break; sleep 0.1; done\nsleep 0.5\n"
                              << "ffmpeg -v error -f x11grab -draw_mouse 0 -video_size 1024x768 -i $DISPLAY -frames:v 1 "
                              << quoted(dir / "grab.png") << "\nwait $pid\n";
        const std::string command = "SDL_AUDIODRIVER=dummy xvfb-run -a -s '-screen 0 1024x768x24' sh " + quoted(script) + " 2>&1";
        RunResult run = runCommand(command);
        ASSERT_EQ(run.status, 0) << run.out;
        const ScreenImage raw = readPng(dir / "seventy-0001.png"), seen = readPng(dir / "seventy-0001-seen.png");
        ASSERT_EQ(raw.width, 320) << run.out;
        ASSERT_EQ(seen.width, 960);
        ASSERT_EQ(seen.height, 720);
        EXPECT_TRUE(seen.rgb == seenOf(raw, look, 960, 720).rgb) << lookName(look);
        const ScreenImage grab = decodedPicture(quoted(dir / "grab.png"), "-vf crop=960:720:32:24", 960, 720, dir / "grab.raw");
        ASSERT_EQ(grab.rgb.size(), seen.rgb.size());
        size_t differing = 0;
        for (int y = 60; y < 720; ++y)
            for (int x = 0; x < 960; ++x) {
                if (std::abs(x + 32 - 512) <= 16 && std::abs(y + 24 - 384) <= 16) continue;  // the pointer
                const size_t at = 3 * (static_cast<size_t>(y) * 960 + static_cast<size_t>(x));
                differing += grab.rgb[at] != seen.rgb[at] || grab.rgb[at + 1] != seen.rgb[at + 1] || grab.rgb[at + 2] != seen.rgb[at + 2];
            }
        EXPECT_EQ(differing, 0u) << lookName(look) << ": pixels of the window that differ from the seen screenshot";
    }
}

// --screenshot=raw writes only the emulated screen, seen only the picture as seen.
TEST(LooksSeen, ScreenshotKindChoosesTheFiles) {
    if (!haveProgram("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
    for (const char* kind : {"raw", "seen"}) {
        const std::filesystem::path dir = freshFolder(std::string("look-kind-") + kind);
        RunResult run = runSeventy("--no-config --scale=2 --screenshot=" + std::string(kind) + " --screenshot-dir=" + quoted(dir) +
                                       " --press=F12@1,F12@1.3,Escape@1.8",
                                   "SDL_AUDIODRIVER=dummy xvfb-run -a -s '-screen 0 1024x768x24'");
        ASSERT_EQ(run.status, 0) << run.out;
        const bool raw = std::string(kind) == "raw";
        EXPECT_EQ(std::filesystem::exists(dir / "seventy-0001.png"), raw) << run.out;
        EXPECT_EQ(std::filesystem::exists(dir / "seventy-0001-seen.png"), !raw) << run.out;
        EXPECT_EQ(std::filesystem::exists(dir / "seventy-0002.png"), raw) << "the second screenshot took a new number";
        EXPECT_EQ(std::filesystem::exists(dir / "seventy-0002-seen.png"), !raw);
        if (!raw) {
            EXPECT_EQ(readPng(dir / "seventy-0001-seen.png").width, 640);  // the title at 640x480 in a 640x480 window
        }
    }
}

// A recording with a look carries the look drawn at the video's size; a 16:9 one has the 4:3
// picture between black bars. Frame 69 is the headless snapshot at 1 s.
TEST(LooksSeen, RecordedFramesCarryTheLookAndSixteenByNineIsPillarboxed) {
    if (!haveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    const std::filesystem::path dir = freshFolder("look-record");
    RunResult snapshot = runSeventy("--no-config --headless --start=14 --snapshot=123.88 --snapshot-prefix=" + quoted(dir / "at") +
                                    " --stop-after=123.98");
    ASSERT_EQ(snapshot.status, 0) << snapshot.out;
    const ScreenImage raw = readPng(dir / "at-123.88.png");
    ASSERT_EQ(raw.height, 200);
    struct Case {
        Look look;
        int width, height, pictureWidth;
    };
    for (Case c : {Case{Look::scanlines, 960, 720, 960}, Case{Look::crt, 1920, 1080, 1440}, Case{Look::sharp, 1280, 720, 960}}) {
        const std::filesystem::path video = dir / (std::string(lookName(c.look)) + ".mkv");
        RunResult recording = runSeventy("--no-config --record=" + quoted(video) + " --start=14 --stop-after=123.98 --look=" +
                                         lookName(c.look) + " --record-size=" + std::to_string(c.width) + "x" + std::to_string(c.height));
        ASSERT_EQ(recording.status, 0) << recording.out;
        const ScreenImage frame = decodedPicture(quoted(video), "-vf 'select=eq(n\\,69)'", c.width, c.height, dir / "frame.raw");
        ASSERT_EQ(frame.rgb.size(), static_cast<size_t>(c.width * c.height * 3)) << lookName(c.look);
        ScreenImage expected, placed;
        expected = seenOf(raw, c.look, c.pictureWidth, c.height);
        placeOnBlack(expected, c.width, c.height, placed);
        // H.264 keeps a quarter of the colour samples and softens the finest lines: the frame is
        // compared in blocks of 6x6 pixels (a 320x200 line pair at 720 rows is 3.6 rows), and
        // pixel for pixel it is nearer the look than the sharp picture.
        EXPECT_LT(meanDifference(blocks(frame), blocks(placed)), 3.0) << lookName(c.look) << " at " << c.width << "x" << c.height;
        if (c.look != Look::sharp) {
            ScreenImage sharp;
            placeOnBlack(seenOf(raw, Look::sharp, c.pictureWidth, c.height), c.width, c.height, sharp);
            EXPECT_LT(meanDifference(frame, placed), 0.6 * meanDifference(frame, sharp)) << lookName(c.look);
        } else {
            EXPECT_LT(meanDifference(frame, placed), 3.0);
        }
        // The bars are black (video levels turn 0 into 16, which decodes to 0 again).
        if (c.pictureWidth != c.width) {
            const int bar = (c.width - c.pictureWidth) / 2;
            int brightest = 0;
            for (int y = 0; y < c.height; ++y)
                for (int x : {0, bar - 3, c.width - bar + 2, c.width - 1})
                    brightest = std::max<int>(brightest, frame.rgb[3 * (static_cast<size_t>(y) * static_cast<size_t>(c.width) + static_cast<size_t>(x))]);
            EXPECT_LE(brightest, 4) << lookName(c.look);
        }
    }
}

// V steps through the looks and Up and Down change the volume, in the window; the seen
// screenshot then has the look reached.
TEST(LooksSeen, KeysSwitchTheLookAndTheVolume) {
    if (!haveProgram("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
    const std::filesystem::path dir = freshFolder("look-keys");
    RunResult run = runSeventy("--no-config --scale=3 --volume=95 --start=14 --screenshot-dir=" + quoted(dir) +
                                   " --press=P@123.48,V@123.68,V@123.88,Down@124.08,Down@124.28,Up@124.48,Up@124.68,F12@125.08,Escape@125.48",
                               "SDL_AUDIODRIVER=dummy xvfb-run -a -s '-screen 0 1024x768x24'");
    ASSERT_EQ(run.status, 0) << run.out;
    size_t at = 0;
    for (const char* line : {"look scanlines", "look crt", "volume 85%", "volume 75%", "volume 85%", "volume 95%"}) {
        at = run.out.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << " missing in order in\n" << run.out;
    }
    const ScreenImage raw = readPng(dir / "seventy-0001.png"), seen = readPng(dir / "seventy-0001-seen.png");
    ASSERT_EQ(seen.width, 960) << run.out;
    EXPECT_TRUE(seen.rgb == seenOf(raw, Look::crt, 960, 720).rgb);
}
