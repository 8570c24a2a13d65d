// The picture cube: four pictures whose red windows show a turning environment-mapped mesh.
#include "scenes/cube.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/arith.h"
#include "driver/assets.h"
#include "driver/show.h"
#include "engine3d/renderer.h"
#include "engine3d/transform.h"
#include "machine/display.h"
#include "scenes/scenes.h"

namespace {

constexpr Rgb565 windowColors[3] = {0x61E6, 0xFA57, 0xBB31};  // phases 0..2; phase 3 keeps the key

// The phase indexes the array unchecked; a caller must make sure that it is 0..3.
const Rgb565* phasePicture(const MemoryBlocks& m, int32_t phase) {
    const Rgb565* pictures[4] = {m.lickPicture, m.shotPicture, m.bitePicture, m.titlePicture};
    return pictures[phase];
}

int32_t ticks(const Show& show) { return static_cast<int32_t>(loadTickCounter(show.pc)); }

}  // namespace

void markCubeWindows(Rgb565* frame, uint32_t* depthBuffer, int32_t phase) {
    if (phase < 0 || phase > 3) return;
    const Rgb565 window = phase < 3 ? windowColors[phase] : cubeWindowKey;
    // Without branches, so that the compiler handles many pixels per instruction.
    for (int i = 0; i < framePixels; ++i) {
        const bool inWindow = frame[i] == cubeWindowKey;
        frame[i] = inWindow ? window : frame[i];
        // Window entries keep what they held, so the depth buffer has to be cleared before this
        // pass.
        depthBuffer[i] = inWindow ? depthBuffer[i] : 0xFFFFFFFFu;
    }
}

namespace {

// The depth clear, the picture copy and the window pass in one pass over the picture: the frame
// and the depth buffer are written once each and the frame is never read back.
void copyPictureWithWindows(const Rgb565* picture, Rgb565* frame, uint32_t* depthBuffer, int32_t phase) {
    const Rgb565 window = phase < 3 ? windowColors[phase] : cubeWindowKey;
    int i = 0;
#if defined(__SSE2__)
    const __m128i key = _mm_set1_epi16(static_cast<int16_t>(cubeWindowKey));
    const __m128i colour = _mm_set1_epi16(static_cast<int16_t>(window));
    const __m128i ones = _mm_set1_epi32(-1);
    // The 64000 pixels make exactly 8000 groups of eight, so with SSE2 the plain loop below finds
    // nothing left to do.
    for (; i + 8 <= framePixels; i += 8) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(picture + i));
        // Each 16-bit lane becomes 0xFFFF for a key pixel and 0 otherwise; this mask then picks
        // between window colour and picture without a branch.
        const __m128i inWindow = _mm_cmpeq_epi16(p, key);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(frame + i),
                         _mm_or_si128(_mm_and_si128(inWindow, colour), _mm_andnot_si128(inWindow, p)));
        // Unpacking the mask with itself widens each 16-bit lane to a 32-bit depth entry. The XOR
        // inverts it: a window pixel gives 0, any other 0xFFFFFFFF, which matches the plain loop.
        // This store covers pixels 0..3 of the group, the next one pixels 4..7.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(depthBuffer + i), _mm_xor_si128(_mm_unpacklo_epi16(inWindow, inWindow), ones));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(depthBuffer + i + 4),
                         _mm_xor_si128(_mm_unpackhi_epi16(inWindow, inWindow), ones));
    }
#endif
    for (; i < framePixels; ++i) {
        const bool inWindow = picture[i] == cubeWindowKey;
        frame[i] = inWindow ? window : picture[i];
        depthBuffer[i] = inWindow ? 0u : 0xFFFFFFFFu;
    }
}

}  // namespace

namespace {

// What a frame of the phase leaves behind besides its pixels: the mesh shown and the picture.
void noteCubePhase(Show& show, int32_t phase) {
    // Split from the drawing so that a skipped frame still leaves the right mesh and picture
    // selected. A phase without a mesh of that index hides them all, and a phase outside 0..3
    // keeps the previous picture.
    Object3D& cube = show.cubeObject;
    for (SubObject& mesh : cube.meshes) mesh.visible = 0;
    if (phase >= 0 && static_cast<size_t>(phase) < cube.meshes.size()) cube.meshes[static_cast<size_t>(phase)].visible = 1;
    if (phase >= 0 && phase <= 3) show.cube.currentPicture = phasePicture(show.memory, phase);
}

}  // namespace

