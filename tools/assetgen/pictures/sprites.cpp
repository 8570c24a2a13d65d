// Small images: the corner sprite (zampa), the glow (blob), the bubble (bolla) and the
// show's emblem (ritual).
#include <algorithm>
#include <cmath>

#include "base/arith.h"

#include "lettering.h"
#include "pictures/kit.h"
#include "pictures/pictures.h"
#include "steady_math.h"

namespace {

// zampa.raw: a paw print with domed pads, in the bouncing scene's colours: 0 transparent,
// 1..95 dark red, 96..127 orange, 255 the yellow highlight.
std::vector<uint8_t> pawSprite() {
    struct Pad {
        float x, y, rx, ry;
    };
    const Pad pads[] = {{16.0f, 21.5f, 8.5f, 7.0f}, {6.5f, 11.5f, 3.6f, 4.6f}, {12.5f, 6.5f, 3.8f, 4.8f},
                        {19.5f, 6.5f, 3.8f, 4.8f}, {25.5f, 11.5f, 3.6f, 4.6f}};
    std::vector<uint8_t> out(32 * 32, 0);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            for (const Pad& p : pads) {
                float dx = (px - p.x) / p.rx, dy = (py - p.y) / p.ry;
                float d2 = dx * dx + dy * dy;
                if (d2 > 1.0f) continue;
                if (d2 > 0.72f) {
                    out[static_cast<size_t>(y) * 32 + x] = 24;  // dark rim
                    break;
                }
                float dome = std::sqrt(1.0f - d2);
                float light = clamp01(0.35f + 0.65f * (dome * 0.7f - dx * 0.25f - dy * 0.35f));
                // Shade on the dark red ramp (20..95), the lit top on the orange one (100..127).
                int idx = light < 0.75f ? 20 + truncToInt32(light / 0.75f * 75.0f)
                                        : 100 + truncToInt32((light - 0.75f) / 0.25f * 27.0f);
                if ((dx + 0.35f) * (dx + 0.35f) + (dy + 0.45f) * (dy + 0.45f) < 0.05f) idx = 255;
                out[static_cast<size_t>(y) * 32 + x] = static_cast<uint8_t>(std::clamp(idx, 1, 255));
                break;
            }
        }
    return out;
}

// blob.raw: a soft round glow, 0 at the edges.
std::vector<uint8_t> glow() {
    std::vector<uint8_t> out(32 * 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            float r = steadyHypot(static_cast<float>(x) - 15.5f, static_cast<float>(y) - 15.5f) / 15.5f;
            float v = r >= 1.0f ? 0.0f : steadyPow(1.0f - r * r, 2.2f);
            out[static_cast<size_t>(y) * 32 + x] = static_cast<uint8_t>(truncToInt32(std::round(v * 220.0f)));
        }
    return out;
}

// bolla.raw: a bubble, values 0..50: a bright rim, a faint inside and a highlight.
std::vector<uint8_t> bubble() {
    std::vector<uint8_t> out(32 * 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            float dx = static_cast<float>(x) - 15.5f, dy = static_cast<float>(y) - 15.5f;
            float r = steadyHypot(dx, dy);
            float v = 0.0f;
            if (r < 15.5f) {
                float rim = steadyExp(-(r - 13.5f) * (r - 13.5f) / 3.0f);
                float inside = 0.12f + 0.1f * (r / 15.5f);
                float spot = steadyExp(-((dx + 5.5f) * (dx + 5.5f) + (dy + 6.0f) * (dy + 6.0f)) / 7.0f);
                v = std::min(1.0f, rim * 0.8f + inside + spot);
                v *= clamp01(15.5f - r);
            }
            out[static_cast<size_t>(y) * 32 + x] = static_cast<uint8_t>(truncToInt32(std::round(v * 50.0f)));
        }
    return out;
}

// ritual.raw: a gold badge with "70"; palette entry 0 is (0, 0, 0), the transparent colour,
// and no other entry converts to black.
void writeEmblem(const std::string& dir) {
    const int w = 40, h = 25;
    Image img(w, h);
    // The badge is round on the screen: 40 x 25 pixels shown 4:3 are 40 x 30 square units.
    Gray badge(w, h);
    Gray ringInner(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float dx = (static_cast<float>(x) + 0.5f - 20.0f), dy = (static_cast<float>(y) + 0.5f - 12.5f) * 1.2f;
            float r = steadyHypot(dx * 0.78f, dy);
            badge.at(x, y) = clamp01(14.5f - r);
            ringInner.at(x, y) = clamp01(11.5f - r);
            float t = clamp01(0.5f - (dx + dy) / 40.0f);
            Colour gold = gradientAt({{0.0f, rgb8(110, 50, 10)}, {0.5f, rgb8(230, 170, 60)}, {1.0f, rgb8(255, 245, 190)}}, t);
            Colour inner = mix(rgb8(40, 10, 60), rgb8(120, 30, 110), clamp01(0.6f - dy / 30.0f));
            img.at(x, y) = mix(gold, inner, ringInner.at(x, y));
        }
    Gray text = renderTextForScreen("70", Font::sansBold, 22, 16, true);
    Gray placed = placeCentred(text, w, h, 20, 13);
    paintMaskWith(img, placed, 0, 0, [&](int, int y) {
        return mix(rgb8(255, 250, 210), rgb8(240, 160, 50), static_cast<float>(y) / static_cast<float>(h));
    });
    std::vector<uint8_t> use(static_cast<size_t>(w) * h);
    std::vector<int> fixed(use.size(), -1);
    for (size_t i = 0; i < use.size(); ++i) {
        bool inside = badge.values[i] >= 0.5f;
        use[i] = inside;
        if (!inside) fixed[i] = 0;
        // Soft edge: the outermost badge pixels darken towards the frame they sit on.
        else if (badge.values[i] < 1.0f) img.pixels[i] = img.pixels[i] * 0.6f;
    }
    Palette6 pal;
    pal[0] = {0, 0, 0};
    std::vector<Rgb6> chosen = chooseColours(img, 255, &use);
    std::vector<int> allowed;
    for (int i = 1; i < 256; ++i) {
        Rgb6 e = chosen[static_cast<size_t>(i - 1)];
        if (convertsToBlack(e)) e.g = 1;  // only entry 0 may be transparent
        pal[static_cast<size_t>(i)] = e;
        allowed.push_back(i);
    }
    std::vector<uint8_t> pixels = ditherDiffuse(img, pal, allowed, &fixed, 0.5f);
    writeDataFile(dir, "ritual.raw", rawWithPalette(pal, pixels));
}

}  // namespace

void writeSprites(const std::string& dir) {
    writeDataFile(dir, "zampa.raw", pawSprite());
    writeDataFile(dir, "blob.raw", glow());
    writeDataFile(dir, "bolla.raw", bubble());
    writeEmblem(dir);
}
