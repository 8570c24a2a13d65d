// The stella object before rotating rays, with the greetings, in mode 13h.
#include "scenes/stella.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/arith.h"
#include "driver/assets.h"
#include "driver/show.h"
#include "engine3d/renderer.h"
#include "machine/display.h"
#include "procedural/noise.h"
#include "scenes/scenes.h"

namespace {

// 1024 angle units per turn, in extended precision: the row-50 entries need it.
constexpr long double unitsPerRadian = 512.0L / 3.141592653589793238462643383279502884L;
// Feeds the quick estimate in buildRayAngleTable; the extended value above serves the exact
// recomputation.
constexpr double unitsPerRadianDouble = static_cast<double>(unitsPerRadian);

constexpr int greetsWidth = 120;
constexpr int greetsHeight = 30;
constexpr int greetsFrameBytes = greetsWidth * greetsHeight;  // 3600
constexpr int greetsFrameCount = 8;

// The byte subtraction wraps, so nearness works across 0: a = 2 and centre = 250 give d = 8.
// Values from 247 up stand for -9..-1, which makes a ray 19 units wide. As the table keeps only
// the low 8 bits of a 1024-unit angle, each ray shows four times round the turn.
bool nearAngle(uint8_t a, uint8_t centre) {
    auto d = static_cast<uint8_t>(a - centre);
    return d <= 9 || d >= 247;
}

}  // namespace

// The buffers must not overlap: done in place, the second half would read bytes the first half had
// already replaced.
void buildMaidTurned(const uint8_t* picture, uint8_t* turned) {
    for (int k = 0; k < framePixels; ++k) turned[k] = picture[framePixels - 1 - k];
}

// A row counts as 1.2 columns because mode 13h pixels are taller than wide. Angles are positive
// above row 50 and negative below it.
void buildRayAngleTable(uint8_t* table) {
    for (int row = 0; row < frameHeight; ++row) {
        // Formed in extended precision, then rounded to single: on row 50 a tiny positive value.
        float fy = toFloat32(60.0L - static_cast<long double>(1.2) * row);
        for (int column = 0; column < frameWidth; ++column) {
            // In double precision the angle in units is off by less than 1e-12 (atan2 within an
            // ulp or two, two roundings of the product, at most 512): see truncViaEstimate.
            const double estimate = std::atan2(static_cast<double>(fy), column - 240.0) * unitsPerRadianDouble;
            // Truncation goes toward zero, then the cast keeps the low 8 bits: column 241 gives
            // 253 on row 0, but -253, stored as 3, on row 100.
            table[row * frameWidth + column] = static_cast<uint8_t>(truncViaEstimate(estimate, [&] {
                return std::atan2(static_cast<long double>(fy), static_cast<long double>(column - 240)) * unitsPerRadian;
            }));
        }
    }
}

namespace {

// The picture with its rays into the frame (the two may be one buffer): each pixel is read before
// its own byte is written, so copying and painting take one pass.
void paintRaysFrom(const uint8_t* picture, uint8_t* frame, const uint8_t* rayAngleTable, uint32_t t) {
    // The centres wrap at 256, a quarter turn, which matches the table's bytes. Two families turn
    // one way and the third the other: t = 100 gives 200, 144 and 212.
    auto c1 = static_cast<uint8_t>(2 * t);
    auto c2 = static_cast<uint8_t>(4 * t);
    auto c3 = static_cast<uint8_t>(0u - 3 * t);
    int p = 0;
#if defined(__SSE2__)
    // Sixteen pixels at a time: an angle lies near a centre when (angle - centre + 9) mod 256 is
    // at most 18; the first ray that matches wins, and only pixels of colour 255 are painted.
    auto lane = [](int value) { return _mm_set1_epi8(static_cast<char>(value)); };
    const __m128i from1 = lane(c1 - 9), from2 = lane(c2 - 9), from3 = lane(c3 - 9);
    const __m128i width = lane(18), sky = lane(255);
    const __m128i ray1 = lane(192), ray2 = lane(193), ray3 = lane(194);
    auto near = [&](__m128i a, __m128i from) {
        // SSE2 has no unsigned byte comparison, so d <= 18 is tested as min(d, 18) == d.
        const __m128i d = _mm_sub_epi8(a, from);
        return _mm_cmpeq_epi8(_mm_min_epu8(d, width), d);
    };
    auto pick = [](__m128i mask, __m128i chosen, __m128i other) {
        return _mm_or_si128(_mm_and_si128(mask, chosen), _mm_andnot_si128(mask, other));
    };
    // 64000 is a multiple of 16, so this loop covers the whole frame and leaves nothing for the
    // plain loop below.
    for (; p + 16 <= framePixels; p += 16) {
        const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(picture + p));
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rayAngleTable + p));
        // Painted from the third family to the first, so a later pick overrides an earlier one and
        // the precedence equals that of the if chain below.
        __m128i painted = pick(near(a, from3), ray3, f);
        painted = pick(near(a, from2), ray2, painted);
        painted = pick(near(a, from1), ray1, painted);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(frame + p), pick(_mm_cmpeq_epi8(f, sky), painted, f));
    }
