// Value-noise texture synthesis: integer lattice hash, smoothing, cosine blend and the 256x256 textures.
#pragma once
#include <cstdint>

// A 256x256 byte texture; texel (column x, row y) is byte y * 256 + x.
using NoiseTexture = uint8_t;
constexpr int noiseTextureSize = 65536;

// How a noise byte b (0..255) becomes a texel.
enum class TexelRule : uint8_t {
    halved,       // b >> 1, 0..127 (the rimb object's texture)
    stellaBand,   // (b >> 3) + 195, 195..226 (the stella object's texture)
    unchanged,    // b, 0..255 (the tunnel wall)
};

// Hash of a lattice point, -102214..0, with 32-bit wrap-around.
int32_t latticeValue(int32_t x, int32_t y);
// 3x3 weighted sum of lattice values: centre 1/4, sides 1/8, corners 1/16.
int32_t smoothedValue(int32_t x, int32_t y);
// Cosine interpolation between a and b by the fraction f (0..65535 of one).
int32_t cosineBlend(int32_t a, int32_t b, int32_t f);
// Smoothed noise at 16.16 coordinates, blended along x first.
int32_t noiseAt(int32_t x, int32_t y);
// Sum of octaves of noise at (x, y), wrapped through a cosine into one byte.
uint8_t noiseByte(float x, float y, int32_t octaves, float persistence);
// Fills the 64x64 corner from the noise and mirrors it over the whole 256x256 texture.
void buildNoiseTexture(NoiseTexture* texture, double columnDivisor, double rowDivisor,
                       int32_t octaves, float persistence, TexelRule texelRule);
// Fills the 256x256 texture with mirrored copies of its 64x64 corner.
void mirrorTile(NoiseTexture* texture);
