// Palettes of 6-bit entries, colour choice for a picture and dithering into a palette.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "raster.h"

struct Rgb6 {
    uint8_t r = 0, g = 0, b = 0;  // 0..63 each, the VGA DAC range
};
using Palette6 = std::array<Rgb6, 256>;

Rgb6 toRgb6(Colour c);

// Chooses `count` colours that represent the picture (median cut refined by k-means); only pixels
// whose `use` entry is non-zero take part when `use` is given. Deterministic.
std::vector<Rgb6> chooseColours(const Image& img, int count, const std::vector<uint8_t>* use = nullptr);

// Serpentine Floyd-Steinberg error diffusion into the palette entries listed in `allowed`.
// Pixels whose `fixed` entry is 0..255 take that index and neither give nor take error.
std::vector<uint8_t> ditherDiffuse(const Image& img, const Palette6& pal, const std::vector<int>& allowed,
                                   const std::vector<int>* fixed = nullptr, float strength = 0.85f);

// Ordered (4x4 Bayer) quantisation of a grey map (0..1) onto the levels lo..hi.
std::vector<uint8_t> ditherLevels(const Gray& g, int lo, int hi);

// True when the entry converts to the cube scene's window key 0xF800.
bool convertsToKey(Rgb6 e);
// True when the entry converts to Rgb565 0x0000 (the emblem's transparent colour).
bool convertsToBlack(Rgb6 e);

// The 768 bytes of a palette, red, green, blue per entry.
std::vector<uint8_t> paletteBytes(const Palette6& pal);
// Palette bytes followed by pixel bytes, the layout of a palette-plus-pixels .raw file.
std::vector<uint8_t> rawWithPalette(const Palette6& pal, const std::vector<uint8_t>& pixels);

// Quantises a picture into a whole palette of its own (256 chosen colours, diffusion dithering).
struct Quantised {
    Palette6 palette;
    std::vector<uint8_t> pixels;
};
Quantised quantiseFull(const Image& img, int colours = 256, float strength = 0.85f);
