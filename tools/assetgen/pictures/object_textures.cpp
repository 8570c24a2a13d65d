// Textures of the fettu and scena objects: textfet, sctext1 (a seamless tiling), sctext2 and
// sctext3 (centred on texel 0, 0, where the normals sample them).
#include <algorithm>
#include <cmath>
#include <functional>

#include "noise.h"
#include "pictures/kit.h"
#include "pictures/pictures.h"
#include "steady_math.h"

namespace {

constexpr int side = 256;

void writeTexture(const std::string& dir, const char* name, const Image& img) {
    Quantised q = quantiseFull(img);
    writeDataFile(dir, name, rawWithPalette(q.palette, q.pixels));
}

// Draws f(a, b) with a, b in -2..2 around texel (0, 0) (1 = 64 texels away), wrapping.
Image centred(const std::function<Colour(float, float)>& f) {
    Image img(side, side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            img.at(x, y) = clampColour(f(static_cast<float>(x - 128) / 64.0f, static_cast<float>(y - 128) / 64.0f));
    return roll(img, 128, 128);
}

// textfet: banded agate in warm and cool layers.
Colour agate(float a, float b) {
    float n = tiledFbm(a * 0.25f + 0.5f, b * 0.25f + 0.5f, 4, 5, 0.55f, 404);
    float r = steadyHypot(a * 1.1f, b) + n * 0.6f;
    float band = 0.5f + 0.5f * steadySin(r * 22.0f);
    float wide = 0.5f + 0.5f * steadySin(r * 5.0f + 1.0f);
    Colour c = gradientAt({{0.0f, rgb8(30, 6, 40)}, {0.3f, rgb8(150, 30, 90)}, {0.55f, rgb8(250, 150, 60)},
                           {0.8f, rgb8(255, 235, 170)}, {1.0f, rgb8(80, 200, 210)}},
                          clamp01(wide * 0.8f + band * 0.25f));
    return c * (0.75f + 0.35f * band);
}

// sctext1: a seamless mosaic of cream and sky-blue squares with soft bevels and thin gold
// seams, bright throughout so that it still reads where only the ambient light falls. The scena dais repeats it many times across its ripples, where the lit bands
// read as rings of tiles; large squares and soft edges keep it from flickering.
Image tiles() {
    Image img(side, side);
    const float k = 2.0f * 3.14159265f / side;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            float fx = static_cast<float>(x) * k, fy = static_cast<float>(y) * k;
            // Two squares each way: the sign of the product picks the colour, its size the
            // distance from a seam.
            float sx = steadySin(fx), sy = steadySin(fy);
            float inside = std::min(std::abs(sx), std::abs(sy));
            float n = tiledFbm(static_cast<float>(x) / side, static_cast<float>(y) / side, 4, 4, 0.5f, 515);
            Colour cream = mix(rgb8(255, 246, 220), rgb8(236, 200, 150), n);
            Colour blue = mix(rgb8(90, 160, 240), rgb8(150, 210, 255), n);
            Colour c = sx * sy > 0 ? cream : blue;
            float bevel = smoothstep(0.0f, 0.35f, inside);
            c = c * (0.62f + 0.38f * bevel);
            c = mix(rgb8(230, 170, 60), c, smoothstep(0.03f, 0.1f, inside));  // gold seams
            img.at(x, y) = clampColour(c);
        }
    return img;
}

// sctext2: white marble with grey veins; seamless.
Image marble() {
    Image img(side, side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            float fx = static_cast<float>(x) / side, fy = static_cast<float>(y) / side;
            float n = tiledFbm(fx, fy, 4, 5, 0.55f, 606);
            float vein = steadyPow(1.0f - std::abs(steadySin((fx * 2.0f + fy * 4.0f) * 3.14159265f + n * 7.0f)), 8.0f);
            img.at(x, y) = clampColour(mix(rgb8(230, 228, 222), rgb8(70, 80, 100), vein * 0.8f) * (0.9f + 0.15f * n));
        }
    return img;
}

// sctext3: a hot energy ring for the hovering part.
Colour energy(float a, float b) {
    float r = steadyHypot(a, b);
    float n = tiledFbm(a * 0.25f + 0.5f, b * 0.25f + 0.5f, 4, 4, 0.6f, 707);
    float t = clamp01(1.1f - r * 0.8f + (n - 0.5f) * 0.8f);
    return gradientAt({{0.0f, rgb8(40, 0, 10)}, {0.35f, rgb8(190, 30, 10)}, {0.65f, rgb8(255, 150, 20)},
                       {0.9f, rgb8(255, 245, 170)}, {1.0f, rgb8(255, 255, 255)}},
                      t);
}

}  // namespace

void writeObjectTextures(const std::string& dir) {
    writeTexture(dir, "textfet.raw", centred(agate));
    writeTexture(dir, "sctext1.raw", tiles());
    writeTexture(dir, "sctext2.raw", marble());
    writeTexture(dir, "sctext3.raw", centred(energy));
}