#endif
    for (; p < framePixels; ++p) {
        uint8_t colour = picture[p];
        if (colour == 255) {
            const uint8_t a = rayAngleTable[p];
            if (nearAngle(a, c1))
                colour = 192;
            else if (nearAngle(a, c2))
                colour = 193;
            else if (nearAngle(a, c3))
                colour = 194;
        }
        frame[p] = colour;
    }
}

}  // namespace

void paintRays(uint8_t* frame, const uint8_t* rayAngleTable, uint32_t t) {
    paintRaysFrom(frame, frame, rayAngleTable, t);
}

// The depth buffer holds larger values for nearer surfaces. The product is formed in 64 bits and
// clamped, not wrapped: extent 100 at distance 350 gives 13107200 / 200 = 65536.
uint32_t greetsDepthLimitFor(int32_t extent, int32_t baseDistance) {
    int64_t nearDepth = static_cast<int64_t>(baseDistance) - 150;
    if (nearDepth <= 0) return UINT32_MAX;
    int64_t limit = (static_cast<int64_t>(extent) * 131072) / nearDepth;
    if (limit < 0) return 0;
    if (limit > UINT32_MAX) return UINT32_MAX;
    return static_cast<uint32_t>(limit);
}

// Position 13 with syncInfo 2 gives index 6 and offset 21600. A syncInfo of -1 at position 13
// still moves the offset, to frame 3, though nothing is drawn.
bool selectGreetings(int32_t syncInfo, int32_t position, int32_t& greetsOffset) {
    int32_t k = wrapAdd(syncInfo, wrapMul(4, wrapAdd(position, -12)));
    if (k == -1) return syncInfo != -1;
    if (k < 0 || k >= greetsFrameCount) return false;
    greetsOffset = k * greetsFrameBytes;
    return syncInfo != -1;
}

void drawGreetings(uint8_t* frame, const uint32_t* depthBuffer, const uint8_t* greets, int32_t centerX,
                   int32_t centerY, uint32_t limit) {
    // The columns of the picture inside the frame, found once.
    const int64_t left = static_cast<int64_t>(centerX) - 60;
    // With the left edge at -10 the columns start at 10; with it at 250 they end before 70. This
    // keeps q inside its row, so the inner loop needs no test.
    const int32_t firstX = static_cast<int32_t>(std::clamp<int64_t>(-left, 0, greetsWidth));
    const int32_t endX = static_cast<int32_t>(std::clamp<int64_t>(frameWidth - left, 0, greetsWidth));
    for (int gy = 0; gy < greetsHeight; ++gy) {
        int32_t row = centerY + gy - 15;
        if (row < 0 || row >= frameHeight) continue;
        const uint8_t* line = greets + gy * greetsWidth;
        const int32_t rowStart = row * frameWidth + static_cast<int32_t>(left);
        for (int32_t gx = firstX; gx < endX; ++gx) {
            const uint8_t g = line[gx];
            const int32_t q = rowStart + gx;
            // Where no surface was drawn the depth is still 0, which passes for every limit.
            if (g != 255 && limit >= depthBuffer[q]) frame[q] = g;
        }
    }
}

void buildStellaTables(Show& show) {
    buildRayAngleTable(show.memory.rayAngleTable);
    buildNoiseTexture(show.memory.stellaTexture, 3.2, 3.7, 2, 0.4f, TexelRule::stellaBand);
}

