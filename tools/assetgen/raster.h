// Float pictures, grey maps and the small drawing helpers the picture recipes share.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Colour {
    float r = 0, g = 0, b = 0;  // 0..1 each
};

inline Colour operator+(Colour a, Colour b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Colour operator-(Colour a, Colour b) { return {a.r - b.r, a.g - b.g, a.b - b.b}; }
inline Colour operator*(Colour a, float s) { return {a.r * s, a.g * s, a.b * s}; }
inline Colour operator*(Colour a, Colour b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
Colour mix(Colour a, Colour b, float t);
Colour clampColour(Colour c);
// A colour from 0..255 components.
Colour rgb8(int r, int g, int b);

struct Image {
    int width = 0, height = 0;
    std::vector<Colour> pixels;
    Image() = default;
    Image(int w, int h, Colour fill = {});
    Colour& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    Colour at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// One float per pixel: coverage masks, height fields, brightness maps.
struct Gray {
    int width = 0, height = 0;
    std::vector<float> values;
    Gray() = default;
    Gray(int w, int h, float fill = 0.0f);
    float& at(int x, int y) { return values[static_cast<size_t>(y) * width + x]; }
    float at(int x, int y) const { return values[static_cast<size_t>(y) * width + x]; }
    // Bilinear sample at (x, y) in pixels, 0 outside.
    float sample(float x, float y) const;
};

float clamp01(float v);
float smoothstep(float e0, float e1, float x);

// Paints colour over the picture where the mask (placed at ox, oy) covers it.
void paintMask(Image& img, const Gray& mask, int ox, int oy, Colour colour, float opacity = 1.0f);
// Paints with a per-pixel colour function of the position inside the mask.
template <typename F>
void paintMaskWith(Image& img, const Gray& mask, int ox, int oy, F colourAt) {
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x) {
            int px = ox + x, py = oy + y;
            float a = mask.at(x, y);
            if (a <= 0 || px < 0 || py < 0 || px >= img.width || py >= img.height) continue;
            img.at(px, py) = mix(img.at(px, py), colourAt(x, y), a);
        }
}
// Gaussian-like blur (three box passes) of a grey map, radius in pixels.
Gray blur(const Gray& src, int radius);
// Grows a mask by radius pixels (max filter over a disc).
Gray dilate(const Gray& src, int radius);
// Rolls a picture by (dx, dy) with wrap-around (textures centred on texel 0, 0).
Image roll(const Image& src, int dx, int dy);
// Writes a file of the data folder; throws std::runtime_error naming the file on failure.
void writeDataFile(const std::string& dir, const std::string& name, const std::vector<uint8_t>& bytes);
// Resamples a mask to w x h (area average when shrinking, bilinear when growing).
Gray resize(const Gray& src, int w, int h);
