// Draws the x-ray views over an enlarged picture: palette strip, mapper grid, wireframe, depth
// greys, the texture with its samples, and the music's pattern rows, in the PC font.
#include "study/views.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/arith.h"
#include "machine/text_screen.h"

namespace {

// Plain red, green, blue bytes in the order of ScreenImage's pixels. drawTexture copies whole rows
// of them with memcpy, so the struct must stay free of padding and other members.
struct Colour {
    uint8_t r, g, b;
};
static_assert(sizeof(Colour) == 3, "a colour is copied as its three bytes");
constexpr Colour white{255, 255, 255}, frontEdge{80, 255, 120}, backEdge{40, 90, 50}, splitEdge{255, 220, 60},
    cutEdge{255, 60, 60}, gridLine{150, 150, 190}, sampleDot{255, 230, 40}, dimText{170, 170, 170};

// A view onto an image owned by the caller: the methods are const yet write its pixels through the
// reference. With sx and sy at 1, screen and canvas pixels are the same, which suits boxes placed
// directly in canvas pixels.
struct Canvas {
    ScreenImage& image;
    double sx, sy;  // canvas pixels per screen pixel
    // Does no range check, so callers cut their coordinates first. Rows follow one another without
    // gaps: on a canvas 1280 wide, (2, 1) is byte 3 * (1280 + 2) = 3846.
    uint8_t* at(int x, int y) const {
        return image.rgb.data() + 3 * (static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x));
    }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < image.width && y < image.height; }
    // Pixels outside the canvas are dropped, which lets text run over an edge without a test in
    // drawText.
    void put(int x, int y, Colour c) const {
        if (!inside(x, y)) return;
        uint8_t* p = at(x, y);
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
    }
};

void fillRect(const Canvas& c, int x0, int y0, int w, int h, Colour colour) {
    // The far edges are worked out before x0 and y0 are raised to 0, otherwise a rectangle cut at
    // the left would keep its full width. With x0 = -2 and w = 5, x1 is 3 and columns 0 to 2 are
    // filled.
    const int x1 = std::min(c.image.width, x0 + w), y1 = std::min(c.image.height, y0 + h);
    x0 = std::max(0, x0);
    y0 = std::max(0, y0);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) c.put(x, y, colour);
}

// Divides the bytes by four instead of painting a solid box, so the picture stays faintly visible
// behind the text: 255 becomes 63. The cut is the same as in fillRect.
void darkenRect(const Canvas& c, int x0, int y0, int w, int h) {
    const int x1 = std::min(c.image.width, x0 + w), y1 = std::min(c.image.height, y0 + h);
    x0 = std::max(0, x0);
    y0 = std::max(0, y0);
    for (int y = y0; y < y1; ++y) {
        uint8_t* p = c.at(x0, y);
        for (int i = 0; i < 3 * (x1 - x0); ++i) p[i] = static_cast<uint8_t>(p[i] / 4);
    }
}

// The outline lies inside the w by h area, so callers who want it around something pass a
// rectangle one pixel larger on each side.
void frameRect(const Canvas& c, int x0, int y0, int w, int h, Colour colour) {
    fillRect(c, x0, y0, w, 1, colour);
    fillRect(c, x0, y0 + h - 1, w, 1, colour);
    fillRect(c, x0, y0, 1, h, colour);
    fillRect(c, x0 + w - 1, y0, 1, h, colour);
}

constexpr int glyphWidth = 8, glyphHeight = textCellHeight;

// Draws from the PC font, with (x, y) as the top left corner of the first glyph. The background is
// left alone, so textBox darkens it beforehand.
void drawText(const Canvas& c, int x, int y, const std::string& text, Colour colour, int scale) {
    const uint8_t* glyphs = textScreenFont().glyphs.data();
    for (size_t i = 0; i < text.size(); ++i) {
        const auto code = static_cast<unsigned char>(text[i]);
        const int left = x + static_cast<int>(i) * glyphWidth * scale;
        // Later characters lie further right still, so the rest of the string can be skipped.
        if (left >= c.image.width) break;
        for (int gy = 0; gy < glyphHeight; ++gy) {
            // A glyph is glyphHeight bytes, one for each row, with the top bit as the leftmost
            // pixel.
            const uint8_t bits = glyphs[code * glyphHeight + gy];
            if (bits == 0) continue;
            for (int gx = 0; gx < glyphWidth; ++gx) {
                if ((bits & (0x80u >> gx)) == 0) continue;
                // Paints one font pixel as a block of scale by scale: at scale 2, k = 3 gives the
                // offset (1, 1).
                for (int k = 0; k < scale * scale; ++k) c.put(left + gx * scale + k % scale, y + gy * scale + k / scale, colour);
            }
        }
    }
}

// Keeps text legible on large pictures; drawOver uses the same limit of 2400 for the key help.
int textScale(const ScreenImage& image) { return image.width >= 2400 ? 2 : 1; }

