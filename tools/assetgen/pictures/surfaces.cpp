// The two ray-cast surface textures: text.raw (floor and ceiling) and croc.raw (tube wall),
// brightness indices 0..255 that tile seamlessly, with structure at several scales.
#include <cmath>

#include "base/arith.h"

#include "noise.h"
#include "pictures/kit.h"
#include "pictures/pictures.h"
#include "steady_math.h"

namespace {

constexpr int side = 256;

// A grey ramp palette: what the brightness indices mean (the scenes use palettes of their own).
Palette6 greyRamp() {
    Palette6 pal;
    for (int i = 0; i < 256; ++i) {
        auto v = static_cast<uint8_t>(i >> 2);
        pal[static_cast<size_t>(i)] = {v, v, v};
    }
    return pal;
}

void writeBrightness(const std::string& dir, const char* name, const Gray& g) {
    writeDataFile(dir, name, rawWithPalette(greyRamp(), ditherLevels(g, 0, 255)));
}

// text.raw: large stone slabs with grooves, cloudy on a large scale, grainy on a small one.
Gray floorTexture() {
    Gray g(side, side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            float fx = static_cast<float>(x) / side, fy = static_cast<float>(y) / side;
            float clouds = tiledFbm(fx, fy, 2, 5, 0.55f, 101);
            float grain = tiledFbm(fx, fy, 32, 2, 0.5f, 202);
            // 4 x 4 slabs of 64 texels, each with a bevelled groove and its own tone.
            int sx = x / 64, sy = y / 64;
            float lx = static_cast<float>(x % 64) + 0.5f, ly = static_cast<float>(y % 64) + 0.5f;
            float edge = std::min(std::min(lx, 64 - lx), std::min(ly, 64 - ly));
            float groove = smoothstep(0.5f, 3.5f, edge);
            float bevel = (lx < 4 || ly < 4) ? 0.12f : ((64 - lx < 4 || 64 - ly < 4) ? -0.08f : 0.0f);
            float tone = 0.85f + 0.3f * hash01(sx, sy, 7);
            // A smaller checker of inlays inside each slab.
            float inlay = (((x / 16) + (y / 16)) & 1) ? 0.06f : -0.04f;
            float v = (0.25f + 0.5f * clouds + 0.15f * grain + inlay) * tone;
            v = v * (0.25f + 0.75f * groove) + bevel * groove;
            // Kept dark on average: the scene brightens near surfaces up to 2.6 times.
            g.at(x, y) = clamp01(v * 0.55f);
        }
    return g;
}

// croc.raw: overlapping scales, eight rows of four, each a shaded dome with a dark rim.
Gray scaleTexture() {
    Gray g(side, side);
    const float cell = 64.0f;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            float best = -1.0f, value = 0.0f;
            // A scale's centre lies at the bottom of its cell; every other row is offset by half.
            int row = truncToInt32(std::floor(py / (cell * 0.5f)));
            for (int r = row - 1; r <= row + 2; ++r) {
                float off = (r & 1) ? cell * 0.5f : 0.0f;
                float cy = static_cast<float>(r) * cell * 0.5f;
                int col = truncToInt32(std::floor((px - off) / cell));
                for (int c = col - 1; c <= col + 1; ++c) {
                    float cx = static_cast<float>(c) * cell + off + cell * 0.5f;
                    float dx = px - cx, dy = py - cy;
                    float d = steadyHypot(dx, dy * 1.15f) / (cell * 0.62f);
                    if (d >= 1.0f || dy > 0.0f) continue;
                    // Later (lower) rows overlap earlier ones.
                    float order = static_cast<float>(r);
                    if (order > best) {
                        best = order;
                        float dome = std::sqrt(1.0f - d * d);
                        float lit = clamp01(0.55f + 0.45f * (-dx / (cell * 0.62f)) * 0.6f + 0.3f * dome);
                        float rim = smoothstep(1.0f, 0.82f, d);
                        int wc = ((c % 4) + 4) % 4, wr = ((r % 8) + 8) % 8;
                        float tone = 0.8f + 0.25f * hash01(wc, wr, 55);
                        value = (0.15f + 0.85f * lit * rim) * tone;
                    }
                }
            }
            float fx = static_cast<float>(x) / side, fy = static_cast<float>(y) / side;
            float n = tiledFbm(fx, fy, 4, 4, 0.5f, 303);
            g.at(x, y) = clamp01(value * (0.75f + 0.45f * n));
        }
    return g;
}

}  // namespace

void writeSurfaceTextures(const std::string& dir) {
    writeBrightness(dir, "text.raw", floorTexture());
    writeBrightness(dir, "croc.raw", scaleTexture());
}
