// The scenes' own palettes for the pack tool (kept apart from the generator's palette helpers).
#include "show_palettes.h"

#include "base/pixels.h"
#include "scenes/eightbit.h"

std::vector<uint8_t> cornerSpritePalette() {
    std::vector<uint8_t> palette(paletteBytes);
    buildRimbPalette(palette.data());
    return palette;
}
