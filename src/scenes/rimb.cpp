// The bouncing object over its magnified mosaic, in mode 13h.
#include <algorithm>
#include <cstring>
#include <span>

#include "base/arith.h"
#include "driver/assets.h"
#include "driver/show.h"
#include "engine3d/renderer.h"
#include "machine/display.h"
#include "procedural/noise.h"
#include "scenes/eightbit.h"
#include "scenes/scenes.h"

namespace {

constexpr uint8_t layerBackground = 255;
constexpr int32_t gravity = 4000;              // 16.16 pixels per frame per frame
constexpr int32_t startHeight = 80;            // centre row at the top of the bounce
constexpr int32_t turnHeight = 122;            // below this row a falling object turns
constexpr int spriteSize = 32;

}  // namespace

void buildRimbPalette(uint8_t* palette) {
    uint8_t* p = palette;
    auto put = [&p](uint32_t red, uint32_t green, uint32_t blue) {
        *p++ = static_cast<uint8_t>(red);
        *p++ = static_cast<uint8_t>(green);
        *p++ = static_cast<uint8_t>(blue);
    };
    for (uint32_t i = 0; i < 96; ++i) put(64 * i / 96, 16 * i / 96, 16 * i / 96);  // the object: dark red
    for (uint32_t i = 0; i < 32; ++i) put(32 + i, 16 + i, 16);                      // to orange
    for (uint32_t i = 0; i < 127; ++i) put((23 * i) >> 7, (39 * i) >> 7, (40 * i) >> 7);  // the mosaic
    put(63, 63, 12);                                                                 // 255: yellow
}

void renderRimbLayer(Show& show) {
    MemoryBlocks& m = show.memory;
    Object3D& object = show.rimbObject;
    std::fill_n(m.depthBuffer, framePixels, 0u);
    std::memset(m.objectLayer, layerBackground, framePixels);
    for (SubObject& mesh : object.meshes) {
        if (mesh.visible != 1) continue;
        mesh.workVertices.assign(mesh.vertices.begin(), mesh.vertices.end());
    }
    // Every mesh squashes with the bounce (the scene's choice for meshes after the first).
    for (SubObject& mesh : object.meshes) mesh.squashPhase = show.rimb.bounceHeight;
    object.screenCenterY = show.rimb.bounceHeight;
    object.viewpoints.assign(1, show.rimb.viewpoint);
    renderObject(object, m.objectLayer, m.depthBuffer, m.sineTable);
}

void composeRimbFrame(uint8_t* frame, const uint8_t* objectLayer, const uint8_t* sprite) {
    // The 160x100 centre of the layer, every other pixel, as 4x4 blocks in the upper palette half;
    // the background 255 wraps past 255 and becomes 0 (black).
    for (int by = 0; by < 50; ++by)
        for (int bx = 0; bx < 80; ++bx) {
            uint32_t s = objectLayer[(50 + 2 * by) * frameWidth + 80 + 2 * bx] + 128u;
            uint8_t value = static_cast<uint8_t>(s > 255 ? 0 : s);
            uint8_t* block = frame + 4 * by * frameWidth + 4 * bx;
            for (int y = 0; y < 4; ++y) std::memset(block + y * frameWidth, value, 4);
        }
    // The object over the mosaic, 16 pixels at a time: a branch per pixel mispredicts along the
    // object's edges.
    using Bytes16 = uint8_t __attribute__((vector_size(16)));
    static_assert(framePixels % 16 == 0, "whole groups of 16 pixels");
    for (int n = 0; n < framePixels; n += 16) {
        Bytes16 layer, under;
        std::memcpy(&layer, objectLayer + n, 16);
        std::memcpy(&under, frame + n, 16);
        const Bytes16 shown = layer != layerBackground;  // all ones where the object is
        const Bytes16 mixed = (layer & shown) | (under & ~shown);
        std::memcpy(frame + n, &mixed, 16);
    }
    // The sprite in the lower right corner and, upside down, in the upper left one; 0 is clear.
    for (int y = 0; y < spriteSize; ++y)
        for (int x = 0; x < spriteSize; ++x) {
            uint8_t q = sprite[y * spriteSize + x];
            if (q == 0) continue;
            frame[(159 + y) * frameWidth + 280 + x] = q;
            frame[(40 - y) * frameWidth + x] = q;
        }
}

