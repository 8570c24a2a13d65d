// The rotating floor and ceiling with the credits, ray-cast on the block grid.
#include <cmath>
#include <cstring>

#include "base/arith.h"
#include "driver/show.h"
#include "driver/tables.h"
#include "machine/display.h"
#include "procedural/mapper.h"
#include "scenes/eightbit.h"
#include "scenes/scenes.h"

namespace {

constexpr int creditRows = 100;
constexpr int creditTop = 50;
constexpr int creditImageBytes = frameWidth * creditRows;  // 32000


}  // namespace

// Three ramps of 128, 85 and 43 entries fill all 256: black to about (a, 20, b), on to about (a +
// 17, 41, b + 21), then nearly white. Red and blue follow the sine a third of a period apart, so
// the tint changes with the ticks while green stays fixed.
void buildPlanesPalette(uint8_t* palette, const int32_t* sineTable, uint32_t ticks) {
    uint32_t a = static_cast<uint32_t>((sineOf(sineTable, ticks) >> 11) + 16);        // 0..31
    uint32_t b = static_cast<uint32_t>((sineOf(sineTable, ticks + 341) >> 11) + 16);  // 0..31
    uint8_t* p = palette;
    auto put = [&p](uint32_t red, uint32_t green, uint32_t blue) {
        *p++ = static_cast<uint8_t>(red);
        *p++ = static_cast<uint8_t>(green);
        *p++ = static_cast<uint8_t>(blue);
    };
    for (uint32_t i = 0; i < 128; ++i) put((a * i) >> 7, (20 * i) >> 7, (b * i) >> 7);
    for (uint32_t i = 0; i < 85; ++i) put(a + 17 * i / 85, 20 + 21 * i / 85, b + 21 * i / 85);
    // The ramp aims at 64 but stops one step short, so no channel exceeds 63: with a = 16 the last
    // red is 33 + 31 * 42 / 43 = 63. The unsigned differences need a <= 47 and b <= 43, which the
    // range 0..31 ensures.
    for (uint32_t i = 0; i < 43; ++i) put(a + 17 + (47 - a) * i / 43, 41 + 23 * i / 43, b + 21 + (43 - b) * i / 43);
}

int32_t chooseCreditImage(int32_t current, const MusicStatus& status) {
    switch (status.position) {
        case 3: return 0;
        case 4: return 1;
        // A negative row becomes huge through the cast and selects image 3.
        case 5: return static_cast<uint32_t>(status.row) < 32 ? 2 : 3;
        default: return current;
    }
}

void tracePlanesGrid(GridPoint* grid, const int32_t* sineTable, uint32_t ticks, float depthOffset,
                     float sideOffset) {
    // The roll angle, its cosine and sine (Q15), and the sway of the eye.
    uint32_t angle = ticks + static_cast<uint32_t>(sineOf(sineTable, 2 * ticks + 256) >> 7) +
                     static_cast<uint32_t>(sineOf(sineTable, ticks) >> 8);
    // A quarter of the 1024-step period ahead, the sine is the cosine.
    int32_t cosA = sineOf(sineTable, angle + 256), sinA = sineOf(sineTable, angle);
    int32_t sideShift = sineOf(sineTable, ticks + 601) >> 10;
    int32_t heightShift = sineOf(sineTable, ticks) >> 10;
    for (int j = 0; j < mapGridRows; ++j) {
        // Grid steps are 8 pixels apart and measured from the screen centre: dy runs -100..92 and
        // dx -160..152.
        int32_t dy = 8 * j - 100;
        for (int i = 0; i < mapGridColumns; ++i) {
            int32_t dx = 8 * i - 160;
            int32_t rx = (dx * cosA + dy * sinA) >> 15;
            int32_t ry = (dy * cosA - dx * sinA) >> 15;
            float x = toFloat32((rx - sideShift) / 100.0);
            float z = toFloat32((ry + heightShift) / 100.0);
            // Distance to the ceiling or the floor, 20 units away; on the horizon (z = 0) it is
            // infinite, and u, v become -2147483648 and light 0, kept on purpose.
            float d = z >= 0.0f ? toFloat32(20.0 / z) : toFloat32(-20.0 / z);
            GridPoint& point = grid[j * mapGridColumns + i];
            // Along the view the texture coordinate is the distance itself; sideways it is the
            // distance times the ray's slope. With x = z = 0.5 and no offsets, d = 40, u = 40 *
            // 65536, v = 20 * 65536 and light = 65536 / sqrt(40) = 10362, so far points are
            // darker.
            point.u = truncToInt32((static_cast<double>(d) + depthOffset) * 65536.0);
            point.v = truncToInt32((static_cast<double>(d) * x + sideOffset) * 65536.0);
            point.light = truncToInt32(65536.0 / std::sqrt(static_cast<double>(d)));
        }
    }
}

