// The title picture's palette fade, shared with its tests.
#pragma once
#include <cstdint>

// The palette of one pass of the title loop: the 768 bytes of `palette` unchanged in rows 0..31,
// each component lowered by 2 x (row - 32), never below 0, in rows 32 and after.
void fadeTitlePalette(const uint8_t* palette, int32_t row, uint8_t* faded);
