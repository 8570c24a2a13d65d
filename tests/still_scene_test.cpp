// Tests of the still picture: shown once with its palette, held until row 16 of position 6.
#include <gtest/gtest.h>

#include <algorithm>

#include "eightbit_machine.h"
#include "scenes/scenes.h"

namespace {

void fillPicture(Show& show) {
    uint8_t* still = show.memory.stillPicture;
    for (int n = 0; n < 768; ++n) still[n] = static_cast<uint8_t>(n % 64);
    for (int n = 0; n < 64000; ++n) still[768 + n] = static_cast<uint8_t>(n / 320);
    std::fill_n(show.memory.backBuffer, 64000, uint8_t{0x21});
}

void expectShown(const Show& show) {
    const uint8_t* still = show.memory.stillPicture;
    EXPECT_TRUE(std::equal(still, still + 768, show.pc.display.dac.begin()));
    EXPECT_TRUE(std::equal(still + 768, still + 768 + 64000, show.pc.display.vgaMemory.begin()));
    // The back buffer keeps the last frame of the scene before.
    EXPECT_TRUE(std::all_of(show.memory.backBuffer, show.memory.backBuffer + 64000, [](uint8_t v) { return v == 0x21; }));
}

}  // namespace

TEST(StillScene, HeldUntilRowSixteen) {
    eightbit::HeadlessShow machine({6, 7}, 1.001);
    Show& show = machine.show;
    fillPicture(show);
    uint64_t presents = show.pc.display.presentCount;
    EXPECT_FALSE(runScene(show, {enterStillScene, stillSceneHolds, stepStillScene}));
    EXPECT_EQ(show.status.position, 6);
    EXPECT_EQ(show.status.row, 16);
    EXPECT_EQ(show.pc.display.presentCount, presents);  // no frame loop: the picture is written once
    expectShown(show);
}

TEST(StillScene, EnteredLateItIsStillShownOnce) {
    struct Case {
        double rowsPerTick;
        int32_t position, row;  // what the single entry poll (one tick) reads
    };
    for (Case c : {Case{16.5, 6, 16}, Case{200.5, 9, 8}}) {
        SCOPED_TRACE(c.rowsPerTick);
        eightbit::HeadlessShow machine({6, 7, 8, 9}, c.rowsPerTick);
        Show& show = machine.show;
        fillPicture(show);
        EXPECT_FALSE(runScene(show, {enterStillScene, stillSceneHolds, stepStillScene}));
        EXPECT_EQ(show.status.position, c.position);
        EXPECT_EQ(show.status.row, c.row);  // no further poll
        expectShown(show);
    }
}
