// Tests of the sweeping grey bar: its profile, palette, first ticks and hand-over.
#include <gtest/gtest.h>

#include <vector>

#include "eightbit_machine.h"
#include "scenes/eightbit.h"
#include "scenes/scenes.h"

namespace {

std::vector<uint8_t> profile() {
    std::vector<int32_t> sine(1024);
    buildSineTable(sine.data());
    std::vector<uint8_t> p(64);
    buildBarProfile(p.data(), sine.data());
    return p;
}

// Every row of the frame equals `row` (320 bytes).
void expectRows(const uint8_t* frame, const std::vector<uint8_t>& row) {
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) ASSERT_EQ(frame[y * 320 + x], row[x]) << "pixel " << x << "," << y;
}

}  // namespace

TEST(BarScene, ProfileAndPalette) {
    const uint8_t rising[] = {0,   12,  25,  37,  49,  62,  74,  86,  97,  109, 120, 131, 142, 152, 162, 171,
                              181, 189, 197, 205, 212, 219, 225, 231, 236, 241, 244, 248, 251, 253, 254, 255};
    std::vector<uint8_t> p = profile();
    for (int k = 0; k < 32; ++k) EXPECT_EQ(p[k], rising[k]) << k;
    for (int k = 33; k < 64; ++k) EXPECT_EQ(p[k], p[64 - k]) << k;
    EXPECT_EQ(p[32], 255);
    EXPECT_EQ(p[63], 12);
    uint8_t palette[768];
    buildBarPalette(palette);
    for (int i : {0, 3, 4, 130, 255})
        for (int c = 0; c < 3; ++c) EXPECT_EQ(palette[3 * i + c], i >> 2) << i;
}

TEST(BarScene, PositionAtEachTick) {
    std::vector<uint8_t> p = profile();
    struct Case {
        uint32_t tick;
        int firstColumn;  // column of profile entry 0
    };
    // Tick 0: the right end sits at column -1; tick 1: columns 1..7 carry entries 57..63 and
    // column 0 stays black; 8..40 fully visible; from 48 on off screen.
    const Case cases[] = {{0, -64}, {1, -56}, {8, 0}, {20, 96}, {40, 256}, {47, 312}, {48, 320}, {500, 3936}};
    std::vector<uint8_t> frame(64000, 0x5A);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tick);
        std::vector<uint8_t> row(320, 0);
        for (int k = 0; k < 64; ++k) {
            int x = c.firstColumn + k;
            if (x >= 1 && x < 320) row[x] = p[k];
        }
        drawBarFrame(frame.data(), p.data(), c.tick);
        expectRows(frame.data(), row);
    }
    drawBarFrame(frame.data(), p.data(), 1);
    EXPECT_EQ(frame[1], p[57]);
    EXPECT_EQ(frame[7], p[63]);
    EXPECT_EQ(frame[0], 0);
}

TEST(BarScene, LoopFollowsTheTickCounterUntilPositionThree) {
    // Position 2 for the bar's 48 ticks and a few more, then 3.
    eightbit::HeadlessShow machine({2, 3}, 1.001);
    Show& show = machine.show;
    show.status.position = 2;  // as the bouncing-object scene left it
    show.status.row = 60;
    std::fill_n(show.pc.display.vgaMemory.data(), 64000, uint8_t{0x77});
    EXPECT_FALSE(runScene(show, {enterBarScene, barSceneHolds, stepBarScene}));
    EXPECT_EQ(show.status.position, 3);
    const auto& frames = eightbit::presentedFrames();
    ASSERT_EQ(frames.size(), 64u);  // one frame per tick while the scripted row is 0..63
    std::vector<uint8_t> p = profile();
    std::vector<uint8_t> expected(64000);
    for (uint32_t n : {0u, 1u, 8u, 30u, 47u, 48u, 63u}) {
        SCOPED_TRACE(n);
        drawBarFrame(expected.data(), p.data(), n);  // frame n is drawn at tick n
        ASSERT_EQ(frames[n], expected);
    }
    EXPECT_EQ(machine.dacEntry(255)[0], 63);
    EXPECT_EQ(machine.dacEntry(5)[1], 1);
}

TEST(BarScene, PastPositionTwoOnlyTheSetUpRuns) {
    eightbit::HeadlessShow machine({3}, 1.001);
    Show& show = machine.show;
    show.status.position = 3;
    std::fill_n(show.memory.backBuffer, 64000, uint8_t{0x33});
    std::fill_n(show.pc.display.vgaMemory.data(), 64000, uint8_t{0x77});
    storeTickCounter(show.pc, 99);
    EXPECT_FALSE(runScene(show, {enterBarScene, barSceneHolds, stepBarScene}));
    EXPECT_TRUE(eightbit::presentedFrames().empty());
    EXPECT_EQ(loadTickCounter(show.pc), 0u);
    for (int n = 0; n < 64000; ++n) {
        ASSERT_EQ(show.memory.backBuffer[n], 0) << n;
        ASSERT_EQ(show.pc.display.vgaMemory[n], 0) << n;
    }
    EXPECT_EQ(machine.dacEntry(200)[2], 50);
    EXPECT_EQ(show.memory.scratchBuffer[31], 255);  // the profile was built in the scratch buffer
}
