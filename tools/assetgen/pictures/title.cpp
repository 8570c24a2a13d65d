// head.raw: the 640 x 480 title picture: the show's name in chrome lettering over a night
// scene of mirror spheres; its palette runs dark to bright so the pattern fade eats the
// dark detail first.
#include <cmath>

#include "base/arith.h"

#include "lettering.h"
#include "noise.h"
#include "pictures/kit.h"
#include "pictures/pictures.h"

namespace {

constexpr int width = 640, height = 480;

TraceScene nightScene() {
    TraceScene s;
    // Zenith (0) to horizon (0.5) to below the horizon (1).
    s.sky = {{0.0f, rgb8(2, 2, 16)}, {0.3f, rgb8(24, 8, 64)}, {0.44f, rgb8(110, 30, 140)}, {0.5f, rgb8(255, 110, 190)},
             {0.56f, rgb8(70, 16, 100)}, {1.0f, rgb8(8, 2, 24)}};
    s.floorA = rgb8(10, 10, 30);
    s.floorB = rgb8(70, 60, 130);
    s.floorReflect = 0.5f;
    s.checker = 1.2f;
    s.floorY = -1.0f;
    s.sunX = 0.3f, s.sunY = 0.1f, s.sunZ = 1.0f;
    s.sunColour = rgb8(255, 160, 220);
    s.camX = 0.0f, s.camY = 0.2f, s.camZ = -7.0f, s.lookY = 0.0f, s.fov = 0.62f;
    s.spheres = {
        {-3.3f, -0.2f, 1.0f, 0.8f, rgb8(220, 220, 255), 0.9f},
        {3.4f, -0.3f, 0.6f, 0.7f, rgb8(255, 200, 240), 0.9f},
        {-1.6f, -0.7f, -2.0f, 0.3f, rgb8(255, 220, 140), 0.8f},
        {1.8f, -0.72f, -2.4f, 0.28f, rgb8(160, 220, 255), 0.8f},
    };
    return s;
}

}  // namespace

void writeTitlePicture(const std::string& dir) {
    Image img = traceScene(nightScene(), width, height, 2);
    Random rng(1970);
    for (int k = 0; k < 260; ++k) {
        int x = truncToInt32(rng.range(0, width)), y = truncToInt32(rng.range(0, 180));
        float b = rng.range(0.2f, 0.9f);
        img.at(x, y) = clampColour(img.at(x, y) + Colour{b, b, b});
    }
    // The name: chrome with a sky above the horizon line and warm ground below it.
    Gray text = renderTextForScreen("seventy", Font::sansBold, 580, 170, false, 0.01f);
    Gray letters = placeCentred(text, width, height, 320, 190);
    int top = 190 - text.height / 2;
    float th = static_cast<float>(text.height);
    Gray outline = dilate(letters, 3);
    addGlow(img, outline, 14, rgb8(255, 60, 180), 0.8f);
    paintMask(img, outline, 0, 0, rgb8(8, 2, 20));
    Gray relief = blur(letters, 4);
    Gray light = emboss(relief, 6.0f);
    paintMaskWith(img, letters, 0, 0, [&](int x, int y) {
        float t = (static_cast<float>(y - top)) / th;
        Colour c = gradientAt({{0.0f, rgb8(40, 60, 150)}, {0.3f, rgb8(150, 200, 255)}, {0.52f, rgb8(255, 255, 255)},
                               {0.54f, rgb8(90, 50, 30)}, {0.75f, rgb8(230, 140, 60)}, {1.0f, rgb8(255, 230, 160)}},
                              t);
        float l = light.at(x, y);
        return clampColour(c * (0.85f + l * 0.5f) + Colour{1, 1, 1} * std::max(0.0f, l - 0.2f));
    });
    Gray sub = renderTextForScreen("a show in eleven scenes", Font::sans, 360, 28, false, 0.12f);
    Gray subPlaced = placeCentred(sub, width, height, 320, 300);
    dropShadow(img, subPlaced, 2, 2, 2, 0.8f);
    paintMask(img, subPlaced, 0, 0, rgb8(230, 220, 255));
    Quantised q = quantiseFull(img);
    writeDataFile(dir, "head.raw", rawWithPalette(q.palette, q.pixels));
}