// Sizes the box by the longest line plus a margin of 4 * scale on all sides, darkens it, then
// writes the lines. Callers that place a box by its size repeat this sum, so a change to the
// margin must reach them too.
void textBox(const Canvas& c, int x, int y, const std::vector<std::string>& lines, int scale, Colour colour = white) {
    if (lines.empty()) return;
    size_t longest = 0;
    for (const std::string& l : lines) longest = std::max(longest, l.size());
    const int pad = 4 * scale;
    darkenRect(c, x, y, 2 * pad + static_cast<int>(longest) * glyphWidth * scale,
               2 * pad + static_cast<int>(lines.size()) * glyphHeight * scale);
    for (size_t i = 0; i < lines.size(); ++i)
        drawText(c, x + pad, y + pad + static_cast<int>(i) * glyphHeight * scale, lines[i], colour, scale);
}

// A line from (x0, y0) to (x1, y1) in canvas pixels, cut to the canvas first (the corners of a
// triangle may lie far beyond the screen).
void drawLine(const Canvas& c, double x0, double y0, double x1, double y1, Colour colour) {
    // The last valid column and row, not the sizes, because the ends of the line are pixel
    // positions.
    const double w = c.image.width - 1, h = c.image.height - 1;
    if (x0 < 0 || y0 < 0 || x1 < 0 || y1 < 0 || x0 > w || x1 > w || y0 > h || y1 > h) {
        // The part of the line kept, as fractions of its length; each canvas edge can only narrow
        // it. From (-10, 5) to (10, 5), the left edge gives p = -20 and q = -10, so t0 becomes 0.5
        // and the line starts at x = 0.
        double t0 = 0, t1 = 1;
        const double dx = x1 - x0, dy = y1 - y0;
        auto clip = [&](double p, double q) {
            // The line runs parallel to this edge: it is either wholly on the inner side or gone,
            // and the division below must not happen.
            if (p == 0) return q >= 0;
            const double r = q / p;
            // A negative p means the line enters across this edge and may raise t0; a positive one
            // means it leaves and may lower t1. Once the two would cross, nothing of the line is
            // on the canvas.
            if (p < 0) {
                if (r > t1) return false;
                t0 = std::max(t0, r);
            } else {
                if (r < t0) return false;
                t1 = std::min(t1, r);
            }
            return true;
        };
        if (!clip(-dx, x0) || !clip(dx, w - x0) || !clip(-dy, y0) || !clip(dy, h - y0)) return;
        // The far end is computed first because both ends are measured from the old x0 and y0,
        // which the next two lines overwrite. The clamps remove rounding errors that could put an
        // end just outside, where the loop below would write past the picture.
        x1 = std::clamp(x0 + t1 * dx, 0.0, w);
        y1 = std::clamp(y0 + t1 * dy, 0.0, h);
        x0 = std::clamp(x0 + t0 * dx, 0.0, w);
        y0 = std::clamp(y0 + t0 * dy, 0.0, h);
    }
    // Both ends now lie on the canvas, and so does every step between them.
    const int ax = static_cast<int>(x0 + 0.5), ay = static_cast<int>(y0 + 0.5);
    const int bx = static_cast<int>(x1 + 0.5), by = static_cast<int>(y1 + 0.5);
    // A fixed-point step along the longer axis, one pixel each (no branch per pixel).
    const int steps = std::max(std::abs(bx - ax), std::abs(by - ay));
    // Steps in 16.16 fixed point; the longer axis moves by exactly one pixel. With both ends on
    // the same pixel steps is 0, the division is skipped and a single dot is drawn.
    const int64_t stepX = steps ? (static_cast<int64_t>(bx - ax) << 16) / steps : 0;
    const int64_t stepY = steps ? (static_cast<int64_t>(by - ay) << 16) / steps : 0;
    int64_t fx = (static_cast<int64_t>(ax) << 16) + 0x8000, fy = (static_cast<int64_t>(ay) << 16) + 0x8000;
    uint8_t* base = c.image.rgb.data();
    const size_t stride = static_cast<size_t>(c.image.width) * 3;
    for (int n = 0; n <= steps; ++n) {
        uint8_t* p = base + static_cast<size_t>(fy >> 16) * stride + 3 * static_cast<size_t>(fx >> 16);
        p[0] = colour.r;
        p[1] = colour.g;
        p[2] = colour.b;
        fx += stepX;
        fy += stepY;
    }
}

// The canvas position of the centre of screen pixel (x, y).
double canvasX(const Canvas& c, double x) { return (x + 0.5) * c.sx; }
double canvasY(const Canvas& c, double y) { return (y + 0.5) * c.sy; }

// True for the modes whose pixels are palette indices; hi-colour VBE and text mode have no such
// index to look up.
bool eightBitScreen(const DisplayState& d) {
    return d.mode == VideoMode::mode13h || (d.mode == VideoMode::vbe && d.bitsPerPixel == 8);
}

