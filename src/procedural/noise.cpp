// Value-noise texture synthesis: the lattice hash, its smoothing, the cosine blend and the textures.
#include "procedural/noise.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "base/arith.h"

int32_t latticeValue(int32_t x, int32_t y) {
    // All of the hash works on 32-bit words with wrap-around.
    uint32_t n = static_cast<uint32_t>(x) + 57u * static_cast<uint32_t>(y);
    n = (n << 13) ^ n;
    uint32_t m = (n * n * 15731u + 1376312589u) & 0x7FF0FF0Fu;  // the mask clears the sign bit
    return -static_cast<int32_t>(m / 21000u);
}

int32_t smoothedValue(int32_t x, int32_t y) {
    int32_t centre = latticeValue(x, y);
    int32_t sides = latticeValue(x, y - 1) + latticeValue(x - 1, y) + latticeValue(x + 1, y) +
                    latticeValue(x, y + 1);
    int32_t corners = latticeValue(x - 1, y - 1) + latticeValue(x + 1, y - 1) +
                      latticeValue(x - 1, y + 1) + latticeValue(x + 1, y + 1);
    // Arithmetic shifts of the group sums: floors of the divisions by 4, 8 and 16.
    return (centre >> 2) + (sides >> 3) + (corners >> 4);
}

namespace {

// The cosine blend's weight of b for the fraction f.
double blendWeight(int32_t f) { return (1.0 - std::cos(f * (1.0 / 65536.0) * std::numbers::pi)) * 0.5; }

int32_t blendBy(int32_t a, int32_t b, double w) { return truncToInt32((1.0 - w) * a + w * b); }

// One octave's frequency (16.16 noise cells per unit) and amplitude.
struct Octave {
    int32_t frequency;
    float amplitude;
};

std::vector<Octave> octavesFor(int32_t octaves, float persistence) {
    std::vector<Octave> out;
    for (int32_t i = 0; i < octaves; ++i)
        out.push_back({truncToInt32(std::pow(2.0, i) * 65536.0), toFloat32(std::pow(static_cast<double>(persistence), i))});
    return out;
}

uint8_t noiseByteOf(float x, float y, const std::vector<Octave>& octaves) {
    float sum = 0.0f;
    for (const Octave& octave : octaves) {
        // 16.16 coordinates: one noise cell per unit of x and y at octave 0.
        int32_t noiseX = truncToInt32(static_cast<double>(octave.frequency) * x);
        int32_t noiseY = truncToInt32(static_cast<double>(octave.frequency) * y);
        int32_t e = noiseAt(noiseX, noiseY);
        sum = toFloat32(e * (1.0L / 65536.0L) * octave.amplitude + sum);
    }
    int32_t value = truncToInt32(128.0 - 128.0 * std::cos(2.0 * std::numbers::pi * sum));
    return static_cast<uint8_t>(value & 0xFF);  // 256 (cosine exactly -1) becomes 0, kept on purpose
}

}  // namespace

int32_t cosineBlend(int32_t a, int32_t b, int32_t f) { return blendBy(a, b, blendWeight(f)); }

int32_t noiseAt(int32_t x, int32_t y) {
    int32_t cx = x >> 16, cy = y >> 16;  // floor: negative coordinates select the cell below
    int32_t fx = x & 0xFFFF, fy = y & 0xFFFF;
    // The lattice values from (cx - 1, cy - 1) to (cx + 2, cy + 2), which the smoothed values of
    // the cell's four corners share.
    int32_t l[4][4];
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) l[j][i] = latticeValue(cx - 1 + i, cy - 1 + j);
    // smoothedValue(cx + i, cy + j) from the shared values.
    auto smoothed = [&l](int i, int j) {
        int32_t sides = l[j][i + 1] + l[j + 1][i] + l[j + 1][i + 2] + l[j + 2][i + 1];
        int32_t corners = l[j][i] + l[j][i + 2] + l[j + 2][i] + l[j + 2][i + 2];
        return (l[j + 1][i + 1] >> 2) + (sides >> 3) + (corners >> 4);
    };
    const double wx = blendWeight(fx);
    int32_t top = blendBy(smoothed(0, 0), smoothed(1, 0), wx);
    int32_t bottom = blendBy(smoothed(0, 1), smoothed(1, 1), wx);
    return cosineBlend(top, bottom, fy);
}

uint8_t noiseByte(float x, float y, int32_t octaves, float persistence) {
    return noiseByteOf(x, y, octavesFor(octaves, persistence));
}

void mirrorTile(NoiseTexture* texture) {
    for (int ty = 0; ty < 4; ++ty)
        for (int tx = 0; tx < 4; ++tx)
            for (int y = 0; y < 64; ++y) {
                int sourceRow = (ty & 1) ? 63 - y : y;
                for (int x = 0; x < 64; ++x) {
                    int sourceColumn = (tx & 1) ? 63 - x : x;
                    texture[(ty * 64 + y) * 256 + tx * 64 + x] = texture[sourceRow * 256 + sourceColumn];
                }
            }
}

void buildNoiseTexture(NoiseTexture* texture, double columnDivisor, double rowDivisor,
                       int32_t octaves, float persistence, TexelRule texelRule) {
    const std::vector<Octave> table = octavesFor(octaves, persistence);
    for (int j = 0; j < 64; ++j) {
        float y = toFloat32(j / rowDivisor);
        for (int i = 0; i < 64; ++i) {
            float x = toFloat32(i / columnDivisor);
            uint8_t b = noiseByteOf(x, y, table);
            uint8_t texel = b;
            switch (texelRule) {
                case TexelRule::halved: texel = static_cast<uint8_t>(b >> 1); break;
                case TexelRule::stellaBand: texel = static_cast<uint8_t>((b >> 3) + 195); break;
                case TexelRule::unchanged: break;
            }
            texture[j * 256 + i] = texel;
        }
    }
    mirrorTile(texture);
}