void turnRimbViewpoint(Show& show, uint32_t ticks) {
    Viewpoint& view = show.rimb.viewpoint;
    view.heading = static_cast<int32_t>(4u * ticks);
    view.pitch = static_cast<int32_t>(2u * ticks);
    view.roll = static_cast<int32_t>(4u * ticks);
}

void advanceBounce(RimbScene& scene) {
    // Once per frame, not per tick: the bounce follows the frame count.
    if (scene.bounceHeight > turnHeight && scene.bounceVelocity > 0)
        scene.bounceVelocity = -scene.bounceVelocity;  // the turn at the bottom has no gravity
    else
        scene.bounceVelocity = wrapAdd(scene.bounceVelocity, gravity);
    scene.bouncePosition = wrapAdd(scene.bouncePosition, scene.bounceVelocity);
    scene.bounceHeight = scene.bouncePosition >> 16;
}

void buildRimbTexture(Show& show) { buildNoiseTexture(show.memory.rimbTexture, 3.2, 3.7, 2, 0.4f, TexelRule::halved); }

void prepareRimbScene(Show& show) {
    MemoryBlocks& m = show.memory;
    readAsset(show.dataDir, "dati\\zampa.raw", {std::span<uint8_t>(m.cornerSprite, spriteSize * spriteSize)});
    Object3D& object = show.rimbObject;
    for (SubObject& mesh : object.meshes) {
        mesh.visible = 1;
        mesh.envMapped = 0;
        mesh.additive = 0;
        mesh.squash = 1;
        mesh.texture8 = m.rimbTexture;
        // Texture coordinates from the Q15 normal, -16..16 texels.
        for (Vertex& vertex : mesh.vertices) {
            vertex.u = (vertex.nx + vertex.ny) >> 12;
            vertex.v = (vertex.ny + vertex.nz) >> 12;
        }
        mesh.workVertices.reserve(mesh.vertices.size());
    }
    object.ambient = 32;
    object.outlinePass = 0;
    object.renderMode = 2;  // 8-bit textured
    object.screenCenterX = 160;
    object.screenCenterY = 100;
    object.viewWidth = 320;
    object.viewHeight = 200;
    object.aspect = 27307;
    Viewpoint& view = show.rimb.viewpoint;
    view = Viewpoint{};
    if (!object.meshes.empty()) {
        view.x = object.meshes[0].centerX;
        view.y = object.meshes[0].centerY;
        view.z = object.meshes[0].centerZ;
    }
    view.viewDistance = 1300;
    object.viewpoints.assign(1, view);
    object.viewpointCount = 1;
    show.rimb.bouncePosition = startHeight << 16;
    show.rimb.bounceVelocity = 0;
    show.rimb.bounceHeight = startHeight;
    if (!show.tablesBuilt) buildRimbTexture(show);
}

void enterRimbScene(Show& show) {
    uint8_t palette[paletteBytes];
    buildRimbPalette(palette);
    setPalette(show.pc, palette, 256);
    pollShowStatus(show);
    storeTickCounter(show.pc, 0);
}

bool rimbSceneHolds(const Show& show) { return static_cast<uint32_t>(show.status.position) <= 2 && static_cast<uint32_t>(show.status.row) < 60; }

void stepRimbScene(Show& show) {
    MemoryBlocks& m = show.memory;
    if (!machineFrameUnseen(show.pc)) {
        renderRimbLayer(show);
        composeRimbFrame(m.indexedFrame(), m.objectLayer, m.cornerSprite);
        presentIndexedFrame(show.pc, m.indexedFrame());
    }
    turnRimbViewpoint(show, loadTickCounter(show.pc));
    advanceBounce(show.rimb);
    pollShowStatus(show);
}