// Widens the DAC's 6-bit levels to 8 bits so that 63 becomes 255 and 32 becomes 129. The index
// must be 0 to 255.
Colour dacColour(const DisplayState& d, int index) {
    const uint8_t* e = d.dac.data() + 3 * index;
    return {static_cast<uint8_t>(e[0] * 255 / 63), static_cast<uint8_t>(e[1] * 255 / 63), static_cast<uint8_t>(e[2] * 255 / 63)};
}

// The palette index of screen pixel (x, y) of an 8-bit screen; -1 outside it.
int screenIndex(const DisplayState& d, int x, int y) {
    const bool vga = d.mode == VideoMode::mode13h;
    const int width = vga ? 320 : d.width, height = vga ? 200 : d.height;
    if (x < 0 || y < 0 || x >= width || y >= height) return -1;
    const size_t at = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
    // The memory's size is tested as well as the screen's, so a buffer smaller than the mode calls
    // for yields -1 and not a read past its end.
    if (vga) return at < d.vgaMemory.size() ? d.vgaMemory[at] : -1;
    return at < d.linearFrameBuffer.size() ? d.linearFrameBuffer[at] : -1;
}

// The palette strip along the foot of the canvas: entry i over columns [i W / 256, (i+1) W / 256).
void drawPalette(const Canvas& c, const ViewSources& s, int scale, std::vector<std::string>& notes) {
    // The strip uses the DAC as it is at this moment, from the display and not the inspection
    // record, so this view works before any frame has been sealed.
    const DisplayState& d = *s.display;
    if (!eightBitScreen(d)) {
        notes.emplace_back("palette: this screen is hi-colour; it does not use the DAC");
        return;
    }
    const int height = std::max(8, c.image.height / 24), top = c.image.height - height;
    for (int i = 0; i < 256; ++i) {
        // Both borders come from the same formula, so neighbouring entries meet without gaps even
        // where the width is no multiple of 256. At 1280 an entry is 5 columns wide.
        const int x0 = i * c.image.width / 256, x1 = (i + 1) * c.image.width / 256;
        fillRect(c, x0, top, x1 - x0, height, dacColour(d, i));
    }
    int index = -1;
    const char* where = "";
    if (s.pointerX >= 0 && s.pointerY >= 0) {
        // The pointer is held in screen pixels, while the strip is laid out in canvas pixels.
        const double px = s.pointerX * c.sx, py = s.pointerY * c.sy;
        // The strip covers the foot of the picture, so it is tested first: there the pointer picks
        // an entry, not the hidden screen pixel. On a canvas 1280 wide, px = 640 is entry 128.
        if (py >= top) {
            index = std::clamp(static_cast<int>(px * 256 / c.image.width), 0, 255);
            where = "in the strip";
        } else {
            index = screenIndex(d, static_cast<int>(s.pointerX), static_cast<int>(s.pointerY));
            where = "on the screen";
        }
    }
    std::string line = "palette: the 256 DAC entries, 0 at the left";
    // Stays -1 when the pointer is away or its pixel cannot be read; then the general line is
    // shown and no entry is framed.
    if (index >= 0) {
        const uint8_t* e = d.dac.data() + 3 * index;
        char text[96];
        std::snprintf(text, sizeof text, "palette: index %d %s, red %d green %d blue %d (of 63)", index, where, e[0], e[1], e[2]);
        line = text;
        const int x0 = index * c.image.width / 256, x1 = (index + 1) * c.image.width / 256;
        frameRect(c, x0 - 1, top - 1, x1 - x0 + 2, height + 2, white);
    }
    // Sits directly above the strip: one text line of 16 and two margins of 4 make 24 * scale.
    textBox(c, 0, top - (glyphHeight + 8) * scale, {line}, scale);
}

