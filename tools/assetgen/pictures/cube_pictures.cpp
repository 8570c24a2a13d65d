// The four pictures of the picture cube (lick, shot, bite, title): compositions with windows in
// the key colour through which the cube is seen.
#include <cmath>

#include "base/arith.h"

#include "lettering.h"
#include "noise.h"
#include "pictures/kit.h"
#include "pictures/pictures.h"
#include "steady_math.h"

namespace {

constexpr int width = 320, height = 200;

void writeWithWindows(const std::string& dir, const char* name, const Image& img, const Gray& windows) {
    Quantised q = quantiseWithWindows(img, windows);
    writeDataFile(dir, name, rawWithPalette(q.palette, q.pixels));
}

// Small lettering in a colour, with a soft dark shadow.
void caption(Image& img, const std::string& text, Font font, int w, int h, int cx, int cy, Colour colour) {
    Gray t = renderTextForScreen(text, font, w, h, true, 0.05f);
    Gray placed = placeCentred(t, width, height, cx, cy);
    dropShadow(img, placed, 1, 1, 2, 0.7f);
    paintMask(img, placed, 0, 0, colour);
}

// lick: a warm plasma wall with six round portholes in brass rims.
void writeLick(const std::string& dir) {
    Image img(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float fx = static_cast<float>(x) / width, fy = static_cast<float>(y) / height * 0.83f;
            float p = steadySin(fx * 9.0f + steadySin(fy * 5.0f) * 1.5f) + steadySin(fy * 11.0f + fx * 3.0f) +
                      steadySin(steadyHypot(fx - 0.7f, fy - 0.3f) * 16.0f);
            float t = 0.5f + 0.5f * steadySin(p * 1.3f);
            Colour c = gradientAt({{0.0f, rgb8(40, 4, 38)}, {0.45f, rgb8(150, 20, 70)}, {0.8f, rgb8(240, 110, 40)},
                                   {1.0f, rgb8(255, 210, 120)}},
                                  t);
            float n = tiledFbm(fx, fy, 8, 4, 0.5f, 11);
            img.at(x, y) = c * (0.8f + 0.4f * n);
        }
    Gray windows(width, height);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i)
            windows = unite(windows, discMask(width, height, 75.0f + 85.0f * static_cast<float>(i), 69.0f + 62.0f * static_cast<float>(j), 28.0f, 1.2f));
    dropShadow(img, dilate(windows, 6), 3, 3, 4, 0.6f);
    bevelRim(img, windows, 6, rgb8(200, 160, 80), 1.2f);
    caption(img, "seventy", Font::sansBold, 90, 20, 262, 186, rgb8(255, 236, 200));
    writeWithWindows(dir, "lick.raw", img, windows);
}

// shot: a brushed steel panel cut by five slots, with rivets.
void writeShot(const std::string& dir) {
    Image img(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float streak = tiledValueNoise(static_cast<float>(x) * 0.02f, static_cast<float>(y) * 0.9f, 1 << 20, 5);
            float n = tiledFbm(static_cast<float>(x) / width, static_cast<float>(y) / height, 4, 4, 0.55f, 9);
            float v = 0.42f + 0.12f * streak + 0.18f * n + 0.15f * (1.0f - static_cast<float>(y) / height);
            img.at(x, y) = Colour{v * 0.85f, v * 0.92f, v * 1.05f};
        }
    Gray windows(width, height);
    for (int k = 0; k < 5; ++k) {
        float y0 = 44.0f + 23.0f * static_cast<float>(k);
        windows = unite(windows, roundedRectMask(width, height, 28, y0, 292, y0 + 12, 6));
    }
    dropShadow(img, dilate(windows, 4), 2, 2, 3, 0.5f);
    bevelRim(img, windows, 4, rgb8(150, 160, 180), 1.4f);
    Gray rivets(width, height);
    for (float x : {14.0f, 306.0f})
        for (float y : {14.0f, 60.0f, 140.0f, 186.0f}) rivets = unite(rivets, discMask(width, height, x, y, 4, 1.2f));
    Gray lit = emboss(blur(rivets, 2), 3.0f);
    for (size_t i = 0; i < img.pixels.size(); ++i)
        img.pixels[i] = img.pixels[i] * (1.0f + lit.values[i] * rivets.values[i]);
    caption(img, "seventy", Font::monoBold, 100, 16, 160, 22, rgb8(40, 44, 52));
    writeWithWindows(dir, "shot.raw", img, windows);
}

