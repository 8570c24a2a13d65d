// sdru.raw: the still picture that holds the screen between the two ray-cast scenes: chrome
// and glass spheres on a mirror-checkered floor under a sunset, with the show's name.
#include <cmath>

#include "lettering.h"
#include "pictures/kit.h"
#include "pictures/pictures.h"

namespace {

constexpr int width = 320, height = 200;

TraceScene sunsetScene() {
    TraceScene s;
    s.sky = {{0.0f, rgb8(255, 250, 210)}, {0.42f, rgb8(255, 170, 80)}, {0.5f, rgb8(250, 110, 70)},
             {0.62f, rgb8(150, 50, 110)}, {0.85f, rgb8(40, 20, 90)}, {1.0f, rgb8(10, 6, 40)}};
    s.floorA = rgb8(30, 20, 50);
    s.floorB = rgb8(220, 200, 190);
    s.floorReflect = 0.35f;
    s.checker = 1.0f;
    s.floorY = -1.0f;
    s.sunX = -0.2f, s.sunY = 0.18f, s.sunZ = 1.0f;
    s.sunColour = rgb8(255, 200, 140);
    s.camX = 0.0f, s.camY = 0.4f, s.camZ = -6.0f, s.lookY = 0.0f, s.fov = 0.55f;
    s.spheres = {
        {0.0f, 0.2f, 0.0f, 1.2f, rgb8(240, 240, 250), 0.85f},
        {-2.4f, -0.35f, 1.2f, 0.65f, rgb8(230, 80, 60), 0.35f},
        {2.2f, -0.45f, -0.6f, 0.55f, rgb8(60, 130, 240), 0.4f},
        {1.1f, -0.78f, -1.9f, 0.22f, rgb8(255, 210, 90), 0.6f},
        {-1.2f, -0.8f, -2.2f, 0.2f, rgb8(240, 240, 255), 0.9f},
        {3.6f, 0.0f, 4.0f, 1.0f, rgb8(200, 90, 200), 0.5f},
    };
    return s;
}

}  // namespace

void writeStillPicture(const std::string& dir) {
    Image img = traceScene(sunsetScene(), width, height, 3);
    // The show's name across the sky, in light with a soft shadow.
    Gray text = renderTextForScreen("seventy", Font::serifBold, 200, 40, true, 0.06f);
    Gray placed = placeCentred(text, width, height, 160, 26);
    dropShadow(img, placed, 2, 2, 3, 0.55f);
    paintMaskWith(img, placed, 0, 0, [](int, int y) {
        return gradientAt({{0.0f, rgb8(255, 255, 240)}, {1.0f, rgb8(255, 190, 120)}}, static_cast<float>(y - 8) / 36.0f);
    });
    Quantised q = quantiseFull(img);
    writeDataFile(dir, "sdru.raw", rawWithPalette(q.palette, q.pixels));
}
