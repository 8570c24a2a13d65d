// The sweeping grey bar, in mode 13h, moved by the tick counter.
#include <cstring>

#include "base/arith.h"
#include "driver/show.h"
#include "machine/display.h"
#include "scenes/eightbit.h"
#include "scenes/scenes.h"

void buildBarPalette(uint8_t* palette) {
    // A linear grey ramp: every level fills four consecutive entries.
    for (int i = 0; i < 256; ++i) palette[3 * i] = palette[3 * i + 1] = palette[3 * i + 2] = static_cast<uint8_t>(i >> 2);
}

// The index runs 0, 8, ... 504, just under half a period of the 1024-entry sine, so the bar rises
// from black at one edge to its brightest at k = 32 and falls again. There a peak of 32767 gives
// 255, the top of the grey ramp.
void buildBarProfile(uint8_t* profile, const int32_t* sineTable) {
    for (int k = 0; k < 64; ++k) profile[k] = static_cast<uint8_t>(sineTable[(8 * k) & 1023] >> 7);
}

void drawBarFrame(uint8_t* frame, const uint8_t* profile, uint32_t ticks) {
    std::memset(frame, 0, framePixels);
    // At tick 0 the bar spans columns -64..-1 and is out of view; from tick 48 its left edge is at
    // 320 and it has passed the right side.
    int32_t left = wrapAdd(wrapMul(static_cast<int32_t>(ticks), 8), -64);
    for (int k = 0; k < 64; ++k) {
        int32_t x = wrapAdd(left, k);
        if (x <= 0 || x >= frameWidth) continue;  // column 0 is never drawn, kept on purpose
        for (int y = 0; y < frameHeight; ++y) frame[y * frameWidth + x] = profile[k];
    }
}

void enterBarScene(Show& show) {
    uint8_t* frame = show.memory.indexedFrame();
    std::memset(frame, 0, framePixels);
    copyToVgaMemory(show.pc, frame);
    uint8_t palette[paletteBytes];
    buildBarPalette(palette);
    setPalette(show.pc, palette, 256);
    // stepBarScene reads the profile from this buffer on every frame, so nothing else may write
    // there while the scene runs.
    uint8_t* profile = show.memory.scratchBuffer;  // barProfile: the first 64 bytes
    buildBarProfile(profile, show.memory.sineTable);
    storeTickCounter(show.pc, 0);
}

// The unsigned cast turns a negative position into a huge number, so it ends the scene too.
bool barSceneHolds(const Show& show) { return static_cast<uint32_t>(show.status.position) <= 2; }

void stepBarScene(Show& show) {
    uint8_t* frame = show.memory.indexedFrame();
    const uint8_t* profile = show.memory.scratchBuffer;
    drawBarFrame(frame, profile, loadTickCounter(show.pc));
    waitForRetrace(show.pc);
    presentIndexedFrame(show.pc, frame);
    pollShowStatus(show);
}
