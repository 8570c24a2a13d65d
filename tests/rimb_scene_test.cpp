// Tests of the bouncing object: palette, mosaic and sprites, the bounce, the set-up and the loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "driver/assets.h"
#include "eightbit_machine.h"
#include "engine3d/loader.h"
#include "procedural/noise.h"
#include "scenes/eightbit.h"
#include "scenes/scenes.h"
#include "show_fixture.h"

namespace {

void loadRimb(Show& show) {
    show.dataDir = SEVENTY_DATA_DIR;
    fixture::loadObject(show, "dati\\rimb.3dr", show.rimbObject);
}

// Rows and columns covered by object pixels (not 255) of a layer.
struct Extent {
    int top = 200, bottom = -1, left = 320, right = -1;
    int height() const { return bottom - top + 1; }
};
Extent layerExtent(const uint8_t* layer) {
    Extent e;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            if (layer[y * 320 + x] != 255) {
                e.top = std::min(e.top, y);
                e.bottom = std::max(e.bottom, y);
                e.left = std::min(e.left, x);
                e.right = std::max(e.right, x);
            }
    return e;
}

}  // namespace

TEST(RimbScene, Palette) {
    uint8_t palette[768];
    buildRimbPalette(palette);
    struct Entry {
        int index, red, green, blue;
    };
    const Entry entries[] = {{0, 0, 0, 0},     {48, 32, 8, 8},     {95, 63, 15, 15},     {96, 32, 16, 16},
                             {127, 63, 47, 16}, {128, 0, 0, 0},     {200, 12, 21, 22},    {254, 22, 38, 39},
                             {255, 63, 63, 12}};
    for (const Entry& e : entries) {
        EXPECT_EQ(palette[3 * e.index], e.red) << e.index;
        EXPECT_EQ(palette[3 * e.index + 1], e.green) << e.index;
        EXPECT_EQ(palette[3 * e.index + 2], e.blue) << e.index;
    }
}

TEST(RimbScene, MosaicOverlayAndSprites) {
    std::vector<uint8_t> layer(64000, 255), frame(64000, 0x66), sprite(1024, 0);
    layer[50 * 320 + 80] = 127;   // sampled by mosaic block (0, 0): shown as 255
    layer[52 * 320 + 82] = 0;     // block (1, 1): 128
    layer[50 * 320 + 83] = 9;     // an odd column is never sampled, only overlaid
    layer[148 * 320 + 238] = 60;  // the last sampled pixel: block (79, 49) = 188
    sprite[0] = 7;                // row 0: frame rows 159 and 40
    sprite[31 * 32 + 3] = 200;    // row 31: frame rows 190 and 9
    composeRimbFrame(frame.data(), layer.data(), sprite.data());
    auto at = [&](int x, int y) { return static_cast<int>(frame[y * 320 + x]); };
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(at(x, y), 255);
            EXPECT_EQ(at(4 + x, 4 + y), 128);
            EXPECT_EQ(at(316 + x, 196 + y), 188);
        }
    EXPECT_EQ(at(8, 0), 0);  // block (2, 0) samples the background: black
    EXPECT_EQ(at(80, 50), 127);
    EXPECT_EQ(at(83, 50), 9);
    EXPECT_EQ(at(82, 52), 0);
    EXPECT_EQ(at(238, 148), 60);
    EXPECT_EQ(at(280, 159), 7);
    EXPECT_EQ(at(0, 40), 7);
    EXPECT_EQ(at(283, 190), 200);
    EXPECT_EQ(at(3, 9), 200);
    EXPECT_EQ(at(281, 159), 0);  // sprite index 0 leaves the mosaic (black here)
    EXPECT_EQ(at(1, 40), 0);
    // Nothing else but the mosaic, the four overlaid pixels and the sprite pixels: every pixel
    // was written, so no 0x66 is left.
    EXPECT_EQ(std::count(frame.begin(), frame.end(), 0x66), 0);
}

TEST(RimbScene, BounceFallsInThirtyEightFramesWithAPeriodOfSeventySeven) {
    RimbScene scene;
    scene.bouncePosition = 80 << 16;
    scene.bounceHeight = 80;
    std::vector<int32_t> heights;
    for (int f = 0; f < 300; ++f) {
        heights.push_back(scene.bounceHeight);
        advanceBounce(scene);
    }
    EXPECT_EQ(heights[0], 80);
    EXPECT_EQ(*std::max_element(heights.begin(), heights.end()), 125);
    EXPECT_EQ(std::find(heights.begin(), heights.end(), 125) - heights.begin(), 38);
    EXPECT_EQ(heights[37], 122);
    EXPECT_EQ(heights[39], 122);  // the turn: the velocity is negated, no gravity
    EXPECT_EQ(*std::min_element(heights.begin(), heights.end()), 80);
    for (int f = 0; f + 77 < 300; ++f) ASSERT_EQ(heights[f + 77], heights[f]) << f;
}

