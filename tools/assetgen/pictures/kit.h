// Drawing pieces shared by the picture recipes: gradients, shapes, bevels, shadows, glows.
#pragma once
#include <vector>

#include "quantise.h"
#include "raster.h"

struct GradientStop {
    float at;
    Colour colour;
};
// Colour along a list of stops (positions ascending, 0..1).
Colour gradientAt(const std::vector<GradientStop>& stops, float t);
Image verticalGradient(int w, int h, const std::vector<GradientStop>& stops);

// Anti-aliased shapes as coverage masks. A disc's rows are `yScale` times taller than its
// columns are wide (1.2 makes it round on the screen for a 320 x 200 picture).
Gray discMask(int w, int h, float cx, float cy, float r, float yScale = 1.0f);
Gray roundedRectMask(int w, int h, float x0, float y0, float x1, float y1, float radius);
// Union (max) and difference (a minus b) of masks.
Gray unite(const Gray& a, const Gray& b);
Gray subtract(const Gray& a, const Gray& b);

// Light from the upper left on a height field: values around 0, positive where lit.
Gray emboss(const Gray& height, float strength);
// Darkens the picture under a blurred, offset copy of the mask.
void dropShadow(Image& img, const Gray& mask, int dx, int dy, int radius, float strength);
// Adds a blurred copy of the mask in the given colour (a glow).
void addGlow(Image& img, const Gray& mask, int radius, Colour colour, float strength);
// Shades a bevelled rim of `width` pixels round the holes of `mask` (1 inside the holes):
// the rim's inner slope catches light at the lower right, the outer at the upper left.
void bevelRim(Image& img, const Gray& mask, int width, Colour rimColour, float strength);

// Builds a palette whose entry keyIndex is the window key (63, 0, 0) and the others the picture's
// colours, none of which converts to 0xF800; window pixels (mask >= 0.5) get keyIndex.
Quantised quantiseWithWindows(const Image& img, const Gray& windows, int keyIndex = 255);

// A small ray tracer of spheres over a reflective floor and a sky, for the still pictures.
struct Sphere {
    float x, y, z, r;
    Colour colour;
    float reflect;  // 0 matte .. 1 mirror
};
struct TraceScene {
    std::vector<Sphere> spheres;
    float floorY = -1.0f;  // height of the checkered floor plane (y up)
    Colour floorA, floorB;
    float floorReflect = 0.3f;
    float checker = 1.0f;  // size of one floor square
    std::vector<GradientStop> sky;
    float sunX = 0.4f, sunY = 0.5f, sunZ = -0.8f;  // towards the sun
    Colour sunColour{1.0f, 0.9f, 0.7f};
    float camX = 0, camY = 0, camZ = -5, lookY = 0, fov = 1.0f;
};
// Renders the scene at w x h with s x s samples per pixel.
Image traceScene(const TraceScene& scene, int w, int h, int samples);
