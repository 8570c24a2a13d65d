// Float pictures, grey maps and the small drawing helpers the picture recipes share.
#include "raster.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>

#include "base/arith.h"

// t is not limited here: 0 gives a, 1 gives b, and values outside that range extrapolate.
Colour mix(Colour a, Colour b, float t) { return a + (b - a) * t; }

float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

Colour clampColour(Colour c) { return {clamp01(c.r), clamp01(c.g), clamp01(c.b)}; }

Colour rgb8(int r, int g, int b) {
    return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f};
}

// The edges must differ but may come in falling order: smoothstep(1.0, 0.82, d) is 0 at d = 1 and
// rises to 0.5 at d = 0.91 and 1 at d = 0.82.
float smoothstep(float e0, float e1, float x) {
    float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

Image::Image(int w, int h, Colour fill) : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}

Gray::Gray(int w, int h, float fill) : width(w), height(h), values(static_cast<size_t>(w) * h, fill) {}


// Whole coordinates hit a pixel exactly; x = 2.25 mixes 0.75 of column 2 with 0.25 of column 3.
float Gray::sample(float x, float y) const {
    float fx = std::floor(x), fy = std::floor(y);
    int x0 = truncToInt32(fx), y0 = truncToInt32(fy);
    float tx = x - fx, ty = y - fy;
    // Each neighbour is tested on its own, so the map fades out over one pixel at its border
    // instead of ending abruptly.
    auto get = [&](int xx, int yy) {
        return (xx < 0 || yy < 0 || xx >= width || yy >= height) ? 0.0f : at(xx, yy);
    };
    float top = get(x0, y0) * (1 - tx) + get(x0 + 1, y0) * tx;
    float bottom = get(x0, y0 + 1) * (1 - tx) + get(x0 + 1, y0 + 1) * tx;
    return top * (1 - ty) + bottom * ty;
}

void paintMask(Image& img, const Gray& mask, int ox, int oy, Colour colour, float opacity) {
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x) {
            int px = ox + x, py = oy + y;
            float a = mask.at(x, y) * opacity;
            // Skips uncovered pixels and clips the mask to the picture, so it may be placed partly
            // or wholly outside.
            if (a <= 0 || px < 0 || py < 0 || px >= img.width || py >= img.height) continue;
            img.at(px, py) = mix(img.at(px, py), colour, a);
        }
}

namespace {

// Averages 2r + 1 neighbours along rows or columns with a running sum, so the cost does not grow
// with r.
void boxPass(std::vector<float>& v, int w, int h, int r, bool horizontal) {
    // A separate buffer is needed because the sum later subtracts original values that would
    // already be overwritten.
    std::vector<float> out(v.size());
    int n = horizontal ? w : h, lines = horizontal ? h : w;
    for (int l = 0; l < lines; ++l) {
        auto idx = [&](int i) {
            // Repeats the border pixel beyond the edge, so an even area stays even right up to the
            // border.
            i = std::clamp(i, 0, n - 1);
            return horizontal ? static_cast<size_t>(l) * w + i : static_cast<size_t>(i) * w + l;
        };
        float sum = 0;
        for (int i = -r; i <= r; ++i) sum += v[idx(i)];
        for (int i = 0; i < n; ++i) {
            out[idx(i)] = sum / static_cast<float>(2 * r + 1);
            // Slides the window one step: with r = 1 and i = 3 it covers 2..4, then takes in 5 and
            // drops 2.
            sum += v[idx(i + r + 1)] - v[idx(i - r)];
        }
    }
    v.swap(out);
}

}  // namespace

// Each pass uses half the radius, at least 1: radius 5 gives boxes 5 pixels wide, and three passes
// reach 6 pixels out. A radius of 0 or less returns a plain copy.
Gray blur(const Gray& src, int radius) {
    Gray out = src;
    if (radius <= 0) return out;
    int r = std::max(1, radius / 2);
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(out.values, out.width, out.height, r, true);
        boxPass(out.values, out.width, out.height, r, false);
    }
    return out;
}

// Reads from src and writes to out, so pixels already grown do not grow again. The cost rises with
// the square of the radius.
Gray dilate(const Gray& src, int radius) {
    Gray out(src.width, src.height);
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x) {
            float m = 0;
            for (int dy = -radius; dy <= radius; ++dy)
                for (int dx = -radius; dx <= radius; ++dx) {
                    // Cuts the square down to a disc: for radius 3 the offset (2, 2) counts, since
                    // 8 <= 9, but (3, 1) does not.
                    if (dx * dx + dy * dy > radius * radius) continue;
                    int xx = x + dx, yy = y + dy;
                    if (xx < 0 || yy < 0 || xx >= src.width || yy >= src.height) continue;
                    m = std::max(m, src.at(xx, yy));
                }
            out.at(x, y) = m;
        }
    return out;
}


Image roll(const Image& src, int dx, int dy) {
    Image out(src.width, src.height);
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x) {
            // The remainder of a negative number is negative in C++, hence the second step: x = 0,
            // dx = 1 and width 320 give -1, then 319.
            int sx = ((x - dx) % src.width + src.width) % src.width;
            int sy = ((y - dy) % src.height + src.height) % src.height;
            out.at(x, y) = src.at(sx, sy);
        }
    return out;
}

// Replaces an existing file. The folder must already exist, as opening a stream does not create
// it.
void writeDataFile(const std::string& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string path = dir + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error(path + ": cannot be opened for writing");
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error(path + ": write failed");
}

Gray resize(const Gray& src, int w, int h) {
    Gray out(w, h);
    float sx = static_cast<float>(src.width) / static_cast<float>(w);
    float sy = static_cast<float>(src.height) / static_cast<float>(h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Bilinear sampling is used only when neither axis shrinks; if one does, both go
            // through the block average.
            if (sx <= 1.0f && sy <= 1.0f) {
                // The half-pixel shifts line up pixel centres rather than corners: at double size,
                // target column 0 samples source column -0.25.
                out.at(x, y) = src.sample((static_cast<float>(x) + 0.5f) * sx - 0.5f, (static_cast<float>(y) + 0.5f) * sy - 0.5f);
                continue;
            }
            // Blocks consist of whole source pixels without partial weights: from 10 to 4 columns,
            // column 0 averages 0..1 and column 1 averages 2..4. The max keeps a block at least
            // one pixel wide on an axis that does not shrink.
            int x0 = truncToInt32(static_cast<float>(x) * sx), x1 = std::max(x0 + 1, truncToInt32(static_cast<float>(x + 1) * sx));
            int y0 = truncToInt32(static_cast<float>(y) * sy), y1 = std::max(y0 + 1, truncToInt32(static_cast<float>(y + 1) * sy));
            float sum = 0;
            int n = 0;
            for (int yy = y0; yy < y1 && yy < src.height; ++yy)
                for (int xx = x0; xx < x1 && xx < src.width; ++xx) sum += src.at(xx, yy), ++n;
            out.at(x, y) = n ? sum / static_cast<float>(n) : 0.0f;
        }
    return out;
}