void drawCubeFrame(Show& show, int32_t phase) {
    MemoryBlocks& m = show.memory;
    Object3D& cube = show.cubeObject;
    noteCubePhase(show, phase);

    Rgb565* frame = m.hiColorFrame();
    if (show.cube.currentPicture && phase >= 0 && phase <= 3) {
        copyPictureWithWindows(show.cube.currentPicture, frame, m.depthBuffer, phase);
    } else {
        // The general path, for a missing picture or a phase outside 0..3. The clear to 0 comes
        // first because markCubeWindows leaves window entries alone; outside 0..3 it returns at
        // once and the whole depth buffer stays 0.
        std::fill(m.depthBuffer, m.depthBuffer + framePixels, 0u);
        if (show.cube.currentPicture)
            std::memcpy(frame, show.cube.currentPicture, framePixels * sizeof(Rgb565));
        markCubeWindows(frame, m.depthBuffer, phase);
    }

    // A fresh copy of the stored vertices each frame: the angles below are absolute, taken from
    // the tick count, so they must apply to the unturned mesh and not to last frame's result.
    for (SubObject& mesh : cube.meshes)
        if (mesh.visible == 1) mesh.workVertices = mesh.vertices;
    // Only the first two meshes get a spin of their own about their centre; later ones move just
    // with the viewpoint.
    if (!cube.meshes.empty() && cube.meshes[0].visible == 1) {
        SubObject& mesh = cube.meshes[0];
        const int32_t t = ticks(show);
        rotateSubObject(mesh, t, wrapMul(-2, t), 0, mesh.centerX, mesh.centerY, mesh.centerZ, m.sineTable);
    }
    if (cube.meshes.size() > 1 && cube.meshes[1].visible == 1) {
        SubObject& mesh = cube.meshes[1];
        const int32_t t = ticks(show);
        rotateSubObject(mesh, 0, t, wrapMul(-2, t), mesh.centerX, mesh.centerY, mesh.centerZ, m.sineTable);
    }
    const int32_t t = ticks(show);
    // The object's centre drifts on a curve around the middle of the screen. With a Q15 sine, x
    // stays in 32..287 and y in 36..163; at t = 0 the sine is 0 and the shifted one at its peak,
    // giving (160, 163). The unsigned cast and the mask keep the index in the table when the
    // products wrap.
    cube.screenCenterX = (m.sineTable[static_cast<uint32_t>(wrapMul(2, t)) & 1023] >> 8) + 160;
    cube.screenCenterY = (m.sineTable[static_cast<uint32_t>(wrapAdd(wrapMul(4, t), 256)) & 1023] >> 9) + 100;
    renderObject(cube, m.backBuffer, m.depthBuffer, m.sineTable);
}

void prepareCubeScene(Show& show) {
    MemoryBlocks& m = show.memory;
    Object3D& cube = show.cubeObject;
    for (size_t i = 0; i < cube.meshes.size(); ++i) {
        SubObject& mesh = cube.meshes[i];
        mesh.visible = 1;
        mesh.envMapped = 1;
        mesh.additive = 0;
        mesh.squash = 0;
        // Only four textures exist, so a fifth or later mesh falls back to the first.
        mesh.texture16 = m.cubeTextures[i < 4 ? i : 0];
    }
    cube.ambient = 32;
    cube.outlinePass = 0;
    cube.renderMode = 0;
    cube.aspect = 27307;
    cube.screenCenterX = 160;
    cube.screenCenterY = 100;
    cube.viewWidth = 320;
    cube.viewHeight = 200;
    // The distance is scaled in place, so each further call on the same object would scale it
    // again.
    if (!cube.viewpoints.empty())
        cube.viewpoints[0].viewDistance = truncToInt32(cube.viewpoints[0].viewDistance * 1.2);
    show.cube.currentPicture = m.lickPicture;

    static const char* const textures[4] = {"dati\\text1.raw", "dati\\text2.raw", "dati\\text3.raw",
                                            "dati\\text4.raw"};
    // The meshes already point at these buffers; loading fills them in place. The scratch buffer
    // is handed to every load, so its earlier contents should not be relied on afterwards.
    for (int i = 0; i < 4; ++i) loadRawTexture(show.dataDir, textures[i], m.scratchBuffer, m.cubeTextures[i]);
}

void enterCubeScene(Show& show) {
    pollShowStatus(show);
}

// Positions 0 and 1 with rows 0..63 give phases 0..3: position 1, row 40 is 2 + 1 = 3. A negative
// position becomes huge through the cast and ends the scene.
bool cubeSceneHolds(const Show& show) { return static_cast<uint32_t>(show.status.position) <= 1; }

void stepCubeScene(Show& show) {
    pollShowStatus(show);
    const int32_t phase = cubePhase(show.status.position, show.status.row);
    // An unseen frame skips drawing and presentation but keeps the scene's state in step.
    if (machineFrameUnseen(show.pc)) {
        noteCubePhase(show, phase);
    } else {
        drawCubeFrame(show, phase);
        presentHiColorFrame(show.pc, show.memory.hiColorFrame(), show.eightBitOnly);
    }
    // The angles of the next frame; the first frame uses those of the file.
    if (!show.cubeObject.viewpoints.empty()) {
        Viewpoint& vp = show.cubeObject.viewpoints[0];
        vp.heading = wrapMul(4, ticks(show));
        vp.pitch = wrapMul(2, ticks(show));
        vp.roll = wrapMul(2, ticks(show));
    }
}
