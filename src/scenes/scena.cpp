// The lit scena object with its moving coloured light, in hi-colour.
#include "scenes/scena.h"

#include <cstring>
#include <string>

#include "base/arith.h"
#include "driver/assets.h"
#include "driver/show.h"
#include "engine3d/renderer.h"
#include "engine3d/transform.h"
#include "machine/display.h"
#include "scenes/ritual.h"
#include "scenes/scenes.h"

// Shows a lit 3D object with one swaying part under a moving coloured light. prepareScenaScene
// sets the object up once and points it at the light kept in show.scena. enterScenaScene restarts
// the tick counter; each stepScenaScene then draws with the view and light left by the pass
// before, and works out the next ones. In the light, green stays within 128..255 and blue within
// 127..254, so both fit their byte.
LightSource scenaLightAt(uint32_t t, const int32_t* sine) {
    int32_t s = sine[t & 1023] >> 8;  // elevation, -128..127
    uint32_t us = static_cast<uint32_t>(s);
    LightSource light{};
    light.dirX = mul15(sine[(t + 256) & 1023], sine[(us + 256) & 1023]);
    light.dirY = mul15(sine[t & 1023], sine[(us + 256) & 1023]);
    light.dirZ = sine[us & 1023];
    light.red = 255;
    light.green = static_cast<uint8_t>(191 - (s >> 1));
    light.blue = static_cast<uint8_t>((sine[(t + 256) & 1023] >> 9) + 191);
    return light;
}

void prepareScenaScene(Show& show) {
    MemoryBlocks& m = show.memory;
    Object3D& object = show.scenaObject;
    // Sub-object 3 is reached by index here and in drawScenaFrame, so an object with fewer meshes
    // must stop the start-up.
    if (object.meshes.size() < 4)
        throw StartupError(assetPath(show.dataDir, "dati\\scena.3dr") + ": needs at least 4 meshes, has " +
                           std::to_string(object.meshes.size()));
    for (SubObject& mesh : object.meshes) {
        mesh.envMapped = 0;
        mesh.visible = 1;
        mesh.additive = 0;
        mesh.squash = 0;
        mesh.texture16 = m.cubeTextures[1];  // text2.raw
    }
    object.meshes[0].texture16 = m.scenaTextures[0];
    object.meshes[3].texture16 = m.scenaTextures[2];
    object.outlinePass = 0;
    object.renderMode = 1;
    // The object holds a pointer, so rewriting sceneLight is enough to relight it; show must stay
    // at its address.
    object.lightSource = &show.scena.sceneLight;
    object.screenCenterX = 160;
    object.screenCenterY = 100;
    object.ambient = 64;
    object.viewWidth = 320;
    object.viewHeight = 200;
    object.aspect = 27307;
    const int32_t* sine = m.sineTable;
    LightSource& light = show.scena.sceneLight;
    // scenaLightAt's formula at azimuth 0 and elevation 64, in white: the light until the first
    // step replaces it.
    light.dirX = mul15(sine[256], sine[320]);
    light.dirY = mul15(sine[0], sine[320]);
    light.dirZ = sine[64];
    light.red = light.green = light.blue = 255;
    Viewpoint& view = object.viewpoints[0];
    view.heading = 0;
    view.pitch = 0;
    // Scaled in place: 1000 becomes 769, and a second run would shorten it again.
    view.viewDistance = truncToInt32(static_cast<double>(view.viewDistance) / 1.3);

    loadRawTexture(show.dataDir, "dati\\sctext1.raw", m.scratchBuffer, m.scenaTextures[0]);
    loadRawTexture(show.dataDir, "dati\\sctext2.raw", m.scratchBuffer, m.scenaTextures[1]);
    loadRawTexture(show.dataDir, "dati\\sctext3.raw", m.scratchBuffer, m.scenaTextures[2]);

    for (SubObject& mesh : object.meshes)
        for (Vertex& v : mesh.vertices) {
            // The texture follows the normal, not the position: ny = 8192 gives u = 16 here, and
            // 256 with the shift by 5 below.
            v.u = v.ny >> 9;
            v.v = v.nx >> 9;
        }
    // The coarser shift repeats sub-object 0's texture 16 times as often.
    for (Vertex& v : object.meshes[0].vertices) {
        v.u = v.ny >> 5;
        v.v = v.nx >> 5;
    }
}

void drawScenaFrame(Show& show, uint32_t t) {
    MemoryBlocks& m = show.memory;
    Object3D& object = show.scenaObject;
    const int32_t* sine = m.sineTable;
    Rgb565* frame = m.hiColorFrame();
    std::memset(m.depthBuffer, 0, framePixels * sizeof(uint32_t));
    std::memset(frame, 0, framePixels * sizeof(Rgb565));
    // Only sub-object 3 moves: it starts from its loaded place every frame, so the sway never
    // accumulates; the others are drawn where they were loaded.
    SubObject& swaying = object.meshes[3];
    if (swaying.visible == 1) swaying.workVertices = swaying.vertices;
    translateSubObject(swaying, sine[(2 * t) & 1023] >> 6, sine[(5 * t + 192) & 1023] >> 6, 0);
    renderObjectAtRest(object, frame, m.depthBuffer, sine, 1u << 3);
    // Drawn last, so the emblem covers the object whatever its depth.
    drawRitualEmblem(frame, m.ritualEmblem);
}

void enterScenaScene(Show& show) {
    FettuScene& jumps = show.fettu;
    pollShowStatus(show);
    storeTickCounter(show.pc, 0);
    jumps.jumpLatch = 0;
}

// The cast makes a negative position huge, so it ends the scene just as position 12 does.
bool scenaSceneHolds(const Show& show) { return static_cast<uint32_t>(show.status.position) <= 11; }

void stepScenaScene(Show& show) {
    MemoryBlocks& m = show.memory;
    Object3D& object = show.scenaObject;
    FettuScene& jumps = show.fettu;
    const int32_t* sine = m.sineTable;
    // An unseen frame skips only the drawing; jumps, view and light still advance.
    if (!machineFrameUnseen(show.pc)) {
        drawScenaFrame(show, loadTickCounter(show.pc));
        presentHiColorFrame(show.pc, m.hiColorFrame(), show.eightBitOnly);
    }

    bool pastTen = show.status.position > 10;
    // Within this scene only position 11 allows jumps. A heading offset of 153 goes to 572, then
    // to 991 % 731 = 260.
    updateJumps(jumps, show.status.row, pastTen);
    uint32_t t = loadTickCounter(show.pc);
    auto ti = static_cast<int32_t>(t);
    Viewpoint& view = object.viewpoints[0];
    view.heading = wrapAdd(wrapAdd((3 * sine[(2 * t) & 1023]) >> 8, jumps.jumpHeading), ti);
    // The offset is added before the shift (it moves the pitch by 2 units at most): kept on purpose.
    view.pitch = wrapAdd(jumps.jumpPitch, sine[(8 * t) & 1023]) >> 9;
    if (pastTen) view.roll = wrapAdd(wrapMul(2, ti), jumps.jumpRoll);
    show.scena.sceneLight = scenaLightAt(t, sine);

    // Polled last, so scenaSceneHolds tests the newest position.
    pollShowStatus(show);
}
