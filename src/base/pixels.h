// Pixel formats of the show: Rgb565 hi-colour pixels, 6-bit palettes and their conversions.
#pragma once
#include <cstdint>

using Rgb565 = uint16_t;  // red bits 15..11, green bits 10..5, blue bits 4..0

constexpr int frameWidth = 320;
constexpr int frameHeight = 200;
constexpr int framePixels = frameWidth * frameHeight;  // 64000
constexpr int paletteBytes = 768;                      // 256 entries of red, green, blue (0..63)

inline Rgb565 paletteToRgb565(uint32_t red, uint32_t green, uint32_t blue) {
    return static_cast<Rgb565>(((red >> 1) << 11) + (green << 5) + (blue >> 1));
}

inline Rgb565 greyToRgb565(uint32_t v) {
    return static_cast<Rgb565>(((v >> 3) << 11) + ((v >> 2) << 5) + (v >> 3));
}

inline Rgb565 rgb565AddSaturate(Rgb565 a, Rgb565 b) {
    uint32_t red = (a >> 11) + (b >> 11);
    uint32_t green = ((a >> 5) & 63u) + ((b >> 5) & 63u);
    uint32_t blue = (a & 31u) + (b & 31u);
    if (red > 31) red = 31;
    if (green > 63) green = 63;
    if (blue > 31) blue = 31;
    return static_cast<Rgb565>((red << 11) | (green << 5) | blue);
}

// Grey level 0..62 of one hi-colour pixel: (2 red + green + 2 blue) / 3.
inline uint8_t rgb565ToGrey(Rgb565 p) {
    return static_cast<uint8_t>((2u * (p >> 11) + ((p >> 5) & 63u) + 2u * (p & 31u)) / 3u);
}

// Turns the 64000 pixels of a hi-colour frame into 64000 grey bytes.
void hiColorToGrey(const Rgb565* frame, uint8_t* out);

// Converts `count` palette indices through a 768-byte palette into Rgb565 pixels.
void convertThroughPalette(const uint8_t* palette, const uint8_t* pixels, Rgb565* out, int count);
