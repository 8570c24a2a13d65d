// The ray-cast elliptic tube, in mode 13h.
#include <cmath>
#include <numbers>

#include "base/arith.h"
#include "driver/show.h"
#include "driver/tables.h"
#include "machine/display.h"
#include "procedural/mapper.h"
#include "scenes/eightbit.h"
#include "scenes/scenes.h"

namespace {


// |value| with the absolute value of -2147483648 being itself, as the original's integers do.
int32_t magnitude(int32_t value) {
    return value < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(value)) : value;
}

}  // namespace

void buildTubePalette(uint8_t* palette, const int32_t* sineTable, uint32_t ticks) {
    uint32_t a = static_cast<uint32_t>((sineOf(sineTable, ticks) >> 11) + 16);        // 0..31
    uint32_t b = static_cast<uint32_t>((sineOf(sineTable, ticks + 341) >> 11) + 16);  // 0..31
    uint8_t* p = palette;
    auto put = [&p](uint32_t red, uint32_t green, uint32_t blue) {
        *p++ = static_cast<uint8_t>(red);
        *p++ = static_cast<uint8_t>(green);
        *p++ = static_cast<uint8_t>(blue);
    };
    for (uint32_t i = 0; i < 64; ++i) put((20 * i) >> 6, (b * i) >> 6, (a * i) >> 6);
    for (uint32_t i = 0; i < 128; ++i) put(20 + ((21 * i) >> 7), b + ((21 * i) >> 7), a + ((17 * i) >> 7));
    for (uint32_t i = 0; i < 64; ++i)
        put(41 + ((23 * i) >> 6), b + 21 + (((43 - b) * i) >> 6), a + 17 + (((47 - a) * i) >> 6));
}

GridPoint traceTubeRay(float x, float y, float eyeX, float eyeY, float halfAxis, float slide) {
    // The wall is the ellipse x^2 / R + y^2 / 3000 = 1; the ray leaves the eye with direction
    // (x, y) across the tube and 1 along it, so T is also the distance along the tube.
    const double r = halfAxis;
    double p = static_cast<double>(eyeX) * y - static_cast<double>(eyeY) * x;
    float q = toFloat32(3000.0 * x * x + r * y * y);
    // A ray without a direction across the tube gives 0 / 0: T is undefined and every field
    // becomes -2147483648, kept on purpose.
    float t = toFloat32((std::sqrt(3000.0 * r * (q - p * p)) - 3000.0 * eyeX * x - r * eyeY * y) / q);
    double hitX = eyeX + static_cast<double>(t) * x;
    double hitY = eyeY + static_cast<double>(t) * y;
    GridPoint point;
    point.u = magnitude(truncToInt32((1.5 * t + slide) * 65536.0));
    point.v = magnitude(truncToInt32(std::atan2(hitX, hitY) * 255.0 * 65536.0 / std::numbers::pi));
    point.light = truncToInt32(65536.0 / t);
    return point;
}

void traceTubeGrid(GridPoint* grid, const int32_t* sineTable, const int32_t* cubeTable, uint32_t ticks) {
    // The eye inside the cross-section and the slide along the tube.
    float eyeX = static_cast<float>(sineOf(sineTable, static_cast<uint32_t>(sineOf(sineTable, ticks) >> 5)) >> 11);
    float eyeY = static_cast<float>(
        sineOf(sineTable, static_cast<uint32_t>((sineOf(sineTable, ticks + 256) >> 6) + 256)) >> 11);
    float slide = static_cast<float>(sineOf(sineTable, ticks + 256) >> 8);
    // Roll by 2 t, the shift of the view centre, and the breathing half-axis parameter.
    int32_t cosR = sineOf(sineTable, 2 * ticks + 256), sinR = sineOf(sineTable, 2 * ticks);
    uint32_t k = (ticks >> 1) & 511u;
    int32_t shiftX = cubeTable[k];
    int32_t shiftY = magnitude(cubeTable[k] >> 3);
    float halfAxis = static_cast<float>((sineOf(sineTable, 4 * ticks / 3) >> 2) + 11000);
    for (int j = 0; j < mapGridRows; ++j) {
        int32_t dy = 8 * j - 100;
        for (int i = 0; i < mapGridColumns; ++i) {
            int32_t dx = 8 * i - 160;
            int32_t rx = (dx * cosR + dy * sinR) >> 15;
            int32_t ry = (dy * cosR - dx * sinR) >> 15;
            float x = toFloat32((rx + shiftX) / 90.0);
            float y = toFloat32((ry + shiftY) / 90.0);
            grid[j * mapGridColumns + i] = traceTubeRay(x, y, eyeX, eyeY, halfAxis, slide);
        }
    }
}

void enterTubeScene(Show& show) {
    pollShowStatus(show);
    storeTickCounter(show.pc, 0);
}

bool tubeSceneHolds(const Show& show) { return static_cast<uint32_t>(show.status.position) <= 7; }

void stepTubeScene(Show& show) {
    MemoryBlocks& m = show.memory;
    uint8_t* frame = m.indexedFrame();  // not cleared: the border keeps what the planes left
    uint32_t ticks = loadTickCounter(show.pc);
    buildTubePalette(m.shownPalette, m.sineTable, ticks);
    setPalette(show.pc, m.shownPalette, 256);
    if (!machineFrameUnseen(show.pc)) {
        traceTubeGrid(m.mapGrid, m.sineTable, m.cubeTable, ticks);
        mapBlocks(frame, m.mapGrid, m.tubeTexture);
        presentIndexedFrame(show.pc, frame);
    }
    pollShowStatus(show);
}
