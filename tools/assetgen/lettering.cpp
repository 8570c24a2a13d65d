// Anti-aliased lettering with FreeType and the DejaVu fonts, as coverage masks.
#include "lettering.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "base/arith.h"

namespace {

// Turns text into coverage masks, using font files at fixed system paths. renderText does the
// groundwork: it opens a face, lays out and renders the glyphs, then merges them into one mask.
// renderTextFitting calls it again and again to search for a size, and renderTextForScreen runs
// that search on an enlarged box before shrinking the result. No face is kept between calls, so
// each step of the search loads the font anew.
const char* fontFile(Font font) {
    switch (font) {
        case Font::sans: return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
        case Font::serifBold: return "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf";
        case Font::monoBold: return "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";
        case Font::sansBold: break;
    }
    return "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
}

struct FreeTypeFace {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FreeTypeFace(Font font, int pixelSize) {
        const char* file = fontFile(font);
        if (FT_Init_FreeType(&library)) throw std::runtime_error("FreeType cannot be initialised");
        if (FT_New_Face(library, file, 0, &face))
            throw std::runtime_error(std::string(file) + ": font cannot be loaded (install fonts-dejavu-core)");
        if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize)))
            throw std::runtime_error(std::string(file) + ": size cannot be set");
    }
    // The face belongs to the library, so it goes first.
    ~FreeTypeFace() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
    FreeTypeFace(const FreeTypeFace&) = delete;
    FreeTypeFace& operator=(const FreeTypeFace&) = delete;
};

}  // namespace

Gray renderText(const std::string& text, Font font, int pixelSize, int padding, float tracking) {
    FreeTypeFace ft(font, pixelSize);
    FT_Face face = ft.face;
    // First pass: extent of the laid-out glyphs (26.6 pen positions).
    struct Placed {
        int x, y, w, h, pitch;
        std::vector<uint8_t> bits;
    };
    // FreeType reuses one glyph slot for every load, so each bitmap is copied before the next
    // character.
    std::vector<Placed> glyphs;
    long pen = 0;
    FT_UInt previous = 0;
    int minX = 1 << 30, minY = 1 << 30, maxX = -(1 << 30), maxY = -(1 << 30);
    // Takes one byte as one character code, so a UTF-8 character of two bytes is looked up as two
    // characters.
    for (unsigned char ch : text) {
        FT_UInt index = FT_Get_Char_Index(face, ch);
        // Index 0 means the font lacks the character; such a glyph takes no part in kerning.
        if (previous && index && FT_HAS_KERNING(face)) {
            FT_Vector k;
            FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &k);
            pen += k.x;
        }
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) || FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL))
            throw std::runtime_error(std::string(fontFile(font)) + ": glyph cannot be rendered");
        FT_GlyphSlot g = face->glyph;
        Placed p;
        p.x = static_cast<int>(pen >> 6) + g->bitmap_left;
        // bitmap_top counts upwards from the baseline while mask rows count downwards: a top 12
        // pixels above it gives y = -12.
        p.y = -g->bitmap_top;
        p.w = static_cast<int>(g->bitmap.width);
        p.h = static_cast<int>(g->bitmap.rows);
        p.pitch = g->bitmap.pitch;
        p.bits.assign(g->bitmap.buffer, g->bitmap.buffer + static_cast<size_t>(std::abs(p.pitch)) * p.h);
        // A space has no bitmap; it moves the pen but must not stretch the extent.
        if (p.w > 0 && p.h > 0) {
            minX = std::min(minX, p.x);
            minY = std::min(minY, p.y);
            maxX = std::max(maxX, p.x + p.w);
            maxY = std::max(maxY, p.y + p.h);
        }
        // Tracking is a fraction of the em in 1/64 pixels: 0.02 at 107 pixels adds 136 units, a
        // little over 2 pixels.
        pen += g->advance.x + static_cast<long>(tracking * 64.0f * static_cast<float>(pixelSize));
        previous = index;
        glyphs.push_back(std::move(p));
    }
    // Empty text or only spaces leaves the extent at its starting values; padding 4 then gives a 9
    // x 9 mask.
    if (maxX <= minX) return Gray(2 * padding + 1, 2 * padding + 1);
    Gray out(maxX - minX + 2 * padding, maxY - minY + 2 * padding);
    for (const Placed& p : glyphs)
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) {
                float v = static_cast<float>(p.bits[static_cast<size_t>(y) * std::abs(p.pitch) + x]) / 255.0f;
                float& dst = out.at(p.x - minX + padding + x, p.y - minY + padding + y);
                // Glyph boxes can overlap, after kerning for instance; the maximum stops an empty
                // corner from wiping out its neighbour's ink.
                dst = std::max(dst, v);
            }
    return out;
}

Gray renderTextFitting(const std::string& text, Font font, int maxWidth, int maxHeight, int padding, float tracking) {
    int lo = 4, hi = 400;
    // The smallest size is the fallback, returned even when it exceeds the box.
    Gray best = renderText(text, font, lo, padding, tracking);
    while (lo < hi) {
        // Rounds up so the search ends: with lo = 4 and hi = 5, rounding down would try 4 for
        // ever.
        int mid = (lo + hi + 1) / 2;
        Gray g = renderText(text, font, mid, padding, tracking);
        if (g.width <= maxWidth && g.height <= maxHeight) {
            lo = mid;
            best = std::move(g);
        } else {
            hi = mid - 1;
        }
    }
    return best;
}

Gray placeCentred(const Gray& mask, int w, int h, int cx, int cy) {
    Gray out(w, h);
    int ox = cx - mask.width / 2, oy = cy - mask.height / 2;
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x) {
            int px = ox + x, py = oy + y;
            // Parts of the mask that fall outside the new picture are cut off.
            if (px >= 0 && py >= 0 && px < w && py < h) out.at(px, py) = mask.at(x, y);
        }
    return out;
}

Gray renderTextForScreen(const std::string& text, Font font, int maxWidth, int maxHeight, bool tallPixels,
                         float tracking) {
    // Shape on a square grid, 4x oversampled; then squeeze the height by 1/1.2 for tall pixels.
    float squeeze = tallPixels ? 1.0f / 1.2f : 1.0f;
    // For tall pixels a height of 200 becomes a search box about 960 high (200 * 4 * 1.2), which
    // the squeeze below brings back to 200. The padding of 4 shrinks to about one pixel.
    Gray big = renderTextFitting(text, font, maxWidth * 4, truncToInt32(static_cast<float>(maxHeight) * 4 / squeeze),
                                 4, tracking);
    int w = std::max(1, big.width / 4);
    int h = std::max(1, truncToInt32(std::round(static_cast<float>(big.height) / 4 * squeeze)));
    return resize(big, w, h);
}
