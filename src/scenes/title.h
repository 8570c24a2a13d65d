// The title: its palette fade (shared with its tests) and the two lines -m shows instead.
#pragma once
#include <cstdint>

// The palette of one pass of the title loop: the 768 bytes of `palette` unchanged in rows 0..31,
// each component lowered by 2 x (row - 32), never below 0, in rows 32 and after.
void fadeTitlePalette(const uint8_t* palette, int32_t row, uint8_t* faded);

// What the title prints in 8-bit mode instead of its picture (the web page's -m landing too).
extern const char eightBitTitleText[];