void prepareStellaScene(Show& show) {
    MemoryBlocks& m = show.memory;
    readAsset(show.dataDir, "dati\\maid.raw", {{m.maidPicture, framePixels}});
    // Needs the picture just read, so it must follow that readAsset.
    buildMaidTurned(m.maidPicture, m.maidTurned);
    readAsset(show.dataDir, "dati\\greets.raw", {{m.greetsFrames, greetsFrameBytes * greetsFrameCount}});
    readAsset(show.dataDir, "dati\\greets.pal", {{m.greetsPalette, paletteBytes}});
    // When tablesBuilt is set, both tables must already be filled in show.memory.
    if (!show.tablesBuilt) buildStellaTables(show);

    Object3D& object = show.stellaObject;
    for (SubObject& mesh : object.meshes) {
        mesh.envMapped = 0;
        mesh.visible = 1;
        mesh.additive = 0;
        mesh.squash = 0;
        mesh.texture8 = m.stellaTexture;
        for (Vertex& v : mesh.vertices) {
            // The sum of two normal components shifted by 10 is their average shifted by 9.
            v.u = (v.nx + v.ny) >> 10;
            v.v = (v.ny + v.nz) >> 10;
        }
    }
    object.ambient = 32;
    object.outlinePass = 1;
    object.screenCenterX = 160;
    // Only a starting value: drawStellaFrame sets the centre again before it draws.
    object.screenCenterY = 100;
    object.viewWidth = 320;
    object.viewHeight = 200;
    object.aspect = 27307;
    object.renderMode = 2;
}

void drawStellaFrame(Show& show, uint32_t t) {
    MemoryBlocks& m = show.memory;
    Object3D& object = show.stellaObject;
    StellaScene& s = show.stella;
    const MusicStatus& status = show.status;
    const uint8_t* picture = m.maidTurned;
    object.screenCenterX = 80;
    object.screenCenterY = 150;
    if (status.position == 12) {
        picture = m.maidPicture;
        object.screenCenterX = 240;
        object.screenCenterY = 50;
    }
    // Must come before the early return: a later index of -1 reuses this offset, even if the frame
    // that chose it was unseen.
    bool greetingsShown = selectGreetings(status.syncInfo, status.position, s.greetsOffset);
    if (machineFrameUnseen(show.pc)) return;  // the greetings' place above is all that carries on

    uint8_t* frame = m.indexedFrame();
    std::memset(m.depthBuffer, 0, framePixels * sizeof(uint32_t));
    // Writes every pixel of the frame, so only the depth buffer needs clearing.
    paintRaysFrom(picture, frame, m.rayAngleTable, t);
    // Must precede the greetings, which compare against the depths it leaves.
    renderObjectAtRest(object, frame, m.depthBuffer, m.sineTable);
    if (greetingsShown)
        drawGreetings(frame, m.depthBuffer, m.greetsFrames + s.greetsOffset, object.screenCenterX,
                      object.screenCenterY, s.greetsDepthLimit);
}

void enterStellaScene(Show& show) {
    MemoryBlocks& m = show.memory;
    Object3D& object = show.stellaObject;
    StellaScene& s = show.stella;
    setPalette(show.pc, m.greetsPalette, 256);
    pollShowStatus(show);
    storeTickCounter(show.pc, 0);
    Viewpoint& view = object.viewpoints[0];
    // Taken before the first step changes viewDistance. The greetings' limit is fixed from it too
    // and does not follow the swing.
    s.baseDistance = view.viewDistance;
    s.greetsDepthLimit = greetsDepthLimitFor(object.extent, s.baseDistance);
}

bool stellaSceneHolds(const Show& show) { return static_cast<uint32_t>(show.status.position) <= 13; }

void stepStellaScene(Show& show) {
    MemoryBlocks& m = show.memory;
    StellaScene& s = show.stella;
    Viewpoint& view = show.stellaObject.viewpoints[0];
    // One reading of the counter serves both view and rays, so they agree within a frame.
    auto t = static_cast<int32_t>(loadTickCounter(show.pc));
    view.heading = wrapMul(4, t);
    view.pitch = wrapMul(2, t);
    // Added to the fixed base, so the swing of about 512 units never accumulates; it repeats every
    // 64 ticks.
    view.viewDistance = wrapAdd(s.baseDistance, m.sineTable[wrapMul(16, t) & 1023] >> 6);
    // Polled before drawing, so picture, centre and greetings follow the newest position.
    pollShowStatus(show);
    drawStellaFrame(show, static_cast<uint32_t>(t));
    if (!machineFrameUnseen(show.pc)) presentIndexedFrame(show.pc, m.indexedFrame());
}
