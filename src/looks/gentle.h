// --gentle: full-screen flashes softened (the mean brightness limited), local ones calmed.
#pragma once
#include <cstdint>
#include <vector>

#include "looks/flash_check.h"
#include "machine/picture.h"

// Each cell of the flash check's grid has a share (Q8, 256: the new picture as it is) of the new
// picture taken into the shown one; where the shown picture's cell made three transitions or
// more in the last second the share halves (down to 1/16), where it made at most one it grows
// back. The shares are blended between the cells' centres, so that no cell edges show.
struct GentleSoftener {
    FlashSoftener whole;       // the mean brightness's limit
    FlashChecker shown;        // the flash check of the pictures shown
    std::vector<uint32_t> share;  // per cell, Q8
    std::vector<uint8_t> last;    // the last picture shown
    int width = 0, height = 0;
};
constexpr uint32_t gentleLeastShare = 16;

// Softens `image` in place; `seconds` is the time since the previous picture.
void softenGently(GentleSoftener& softener, ScreenImage& image, double seconds);
