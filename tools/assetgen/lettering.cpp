// Anti-aliased lettering from the DejaVu fonts' outlines (read with FreeType), as coverage masks.
#include "lettering.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <stdexcept>

#include "base/arith.h"
#include "outline_fill.h"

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
    explicit FreeTypeFace(Font font) {
        const char* file = fontFile(font);
        if (FT_Init_FreeType(&library)) throw std::runtime_error("FreeType cannot be initialised");
        if (FT_New_Face(library, file, 0, &face))
            throw std::runtime_error(std::string(file) + ": font cannot be loaded (install fonts-dejavu-core)");
        if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0)
            throw std::runtime_error(std::string(file) + ": not an outline font");
    }
    ~FreeTypeFace() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
    FreeTypeFace(const FreeTypeFace&) = delete;
    FreeTypeFace& operator=(const FreeTypeFace&) = delete;
};

// Font units (doubled, so that the midpoint of two points is whole) to 24.8 pixels at the
// size: everything past the font file's own integers is computed here, never by FreeType.
struct FontScale {
    int64_t pixelSize, unitsPerEm;
    int64_t x(int64_t doubledUnits) const { return roundDiv(doubledUnits * pixelSize * outlineOne, 2 * unitsPerEm); }
    // Font units grow upward, the mask's rows downward.
    int64_t y(int64_t doubledUnits) const { return roundDiv(-doubledUnits * pixelSize * outlineOne, 2 * unitsPerEm); }
};

// One glyph's contours at pen position `pen` (font units), walked as TrueType and CFF store
// them: on-curve points, conic controls (two in a row imply the on-curve point between) and
// pairs of cubic controls.
Outline glyphOutline(const FT_Outline& source, int64_t pen, const FontScale& scale) {
    Outline outline;
    int first = 0;
    for (int c = 0; c < source.n_contours; ++c) {
        const int last = source.contours[c];
        const int n = last - first + 1;
        if (n <= 0) break;
        struct Point {
            int64_t x, y;  // doubled font units
            char tag;
        };
        auto at = [&](int i) {
            const FT_Vector& v = source.points[first + i];
            return Point{2 * (pen + v.x), 2 * v.y, static_cast<char>(FT_CURVE_TAG(source.tags[first + i]))};
        };
        auto place = [&](const Point& p) { return OutlinePoint{scale.x(p.x), scale.y(p.y)}; };
        auto mid = [](const Point& a, const Point& b) { return Point{(a.x + b.x) / 2, (a.y + b.y) / 2, FT_CURVE_TAG_ON}; };
        // Start at an on-curve point: the first, else the last, else the one implied between them.
        Point start = at(0);
        int from = 1, to = n;  // the points that follow the start, then back to it
        if (start.tag != FT_CURVE_TAG_ON) {
            const Point end = at(n - 1);
            if (end.tag == FT_CURVE_TAG_ON) {
                start = end, from = 0, to = n - 1;
            } else {
                start = mid(end, start), from = 0, to = n;
            }
        }
        outlineMoveTo(outline, place(start));
        std::vector<Point> controls;
        for (int i = from; i <= to; ++i) {
            const Point p = i == to ? start : at(i);
            if (p.tag == FT_CURVE_TAG_CONIC) {
                if (!controls.empty() && controls.back().tag == FT_CURVE_TAG_CONIC) {
                    outlineConicTo(outline, place(controls.back()), place(mid(controls.back(), p)));
                    controls.clear();
                }
                controls.push_back(p);
            } else if (p.tag == FT_CURVE_TAG_CUBIC) {
                controls.push_back(p);
            } else {
                if (controls.size() == 1 && controls[0].tag == FT_CURVE_TAG_CONIC)
                    outlineConicTo(outline, place(controls[0]), place(p));
                else if (controls.size() == 2)
                    outlineCubicTo(outline, place(controls[0]), place(controls[1]), place(p));
                else
                    outlineLineTo(outline, place(p));
                controls.clear();
            }
        }
        first = last + 1;
    }
    return outline;
}

}  // namespace

Gray renderText(const std::string& text, Font font, int pixelSize, int padding, float tracking) {
    FreeTypeFace ft(font);
    FT_Face face = ft.face;
    const FontScale scale{pixelSize, face->units_per_EM};
    // The glyphs are laid out and filled in font units from the file: no hinting, no bitmaps,
    // none of FreeType's scaling or rendering, so the pixels do not depend on its version.
    const int64_t trackingUnits = truncToInt32(std::round(static_cast<double>(tracking) * face->units_per_EM));
    struct Placed {
        PixelBox box;
        std::vector<float> mask;  // box.width x box.height
    };
    std::vector<Placed> glyphs;
    int64_t pen = 0;
    FT_UInt previous = 0;
    int minX = 1 << 30, minY = 1 << 30, maxX = -(1 << 30), maxY = -(1 << 30);
    for (unsigned char ch : text) {
        FT_UInt index = FT_Get_Char_Index(face, ch);
        if (previous && index && FT_HAS_KERNING(face)) {
            FT_Vector k;
            if (FT_Get_Kerning(face, previous, index, FT_KERNING_UNSCALED, &k) == 0) pen += k.x;
        }
        if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) ||
            face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
            throw std::runtime_error(std::string(fontFile(font)) + ": glyph cannot be loaded as an outline");
        const Outline outline = glyphOutline(face->glyph->outline, pen, scale);
        const PixelBox box = outlineBounds(outline);
        if (box.width > 0 && box.height > 0) {
            minX = std::min(minX, box.x);
            minY = std::min(minY, box.y);
            maxX = std::max(maxX, box.x + box.width);
            maxY = std::max(maxY, box.y + box.height);
            glyphs.push_back({box, fillOutline(outline, box.x, box.y, box.width, box.height)});
        }
        pen += face->glyph->metrics.horiAdvance + trackingUnits;  // font units under FT_LOAD_NO_SCALE
        previous = index;
    }
    if (maxX <= minX) return Gray(2 * padding + 1, 2 * padding + 1);
    Gray out(maxX - minX + 2 * padding, maxY - minY + 2 * padding);
    for (const Placed& p : glyphs)
        for (int y = 0; y < p.box.height; ++y)
            for (int x = 0; x < p.box.width; ++x) {
                float& dst = out.at(p.box.x - minX + padding + x, p.box.y - minY + padding + y);
                dst = std::max(dst, p.mask[static_cast<size_t>(y) * static_cast<size_t>(p.box.width) + static_cast<size_t>(x)]);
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
