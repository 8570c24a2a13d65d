// The stella scene's pictures: greets.pal (fixed index roles), maid.raw (a landscape whose sky
// is the ray backdrop, index 255) and greets.raw (eight greeting words, 255 transparent).
#include <algorithm>
#include <cmath>

#include "base/arith.h"

#include "lettering.h"
#include "noise.h"
#include "pictures/kit.h"
#include "pictures/pictures.h"
#include "steady_math.h"

namespace {

constexpr int width = 320, height = 200;
// Index roles of greets.pal.
constexpr int outlineIndex = 0;
constexpr int firstPictureIndex = 1, pictureColours = 191;  // 1..191
constexpr int rayIndex = 192;                              // 192, 193, 194
constexpr int textureRamp = 195;                           // 195..226
constexpr int letterRamp = 227, letterColours = 21;        // 227..247
constexpr int edgeRamp = 248, edgeColours = 7;             // 248..254: letter edges over the outline
constexpr int backdropIndex = 255;

Rgb6 lerp6(Rgb6 a, Rgb6 b, float t) {
    auto l = [t](uint8_t p, uint8_t q) {
        return static_cast<uint8_t>(truncToInt32(std::round(static_cast<float>(p) + (static_cast<float>(q) - static_cast<float>(p)) * t)));
    };
    return {l(a.r, b.r), l(a.g, b.g), l(a.b, b.b)};
}

// The picture: a ringed planet low on the right and a moon high on the left in open space.
// Shown turned by 180 degrees too, so the space around both (240, 50) and (80, 150), where the
// rays turn and the object sits, is backdrop in either orientation.
struct Landscape {
    Image img{width, height};
    Gray sky{width, height};  // 1 where the backdrop (rays) shows
};

// A lit sphere in screen units (rows 1.2 times taller than columns are wide).
struct Body {
    float cx, cy, r;
};

float sphereCover(Body b, int x, int y, float& nx, float& ny, float& nz) {
    float dx = (static_cast<float>(x) + 0.5f - b.cx) / b.r, dy = (static_cast<float>(y) + 0.5f - b.cy) * 1.2f / b.r;
    float d2 = dx * dx + dy * dy;
    nx = dx, ny = dy, nz = d2 < 1 ? std::sqrt(1 - d2) : 0.0f;
    return clamp01((1.0f - std::sqrt(d2)) * b.r + 0.5f);
}

Landscape landscape() {
    Landscape l;
    Gray solid(width, height);
    const float lx = -0.55f, ly = -0.45f, lz = 0.7f;  // light from the upper left, towards the viewer
    const Body planet{268.0f, 172.0f, 84.0f}, moon{54.0f, 38.0f, 24.0f};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            Colour c;
            float cover = 0, nx, ny, nz;
            float pc = sphereCover(planet, x, y, nx, ny, nz);
            if (pc > 0) {
                float light = clamp01(nx * lx + ny * ly + nz * lz);
                // Bands of the gas planet: latitude with a turbulent wobble.
                float lat = ny + 0.08f * (tiledFbm(nx * 0.5f + 0.5f, ny * 0.5f + 0.5f, 4, 4, 0.5f, 91) - 0.5f);
                float band = 0.5f + 0.5f * steadySin(lat * 19.0f);
                Colour base = gradientAt({{0.0f, rgb8(120, 50, 70)}, {0.5f, rgb8(220, 140, 90)}, {1.0f, rgb8(255, 220, 170)}}, band);
                c = base * (0.08f + 0.95f * light) + rgb8(255, 240, 220) * (0.5f * steadyPow(light, 12.0f));
                // Atmosphere glow at the lit rim.
                c = c + rgb8(255, 150, 120) * (0.45f * steadyPow(1.0f - nz, 3.0f) * clamp01(light * 2 + 0.2f));
                cover = pc;
            }
            float mc = sphereCover(moon, x, y, nx, ny, nz);
            if (mc > 0) {
                float light = clamp01(nx * lx + ny * ly + nz * lz);
                float crater = tiledCells(nx * 0.5f + 0.5f, ny * 0.5f + 0.5f, 1.0f, 5, 92).nearest * 5.0f;
                float n = tiledFbm(nx * 0.5f + 0.5f, ny * 0.5f + 0.5f, 8, 3, 0.5f, 93);
                Colour base = rgb8(200, 200, 215) * (0.7f + 0.3f * clamp01(crater) + 0.2f * n);
                c = base * (0.05f + 0.95f * light);
                cover = mc;
            }
            // The planet's ring: a thin tilted ellipse, in front of the planet's lower half.
            float rx = (static_cast<float>(x) + 0.5f - planet.cx) / 150.0f, ry = (static_cast<float>(y) + 0.5f - planet.cy) * 1.2f / 150.0f;
            float ux = rx * 0.94f + ry * 0.34f, uy = -rx * 0.34f + ry * 0.94f;
            float e = steadyHypot(ux, uy * 4.5f);
            if (e > 0.72f && e < 0.98f) {
                bool front = uy > 0 || pc <= 0;
                if (front) {
                    float gap = std::abs(e - 0.86f) < 0.02f ? 0.25f : 1.0f;
                    float shadow = (pc > 0 && uy < 0) ? 0.3f : 1.0f;
                    Colour ring = mix(rgb8(150, 120, 160), rgb8(240, 220, 200), 0.5f + 0.5f * steadySin(e * 60.0f)) * (gap * shadow);
                    float rc = clamp01(std::min(e - 0.72f, 0.98f - e) * 150.0f) * (gap > 0.5f ? 1.0f : 0.6f);
                    c = mix(cover > 0 ? c : ring, ring, rc);
                    cover = std::max(cover, rc);
                }
            }
            l.img.at(x, y) = c;
            solid.at(x, y) = cover;
        }
    // A few stars (they are picture pixels, so rays pass round them).
    Random rng(2024);
    for (int k = 0; k < 70; ++k) {
        int x = truncToInt32(rng.range(0, width)), y = truncToInt32(rng.range(0, height));
        if (solid.at(x, y) > 0) continue;
        float b = rng.range(0.4f, 1.0f);
        l.img.at(x, y) = Colour{b, b, b * 1.1f};
        solid.at(x, y) = 1.0f;
    }
    for (size_t i = 0; i < solid.values.size(); ++i) l.sky.values[i] = 1.0f - solid.values[i];
    return l;
}

