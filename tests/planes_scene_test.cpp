// Tests of the floor and ceiling scene: palette, traced horizon, credits and the frame loop.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/arith.h"
#include "eightbit_machine.h"
#include "procedural/mapper.h"
#include "scenes/eightbit.h"
#include "scenes/scenes.h"
#include "show_fixture.h"

namespace {

void expectEntry(const uint8_t* palette, int i, int red, int green, int blue) {
    EXPECT_EQ(palette[3 * i], red) << "entry " << i;
    EXPECT_EQ(palette[3 * i + 1], green) << "entry " << i;
    EXPECT_EQ(palette[3 * i + 2], blue) << "entry " << i;
}

}  // namespace

TEST(PlanesScene, PaletteAtTickZeroAndLater) {
    std::vector<int32_t> sine = fixture::sineTable();
    uint8_t palette[768];
    buildPlanesPalette(palette, sine.data(), 0);  // a = 16, b = 29
    expectEntry(palette, 0, 0, 0, 0);
    expectEntry(palette, 127, 15, 19, 28);
    expectEntry(palette, 128, 16, 20, 29);
    expectEntry(palette, 212, 16 + 17 * 84 / 85, 20 + 21 * 84 / 85, 29 + 21 * 84 / 85);
    expectEntry(palette, 213, 33, 41, 50);
    expectEntry(palette, 255, 63, 63, 63);
    // At t = 256 the sine is at its peak: a = 31; b from entry 597: 16 + (-16358 >> 11) = 8.
    buildPlanesPalette(palette, sine.data(), 256);
    expectEntry(palette, 128, 31, 20, 8);
    expectEntry(palette, 213, 48, 41, 29);
    expectEntry(palette, 255, 63, 63, 63);
    for (int n = 0; n < 768; ++n) ASSERT_LE(palette[n], 63) << n;
}

TEST(PlanesScene, HorizonPointsAtTickZero) {
    std::vector<int32_t> sine = fixture::sineTable();
    std::vector<GridPoint> grid(mapGridPoints);
    tracePlanesGrid(grid.data(), sine.data(), 0, 0.0f, 0.0f);
    // The roll angle is 255: cos = 201, sin = 32766. Column 20 (dx = 0) has ry = (201 dy) >> 15,
    // which is 0 for dy = 4..92 (rows 13..24): those rays run along the horizon.
    for (int j = 13; j < 25; ++j) {
        const GridPoint& p = grid[j * 40 + 20];
        EXPECT_EQ(p.u, INT32_MIN) << j;
        EXPECT_EQ(p.v, INT32_MIN) << j;
        EXPECT_EQ(p.light, 0) << j;
    }
    // Row 12 (dy = -4) gives ry = -1, Z = -0.01: the floor at depth 2000.
    const GridPoint& floor = grid[12 * 40 + 20];
    EXPECT_EQ(floor.u, 2000 * 65536);
    EXPECT_EQ(floor.light, truncToInt32(65536.0 / std::sqrt(2000.0)));
    // Grid point (0, 0): dx = -160, dy = -100: rx = -101, ry = 159; the side shift S[601] >> 10
    // is -17, so X = -0.84 and Z = 1.59.
    const GridPoint& corner = grid[0];
    float z = 1.59f, x = -0.84f, d = 20.0f / z;
    EXPECT_EQ(corner.u, truncToInt32(static_cast<double>(d) * 65536.0));
    EXPECT_EQ(corner.v, truncToInt32(static_cast<double>(d) * x * 65536.0));
    EXPECT_EQ(corner.light, truncToInt32(65536.0 / std::sqrt(static_cast<double>(d))));
    // Away from the horizon every ray has a finite depth and a positive light.
    int finite = 0;
    for (const GridPoint& p : grid)
        if (p.u != INT32_MIN) {
            ++finite;
            EXPECT_GT(p.light, 0);
        }
    EXPECT_GT(finite, 900);
}