TEST(RimbScene, SetUpAndFirstFrames) {
    eightbit::HeadlessShow machine({2, 3}, 1.001);
    Show& show = machine.show;
    loadRimb(show);
    prepareRimbScene(show);
    const Object3D& object = show.rimbObject;
    ASSERT_FALSE(object.meshes.empty());
    for (const SubObject& mesh : object.meshes) {
        EXPECT_EQ(mesh.visible, 1);
        EXPECT_EQ(mesh.squash, 1);
        EXPECT_EQ(mesh.texture8, show.memory.rimbTexture);
        for (const Vertex& v : mesh.vertices) {
            ASSERT_EQ(v.u, (v.nx + v.ny) >> 12);
            ASSERT_GE(v.u, -16);
            ASSERT_LE(v.u, 16);
        }
    }
    EXPECT_EQ(object.renderMode, 2);
    EXPECT_EQ(object.aspect, 27307);
    ASSERT_EQ(object.viewpoints.size(), 1u);
    EXPECT_EQ(object.viewpoints[0].x, object.meshes[0].centerX);
    EXPECT_EQ(object.viewpoints[0].viewDistance, 1300);
    EXPECT_EQ(show.memory.rimbTexture[0], 8);
    EXPECT_EQ(show.rimb.bounceHeight, 80);

    // The first frame: centred on row 80, unsquashed; at the lowest point (125) it is flatter.
    renderRimbLayer(show);
    Extent first = layerExtent(show.memory.objectLayer);
    ASSERT_GT(first.height(), 20);
    EXPECT_NEAR((first.top + first.bottom) / 2.0, 80.0, 3.0);
    EXPECT_NEAR((first.left + first.right) / 2.0, 160.0, 3.0);
    for (int n = 0; n < 64000; ++n) ASSERT_TRUE(show.memory.objectLayer[n] == 255 || show.memory.objectLayer[n] < 128);
    show.rimb.bounceHeight = 125;
    renderRimbLayer(show);
    Extent low = layerExtent(show.memory.objectLayer);
    EXPECT_NEAR((low.top + low.bottom) / 2.0, 125.0, 3.0);
    EXPECT_NEAR(low.height(), 0.65 * first.height(), 0.08 * first.height());
    show.rimb.bounceHeight = 80;
}

TEST(RimbScene, LoopRunsUntilRowSixty) {
    eightbit::HeadlessShow machine({2, 3}, 1.001);
    Show& show = machine.show;
    loadRimb(show);
    prepareRimbScene(show);
    EXPECT_FALSE(runScene(show, {enterRimbScene, rimbSceneHolds, stepRimbScene}));
    EXPECT_EQ(show.status.row, 60);
    const auto& frames = eightbit::presentedFrames();
    // The entry poll reads row 1; frame f polls row f + 2, so frames 0..58 are drawn.
    ASSERT_EQ(frames.size(), 59u);
    const uint8_t* sprite = show.memory.cornerSprite;
    for (const auto& f : frames)
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (sprite[y * 32 + x] != 0) {
                    ASSERT_EQ(f[(159 + y) * 320 + 280 + x], sprite[y * 32 + x]);
                    ASSERT_EQ(f[(40 - y) * 320 + x], sprite[y * 32 + x]);
                }
    EXPECT_NE(frames[0], frames[30]);  // the object moves and turns
    // 59 frames of bouncing: the state after them is frame 59 of the bounce sequence.
    RimbScene reference;
    reference.bouncePosition = 80 << 16;
    reference.bounceHeight = 80;
    for (int f = 0; f < 59; ++f) advanceBounce(reference);
    EXPECT_EQ(show.rimb.bouncePosition, reference.bouncePosition);
    // The viewpoint of the last frame: t = 58.
    EXPECT_EQ(show.rimb.viewpoint.heading, 4 * 58);
    EXPECT_EQ(show.rimb.viewpoint.pitch, 2 * 58);
    EXPECT_EQ(show.rimb.viewpoint.roll, 4 * 58);
}

TEST(RimbScene, EnteredAtRowSixtyOnlyTheSetUpRuns) {
    eightbit::HeadlessShow machine({2, 3}, 60.5);
    Show& show = machine.show;
    storeTickCounter(show.pc, 50);
    EXPECT_FALSE(runScene(show, {enterRimbScene, rimbSceneHolds, stepRimbScene}));
    EXPECT_TRUE(eightbit::presentedFrames().empty());
    EXPECT_EQ(loadTickCounter(show.pc), 0u);
    uint8_t palette[768];
    buildRimbPalette(palette);
    for (int n = 0; n < 768; ++n) ASSERT_EQ(show.pc.display.dac[n], palette[n]) << n;
}
