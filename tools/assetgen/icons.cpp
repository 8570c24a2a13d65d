// The desktop icon: "70" in the title's chrome lettering with its pink glow on a night tile.
#include "icons.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "base/arith.h"
#include "lettering.h"
#include "pictures/kit.h"

namespace {

// Draws the lettered tile once for each size and saves it as an RGBA PNG. drawIcon paints a full
// square picture and keeps the rounded tile apart as a mask; writePng joins the two, taking the
// mask as alpha. Nothing is scaled down from a larger icon: the measures in drawIcon are fractions
// of the size, so small icons get their own proportions.
struct Icon {
    Image picture;
    Gray alpha;
};

Icon drawIcon(int size) {
    float s = static_cast<float>(size);
    // The tile: the title's night sky, dark above, the pink horizon glow low down.
    Image img = verticalGradient(size, size,
                                 {{0.0f, rgb8(4, 4, 24)}, {0.55f, rgb8(40, 12, 90)}, {0.8f, rgb8(150, 40, 150)},
                                  {0.86f, rgb8(255, 110, 190)}, {1.0f, rgb8(30, 8, 60)}});
    float inset = s * 0.04f;
    Gray tile = roundedRectMask(size, size, inset, inset, s - inset, s - inset, s * 0.18f);

    // The lettering, shaped four times larger and shrunk for clean edges.
    Gray big = renderText("70", Font::sansBold, size * 4 * 56 / 100, 4, 0.02f);
    Gray text = resize(big, std::max(1, big.width / 4), std::max(1, big.height / 4));
    Gray letters = placeCentred(text, size, size, size / 2, size * 27 / 50);
    // Repeats the sum placeCentred uses for the mask's upper edge, so t is 0 on the mask's first
    // row. Move the centre in both places, or the chrome bands slide off the digits.
    int top = size * 27 / 50 - text.height / 2;
    float th = static_cast<float>(text.height);
    // Integer division gives 0 at size 48, hence the floor of one pixel; 128 gives 2 and 256 gives
    // 4.
    int outlineWidth = std::max(1, size / 64);
    Gray outline = dilate(letters, outlineWidth);
    // Painted from back to front: glow, dark outline, then the letters over both.
    addGlow(img, outline, std::max(1, size / 16), rgb8(255, 60, 180), 0.9f);
    paintMask(img, outline, 0, 0, rgb8(8, 2, 20));
    Gray light = emboss(blur(letters, std::max(1, size / 80)), 6.0f);
    paintMaskWith(img, letters, 0, 0, [&](int x, int y) {
        float t = static_cast<float>(y - top) / th;
        // White turns to brown between 0.52 and 0.54, a fiftieth of the height, which makes the
        // hard horizon line of chrome.
        Colour c = gradientAt({{0.0f, rgb8(40, 60, 150)}, {0.3f, rgb8(150, 200, 255)}, {0.52f, rgb8(255, 255, 255)},
                               {0.54f, rgb8(90, 50, 30)}, {0.75f, rgb8(230, 140, 60)}, {1.0f, rgb8(255, 230, 160)}},
                              t);
        float l = light.at(x, y);
        // At l = 0.3 the gradient colour keeps its strength (0.85 + 0.15) and gains 0.1 of white;
        // up to 0.2 no white is added.
        return clampColour(c * (0.85f + l * 0.5f) + Colour{1, 1, 1} * std::max(0.0f, l - 0.2f));
    });
    return {img, tile};
}

uint8_t byteOf(float v) { return static_cast<uint8_t>(truncToInt32(std::round(clamp01(v) * 255.0f))); }

struct PngFile {
    std::FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    // Copes with a half-finished start, since each handle may still be null. libpng does not close
    // the file itself.
    ~PngFile() {
        if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
        if (file) std::fclose(file);
    }
};

// 8-bit RGBA, no time stamp: the same bytes on every run.
void writePng(const std::filesystem::path& path, const Icon& icon) {
    int w = icon.picture.width, h = icon.picture.height;
    std::vector<uint8_t> rows(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Colour c = clampColour(icon.picture.at(x, y));
            uint8_t* p = &rows[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = byteOf(c.r), p[1] = byteOf(c.g), p[2] = byteOf(c.b), p[3] = byteOf(icon.alpha.at(x, y));
        }
    PngFile out;
    out.file = std::fopen(path.c_str(), "wb");
    if (!out.file) throw std::runtime_error(path.string() + ": cannot be written");
    out.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (out.png) out.info = png_create_info_struct(out.png);
    if (!out.png || !out.info) throw std::runtime_error(path.string() + ": libpng cannot start");
    // Errors in the libpng calls below jump back here; the throw then unwinds as usual and PngFile
    // cleans up.
    if (setjmp(png_jmpbuf(out.png))) throw std::runtime_error(path.string() + ": PNG cannot be written");
    png_init_io(out.png, out.file);
    png_set_IHDR(out.png, out.info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(out.png, out.info);
    for (int y = 0; y < h; ++y) png_write_row(out.png, &rows[static_cast<size_t>(y) * w * 4]);
    png_write_end(out.png, nullptr);
    // Flushed here because the destructor ignores the result of fclose, and a full disk may show
    // only when buffered bytes go out.
    if (std::fflush(out.file) != 0 || std::ferror(out.file))
        throw std::runtime_error(path.string() + ": cannot be written");
}

}  // namespace

void writeIcons(const std::string& dir) {
    for (int size : iconSizes) {
        std::filesystem::path folder =
            std::filesystem::path(dir) / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
        std::filesystem::create_directories(folder);
        writePng(folder / "seventy.png", drawIcon(size));
    }
}