void drawGrid(const Canvas& c, const ViewSources& s, int scale, std::vector<std::string>& notes) {
    if (!s.frame || !s.frame->mapped) {
        notes.emplace_back("grid: no block mapper draws this scene");
        return;
    }
    const auto& grid = s.frame->grid;
    // Nodes lie 8 screen pixels apart, starting at pixel 4. At an enlargement of 4, node 1 is
    // screen pixel 12 and lands at (12 + 0.5) * 4 = 50.
    auto nodeX = [&](int i) { return canvasX(c, 4 + 8 * i); };
    auto nodeY = [&](int j) { return canvasY(c, 4 + 8 * j); };
    for (int j = 0; j < mapGridRows; ++j) drawLine(c, nodeX(0), nodeY(j), nodeX(mapGridColumns - 1), nodeY(j), gridLine);
    for (int i = 0; i < mapGridColumns; ++i) drawLine(c, nodeX(i), nodeY(0), nodeX(i), nodeY(mapGridRows - 1), gridLine);
    // Half the side of a dot without its centre: at sx = 4 it is 3, which makes a square of 7
    // pixels.
    const int dot = std::max(1, static_cast<int>(c.sx * 0.75));
    for (int j = 0; j < mapGridRows; ++j)
        for (int i = 0; i < mapGridColumns; ++i) {
            const GridPoint& p = grid[static_cast<size_t>(j * mapGridColumns + i)];
            // Red the texture column, green the row, blue the light (8192 = 1.0 gives 128).
            const Colour colour{static_cast<uint8_t>((static_cast<uint32_t>(p.u) >> 16) & 255u),
                                static_cast<uint8_t>((static_cast<uint32_t>(p.v) >> 16) & 255u),
                                static_cast<uint8_t>(std::clamp(p.light / 64, 0, 255))};
            const int x = static_cast<int>(nodeX(i)), y = static_cast<int>(nodeY(j));
            fillRect(c, x - dot, y - dot, 2 * dot + 1, 2 * dot + 1, colour);
        }
    // The node nearest the pointer, or the centre node.
    int ni = mapGridColumns / 2, nj = mapGridRows / 2;
    if (s.pointerX >= 0 && s.pointerY >= 0) {
        // The reverse of nodeX in screen pixels, rounded to the nearest node: a pointer at 30
        // gives 26 / 8 = 3.25, so node 3. The clamp covers the border beyond the outer nodes.
        ni = std::clamp(static_cast<int>(std::lround((s.pointerX - 4) / 8)), 0, mapGridColumns - 1);
        nj = std::clamp(static_cast<int>(std::lround((s.pointerY - 4) / 8)), 0, mapGridRows - 1);
    }
    const GridPoint& p = grid[static_cast<size_t>(nj * mapGridColumns + ni)];
    // Leaves one pixel between dot and frame, so the colour can still be judged: the frame begins
    // dot + 2 from the centre and is 2 * dot + 5 wide.
    frameRect(c, static_cast<int>(nodeX(ni)) - dot - 2, static_cast<int>(nodeY(nj)) - dot - 2, 2 * dot + 5, 2 * dot + 5, white);
    char text[128];
    // u and v are 16.16 fixed point, so dividing by 65536 gives texels; light counts 8192 as 1.
    std::snprintf(text, sizeof text, "grid node %d,%d  u %.2f  v %.2f  light %.3f", ni, nj, p.u / 65536.0, p.v / 65536.0,
                  p.light / 8192.0);
    textBox(c, 0, c.image.height / 2, {text, "dots: red u, green v, blue light"}, scale);
}

void drawWireframe(const Canvas& c, const ViewSources& s, std::vector<std::string>& notes) {
    if (!s.frame || s.frame->depthSource == nullptr) {
        notes.emplace_back("wireframe: no 3D object is drawn in this scene");
        return;
    }
    // Corners go to drawLine uncut, as it cuts lines to the canvas itself. An edge shared by two
    // triangles is drawn twice, so the colour of the later pass wins; that is why the dim back
    // faces come first.
    auto edges = [&](const InspectedTriangle& t, Colour colour) {
        double x[3], y[3];
        for (int k = 0; k < 3; ++k) {
            x[k] = canvasX(c, t.corners[k].px);
            y[k] = canvasY(c, t.corners[k].py);
        }
        drawLine(c, x[0], y[0], x[1], y[1], colour);
        drawLine(c, x[1], y[1], x[2], y[2], colour);
        drawLine(c, x[2], y[2], x[0], y[0], colour);
    };
    // Back faces first and dimmed, then the faces drawn, then where the near plane cut.
    for (const InspectedTriangle& t : s.frame->triangles)
        if (!t.front) edges(t, backEdge);
    for (const InspectedTriangle& t : s.frame->triangles)
        if (t.front) edges(t, t.split ? splitEdge : frontEdge);
    for (const InspectedCut& cut : s.frame->cuts)
        drawLine(c, canvasX(c, cut.x0), canvasY(c, cut.y0), canvasX(c, cut.x1), canvasY(c, cut.y1), cutEdge);
}

