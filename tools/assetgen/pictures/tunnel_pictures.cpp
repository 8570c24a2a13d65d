// The tunnel scene's picture and palette: tunna.pal (one ramp from black to bright over
// 0..254) and tunna.raw (255 where the tunnel shows, 127 in the glass tube where bubbles rise,
// a metal frame in other ramp indices).
#include <algorithm>
#include <cmath>

#include "lettering.h"
#include "noise.h"
#include "pictures/kit.h"
#include "pictures/pictures.h"

namespace {

constexpr int width = 320, height = 200;
constexpr int tunnelIndex = 255, bubbleIndex = 127;

Palette6 tunnelPalette() {
    Palette6 pal;
    for (int i = 0; i < 255; ++i) {
        float t = static_cast<float>(i) / 254.0f;
        // Black through deep blue and teal to white.
        // The tunnel's values are mostly low: the ramp climbs quickly out of black.
        Colour c = gradientAt({{0.0f, rgb8(0, 0, 0)}, {0.05f, rgb8(14, 26, 96)}, {0.2f, rgb8(40, 120, 210)},
                               {0.45f, rgb8(150, 228, 255)}, {1.0f, rgb8(255, 255, 255)}},
                              t);
        pal[static_cast<size_t>(i)] = toRgb6(c);
    }
    pal[tunnelIndex] = {63, 63, 63};
    return pal;
}

std::vector<uint8_t> tunnelPicture() {
    // Tunnel window: a large rounded rectangle round the middle; bubble tube on the right.
    Gray tunnel = roundedRectMask(width, height, 10, 10, 236, 190, 18);
    Gray tube = roundedRectMask(width, height, 244, 6, 278, 194, 12);
    Gray frameHeight = blur(unite(tunnel, tube), 5);
    Gray light = emboss(frameHeight, 6.0f);
    Gray brightness(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float fx = static_cast<float>(x) / width, fy = static_cast<float>(y) / height;
            float brushed = tiledValueNoise(fx * 6.0f, fy * 150.0f, 1 << 20, 808);
            float n = tiledFbm(fx, fy, 4, 3, 0.5f, 809);
            float v = 0.07f + 0.03f * brushed + 0.05f * n + 0.05f * (1.0f - fy) - light.at(x, y) * 0.2f;
            brightness.at(x, y) = clamp01(v);
        }
    // The show's name on the frame's right strip, turned to read from top to bottom.
    Gray name = renderTextFitting("seventy", Font::sansBold, 4 * 150, 4 * 26, 4);
    name = resize(name, name.width / 4, name.height / 4);
    float top = 100.0f - static_cast<float>(name.width) / 1.2f / 2.0f;
    for (int py = 0; py < height; ++py)
        for (int px = 284; px < 316; ++px) {
            float tx = (static_cast<float>(py) - top) * 1.2f, ty = static_cast<float>(315 - px) - 2.0f;
            float c = name.sample(tx, ty);
            if (c > 0) brightness.at(px, py) = std::max(brightness.at(px, py), 0.1f + 0.5f * c);
        }
    std::vector<uint8_t> pixels = ditherLevels(brightness, 0, 254);
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (pixels[i] == bubbleIndex) pixels[i] = bubbleIndex + 1;  // 127 belongs to the tube
        if (tunnel.values[i] >= 0.5f) pixels[i] = tunnelIndex;
        else if (tube.values[i] >= 0.5f) pixels[i] = bubbleIndex;
    }
    return pixels;
}

}  // namespace

void writeTunnelPictures(const std::string& dir) {
    writeDataFile(dir, "tunna.pal", paletteBytes(tunnelPalette()));
    writeDataFile(dir, "tunna.raw", tunnelPicture());
}
