// The fettu object with its drifting blobs and the emblem, in hi-colour.
#include "scenes/fettu.h"

#include <cstring>

#include "base/arith.h"
#include "driver/assets.h"
#include "driver/show.h"
#include "engine3d/renderer.h"
#include "platform/display.h"
#include "scenes/ritual.h"
#include "scenes/scenes.h"

BlobPlace blobPlace(int32_t b, uint32_t t, int32_t row, int32_t position, const int32_t* sine) {
    int32_t half = row >> 5;  // 0 in rows 0..31, 1 in rows 32..63
    uint32_t ub = static_cast<uint32_t>(b);
    uint32_t shift = static_cast<uint32_t>(wrapMul(half, position));
    int32_t x = (sine[(2 * t + 313 * ub + 256) & 1023] >> 8) + (sine[t & 1023] >> 8) +
                (sine[(247 * shift + 256) & 1023] >> 10);
    int32_t y = (sine[(173 * ub + t) & 1023] >> 8) + (sine[(2 * t + 256) & 1023] >> 8) +
                (sine[(513 * shift) & 1023] >> 10);
    return {146 + x, 84 + y};
}

void drawBlobs(Rgb565* frame, const Rgb565* blob, uint32_t t, int32_t row, int32_t position, const int32_t* sine) {
    for (int32_t b = 0; b < 16; ++b) {
        BlobPlace place = blobPlace(b, t, row, position, sine);
        for (int32_t by = 0; by < 32; ++by) {
            int32_t y = place.row + by;
            if (y < 0 || y >= frameHeight) continue;
            for (int32_t bx = 0; bx < 32; ++bx) {
                int32_t x = place.column + bx;
                if (x < 0 || x >= frameWidth) continue;
                Rgb565& p = frame[y * frameWidth + x];
                p = rgb565AddSaturate(p, blob[by * 32 + bx]);
            }
        }
    }
}

void prepareFettuScene(Show& show) {
    MemoryBlocks& m = show.memory;
    uint8_t* scratch = m.scratchBuffer;
    readAsset(show.dataDir, "dati\\ritual.raw", {{m.shownPalette, paletteBytes}, {scratch, 1000}});
    convertThroughPalette(m.shownPalette, scratch, m.ritualEmblem, 1000);
    readAsset(show.dataDir, "dati\\blob.raw", {{scratch, 1024}});
    for (int i = 0; i < 1024; ++i) m.blobImage[i] = greyToRgb565(scratch[i]);

    Object3D& object = show.fettuObject;
    for (SubObject& mesh : object.meshes) {
        mesh.envMapped = 0;
        mesh.visible = 1;
        mesh.additive = 0;
        mesh.squash = 0;
        mesh.texture16 = m.fettuTexture;
    }
    object.ambient = 32;
    for (SubObject& mesh : object.meshes)
        for (Vertex& v : mesh.vertices) {
            v.u = (v.nx + v.ny) >> 10;
            v.v = (v.ny + v.nz) >> 10;
        }
    object.screenCenterY = 100;
    object.outlinePass = 0;
    object.renderMode = 0;
    object.screenCenterX = 160;
    object.viewWidth = 320;
    object.viewHeight = 200;
    object.aspect = 27307;
    Viewpoint& view = object.viewpoints[0];
    view.viewDistance = truncToInt32(static_cast<double>(view.viewDistance) / 2.6);
    show.fettu.jumpRoll = 513;
    show.fettu.jumpHeading = 153;
    show.fettu.jumpPitch = 351;

    loadRawTexture(show.dataDir, "dati\\textfet.raw", scratch, m.fettuTexture);
}

void drawFettuFrame(Show& show, uint32_t t) {
    MemoryBlocks& m = show.memory;
    Object3D& object = show.fettuObject;
    Rgb565* frame = m.hiColorFrame();
    std::memset(frame, 0, framePixels * sizeof(Rgb565));
    std::memset(m.depthBuffer, 0, framePixels * sizeof(uint32_t));
    for (SubObject& mesh : object.meshes)
        if (mesh.visible == 1) mesh.workVertices = mesh.vertices;
    renderObject(object, frame, m.depthBuffer, m.sineTable);
    drawRitualEmblem(frame, m.ritualEmblem);
    drawBlobs(frame, m.blobImage, t, show.status.row, show.status.position, m.sineTable);
}

bool runFettuScene(Show& show) {
    MemoryBlocks& m = show.memory;
    Object3D& object = show.fettuObject;
    FettuScene& jumps = show.fettu;
    pollShowStatus(show);
    tickCounter.store(0);
    jumps.jumpLatch = 0;
    while (static_cast<uint32_t>(show.status.position) <= 9) {
        drawFettuFrame(show, tickCounter.load());
        presentHiColorFrame(m.hiColorFrame(), show.eightBitOnly);
        pollShowStatus(show);
        updateJumps(jumps, show.status.row, true);
        auto t = static_cast<int32_t>(tickCounter.load());
        Viewpoint& view = object.viewpoints[0];
        view.heading = wrapAdd(wrapMul(4, t), jumps.jumpHeading);
        view.pitch = wrapAdd(wrapMul(2, t), jumps.jumpPitch);
        view.roll = wrapAdd(wrapMul(2, t), jumps.jumpRoll);
        if (escapePressed()) return true;
    }
    return false;
}
