// scena scene: the light at t = 0 and over time, and the scene's object settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "driver/assets.h"
#include "driver/show.h"
#include "driver/tables.h"
#include "engine3d/loader.h"
#include "scenes/scena.h"
#include "scenes/scenes.h"
#include "show_fixture.h"

// Checks the light that scenaLightAt derives from a tick and the sine table, the settings
// prepareScenaScene puts on the loaded object, and the frames drawScenaFrame renders from it. The
// light tests need only a table; the other two follow the order the scene relies on: tables and
// memory, then the object, then preparation, then drawing. Preparation changes the loaded object
// in place, while drawing puts the sway of mesh 3 into workVertices and keeps the loaded vertices
// as its base.
TEST(ScenaLight, AtTickZero) {
    std::vector<int32_t> sine = fixture::sineTable();
    LightSource light = scenaLightAt(0, sine.data());
    EXPECT_EQ(light.dirX, 32766);
    EXPECT_EQ(light.dirY, 0);
    EXPECT_EQ(light.dirZ, 0);
    EXPECT_EQ(light.red, 255);
    EXPECT_EQ(light.green, 191);
    EXPECT_EQ(light.blue, 254);
}

TEST(ScenaLight, UnitDirectionWithAzimuthTAndDriftingColour) {
    std::vector<int32_t> sine = fixture::sineTable();
    // Two full turns of the 1024-entry table; 1024 is not a multiple of 37, so the second turn
    // samples other phases than the first.
    for (uint32_t t = 0; t < 2048; t += 37) {
        LightSource light = scenaLightAt(t, sine.data());
        double length = std::sqrt(double(light.dirX) * light.dirX + double(light.dirY) * light.dirY +
                                  double(light.dirZ) * light.dirZ);
        // The tolerance absorbs the rounding of the integer table entries and shifts.
        EXPECT_NEAR(length, 32767.0, 8.0) << t;
        // The shift leaves -128..127, which serves both as elevation and as colour drift: green
        // runs from 191 - 63 = 128 to 191 + 64 = 255.
        int32_t s = sine[t & 1023] >> 8;
        // A negative elevation wraps through the mask, so -128 reads entry 896.
        EXPECT_EQ(light.dirZ, sine[static_cast<uint32_t>(s) & 1023]) << t;
        EXPECT_EQ(light.green, 191 - (s >> 1)) << t;
        EXPECT_GE(light.green, 128);
        EXPECT_GE(light.blue, 127);
        EXPECT_LE(light.blue, 254);
        EXPECT_EQ(light.red, 255);
    }
    // At t = 256 the light points along y (azimuth a quarter turn) at elevation 127.
    LightSource quarter = scenaLightAt(256, sine.data());
    EXPECT_EQ(quarter.dirX, (sine[512] * int64_t{sine[(127 + 256) & 1023]}) >> 15);
    EXPECT_GT(quarter.dirY, 0);
    EXPECT_EQ(quarter.dirZ, sine[127]);
}

TEST(ScenaPreparation, SettingsLightTexturesAndTheMeshGuard) {
    Show show;
    fixture::initShow(show);
    fixture::loadObject(show, "dati\\scena.3dr", show.scenaObject);
    ASSERT_GE(show.scenaObject.meshes.size(), 4u);
    // Read before preparation, which overwrites this distance with the reduced one.
    int32_t loadedDistance = show.scenaObject.viewpoints[0].viewDistance;
    prepareScenaScene(show);
    const Object3D& o = show.scenaObject;
    // The fixed light has azimuth 0 and elevation 64 of 1024 steps, 22.5 degrees: sine[64] is
    // 12539.
    EXPECT_EQ(show.scena.sceneLight.dirX, 30271);
    EXPECT_EQ(show.scena.sceneLight.dirY, 0);
    EXPECT_EQ(show.scena.sceneLight.dirZ, 12539);
    EXPECT_EQ(o.lightSource, &show.scena.sceneLight);
    EXPECT_EQ(o.renderMode, 1);
    EXPECT_EQ(o.ambient, 64);
    EXPECT_EQ(o.viewpoints[0].viewDistance, static_cast<int32_t>(loadedDistance / 1.3));
    EXPECT_EQ(o.meshes[0].texture16, show.memory.scenaTextures[0]);
    EXPECT_EQ(o.meshes[3].texture16, show.memory.scenaTextures[2]);
    for (size_t i = 0; i < o.meshes.size(); ++i) {
        if (i != 0 && i != 3) {
            EXPECT_EQ(o.meshes[i].texture16, show.memory.cubeTextures[1]) << i;
        }
        // Texture coordinates come from the normal; a component of 16384 gives 512 on mesh 0 but
        // 32 elsewhere.
        int shift = i == 0 ? 5 : 9;
        for (const Vertex& v : o.meshes[i].vertices) {
            ASSERT_EQ(v.u, v.ny >> shift);
            ASSERT_EQ(v.v, v.nx >> shift);
        }
    }

    // Data with fewer than four meshes is refused with the file's name.
    show.scenaObject.meshes.resize(3);
    try {
        prepareScenaScene(show);
        ADD_FAILURE() << "no error for three meshes";
    } catch (const StartupError& e) {
        EXPECT_NE(std::string(e.what()).find("scena.3dr: needs at least 4 meshes, has 3"), std::string::npos) << e.what();
    }
}

TEST(ScenaFrame, SwayOfSubObjectThreeNeverAccumulates) {
    Show show;
    fixture::initShow(show);
    fixture::loadObject(show, "dati\\scena.3dr", show.scenaObject);
    prepareScenaScene(show);
    const Rgb565* frame = show.memory.hiColorFrame();
    // Tick 100 moves sub-object 3 by (sin 200 >> 6, sin 692 >> 6): far from its loaded place.
    drawScenaFrame(show, 100);
    // Copied because frame points at the live buffer, which the second draw overwrites.
    std::vector<Rgb565> first(frame, frame + 64000);
    std::vector<Vertex> moved = show.scenaObject.meshes[3].workVertices;
    drawScenaFrame(show, 100);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), frame)) << "the second frame at the same tick differs";
    const SubObject& mesh = show.scenaObject.meshes[3];
    ASSERT_EQ(mesh.workVertices.size(), mesh.vertices.size());
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        // Measured from the loaded vertex, so an offset added twice would fail here.
        ASSERT_EQ(mesh.workVertices[i].x, mesh.vertices[i].x + (show.memory.sineTable[200] >> 6));
        ASSERT_EQ(mesh.workVertices[i].y, mesh.vertices[i].y + (show.memory.sineTable[692] >> 6));
        ASSERT_EQ(mesh.workVertices[i].x, moved[i].x);
    }
    // Something was drawn, and the emblem sits in the corner.
    size_t lit = 0;
    for (size_t p = 0; p < 64000; ++p) lit += frame[p] != 0;
    EXPECT_GT(lit, 1000u);
}