void drawDepth(const Canvas& c, const ViewSources& s, std::vector<std::string>& notes) {
    // The drawing below takes the buffer as 320 by 200 entries, so anything under 64000 is treated
    // as no buffer.
    if (!s.frame || s.frame->depth.size() < 64000) {
        notes.emplace_back("depth: no depth buffer is used in this scene");
        return;
    }
    const std::vector<uint32_t>& depth = s.frame->depth;
    // Nearer is brighter: 0 (nothing drawn) black, the protected 0xFFFFFFFF white, the rest
    // spread over 32..240 in the order of their values.
    uint32_t low = 0xFFFFFFFFu, high = 0;
    // The two special values are left out of the range; counting them would squeeze the real
    // depths into a few greys.
    for (uint32_t v : depth)
        if (v != 0 && v != 0xFFFFFFFFu) {
            low = std::min(low, v);
            high = std::max(high, v);
        }
    std::array<uint8_t, 64000> grey;
    // The 1 avoids a division by zero when one depth fills the range, and also when no ordinary
    // value was found and low is still above high.
    const uint64_t span = high > low ? uint64_t{high} - low : 1;
    for (size_t i = 0; i < depth.size() && i < grey.size(); ++i) {
        const uint32_t v = depth[i];
        // The product is taken in 64 bits, since a 32-bit difference times 208 can overflow. With
        // low = 1000 and high = 3000, a depth of 2000 gives 32 + 1000 * 208 / 2000 = 136.
        grey[i] = v == 0 ? 0 : v == 0xFFFFFFFFu ? 255 : static_cast<uint8_t>(32 + (uint64_t{v} - low) * 208 / span);
    }
    // Row by row: a canvas row is made once and copied to the rows that show the same entries.
    const int width = c.image.width;
    std::vector<int> column(static_cast<size_t>(width));
    // The source column of each canvas column is worked out once for all rows. The limit of 319
    // keeps the lookup inside a buffer row when the screen is wider than 320.
    for (int x = 0; x < width; ++x) column[static_cast<size_t>(x)] = std::min(319, static_cast<int>(x / c.sx));
    int lastRow = -1;
    // Points into the canvas at the last row made in full, from which the repeats are copied; the
    // picture is not resized meanwhile, so it stays valid.
    const uint8_t* lastOut = nullptr;
    for (int y = 0; y < c.image.height; ++y) {
        const int row = std::min(199, static_cast<int>(y / c.sy));
        uint8_t* out = c.at(0, y);
        if (row == lastRow) {
            std::memcpy(out, lastOut, static_cast<size_t>(width) * 3);
            continue;
        }
        const uint8_t* from = grey.data() + row * 320;
        for (int x = 0; x < width; ++x) {
            const uint8_t g = from[column[static_cast<size_t>(x)]];
            out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = g;
        }
        lastRow = row;
        lastOut = out;
    }
}