void addCredits(uint8_t* frame, const uint8_t* image) {
    uint8_t* out = frame + creditTop * frameWidth;
    for (int n = 0; n < creditImageBytes; ++n) {
        uint32_t q = image[n];
        if (q == 255) continue;  // transparent
        // These are palette indices, not colours: adding moves a pixel up the dark-to-light ramp.
        // The 32-bit sum reaches at most 509 and is capped before it is narrowed to a byte.
        uint32_t sum = out[n] + q;
        out[n] = static_cast<uint8_t>(sum > 255 ? 255 : sum);
    }
}

void advancePlanesOffsets(PlanesScene& scene, const int32_t* sineTable, uint32_t ticks) {
    // A sine used as the index of another sine makes the sideways drift uneven. The shifts come
    // before the conversion to float, so both offsets are whole numbers.
    uint32_t index = static_cast<uint32_t>(sineOf(sineTable, ticks) >> 5);
    scene.sideOffset = static_cast<float>(sineOf(sineTable, index) >> 11);
    scene.depthOffset = static_cast<float>(sineOf(sineTable, 2 * ticks + 256) >> 6);
}

void drawPlanesFrame(Show& show, uint32_t ticks) {
    MemoryBlocks& m = show.memory;
    const PlanesScene& scene = show.planes;
    uint8_t* frame = m.indexedFrame();
    tracePlanesGrid(m.mapGrid, m.sineTable, ticks, scene.depthOffset, scene.sideOffset);
    mapBlocks(frame, m.mapGrid, m.planeTexture);
    // Credits go on after mapBlocks has written the picture they add to. The image number, 0..3
    // from chooseCreditImage, selects one of the 32000-byte images stored back to back.
    addCredits(frame, m.creditsImages + scene.creditImage * creditImageBytes);
}

void enterPlanesScene(Show& show) {
    MemoryBlocks& m = show.memory;
    PlanesScene& scene = show.planes;
    uint8_t* frame = m.indexedFrame();
    pollShowStatus(show);
    storeTickCounter(show.pc, 0);
    std::memset(frame, 0, framePixels);
    // Positions below 3 choose no image, so this value stands until the music gets there.
    scene.creditImage = 0;
    scene.depthOffset = 0.0f;
    scene.sideOffset = 0.0f;
}

bool planesSceneHolds(const Show& show) { return static_cast<uint32_t>(show.status.position) <= 5; }

void stepPlanesScene(Show& show) {
    MemoryBlocks& m = show.memory;
    PlanesScene& scene = show.planes;
    uint8_t* frame = m.indexedFrame();
    buildPlanesPalette(m.shownPalette, m.sineTable, loadTickCounter(show.pc));
    setPalette(show.pc, m.shownPalette, 256);
    pollShowStatus(show);
    // Follows the poll so that a change of position shows in this very frame.
    scene.creditImage = chooseCreditImage(scene.creditImage, show.status);
    drawPlanesFrame(show, loadTickCounter(show.pc));
    presentIndexedFrame(show.pc, frame);
    // Runs after the picture is out; the new offsets take effect in the next frame, and the first
    // frame uses the zeros set on entry.
    advancePlanesOffsets(scene, m.sineTable, loadTickCounter(show.pc));
}
