// The block mapper: a 40x25 grid of traced rays becomes a filtered, light-scaled 8-bit frame.
#pragma once
#include <cstdint>

// One traced ray: texture column and row in 16.16, and a brightness factor (8192 = 1.0).
struct GridPoint {
    int32_t u;
    int32_t v;
    int32_t light;
};

constexpr int mapGridColumns = 40;
constexpr int mapGridRows = 25;
constexpr int mapGridPoints = mapGridColumns * mapGridRows;  // 1000

// 1000 grid points, row-major: point (i, j) is entry j * 40 + i and stands for pixel
// (4 + 8 i, 4 + 8 j).
using MapGrid = GridPoint[mapGridPoints];

// Fills the 312x192 pixels x = 4..315, y = 4..195 of a 320x200 IndexedFrame by interpolating the
// grid across each 8x8 block and drawing the bilinearly filtered texel of the 256x256 texture,
// scaled by the light. The four-pixel border is left as it is.
// Chooses its instructions when first called: AVX2 where the processor has it.
void mapBlocks(uint8_t* frame, const GridPoint* grid, const uint8_t* texture);
// The same pixels with the instructions of every x86-64 processor only (the tests compare both).
void mapBlocksBaseline(uint8_t* frame, const GridPoint* grid, const uint8_t* texture);