// The texture in a square panel at the top right, with where this frame samples it.
void drawTexture(const Canvas& c, const ViewSources& s, int scale, std::vector<std::string>& notes) {
    const FrameInspection* f = s.frame;
    InspectedTexture texture;
    int chosen = -1;
    // The block mapper's texture comes first, even if the frame has triangle textures too.
    // `chosen` then stays -1, which later selects the grid's sample points instead of triangle
    // edges.
    if (f && f->mapped && f->mapTexture) {
        texture.indexed = f->mapTexture;
    } else if (f && !f->textures.empty()) {
        // The texture of the most faces drawn.
        std::vector<int> faces(f->textures.size());
        for (const InspectedTriangle& t : f->triangles)
            if (t.front && t.texture < faces.size()) ++faces[t.texture];
        // On a tie max_element returns the first, so the lower texture number wins; if no front
        // face uses a listed texture, that is texture 0.
        chosen = static_cast<int>(std::max_element(faces.begin(), faces.end()) - faces.begin());
        texture = f->textures[static_cast<size_t>(chosen)];
    } else {
        notes.emplace_back("texture: no texture is sampled in this scene");
        return;
    }
    // Bounded by height and width so that the panel leaves most of the picture free: 1280x800
    // gives the smallest of 512, 360 and 512, so 360.
    const int size = std::min({512, c.image.height * 9 / 20, c.image.width * 2 / 5});
    const int left = c.image.width - size - 8, top = 8;
    if (size < 16) return;
    const DisplayState& d = *s.display;
    std::vector<int> column(static_cast<size_t>(size));
    // Spreads 256 texels over the panel, repeating or skipping some: at size 360, column 359 shows
    // texel 359 * 256 / 360 = 255.
    for (int x = 0; x < size; ++x) column[static_cast<size_t>(x)] = x * 256 / size;
    // One panel row made for each texture row, copied to the panel rows that show it again.
    std::array<Colour, 256> rowColours;
    std::vector<uint8_t> line(static_cast<size_t>(size) * 3);
    int lastRow = -1;
    for (int y = 0; y < size && top + y < c.image.height; ++y) {
        const int row = y * 256 / size;
        // Colours are converted again only when the texture row changes, as an enlarged panel
        // shows many rows more than once.
        if (row != lastRow) {
            for (int u = 0; u < 256; ++u) {
                const int at = row * 256 + u;
                if (texture.hiColor) {
                    // A hi-colour texel holds 5 bits of red, 6 of green and 5 of blue, each spread
                    // to 0 to 255.
                    const uint32_t p = texture.hiColor[at];
                    rowColours[static_cast<size_t>(u)] = {static_cast<uint8_t>((p >> 11) * 255 / 31),
                                                          static_cast<uint8_t>(((p >> 5) & 63u) * 255 / 63),
                                                          static_cast<uint8_t>((p & 31u) * 255 / 31)};
                } else {
                    // Indexed texels take their colours from the current DAC, so the panel follows
                    // palette changes even while the recorded frame stays the same.
                    rowColours[static_cast<size_t>(u)] = dacColour(d, texture.indexed[at]);
                }
            }
            for (int x = 0; x < size; ++x)
                std::memcpy(line.data() + 3 * x, &rowColours[static_cast<size_t>(column[static_cast<size_t>(x)])], 3);
            lastRow = row;
        }
        // Copies a whole row without a cut at the sides. That holds because the panel takes at
        // most two fifths of the width and ends 8 pixels before the right edge.
        std::memcpy(c.at(left, top + y), line.data(), line.size());
    }
    // Panel pixels per texel, so the samples line up with the texture drawn above.
    const double k = size / 256.0;
    auto put = [&](double u, double v) {
        const int x = left + static_cast<int>(u * k), y = top + static_cast<int>(v * k);
        if (x >= left && y >= top && x < left + size && y < top + size) fillRect(c, x - 1, y - 1, 3, 3, sampleDot);
    };
    std::string label;
    if (chosen < 0) {
        // The whole part wraps at 256 as the texture repeats, and the fraction is added back
        // unchanged: a u of 258.5 is marked at 2.5.
        for (const GridPoint& p : f->grid)
            put(((static_cast<uint32_t>(p.u) >> 16) & 255u) + (p.u & 0xFFFF) / 65536.0,
                ((static_cast<uint32_t>(p.v) >> 16) & 255u) + (p.v & 0xFFFF) / 65536.0);
        label = "texture: the mapper's; dots where the rays sample it";
    } else {
        // Each face drawn with this texture, at its place in the texture (wrapped at 256).
        const Canvas panel{c.image, 1, 1};
        for (const InspectedTriangle& t : f->triangles) {
            if (!t.front || t.texture != chosen) continue;
            // Wraps the first corner only and places the others relative to it. Wrapping each by
            // itself would tear faces that cross the texture's edge: corners at 506 and 518 become
            // 250 and 262, not 250 and 6.
            const double u0 = t.corners[0].u & 255, v0 = t.corners[0].v & 255;
            for (int e = 0; e < 3; ++e) {
                const ScreenVertex& a = t.corners[e];
                const ScreenVertex& b = t.corners[(e + 1) % 3];
                const double au = u0 + (a.u - t.corners[0].u), av = v0 + (a.v - t.corners[0].v);
                const double bu = u0 + (b.u - t.corners[0].u), bv = v0 + (b.v - t.corners[0].v);
                // What runs past the texture is pressed onto the panel's border, so the 262 above
                // is drawn at 255.99 and no line leaves the panel.
                auto clampU = [&](double u) { return left + std::clamp(u, 0.0, 255.99) * k; };
                auto clampV = [&](double v) { return top + std::clamp(v, 0.0, 255.99) * k; };
                drawLine(panel, clampU(au), clampV(av), clampU(bu), clampV(bv), sampleDot);
            }
        }
        char text[96];
        std::snprintf(text, sizeof text, "texture %d of %zu: the faces drawn with it", chosen + 1, f->textures.size());
        label = text;
    }
    frameRect(c, left - 1, top - 1, size + 2, size + 2, white);
    // The width textBox will give the label. It may be wider than the panel, and the box is then
    // moved left to end at the canvas edge.
    const int labelWidth = (static_cast<int>(label.size()) * glyphWidth + 8) * scale;
    textBox(c, std::max(0, std::min(left, c.image.width - labelWidth)), top + size + 2, {label}, scale);
}

// The high four bits are the octave and the low four the semitone: 0x45 reads F-4. The values 255
// and 254 have their own signs and must be tested before the semitone. All results are three
// characters, which keeps the columns straight.
std::string noteName(uint8_t note) {
    static const char* names[] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
    if (note == 255) return "...";
    if (note == 254) return "^^^";
    if ((note & 15) >= 12) return "???";
    return std::string(names[note & 15]) + static_cast<char>('0' + (note >> 4) % 10);
}

// Fits a cell into `width` characters by leaving fields out: all four need 3 + 2 + 2 + 3 and three
// spaces, 13 in all; without the volume it is 10; below that just the note remains.
std::string cellText(const PatternCell& cell, int width) {
    char text[24];
    char instrument[4] = "..", volume[4] = "..", effect[5] = "...";
    // Zero means no instrument and keeps the dots, as does a volume of 255. The remainder by 100
    // holds the field to two digits.
    if (cell.instrument) std::snprintf(instrument, sizeof instrument, "%02d", cell.instrument % 100);
    if (cell.volume != 255) std::snprintf(volume, sizeof volume, "%02d", cell.volume % 100);
    // Commands 1 to 26 are shown as the letters A to Z, since '@' comes just before 'A', with the
    // parameter in hex: command 4 with 0x0F reads D0F.
    if (cell.command) std::snprintf(effect, sizeof effect, "%c%02X", cell.command <= 26 ? '@' + cell.command : '?', cell.info);
    if (width >= 13)
        std::snprintf(text, sizeof text, "%s %s %s %s", noteName(cell.note).c_str(), instrument, volume, effect);
    else if (width >= 10)
        std::snprintf(text, sizeof text, "%s %s %s", noteName(cell.note).c_str(), instrument, effect);
    else
        std::snprintf(text, sizeof text, "%s", noteName(cell.note).c_str());
    return text;
}

