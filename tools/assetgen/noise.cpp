// The generator's own random numbers and tileable noise fields (value noise, fBm, cells).
#include "noise.h"

#include <cmath>

#include "base/arith.h"
#include "steady_math.h"

// Produces repeatable random numbers and 2D noise that tiles. Random advances a 64-bit counter and
// scrambles it, so its results depend on call order. The fields keep no state: they hash lattice
// coordinates with a seed, so points can be sampled in any order. Lattice indices are wrapped
// before hashing, which makes opposite edges of a tile agree.
uint64_t Random::next() {
    state += 0x9E3779B97F4A7C15ull;
    uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Keeps the top 24 bits, which a float holds exactly, so the result stays below 1.
float Random::unit() { return static_cast<float>(next() >> 40) / static_cast<float>(1ull << 24); }

float Random::range(float lo, float hi) { return lo + (hi - lo) * unit(); }

namespace {

uint32_t mixBits(uint32_t h) {
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

// The % operator keeps the dividend's sign: with period 8, -1 stays -1 and becomes 7 here. The
// period must be positive.
int wrapIndex(int i, int period) {
    i %= period;
    return i < 0 ? i + period : i;
}

}  // namespace

float hash01(int x, int y, uint32_t seed) {
    uint32_t h = mixBits(static_cast<uint32_t>(x) * 0x8DA6B343u ^ mixBits(static_cast<uint32_t>(y) * 0xD8163841u ^ seed));
    return static_cast<float>(h >> 8) / static_cast<float>(1u << 24);
}

float tiledValueNoise(float x, float y, int period, uint32_t seed) {
    float fx = std::floor(x), fy = std::floor(y);
    int x0 = truncToInt32(fx), y0 = truncToInt32(fy);
    float tx = x - fx, ty = y - fy;
    // This fade has zero slope at 0 and 1, so no creases show along lattice lines.
    tx = tx * tx * tx * (tx * (tx * 6 - 15) + 10);
    ty = ty * ty * ty * (ty * (ty * 6 - 15) + 10);
    int xa = wrapIndex(x0, period), xb = wrapIndex(x0 + 1, period);
    int ya = wrapIndex(y0, period), yb = wrapIndex(y0 + 1, period);
    float a = hash01(xa, ya, seed), b = hash01(xb, ya, seed), c = hash01(xa, yb, seed), d = hash01(xb, yb, seed);
    float top = a + (b - a) * tx, bottom = c + (d - c) * tx;
    return top + (bottom - top) * ty;
}

float tiledFbm(float x, float y, int period, int octaves, float gain, uint32_t seed) {
    // x, y in units of the whole tile (0..1 spans one repeat).
    float sum = 0, amplitude = 1, norm = 0;
    int cells = period;
    for (int o = 0; o < octaves; ++o) {
        // The cell count doubles as the wrap period, so each octave still repeats over one tile:
        // period 4 gives 4, 8, 16.
        sum += amplitude * tiledValueNoise(x * static_cast<float>(cells), y * static_cast<float>(cells), cells,
                                           seed + static_cast<uint32_t>(o) * 7919u);
        norm += amplitude;
        amplitude *= gain;
        cells *= 2;
    }
    // Needs at least one octave, otherwise this is 0/0.
    return sum / norm;
}

CellDistance tiledCells(float x, float y, float size, int cells, uint32_t seed) {
    float cell = size / static_cast<float>(cells);
    int cx = truncToInt32(std::floor(x / cell)), cy = truncToInt32(std::floor(y / cell));
    CellDistance best{1e9f, 1e9f, 0};
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) {
            int gx = cx + i, gy = cy + j;
            int wx = wrapIndex(gx, cells), wy = wrapIndex(gy, cells);
            // The hash takes wrapped indices but the position unwrapped ones, so a neighbour
            // across the edge keeps its true distance.
            float px = (static_cast<float>(gx) + 0.15f + 0.7f * hash01(wx, wy, seed)) * cell;
            float py = (static_cast<float>(gy) + 0.15f + 0.7f * hash01(wx, wy, seed ^ 0x5bd1e995u)) * cell;
            float d = steadyHypot(px - x, py - y);
            if (d < best.nearest) {
                best.second = best.nearest;
                best.nearest = d;
                best.id = static_cast<uint32_t>(wy * cells + wx);
            } else if (d < best.second) {
                best.second = d;
            }
        }
    return best;
}
