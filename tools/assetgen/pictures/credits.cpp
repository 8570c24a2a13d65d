// creds.raw: four 320 x 100 credit panels added to the floor and ceiling scene; 255 is
// transparent, other values are brightness added to the picture beneath.
#include <algorithm>
#include <cmath>

#include "base/arith.h"

#include "lettering.h"
#include "pictures/kit.h"
#include "pictures/pictures.h"

namespace {

constexpr int width = 320, height = 100;

struct Panel {
    const char* title;
    const char* line;
};

std::vector<uint8_t> panel(const Panel& p) {
    Gray title = renderTextForScreen(p.title, Font::sansBold, 260, p.line[0] ? 50 : 78, true, 0.03f);
    Gray letters = placeCentred(title, width, height, 160, p.line[0] ? 36 : 50);
    if (p.line[0]) {
        Gray sub = renderTextForScreen(p.line, Font::sans, 280, 18, true, 0.02f);
        letters = unite(letters, placeCentred(sub, width, height, 160, 82));
    }
    // A faint halo round the letters keeps them readable over bright floor patches.
    Gray halo = blur(dilate(letters, 2), 4);
    std::vector<uint8_t> out(static_cast<size_t>(width) * height, 255);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            size_t i = static_cast<size_t>(y) * width + x;
            float c = letters.values[i], g = halo.values[i];
            float v = c > 0.02f ? 40.0f + 150.0f * c : g * 36.0f;
            if (v < 1.0f || x < 6 || x > 313) continue;  // the mapper's border columns stay clear
            out[i] = static_cast<uint8_t>(std::clamp(truncToInt32(std::round(v)), 1, 200));
        }
    return out;
}

}  // namespace

void writeCredits(const std::string& dir) {
    const Panel panels[4] = {
        {"seventy", ""},
        {"code", "every effect written for this show"},
        {"pictures", "rendered, lettered and dithered by code"},
        {"music", "composed and synthesised by code"},
    };
    std::vector<uint8_t> all;
    for (const Panel& p : panels) {
        std::vector<uint8_t> one = panel(p);
        all.insert(all.end(), one.begin(), one.end());
    }
    writeDataFile(dir, "creds.raw", all);
}