Palette6 greetsPalette(const Landscape& l) {
    Palette6 pal;
    pal[outlineIndex] = {2, 1, 4};
    std::vector<uint8_t> use(l.img.pixels.size());
    for (size_t i = 0; i < use.size(); ++i) use[i] = l.sky.values[i] < 0.5f;
    std::vector<Rgb6> chosen = chooseColours(l.img, pictureColours, &use);
    for (int i = 0; i < pictureColours; ++i) pal[static_cast<size_t>(firstPictureIndex + i)] = chosen[static_cast<size_t>(i)];
    pal[rayIndex] = {63, 48, 30};
    pal[rayIndex + 1] = {36, 44, 63};
    pal[rayIndex + 2] = {58, 30, 52};
    for (int i = 0; i < 32; ++i)
        pal[static_cast<size_t>(textureRamp + i)] =
            i < 16 ? lerp6({24, 4, 2}, {60, 30, 4}, static_cast<float>(i) / 15.0f)
                   : lerp6({60, 30, 4}, {63, 63, 44}, static_cast<float>(i - 15) / 16.0f);
    for (int i = 0; i < letterColours; ++i)
        pal[static_cast<size_t>(letterRamp + i)] =
            lerp6({63, 63, 63}, {20, 50, 63}, static_cast<float>(i) / static_cast<float>(letterColours - 1));
    // Anti-aliased edges: from the outline colour towards the middle of the letter ramp.
    for (int i = 0; i < edgeColours; ++i)
        pal[static_cast<size_t>(edgeRamp + i)] =
            lerp6({4, 6, 12}, {40, 56, 63}, static_cast<float>(i + 1) / static_cast<float>(edgeColours + 1));
    pal[backdropIndex] = {14, 8, 30};
    return pal;
}

std::vector<uint8_t> maidPixels(const Landscape& l, const Palette6& pal) {
    std::vector<int> allowed;
    for (int i = 0; i < pictureColours; ++i) allowed.push_back(firstPictureIndex + i);
    std::vector<int> fixed(l.img.pixels.size(), -1);
    for (size_t i = 0; i < fixed.size(); ++i)
        if (l.sky.values[i] >= 0.5f) fixed[i] = backdropIndex;
    return ditherDiffuse(l.img, pal, allowed, &fixed);
}

// One 120 x 30 greeting: lettering in the letter ramp with a dark outline, 255 elsewhere.
std::vector<uint8_t> greeting(const char* word) {
    const int w = 120, h = 30;
    Gray text = renderTextForScreen(word, Font::sansBold, w - 8, h - 6, true, 0.02f);
    Gray letters = placeCentred(text, w, h, w / 2, h / 2);
    Gray outline = dilate(letters, 2);
    std::vector<uint8_t> out(static_cast<size_t>(w) * h, backdropIndex);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            size_t i = static_cast<size_t>(y) * w + x;
            float c = letters.values[i];
            if (c >= 0.8f) {
                int k = std::clamp((y - 4) * letterColours / 22, 0, letterColours - 1);
                out[i] = static_cast<uint8_t>(letterRamp + k);
            } else if (c >= 0.1f) {
                int k = std::clamp(truncToInt32((c - 0.1f) / 0.7f * static_cast<float>(edgeColours)), 0, edgeColours - 1);
                out[i] = static_cast<uint8_t>(edgeRamp + k);
            } else if (outline.values[i] >= 0.4f) {
                out[i] = outlineIndex;
            }
        }
    return out;
}

}  // namespace

void writeStellaPictures(const std::string& dir) {
    Landscape l = landscape();
    Palette6 pal = greetsPalette(l);
    writeDataFile(dir, "greets.pal", paletteBytes(pal));
    writeDataFile(dir, "maid.raw", maidPixels(l, pal));
    const char* words[8] = {"hello", "greetings", "to all who", "make demos", "trackers", "pixels", "and code", "keep going"};
    std::vector<uint8_t> frames;
    for (const char* w : words) {
        std::vector<uint8_t> one = greeting(w);
        frames.insert(frames.end(), one.begin(), one.end());
    }
    writeDataFile(dir, "greets.raw", frames);
}
