// Tests of the elliptic tube: palette, the traced wall at t = 0, the undefined ray and the loop.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "base/arith.h"
#include "eightbit_machine.h"
#include "procedural/mapper.h"
#include "scenes/eightbit.h"
#include "scenes/scenes.h"

namespace {

struct Tables {
    std::vector<int32_t> sine = std::vector<int32_t>(1024), cube = std::vector<int32_t>(512);
    Tables() {
        buildSineTable(sine.data());
        buildCubeTable(cube.data());
    }
};

}  // namespace

TEST(TubeScene, PaletteAtTickZero) {
    Tables tables;
    uint8_t palette[768];
    buildTubePalette(palette, tables.sine.data(), 0);
    struct Entry {
        int index, red, green, blue;
    };
    const Entry entries[] = {{0, 0, 0, 0}, {63, 19, 28, 15}, {64, 20, 29, 16}, {191, 40, 49, 32},
                             {192, 41, 50, 33}, {255, 63, 63, 63}};
    for (const Entry& e : entries) {
        EXPECT_EQ(palette[3 * e.index], e.red) << e.index;
        EXPECT_EQ(palette[3 * e.index + 1], e.green) << e.index;
        EXPECT_EQ(palette[3 * e.index + 2], e.blue) << e.index;
    }
}

TEST(TubeScene, WallHitAtTickZero) {
    Tables tables;
    std::vector<GridPoint> grid(mapGridPoints);
    traceTubeGrid(grid.data(), tables.sine.data(), tables.cube.data(), 0);
    // Screen (0, 0): direction (-160 / 90, -100 / 90) from the eye (0, -16), slide 127, R 11000.
    const GridPoint& p = grid[0];
    EXPECT_EQ(p.light, 2285);
    double t = (p.u / 65536.0 - 127.0) / 1.5;
    EXPECT_NEAR(t, 28.7, 0.05);
    double x = toFloat32(-160 / 90.0), y = toFloat32(-100 / 90.0);
    double hx = t * x, hy = -16.0 + t * y;
    EXPECT_NEAR(hx * hx / 11000.0 + hy * hy / 3000.0, 1.0, 1e-4);
    // v is |atan2(hx, hy)| scaled so that v >> 16 runs 0..255 over the half turn.
    EXPECT_NEAR(p.v / 65536.0, std::fabs(std::atan2(hx, hy)) * 255.0 / std::numbers::pi, 0.01);
    for (const GridPoint& g : grid) {
        EXPECT_GT(g.light, 0);
        EXPECT_GE(g.u, 0);
        EXPECT_GE(g.v, 0);
        EXPECT_LE(g.v, 255 * 65536);
    }
}

TEST(TubeScene, RayWithoutDirectionIsUndefined) {
    GridPoint p = traceTubeRay(0.0f, 0.0f, 3.0f, -16.0f, 11000.0f, 127.0f);
    EXPECT_EQ(p.u, INT32_MIN);
    EXPECT_EQ(p.v, INT32_MIN);
    EXPECT_EQ(p.light, INT32_MIN);
    // A ray straight up from the centre meets the wall at y = sqrt(3000).
    GridPoint up = traceTubeRay(0.0f, 1.0f, 0.0f, 0.0f, 11000.0f, 0.0f);
    EXPECT_EQ(up.light, truncToInt32(65536.0 / toFloat32(std::sqrt(3000.0))));
    EXPECT_EQ(up.v, 0);  // atan2(0, +y) is 0
    GridPoint down = traceTubeRay(0.0f, -1.0f, 0.0f, 0.0f, 11000.0f, 0.0f);
    EXPECT_EQ(down.v, 255 * 65536);  // atan2(0, -y) is pi
}

TEST(TubeScene, CubeTableShiftsTheViewCentre) {
    // At t = 600, k = 300: shiftX = CubeTable[300] and shiftY = |CubeTable[300] >> 3|.
    Tables tables;
    ASSERT_LT(tables.cube[300], 0);
    std::vector<GridPoint> grid(mapGridPoints);
    const uint32_t t = 600;
    traceTubeGrid(grid.data(), tables.sine.data(), tables.cube.data(), t);
    int32_t shiftX = tables.cube[300], shiftY = std::abs(tables.cube[300] >> 3);
    int32_t cosR = tables.sine[(2 * t + 256) & 1023], sinR = tables.sine[(2 * t) & 1023];
    float eyeX = static_cast<float>(tables.sine[(tables.sine[t & 1023] >> 5) & 1023] >> 11);
    float eyeY = static_cast<float>(tables.sine[((tables.sine[(t + 256) & 1023] >> 6) + 256) & 1023] >> 11);
    float slide = static_cast<float>(tables.sine[(t + 256) & 1023] >> 8);
    float r = static_cast<float>((tables.sine[(4 * t / 3) & 1023] >> 2) + 11000);
    for (int j : {0, 12, 24})
        for (int i : {0, 20, 39}) {
            int32_t dx = 8 * i - 160, dy = 8 * j - 100;
            int32_t rx = (dx * cosR + dy * sinR) >> 15, ry = (dy * cosR - dx * sinR) >> 15;
            GridPoint want = traceTubeRay(toFloat32((rx + shiftX) / 90.0),
                                          toFloat32((ry + shiftY) / 90.0), eyeX, eyeY, r, slide);
            const GridPoint& got = grid[j * 40 + i];
            EXPECT_EQ(got.u, want.u) << i << "," << j;
            EXPECT_EQ(got.v, want.v) << i << "," << j;
            EXPECT_EQ(got.light, want.light) << i << "," << j;
        }
}

TEST(TubeScene, LoopLeavesTheBorderAlone) {
    eightbit::HeadlessShow machine({7, 8}, 4.001);
    Show& show = machine.show;
    MemoryBlocks& m = show.memory;
    for (int n = 0; n < 65536; ++n) m.tubeTexture[n] = static_cast<uint8_t>(n * 7);
    std::fill_n(m.backBuffer, 64000, uint8_t{0x99});
    show.status.position = 6;
    EXPECT_FALSE(runScene(show, {enterTubeScene, tubeSceneHolds, stepTubeScene}));
    const auto& frames = eightbit::presentedFrames();
    // The entry poll is tick 1; frame f (drawn at t = f) polls tick f + 2, and tick 16 is position 8.
    ASSERT_EQ(frames.size(), 15u);
    for (const auto& f : frames) {
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                if (x < 4 || x > 315 || y < 4 || y > 195) {
                    ASSERT_EQ(f[y * 320 + x], 0x99) << x << "," << y;
                }
    }
    int changed = 0;
    for (int n = 0; n < 64000; ++n) changed += frames[0][n] != frames[14][n];
    EXPECT_GT(changed, 1000);  // the view moves
    // The palette of the last frame (t = 14) stands in shownPalette and in the DAC.
    uint8_t palette[768];
    buildTubePalette(palette, m.sineTable, 14);
    for (int n = 0; n < 768; ++n) ASSERT_EQ(show.pc.display.dac[n], palette[n]) << n;
}
