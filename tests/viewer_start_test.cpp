// --start: every order is the moment the whole show reaches it, in the scene that owns it and that scene's mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/startup.h"
#include "machine/display.h"
#include "hosts/platform.h"
#include "hosts/viewer.h"

namespace {

// What the machine looks like at the third tick of the show (the scene's hand-over is done and
// the music has been polled at least once).
struct FirstScene {
    std::string scene;
    VideoMode mode = VideoMode::text;
    int bitsPerPixel = 0;
    int32_t position = -1;
    uint8_t dacEntry10 = 0;  // red of palette entry 10 (10 under the grey ramp)
};

FirstScene seen;
int ticks = 0;

// Runs at each tick from the start moment on; the third one is looked at and ends the run.
void onTick(Pc& pc) {
    if (++ticks != 3) return;
    const DisplayState& d = pc.display;
    seen = {viewerSceneName(), d.mode, d.bitsPerPixel, viewerLastStatus().position, d.dac[30]};
    pressKey(pc, 1);
}

FirstScene startAt(int order, bool eightBitOnly) {
    seen = FirstScene{};
    ticks = 0;
    std::vector<std::string> args = {"seventy", "--headless", "--data=" SEVENTY_DATA_DIR,
                                     "--start=" + std::to_string(order)};
    if (eightBitOnly) args.push_back("-m");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    int status = runShow(static_cast<int>(argv.size()), argv.data(), onTick);
    EXPECT_EQ(status, 0) << "--start=" << order;
    EXPECT_GE(ticks, 3) << "--start=" << order;
    return seen;
}

}  // namespace

TEST(ViewerStart, EveryOrderEntersTheSceneThatOwnsIt) {
    struct Case {
        int order;
        const char* scene;
        bool hiColor;
    };
    const Case cases[] = {
        {0, "picture cube", true}, {1, "picture cube", true}, {2, "rimb", false},
        {3, "floor and ceiling", false}, {4, "floor and ceiling", false}, {5, "floor and ceiling", false},
        {6, "still picture", false}, {7, "tube", false}, {8, "fettu", true}, {9, "fettu", true},
        {10, "scena", true}, {11, "scena", true}, {12, "stella", false}, {13, "stella", false},
        {14, "tunnel", false}, {15, "tunnel", false}, {16, "title", false}, {17, "title", false},
    };
    for (const Case& c : cases) {
        FirstScene s = startAt(c.order, false);
        EXPECT_EQ(s.scene, c.scene) << "--start=" << c.order;
        EXPECT_EQ(s.position, c.order) << "the music starts at the order asked for";
        if (c.order >= 16) {
            EXPECT_EQ(s.mode, VideoMode::vbe);  // the title's 640x480x8
            EXPECT_EQ(s.bitsPerPixel, 8);
        } else if (c.hiColor) {
            EXPECT_EQ(s.mode, VideoMode::vbe) << "--start=" << c.order;
            EXPECT_EQ(s.bitsPerPixel, 16) << "--start=" << c.order;
        } else {
            EXPECT_EQ(s.mode, VideoMode::mode13h) << "--start=" << c.order;
        }
    }
}

TEST(ViewerStart, EightBitOnlyEntersMode13hWithTheGreyRampForHiColourScenes) {
    for (int order : {0, 8, 10}) {
        FirstScene s = startAt(order, true);
        EXPECT_EQ(s.mode, VideoMode::mode13h) << "--start=" << order;
        EXPECT_EQ(s.dacEntry10, 10) << "grey ramp missing at --start=" << order;
    }
    FirstScene tube = startAt(7, true);
    EXPECT_EQ(tube.scene, "tube");
    EXPECT_EQ(tube.mode, VideoMode::mode13h);
}