// bite: deep blue marble with a round window that has been bitten, and crumbs.
void writeBite(const std::string& dir) {
    Image img(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float fx = static_cast<float>(x) / width, fy = static_cast<float>(y) / height;
            float n = tiledFbm(fx, fy, 4, 5, 0.55f, 21);
            float vein = std::abs(steadySin((fx * 6.0f + fy * 3.0f + n * 5.0f) * 3.14159f));
            float v = steadyPow(1.0f - vein, 6.0f);
            Colour c = mix(rgb8(10, 22, 60), rgb8(30, 70, 140), n);
            img.at(x, y) = c + rgb8(150, 200, 255) * (v * 0.6f);
        }
    constexpr float sq = 1.2f;  // round on the screen
    // Bitten on the left; the crumbs lie right, one of them up in the corner that the cube's
    // path reaches while this picture shows.
    Gray windows = discMask(width, height, 164, 100, 76, sq);
    windows = subtract(windows, discMask(width, height, 98, 62, 26, sq));
    windows = subtract(windows, discMask(width, height, 84, 98, 20, sq));
    windows = unite(windows, discMask(width, height, 272, 44, 17, sq));
    windows = unite(windows, discMask(width, height, 262, 118, 11, sq));
    windows = unite(windows, discMask(width, height, 52, 150, 14, sq));
    dropShadow(img, dilate(windows, 5), 3, 3, 5, 0.6f);
    bevelRim(img, windows, 5, rgb8(120, 170, 230), 1.3f);
    caption(img, "seventy", Font::serifBold, 90, 20, 56, 186, rgb8(200, 225, 255));
    writeWithWindows(dir, "bite.raw", img, windows);
}

// title: the name of the show as large windows over a night sky and a glowing grid.
void writeTitleWindows(const std::string& dir) {
    Image img = verticalGradient(width, height, {{0.0f, rgb8(8, 2, 30)}, {0.55f, rgb8(70, 12, 90)}, {0.62f, rgb8(255, 120, 60)},
                                        {0.64f, rgb8(40, 6, 50)}, {1.0f, rgb8(6, 0, 16)}});
    Random rng(70);
    for (int k = 0; k < 140; ++k) {
        int x = truncToInt32(rng.range(0, width)), y = truncToInt32(rng.range(0, 110));
        float b = rng.range(0.3f, 1.0f);
        img.at(x, y) = img.at(x, y) + Colour{b, b, b * 0.9f};
    }
    // Perspective grid below the horizon.
    for (int y = 128; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float depth = 20.0f / static_cast<float>(y - 124);
            float gx = (static_cast<float>(x) - 160.0f) * depth * 0.05f, gz = depth * 4.0f;
            float lx = std::abs(gx - std::round(gx)), lz = std::abs(gz - std::round(gz));
            float line = std::max(smoothstep(0.06f, 0.0f, lx), smoothstep(0.08f, 0.0f, lz));
            img.at(x, y) = img.at(x, y) + rgb8(255, 60, 200) * (line * clamp01(1.2f - depth * 0.25f));
        }
    // Tall letters, stretched upwards, so that the name covers enough of the cube's path.
    Gray text = renderTextFitting("seventy", Font::sansBold, 4 * 292, 4 * 400, 4);
    text = resize(text, 296, 112);
    Gray windows = placeCentred(text, width, height, 160, 100);
    addGlow(img, windows, 8, rgb8(255, 80, 200), 0.9f);
    dropShadow(img, dilate(windows, 4), 3, 3, 4, 0.7f);
    bevelRim(img, windows, 4, rgb8(255, 200, 90), 1.3f);
    writeWithWindows(dir, "title.raw", img, windows);
}

}  // namespace

void writeCubePictures(const std::string& dir) {
    writeLick(dir);
    writeShot(dir);
    writeBite(dir);
    writeTitleWindows(dir);
}
