// The cube's four reflection maps (text1..text4): centred on texel (0, 0) across the wrap, a
// bright highlight in the middle and the surroundings towards the edge of the sampled disc.
#include <algorithm>
#include <cmath>
#include <functional>

#include "noise.h"
#include "pictures/kit.h"
#include "pictures/pictures.h"
#include "steady_math.h"

namespace {

constexpr int side = 256;

// Draws f(a, b) for a, b in -2..2 (1 = the edge of the disc the normals reach), centred on
// texel (0, 0), and writes it with a palette of its own.
void writeMap(const std::string& dir, const char* name, const std::function<Colour(float, float)>& f) {
    Image img(side, side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            float a = static_cast<float>(x - 128) / 64.0f, b = static_cast<float>(y - 128) / 64.0f;
            img.at(x, y) = clampColour(f(a, b));
        }
    Quantised q = quantiseFull(roll(img, 128, 128));
    writeDataFile(dir, name, rawWithPalette(q.palette, q.pixels));
}

// Blends towards the rim colour where the radius passes 1 (texels the normals barely reach).
Colour edgeFade(Colour c, Colour rim, float r) { return mix(c, rim, smoothstep(0.95f, 1.6f, r)); }

// A soft-edged rectangle (a studio softbox) of half sizes w, h around (0, 0): 1 inside.
float softbox(float x, float y, float w, float h, float soft) {
    float dx = std::abs(x) - w, dy = std::abs(y) - h;
    float d = steadyHypot(std::max(dx, 0.0f), std::max(dy, 0.0f)) + std::min(std::max(dx, dy), 0.0f);
    return smoothstep(soft, -soft * 0.5f, d);
}

// A small sharp highlight on texel (0, 0): the light straight along the view.
Colour highlight(float r, Colour colour) {
    return colour * (1.1f * steadyExp(-r * r * 90.0f) + 0.25f * steadyExp(-r * r * 12.0f));
}

Colour chromeSky(float a, float b) {
    float r = steadyHypot(a, b);
    // b is the up-down axis of the reflected world: a deep sky above, a bright horizon at
    // b = 0.18, dark ground below with the reflections of two distant lamps.
    float h = b - 0.18f;
    Colour c;
    if (h < 0) {
        float t = clamp01(-h / 1.1f);
        c = gradientAt({{0.0f, rgb8(235, 245, 255)}, {0.12f, rgb8(120, 185, 255)}, {0.45f, rgb8(30, 80, 200)},
                        {1.0f, rgb8(6, 14, 70)}},
                       t);
        // Streaks of cloud across the upper sky.
        float cloud = tiledFbm(a * 0.25f + 0.5f, (b * 0.25f + 0.5f) * 3.0f, 4, 4, 0.5f, 121);
        c = mix(c, rgb8(220, 230, 255), 0.45f * smoothstep(0.55f, 0.8f, cloud) * smoothstep(0.05f, 0.4f, -h));
    } else {
        // A cool chrome floor with a grid of light, far from the brown of the first picture's
        // windows, so that the object stands out against them.
        float t = clamp01(h / 1.0f);
        c = gradientAt({{0.0f, rgb8(230, 250, 255)}, {0.08f, rgb8(90, 170, 200)}, {0.4f, rgb8(30, 70, 110)},
                        {1.0f, rgb8(10, 20, 40)}},
                       t);
        float depth = 1.0f / (h + 0.08f);
        float gx = std::abs(steadySin(a * depth * 2.2f)), gz = std::abs(steadySin(depth * 1.6f));
        float grid = std::max(smoothstep(0.14f, 0.0f, gx), smoothstep(0.14f, 0.0f, gz));
        c = c + rgb8(150, 230, 255) * (0.7f * grid * smoothstep(0.02f, 0.12f, h));
    }
    c = c + rgb8(255, 255, 255) * softbox(a + 0.55f, b + 0.55f, 0.16f, 0.08f, 0.06f);
    c = c + rgb8(255, 230, 190) * (0.9f * softbox(a - 0.6f, b + 0.35f, 0.06f, 0.2f, 0.05f));
    c = c + highlight(r, rgb8(255, 250, 235));
    return edgeFade(c, rgb8(10, 12, 30), r);
}

Colour studio(float a, float b) {
    float r = steadyHypot(a, b);
    float ang = steadyAtan2(b, a);
    // A studio seen in chrome: a grey room lit by softboxes, and round the edge of the disc
    // (normals across the view: the sides of columns and rings) a bright cyclorama wall broken
    // by the dark gaps between its lamps, so that upright parts show light and dark stripes.
    Colour c = mix(rgb8(140, 142, 160), rgb8(74, 76, 94), clamp01(r * 0.8f - b * 0.3f));
    float floorT = smoothstep(0.2f, 0.3f, b) * smoothstep(0.8f, 0.6f, r);
    c = mix(c, mix(rgb8(170, 164, 150), rgb8(70, 66, 60), clamp01((b - 0.3f) * 1.6f)), floorT);
    float lamps = steadyPow(0.5f + 0.5f * steadyCos(ang * 7.0f), 2.0f);
    float wall = smoothstep(0.62f, 0.86f, r);
    c = mix(c, mix(rgb8(40, 40, 54), rgb8(250, 246, 235), 0.25f + 0.75f * lamps), wall);
    c = c + rgb8(255, 255, 255) * softbox(a - 0.42f, b + 0.12f, 0.1f, 0.3f, 0.06f);
    c = c + rgb8(255, 200, 120) * (0.95f * softbox(a + 0.44f, b + 0.02f, 0.08f, 0.26f, 0.06f));
    c = c + rgb8(120, 190, 255) * (0.9f * softbox(a, b + 0.5f, 0.3f, 0.05f, 0.05f));
    c = c + highlight(r, rgb8(255, 255, 255));
    return edgeFade(c, rgb8(200, 198, 200), r);
}

Colour gold(float a, float b) {
    float r = steadyHypot(a, b);
    // Polished gold reflecting a bright sky over a dark horizon band, with ring lights.
    float h = b - 0.1f;
    float n = tiledFbm(a * 0.25f + 0.5f, b * 0.25f + 0.5f, 4, 4, 0.5f, 33);
    Colour c = h < 0 ? gradientAt({{0.0f, rgb8(255, 220, 120)}, {0.25f, rgb8(230, 150, 40)},
                                   {0.7f, rgb8(120, 55, 10)}, {1.0f, rgb8(50, 20, 4)}},
                                  clamp01(-h / 1.1f + (n - 0.5f) * 0.25f))
                     : gradientAt({{0.0f, rgb8(40, 14, 2)}, {0.2f, rgb8(110, 50, 10)}, {0.5f, rgb8(240, 170, 60)},
                                   {1.0f, rgb8(120, 60, 12)}},
                                  clamp01(h / 0.9f + (n - 0.5f) * 0.25f));
    float ring = steadyPow(0.5f + 0.5f * steadyCos(r * 14.0f), 6.0f);
    c = c + rgb8(255, 240, 180) * (0.5f * ring * smoothstep(0.15f, 0.4f, r));
    // Rays of light and shade round the centre: every facet of a solid catches a few.
    float ray = 0.5f + 0.5f * steadyCos(steadyAtan2(b, a) * 12.0f + n * 3.0f);
    c = c * (0.45f + 0.85f * ray * ray);
    c = c + highlight(r, rgb8(255, 250, 220));
    return edgeFade(c, rgb8(70, 30, 6), r);
}

Colour neon(float a, float b) {
    float r = steadyHypot(a, b);
    float ang = steadyAtan2(b, a);
    // A night of neon: swirling violet and cyan light above a glowing horizon (b = 0.15), a dark
    // floor with a cyan grid below, two neon tubes, and a small highlight in the middle.
    float p = steadySin(ang * 3.0f + r * 6.0f) + steadySin(a * 5.0f - b * 3.0f);
    float t = 0.5f + 0.5f * steadySin(p * 2.0f);
    Colour swirl = gradientAt({{0.0f, rgb8(10, 0, 40)}, {0.4f, rgb8(110, 0, 150)}, {0.7f, rgb8(0, 190, 255)},
                               {1.0f, rgb8(210, 255, 255)}},
                              t);
    float h = b - 0.15f;
    Colour c;
    if (h < 0) {
        c = swirl * (0.45f + 0.55f * smoothstep(0.9f, 0.1f, -h));
    } else {
        float depth = 1.0f / (h + 0.1f);
        float gx = std::abs(steadySin(a * depth * 2.0f)), gz = std::abs(steadySin(depth * 1.5f));
        float grid = std::max(smoothstep(0.16f, 0.0f, gx), smoothstep(0.16f, 0.0f, gz));
        c = mix(rgb8(40, 0, 60), rgb8(6, 0, 20), clamp01(h * 1.5f)) + rgb8(0, 220, 255) * (0.8f * grid * smoothstep(0.02f, 0.1f, h));
    }
    // The horizon's glow, violet-white rather than red so that it parts from the red windows.
    c = c + rgb8(255, 150, 255) * (0.9f * steadyExp(-h * h * 900.0f)) + rgb8(160, 60, 200) * (0.4f * steadyExp(-h * h * 40.0f));
    c = c + rgb8(120, 255, 240) * (0.9f * softbox(a + 0.5f, b + 0.45f, 0.03f, 0.28f, 0.04f));
    c = c + rgb8(255, 120, 255) * (0.9f * softbox(a - 0.35f, b + 0.62f, 0.26f, 0.03f, 0.04f));
    c = c + highlight(r, rgb8(255, 255, 255));
    return edgeFade(c, rgb8(20, 0, 50), r);
}

}  // namespace

void writeEnvironmentMaps(const std::string& dir) {
    writeMap(dir, "text1.raw", chromeSky);
    writeMap(dir, "text2.raw", studio);
    writeMap(dir, "text3.raw", gold);
    writeMap(dir, "text4.raw", neon);
}
