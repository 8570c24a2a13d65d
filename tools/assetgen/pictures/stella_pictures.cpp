// The stella scene's pictures: greets.pal (fixed index roles), maid.raw (a landscape whose sky
// is the ray backdrop, index 255) and greets.raw (eight greeting words, 255 transparent).
#include <algorithm>
#include <cmath>

#include "lettering.h"
#include "noise.h"
#include "pictures/kit.h"
#include "pictures/pictures.h"

namespace {

constexpr int W = 320, H = 200;
// Index roles of greets.pal.
constexpr int outlineIndex = 0;
constexpr int firstPictureIndex = 1, pictureColours = 191;  // 1..191
constexpr int rayIndex = 192;                              // 192, 193, 194
constexpr int textureRamp = 195;                           // 195..226
constexpr int letterRamp = 227, letterColours = 28;        // 227..254
constexpr int backdropIndex = 255;

Rgb6 lerp6(Rgb6 a, Rgb6 b, float t) {
    auto l = [t](uint8_t p, uint8_t q) {
        return static_cast<uint8_t>(std::lround(static_cast<float>(p) + (static_cast<float>(q) - static_cast<float>(p)) * t));
    };
    return {l(a.r, b.r), l(a.g, b.g), l(a.b, b.b)};
}

// The picture: layered mountain ridges under an open sky, a moon, a tower.
struct Landscape {
    Image img{W, H};
    Gray sky{W, H};  // 1 where the backdrop (rays) shows
};

Landscape landscape() {
    Landscape l;
    Colour haze = rgb8(120, 70, 140);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) l.img.at(x, y) = haze;
    const struct {
        float base, amp;
        int period;
        uint32_t seed;
        Colour near, far;
    } ridges[] = {
        {112.0f, 26.0f, 3, 11, rgb8(96, 52, 120), rgb8(150, 90, 160)},
        {132.0f, 22.0f, 5, 12, rgb8(60, 30, 90), rgb8(110, 60, 130)},
        {156.0f, 18.0f, 7, 13, rgb8(30, 14, 50), rgb8(70, 36, 90)},
        {176.0f, 12.0f, 9, 14, rgb8(10, 4, 20), rgb8(34, 16, 44)},
    };
    Gray land(W, H);
    for (const auto& r : ridges)
        for (int x = 0; x < W; ++x) {
            float fx = static_cast<float>(x) / W;
            float top = r.base - r.amp * (tiledFbm(fx, 0.37f, r.period, 4, 0.5f, r.seed) - 0.3f) * 2.0f;
            for (int y = 0; y < H; ++y) {
                float cover = clamp01(static_cast<float>(y) + 0.5f - top);
                if (cover <= 0) continue;
                float depth = clamp01((static_cast<float>(y) - top) / 40.0f);
                Colour c = mix(r.far, r.near, depth);
                // A rim of evening light on each crest.
                c = c + rgb8(255, 160, 110) * (0.5f * std::exp(-(static_cast<float>(y) - top) / 2.0f));
                l.img.at(x, y) = mix(l.img.at(x, y), c, cover);
                land.at(x, y) = std::max(land.at(x, y), cover);
            }
        }
    // A slim tower on the left, in the nearest ridge's shadow colour.
    Gray tower = roundedRectMask(W, H, 40, 60, 52, 200, 2);
    tower = unite(tower, roundedRectMask(W, H, 34, 56, 58, 64, 2));
    tower = unite(tower, discMask(W, H, 46, 52, 5));
    for (size_t i = 0; i < tower.values.size(); ++i) {
        int x = static_cast<int>(i % W);
        Colour c = mix(rgb8(18, 8, 30), rgb8(200, 110, 90), x < 44 ? 0.25f : 0.0f);
        l.img.pixels[i] = mix(l.img.pixels[i], c, tower.values[i]);
        land.values[i] = std::max(land.values[i], tower.values[i]);
    }
    Gray window = roundedRectMask(W, H, 44, 70, 48, 78, 1);
    paintMask(l.img, window, 0, 0, rgb8(255, 220, 120));
    // The moon, upper left.
    Gray moon = subtract(discMask(W, H, 70, 30, 16), discMask(W, H, 78, 26, 14));
    for (size_t i = 0; i < moon.values.size(); ++i) {
        l.img.pixels[i] = mix(l.img.pixels[i], rgb8(255, 240, 210), moon.values[i]);
        land.values[i] = std::max(land.values[i], moon.values[i]);
    }
    for (size_t i = 0; i < land.values.size(); ++i) l.sky.values[i] = 1.0f - land.values[i];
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
                   : lerp6({60, 30, 4}, {63, 63, 44}, static_cast<float>(i - 16) / 15.0f);
    for (int i = 0; i < letterColours; ++i)
        pal[static_cast<size_t>(letterRamp + i)] =
            lerp6({63, 63, 63}, {20, 50, 63}, static_cast<float>(i) / static_cast<float>(letterColours - 1));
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
            if (letters.values[i] >= 0.5f) {
                int k = std::clamp((y - 4) * letterColours / 22, 0, letterColours - 1);
                out[i] = static_cast<uint8_t>(letterRamp + k);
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