TEST(PlanesScene, CreditChoiceAndSaturatingAdd) {
    struct Case {
        int32_t position, row, current, expected;
    };
    const Case cases[] = {{3, 0, 2, 0}, {4, 63, 0, 1}, {5, 31, 1, 2}, {5, 32, 2, 3},
                          {5, 63, 0, 3}, {2, 10, 3, 3}, {6, 0, 1, 1}, {-1, 0, 2, 2}};
    for (const Case& c : cases) {
        MusicStatus status;
        status.position = c.position;
        status.row = c.row;
        EXPECT_EQ(chooseCreditImage(c.current, status), c.expected) << c.position << "," << c.row;
    }
    std::vector<uint8_t> frame(64000, 100), image(32000, 255);
    image[0] = 0;            // adds nothing
    image[1] = 154;          // 100 + 154 = 254
    image[2] = 200;          // saturates
    image[32000 - 1] = 10;   // last pixel of row 149
    addCredits(frame.data(), image.data());
    EXPECT_EQ(frame[50 * 320], 100);
    EXPECT_EQ(frame[50 * 320 + 1], 254);
    EXPECT_EQ(frame[50 * 320 + 2], 255);
    EXPECT_EQ(frame[149 * 320 + 319], 110);
    int changed = 0;
    for (uint8_t v : frame) changed += v != 100;
    EXPECT_EQ(changed, 3);
}

TEST(PlanesScene, OffsetsForTheNextFrame) {
    std::vector<int32_t> sine = fixture::sineTable();
    PlanesScene scene;
    advancePlanesOffsets(scene, sine.data(), 0);
    EXPECT_EQ(scene.sideOffset, 0.0f);      // S[S[0] >> 5] = S[0]
    EXPECT_EQ(scene.depthOffset, 511.0f);   // S[256] >> 6
    advancePlanesOffsets(scene, sine.data(), 256);
    EXPECT_EQ(scene.sideOffset, static_cast<float>(sine[1023] >> 11));  // index 32767 >> 5 = 1023
    EXPECT_EQ(scene.depthOffset, static_cast<float>(sine[768] >> 6));
}

TEST(PlanesScene, LoopShowsTheCreditsOfEachPositionAndLetsTheBorderClimb) {
    // 8 rows per tick: positions 3, 4, 5 last 8 ticks each (position 5 row 32 at its fifth tick).
    eightbit::HeadlessShow machine({3, 4, 5, 6}, 8.001);
    Show& show = machine.show;
    MemoryBlocks& m = show.memory;
    std::fill_n(m.planeTexture, 65536, uint8_t{0});  // the traced planes are all black
    for (int n = 0; n < 4; ++n) {
        uint8_t* image = m.creditsImages + n * 32000;
        std::fill_n(image, 32000, uint8_t{255});
        for (int y = 0; y < 100; ++y) {
            image[y * 320 + 1] = 20;                        // border column 1
            image[y * 320 + 100] = static_cast<uint8_t>(10 * (n + 1));  // inside the mapped area
        }
    }
    std::fill_n(m.backBuffer, 64000, uint8_t{0x44});
    show.status.position = 2;
    EXPECT_FALSE(runScene(show, {enterPlanesScene, planesSceneHolds, stepPlanesScene}));
    EXPECT_EQ(show.status.position, 6);
    const auto& frames = eightbit::presentedFrames();
    // The entry poll is tick 1 (row 8 of position 3); each frame polls once more, and the frame
    // that polls position 6 (tick 24) is still drawn.
    ASSERT_EQ(frames.size(), 23u);
    const int expectedImage[] = {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3};
    for (size_t f = 0; f < frames.size(); ++f) {
        SCOPED_TRACE(f);
        EXPECT_EQ(frames[f][80 * 320 + 100], 10 * (expectedImage[f] + 1));
        EXPECT_EQ(frames[f][80 * 320 + 101], 0);  // the mapped planes: texel 0
        // The border was cleared on entry, then gains 20 each frame until it saturates.
        EXPECT_EQ(frames[f][80 * 320 + 1], std::min<int>(255, 20 * static_cast<int>(f + 1)));
        EXPECT_EQ(frames[f][20 * 320 + 1], 0);  // border outside the credit rows
    }
}