// The status line comes from s.status and is shown even without a module; the pattern rows need
// the module, and its absence goes to the notes.
void drawMusic(const Canvas& c, const ViewSources& s, int scale, std::vector<std::string>& notes) {
    const MusicStatus& st = s.status;
    char head[128];
    std::snprintf(head, sizeof head, "order %d  pattern %d  row %d  sync %d (read by the show)  loops %d",
                  static_cast<int>(st.position), static_cast<int>(st.pattern), static_cast<int>(st.row),
                  static_cast<int>(st.syncInfo), static_cast<int>(st.songLoopCount));
    std::vector<std::string> lines = {head};
    if (!s.module) {
        notes.push_back("music: " + (s.moduleNote.empty() ? std::string("no module") : s.moduleNote));
    } else {
        // Characters that fit across, less two for the box's margins: 1280 pixels at scale 1 give
        // 158.
        const int columns = c.image.width / (glyphWidth * scale) - 2;
        const int channels = std::max(1, s.module->channels);
        // Each channel's cell: note, instrument, volume and command; without the volume; the note.
        int width = 4;
        // Tries the widest cells first; the 3 is the row number and its mark. With 158 columns, 11
        // channels fit at 14 characters and 14 channels at 11; beyond that the cells shrink to the
        // note.
        for (int w : {14, 11})
            if (3 + channels * w <= columns) {
                width = w;
                break;
            }
        // If even the narrow cells do not all fit, the last channels are left out, but at least
        // one is shown.
        const int shown = std::max(1, std::min(channels, (columns - 3) / width));
        std::string header = "   ";
        for (int ch = 0; ch < shown; ++ch) {
            char label[16];
            if (width >= 8)
                std::snprintf(label, sizeof label, "ch%-*d", width - 2, ch + 1);
            else
                std::snprintf(label, sizeof label, "%-*d", width, ch + 1);
            header += label;
        }
        lines.push_back(header);
        // The position may name a pattern the module does not have; its rows are then drawn from
        // default cells instead of being read out of range.
        const bool known = st.pattern >= 0 && static_cast<size_t>(st.pattern) < s.module->patterns.size();
        // Nine rows with the playing one in the middle. After the status line and the header it is
        // lines[6], the line that is drawn again in colour at the end, so any line added above the
        // rows must move that index.
        for (int r = st.row - 4; r <= st.row + 4; ++r) {
            char number[8];
            std::snprintf(number, sizeof number, "%02d%c", r & 63, r == st.row ? '>' : ' ');
            std::string line = number;
            // Rows before or after the pattern become blank lines and are not left out, so the box
            // keeps its height and the playing row its place.
            if (r < 0 || r > 63) {
                lines.emplace_back("");
                continue;
            }
            for (int ch = 0; ch < shown; ++ch) {
                PatternCell cell;
                if (known && !s.module->patterns[static_cast<size_t>(st.pattern)].empty())
                    cell = s.module->patterns[static_cast<size_t>(st.pattern)][static_cast<size_t>(r * patternChannels + ch)];
                std::string text = cellText(cell, width - 1);
                text.resize(static_cast<size_t>(width), ' ');
                line += text;
            }
            lines.push_back(line);
        }
    }
    // Must equal the height textBox works out, because the coloured row is placed from it.
    const int height = static_cast<int>(lines.size()) * glyphHeight * scale + 8 * scale;
    // The height of the palette strip and its text line, kept free whether or not that view is on,
    // so the two do not overlap and the music box does not jump when the palette is switched.
    const int paletteBand = std::max(8, c.image.height / 24) + (glyphHeight + 8) * scale;
    textBox(c, 0, std::max(0, c.image.height - paletteBand - height), lines, scale);
    // The playing row in the colour of the drawn faces.
    if (s.module && lines.size() > 6)
        drawText(c, 4 * scale, std::max(0, c.image.height - paletteBand - height) + 4 * scale + 6 * glyphHeight * scale,
                 lines[6], frontEdge, scale);
}

}  // namespace

// The names are also the words parseViewList accepts, so changing one changes the option's
// spelling. A value without a case gives an empty string.
const char* viewName(View v) {
    switch (v) {
        case View::palette: return "palette";
        case View::grid: return "grid";
        case View::wireframe: return "wireframe";
        case View::depth: return "depth";
        case View::texture: return "texture";
        case View::music: return "music";
    }
    return "";
}

