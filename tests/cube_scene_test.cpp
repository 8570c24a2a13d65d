// Tests of the picture cube: phases, the window pass, and whole frames of the scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "driver/show.h"
#include "driver/tables.h"
#include "engine3d/loader.h"
#include "engine_fixtures.h"
#include "music/music.h"
#include "scenes/cube.h"
#include "scenes/scenes.h"
#include "show_fixture.h"

namespace {

// Four boxes of the same place, seen from 3 units away (loaded distance 1536, 1843 once scaled).
std::unique_ptr<Show> cubeShow() {
    auto show = std::make_unique<Show>();
    fixture::initShow(*show);
    const fixture::MeshData box = fixture::boxMesh({-1, -1, -1}, {1, 1, 1});
    loadObject3D("cubi.3dr", fixture::objectFile({box, box, box, box}, {{{0, -3, 0, 0, 0, 0, 0, 0}}}),
                 show->cubeObject, 512);
    prepareCubeScene(*show);
    return show;
}

void paint(Rgb565* picture, int firstRow, int lastRow, Rgb565 colour) {
    std::fill(picture + firstRow * 320, picture + (lastRow + 1) * 320, colour);
}

int countOf(const Rgb565* frame, Rgb565 colour) {
    return static_cast<int>(std::count(frame, frame + framePixels, colour));
}

}  // namespace

TEST(CubeScene, PhaseOfPositionAndRow) {
    const std::array<int32_t, 3> cases[] = {{0, 0, 0}, {0, 31, 0}, {0, 32, 1}, {0, 63, 1}, {1, 0, 2}, {1, 31, 2}, {1, 32, 3}, {2, 0, 4}};
    for (auto [position, row, phase] : cases) EXPECT_EQ(cubePhase(position, row), phase) << position << ":" << row;
}

TEST(CubeScene, WindowPass) {
    const Rgb565 colours[] = {0x61E6, 0xFA57, 0xBB31, 0xF800};
    for (int32_t phase = 0; phase < 6; ++phase) {
        std::vector<Rgb565> frame(framePixels, 0x1234);
        std::vector<uint32_t> depth(framePixels, 0);
        frame[5] = frame[63999] = 0xF800;
        frame[6] = 0xF801;  // near the key is not the key
        markCubeWindows(frame.data(), depth.data(), phase);
        const bool active = phase <= 3;
        EXPECT_EQ(frame[5], active ? colours[phase] : 0xF800) << phase;
        EXPECT_EQ(frame[63999], active ? colours[phase] : 0xF800) << phase;
        EXPECT_EQ(depth[5], 0u) << phase;
        EXPECT_EQ(frame[6], 0xF801) << phase;
        EXPECT_EQ(depth[6], active ? 0xFFFFFFFFu : 0u) << phase;
        EXPECT_EQ(std::count(depth.begin(), depth.end(), 0xFFFFFFFFu), active ? framePixels - 2 : 0) << phase;
    }
}

TEST(CubeScene, SetUp) {
    auto show = cubeShow();
    const Object3D& cube = show->cubeObject;
    EXPECT_EQ(cube.viewpoints[0].viewDistance, 1843);  // trunc(1536 x 1.2)
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(cube.meshes[i].envMapped, 1);
        EXPECT_EQ(cube.meshes[i].visible, 1);
        EXPECT_EQ(cube.meshes[i].texture16, show->memory.cubeTextures[i]);
    }
    EXPECT_EQ(cube.renderMode, 0);
    EXPECT_EQ(cube.aspect, 27307);
    EXPECT_EQ(cube.ambient, 32);
    EXPECT_EQ(show->cube.currentPicture, show->memory.lickPicture);
}

TEST(CubeScene, ObjectOnlyInsideTheWindows) {
    auto show = cubeShow();
    MemoryBlocks& m = show->memory;
    Rgb565* frame = m.hiColorFrame();
    storeTickCounter(show->pc, 0);
    // All window: the object is seen around the screen centre of t = 0, (160, 163).
    paint(m.lickPicture, 0, 199, 0xF800);
    drawCubeFrame(*show, 0);
    EXPECT_EQ(show->cubeObject.screenCenterX, 160);
    EXPECT_EQ(show->cubeObject.screenCenterY, 163);
    const int objectPixels = framePixels - countOf(frame, 0x61E6);
    EXPECT_GT(objectPixels, 500);
    EXPECT_NE(frame[163 * 320 + 160], 0x61E6);
    int aboveRow150 = 0;
    for (int i = 0; i < 150 * 320; ++i) aboveRow150 += frame[i] != 0x61E6;
    ASSERT_GT(aboveRow150, 0);  // the object reaches above row 150 ...

    // ... but with the window only in rows 150..199 it is cut off there.
    paint(m.lickPicture, 0, 149, 0x1234);
    drawCubeFrame(*show, 0);
    EXPECT_EQ(countOf(frame, 0x1234), 150 * 320);
    for (int i = 0; i < 150 * 320; ++i) ASSERT_EQ(frame[i], 0x1234) << i;
    EXPECT_NE(frame[163 * 320 + 160], 0x61E6);

    // No window at all: the frame is the picture, the object is nowhere.
    paint(m.lickPicture, 0, 199, 0x1234);
    drawCubeFrame(*show, 0);
    EXPECT_EQ(countOf(frame, 0x1234), framePixels);
}

TEST(CubeScene, FourPhases) {
    auto show = cubeShow();
    MemoryBlocks& m = show->memory;
    Rgb565* pictures[4] = {m.lickPicture, m.shotPicture, m.bitePicture, m.titlePicture};
    for (int i = 0; i < 4; ++i) {
        paint(pictures[i], 0, 199, 0xF800);
        paint(pictures[i], 0, 9, static_cast<Rgb565>(i + 1));  // marks the picture
    }
    const Rgb565 windows[4] = {0x61E6, 0xFA57, 0xBB31, 0xF800};
    for (int32_t phase : {0, 1, 2, 3}) {
        storeTickCounter(show->pc, 100);
        drawCubeFrame(*show, phase);
        const Rgb565* frame = m.hiColorFrame();
        EXPECT_EQ(show->cube.currentPicture, pictures[phase]);
        EXPECT_EQ(frame[0], phase + 1) << phase;
        EXPECT_GT(countOf(frame, windows[phase]), 30000) << phase;
        EXPECT_LT(countOf(frame, windows[phase]), framePixels - 10 * 320 - 200) << phase;  // object drawn
        for (int n = 0; n < 4; ++n) EXPECT_EQ(show->cubeObject.meshes[n].visible, n == phase ? 1 : 0);
        // Meshes 0 and 1 turn with t; 2 and 3 keep the loaded pose.
        const SubObject& mesh = show->cubeObject.meshes[phase];
        const bool turned = std::memcmp(mesh.workVertices.data(), mesh.vertices.data(),
                                        mesh.vertices.size() * sizeof(Vertex)) != 0;
        EXPECT_EQ(turned, phase < 2) << phase;
    }
    // Past phase 3 the picture stays and no window pass is made.
    drawCubeFrame(*show, 4);
    EXPECT_EQ(show->cube.currentPicture, pictures[3]);
    for (const SubObject& mesh : show->cubeObject.meshes) EXPECT_EQ(mesh.visible, 0);
}
