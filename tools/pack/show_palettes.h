// The palettes of the show's own code that a pack's pictures are quantised to.
#pragma once
#include <cstdint>
#include <vector>

// The bouncing-object scene's palette (768 bytes of 6-bit values), which zampa.raw is seen through.
std::vector<uint8_t> cornerSpritePalette();