bool parseViewList(const std::string& text, ViewSet& views) {
    // Collected apart from `views`, so a list with an unknown name returns false and leaves the
    // caller's set as it was. A name given twice does no harm, as its bit is simply set again.
    ViewSet chosen = 0;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        // Names must match exactly, without spaces: "grid,depth" sets two bits, while "grid,
        // depth" fails at " depth".
        const std::string name = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        bool known = false;
        for (int n = 1; n <= viewCount; ++n)
            if (name == viewName(static_cast<View>(n))) {
                chosen |= viewBit(static_cast<View>(n));
                known = true;
            }
        if (!known) return false;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    views = chosen;
    return true;
}

int viewEnlargement(int width, int wanted) {
    if (width <= 0) return 1;
    // Rounds up, so the picture is at least as wide as wanted: 320 for 1280 gives 4, and 640 for
    // 1000 gives 2, a picture 1280 wide. The result is never below 1, so pictures are not shrunk.
    return std::max(1, (wanted + width - 1) / width);
}

// Repeats whole pixels without smoothing. `canvas` must be another image than `screen`, as it is
// resized before the source is read.
void enlargePicture(const ScreenImage& screen, int factor, ScreenImage& canvas) {
    factor = std::max(1, factor);
    canvas.width = screen.width * factor;
    canvas.height = screen.height * factor;
    canvas.rgb.resize(static_cast<size_t>(canvas.width) * static_cast<size_t>(canvas.height) * 3);
    const size_t rowBytes = static_cast<size_t>(canvas.width) * 3;
    for (int y = 0; y < screen.height; ++y) {
        const uint8_t* from = screen.rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(screen.width) * 3;
        uint8_t* out = canvas.rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(factor) * rowBytes;
        // Makes the first canvas row of each screen row pixel by pixel; the other factor - 1 rows
        // are copies of it.
        for (int x = 0; x < screen.width; ++x)
            for (int k = 0; k < factor; ++k) std::memcpy(out + 3 * (static_cast<size_t>(x) * factor + k), from + 3 * x, 3);
        for (int k = 1; k < factor; ++k) std::memcpy(out + k * rowBytes, out, rowBytes);
    }
}

// Draws the chosen views in a fixed order, from those that cover the picture to the panels and
// boxes on top. Views that have nothing to show add a line to `notes` instead, and these are drawn
// last in one box.
void drawViews(ScreenImage& canvas, int screenWidth, int screenHeight, ViewSet views, const ViewSources& sources) {
    if (views == 0 || canvas.width <= 0 || canvas.height <= 0 || screenWidth <= 0 || screenHeight <= 0 || !sources.display)
        return;
    const Canvas c{canvas, static_cast<double>(canvas.width) / screenWidth, static_cast<double>(canvas.height) / screenHeight};
    const int scale = textScale(canvas);
    std::vector<std::string> notes;
    // Switched on while paused: the record is made by the next frame the show draws.
    const ViewSet fromRecord = viewBit(View::grid) | viewBit(View::wireframe) | viewBit(View::depth) | viewBit(View::texture);
    // Without a sealed frame the four views that read it are taken out of the set, so one note
    // replaces four. Music and palette need no record and are still drawn.
    if (!sources.frame && (views & fromRecord)) {
        notes.emplace_back("grid, wireframe, depth, texture: shown from the next frame drawn");
        views = static_cast<ViewSet>(views & ~fromRecord);
    }
    // The depth greys replace the picture; the rest is drawn over it.
    if (views & viewBit(View::depth)) drawDepth(c, sources, notes);
    // Grid and wireframe come after the depth greys, which overwrite the whole canvas, and before
    // the panels, whose text would otherwise be crossed by lines.
    if (views & viewBit(View::grid)) drawGrid(c, sources, scale, notes);
    if (views & viewBit(View::wireframe)) drawWireframe(c, sources, notes);
    if (views & viewBit(View::texture)) drawTexture(c, sources, scale, notes);
    if (views & viewBit(View::music)) drawMusic(c, sources, scale, notes);
    if (views & viewBit(View::palette)) drawPalette(c, sources, scale, notes);
    if (!notes.empty()) {
        size_t longest = 0;
        for (const std::string& n : notes) longest = std::max(longest, n.size());
        // The same width as textBox uses, margins included, so the box can be centred; a box wider
        // than the canvas starts at column 0.
        const int width = static_cast<int>(longest) * glyphWidth * scale + 8 * scale;
        textBox(c, std::max(0, (canvas.width - width) / 2), canvas.height / 3, notes, scale, dimText);
    }
}

void drawFontBox(ScreenImage& canvas, int x, int y, const std::vector<std::string>& lines, int scale) {
    // The position is already in canvas pixels, so the canvas gets a scale of 1. A text scale
    // below 1 is raised to 1, since 0 would draw no glyphs.
    textBox(Canvas{canvas, 1, 1}, x, y, lines, std::max(1, scale));
}
