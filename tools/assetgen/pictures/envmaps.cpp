// The cube's four reflection maps (text1..text4): centred on texel (0, 0) across the wrap, a
// bright highlight in the middle and the surroundings towards the edge of the sampled disc.
#include <cmath>
#include <functional>

#include "noise.h"
#include "pictures/kit.h"
#include "pictures/pictures.h"

namespace {

constexpr int side = 256;

// Draws f(a, b) for a, b in -2..2 (1 = the edge of the disc the normals reach), centred on
// texel (0, 0), and writes it with a palette of its own.
void writeMap(const std::string& dir, const char* name, const std::function<Colour(float, float)>& f) {
    Image img(side, side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            float a = static_cast<float>(x - 128) / 64.0f, b = static_cast<float>(y - 128) / 64.0f;
            img.at(x, y) = clampColour(f(a, b));
        }
    Quantised q = quantiseFull(roll(img, 128, 128));
    writeDataFile(dir, name, rawWithPalette(q.palette, q.pixels));
}

// Blends towards the rim colour where the radius passes 1 (texels the normals barely reach).
Colour edgeFade(Colour c, Colour rim, float r) { return mix(c, rim, smoothstep(0.95f, 1.6f, r)); }

Colour chromeSky(float a, float b) {
    float r = std::hypot(a, b);
    // b is the up-down axis of the reflected world: sky above, ground below, horizon at b = 0.3.
    float h = b - 0.3f;
    Colour c;
    if (h < 0) {
        float t = clamp01(-h / 1.3f);
        c = gradientAt({{0.0f, rgb8(250, 250, 255)}, {0.25f, rgb8(150, 200, 255)}, {1.0f, rgb8(20, 60, 170)}}, t);
        c = c + rgb8(255, 255, 255) * (0.35f * smoothstep(0.55f, 0.0f, std::hypot(a + 0.35f, h + 0.6f)));
    } else {
        float t = clamp01(h / 1.2f);
        c = gradientAt({{0.0f, rgb8(90, 70, 50)}, {0.15f, rgb8(50, 36, 26)}, {1.0f, rgb8(12, 8, 6)}}, t);
        float stripes = 0.5f + 0.5f * std::sin(a / (h + 0.15f) * 5.0f);
        c = c * (0.8f + 0.3f * stripes);
    }
    c = c + rgb8(255, 250, 235) * (1.2f * std::exp(-r * r * 18.0f));
    return edgeFade(c, rgb8(40, 40, 60), r);
}

Colour studio(float a, float b) {
    float r = std::hypot(a, b);
    // A grey studio floor and walls, light enough to read when the scena object lights it.
    Colour c = mix(rgb8(160, 160, 172), rgb8(70, 70, 86), clamp01(r * 0.45f + b * 0.25f));
    auto softbox = [](float x, float y, float w, float h) {
        float dx = std::abs(x) - w, dy = std::abs(y) - h;
        float d = std::hypot(std::max(dx, 0.0f), std::max(dy, 0.0f)) + std::min(std::max(dx, dy), 0.0f);
        return smoothstep(0.08f, -0.04f, d);
    };
    c = c + rgb8(255, 255, 255) * softbox(a - 0.45f, b + 0.1f, 0.12f, 0.45f);
    c = c + rgb8(255, 240, 220) * (0.8f * softbox(a + 0.55f, b - 0.05f, 0.1f, 0.35f));
    c = c + rgb8(200, 220, 255) * (0.7f * softbox(a, b + 0.75f, 0.5f, 0.06f));
    c = c + rgb8(255, 255, 255) * (1.0f * std::exp(-r * r * 30.0f));
    return edgeFade(c, rgb8(4, 4, 6), r);
}

Colour gold(float a, float b) {
    float r = std::hypot(a, b);
    float ring = 0.5f + 0.5f * std::cos(r * 9.0f);
    float n = tiledFbm(a * 0.25f + 0.5f, b * 0.25f + 0.5f, 4, 4, 0.5f, 33);
    Colour c = gradientAt({{0.0f, rgb8(90, 40, 8)}, {0.5f, rgb8(200, 130, 40)}, {1.0f, rgb8(255, 230, 150)}},
                          clamp01(ring * 0.7f + n * 0.5f - r * 0.2f));
    c = c + rgb8(255, 250, 220) * (1.1f * std::exp(-r * r * 14.0f));
    return edgeFade(c, rgb8(60, 24, 4), r);
}

Colour neon(float a, float b) {
    float r = std::hypot(a, b);
    float ang = std::atan2(b, a);
    float p = std::sin(ang * 3.0f + r * 6.0f) + std::sin(a * 5.0f - b * 3.0f);
    float t = 0.5f + 0.5f * std::sin(p * 2.0f);
    Colour c = gradientAt({{0.0f, rgb8(10, 0, 40)}, {0.4f, rgb8(120, 0, 160)}, {0.7f, rgb8(0, 200, 255)},
                           {1.0f, rgb8(220, 255, 255)}},
                          t);
    c = c * (1.0f - 0.35f * clamp01(r - 0.3f));
    c = c + rgb8(255, 255, 255) * (1.0f * std::exp(-r * r * 22.0f));
    return edgeFade(c, rgb8(20, 0, 50), r);
}

}  // namespace

void writeEnvironmentMaps(const std::string& dir) {
    writeMap(dir, "text1.raw", chromeSky);
    writeMap(dir, "text2.raw", studio);
    writeMap(dir, "text3.raw", gold);
    writeMap(dir, "text4.raw", neon);
}
