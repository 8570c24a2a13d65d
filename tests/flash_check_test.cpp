// The flash check on frames made to cross its thresholds and to stay under them, and --gentle's calming.
#include <gtest/gtest.h>

#include <cmath>

#include "looks/flash_check.h"
#include "looks/flash_report.h"
#include "looks/gentle.h"

namespace {

// A 320x200 frame: `level` (an sRGB grey, or the red given) inside the box covering `share`
// of the screen (centred, 4:3-ish), black around it.
ScreenImage frame(double share, uint8_t r, uint8_t g, uint8_t b) {
    ScreenImage image;
    image.width = 320;
    image.height = 200;
    image.rgb.assign(320 * 200 * 3, 0);
    const double side = std::sqrt(share);
    const int w = static_cast<int>(320 * side + 0.5), h = static_cast<int>(200 * side + 0.5);
    for (int y = (200 - h) / 2; y < (200 - h) / 2 + h; ++y)
        for (int x = (320 - w) / 2; x < (320 - w) / 2 + w; ++x) {
            uint8_t* p = image.rgb.data() + 3 * (y * 320 + x);
            p[0] = r;
            p[1] = g;
            p[2] = b;
        }
    return image;
}

// Two seconds of frames switching between `on` and `off` every `period` frames; the frames
// measured (softened first when `gentle`).
std::vector<FlashFrame> measure(const ScreenImage& on, const ScreenImage& off, int period, bool gentle = false) {
    FlashChecker checker;
    GentleSoftener softener;
    std::vector<FlashFrame> frames;
    for (int f = 0; f < 140; ++f) {
        ScreenImage shown = (f / period) % 2 ? on : off;
        if (gentle) softenGently(softener, shown, 1.0 / 70);
        frames.push_back(checkFlashFrame(checker, shown));
    }
    return frames;
}

bool fails(const std::vector<FlashFrame>& frames) { return !failingSeconds(frames).empty(); }

}  // namespace

TEST(FlashCheck, FramesThatCrossAndFramesThatStayUnder) {
    const ScreenImage black = frame(1, 0, 0, 0);
    struct Case {
        const char* what;
        ScreenImage on;
        int period;  // frames between changes: 7 is 10 changes (5 flashes) a second
        bool fails;
    };
    const std::vector<Case> cases = {
        {"white, the whole screen, 5 Hz", frame(1, 255, 255, 255), 7, true},
        {"white, the whole screen, 1.5 Hz", frame(1, 255, 255, 255), 23, false},
        {"white on 15% of the screen, 5 Hz", frame(0.15, 255, 255, 255), 7, true},
        {"white on 8% of the screen, 5 Hz", frame(0.08, 255, 255, 255), 7, false},
        {"a step of 5% of the luminance, 5 Hz", frame(1, 63, 63, 63), 7, false},
        {"a step of 12% of the luminance, 5 Hz", frame(1, 97, 97, 97), 7, true},
    };
    for (const Case& c : cases) EXPECT_EQ(fails(measure(c.on, black, c.period)), c.fails) << c.what;
    // Both states at 0.8 or brighter are no flash, however large the step.
    EXPECT_FALSE(fails(measure(frame(1, 255, 255, 255), frame(1, 233, 233, 233), 7))) << "0.81 to 1.0";
    // Saturated red with a luminance step under 0.1: a red flash only.
    const std::vector<FlashFrame> red = measure(frame(1, 178, 0, 0), black, 7);
    EXPECT_TRUE(fails(red));
    EXPECT_EQ(red.back().generalArea, 0);
    EXPECT_GT(red.back().redArea, 0.9);
    EXPECT_FALSE(fails(measure(frame(1, 110, 70, 70), black, 7))) << "an unsaturated red under the luminance step is no flash";
    // The seconds that fail: from the second the seventh change falls in.
    const std::vector<int64_t> seconds = failingSeconds(measure(frame(1, 255, 255, 255), black, 7));
    EXPECT_EQ(seconds, (std::vector<int64_t>{0, 1}));
    EXPECT_EQ(secondsText({3, 4, 5, 40, 100, 101}), "3-5, 40, 100-101");
}

TEST(FlashCheck, ATransitionNeedsItsWholeStepWhicheverWayItComes) {
    TransitionTracker t;
    int transitions = 0;
    // A slow rise by 0.3 and a fall by 0.05: one transition.
    for (int i = 0; i <= 30; ++i) transitions += std::abs(trackTransition(t, 0.01 * i, 0.1, 0.8));
    for (int i = 0; i <= 5; ++i) transitions += std::abs(trackTransition(t, 0.3 - 0.01 * i, 0.1, 0.8));
    EXPECT_EQ(transitions, 1);
    EXPECT_EQ(trackTransition(t, 0.15, 0.1, 0.8), -1);  // 0.15 below the peak of 0.3
    EXPECT_EQ(trackTransition(t, 0.24, 0.1, 0.8), 0);
    EXPECT_EQ(trackTransition(t, 0.26, 0.1, 0.8), 1);
}

// --gentle calms flashing that the mean brightness's limit alone leaves (a part of the screen),
// and the full-screen kind too.
TEST(FlashCheck, GentleMakesFlashingFramesPass) {
    const ScreenImage black = frame(1, 0, 0, 0);
    for (double share : {1.0, 0.2}) {
        const ScreenImage on = frame(share, 255, 255, 255);
        EXPECT_TRUE(fails(measure(on, black, 4))) << share;
        EXPECT_FALSE(fails(measure(on, black, 4, true))) << share;
    }
    // A still picture passes unchanged.
    GentleSoftener softener;
    ScreenImage still = frame(0.3, 200, 100, 50), shown = still;
    for (int f = 0; f < 10; ++f) {
        shown = still;
        softenGently(softener, shown, 1.0 / 70);
    }
    EXPECT_TRUE(shown.rgb == still.rgb);
}
