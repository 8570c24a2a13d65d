// Tests of the five fillers: coverage rules, clipping, depth rules, texture wrap, pixel operations.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine3d/fillers.h"

namespace {

// Draws small hand-made triangles with each filler and inspects the frames and the depth buffer
// afterwards. A Target holds everything a filler reads or writes, prefilled with marker values so
// that drawn pixels can be told apart; textures, light and stored depths have to be set before its
// fill call. Some tests expect literal pixels, some draw a triangle twice, shifted or with another
// width, and compare the two Targets. The last two tests draw one-row triangles and compare them
// with SpanModel, which recomputes the span one pixel at a time on a second Target with the same
// starting contents.
enum class Kind { textured, texturedLit, texturedIndexed, gouraud, silhouette };
const Kind allKinds[] = {Kind::textured, Kind::texturedLit, Kind::texturedIndexed, Kind::gouraud, Kind::silhouette};
// The names are indexed by the enum's value, so both lists must keep the same order.
const char* nameOf(Kind k) {
    const char* names[] = {"fillTextured", "fillTexturedLit", "fillTexturedIndexed", "fillGouraud", "fillSilhouette"};
    return names[static_cast<int>(k)];
}

// The defaults suit tests of coverage alone: depth 1000 passes against a cleared buffer, and full
// intensity keeps lit pixels different from the marker colour.
ScreenVertex corner(int32_t px, int32_t py, int32_t invDepth = 1000, int32_t u = 0, int32_t v = 0,
                    int32_t intensity = 255) {
    return {px, py, 0, invDepth, u, v, intensity};
}

// The markers 0x1234 and 200 differ from what the default textures and light produce, and a stored
// depth of 0 lets any nonzero incoming depth pass. All buffers have 320 pixels per row, also when
// a smaller width is passed to fill.
struct Target {
    std::vector<Rgb565> frame16 = std::vector<Rgb565>(framePixels, 0x1234);
    std::vector<uint8_t> frame8 = std::vector<uint8_t>(framePixels, 200);
    std::vector<uint32_t> depth = std::vector<uint32_t>(framePixels, 0);
    std::vector<Rgb565> texture16 = std::vector<Rgb565>(65536, 0xFFFF);
    std::vector<uint8_t> texture8 = std::vector<uint8_t>(65536, 9);
    LightSource light{0, 0, 32767, 255, 255, 255};

    void fill(Kind k, const ScreenVertex* c, int32_t w = 320, int32_t h = 200, uint8_t additive = 0) {
        switch (k) {
            case Kind::textured: fillTextured(texture16.data(), frame16.data(), depth.data(), c, additive, w, h); break;
            case Kind::texturedLit: fillTexturedLit(texture16.data(), frame16.data(), depth.data(), c, light, w, h); break;
            case Kind::texturedIndexed: fillTexturedIndexed(texture8.data(), frame8.data(), depth.data(), c, w, h); break;
            case Kind::gouraud: fillGouraud(frame16.data(), depth.data(), c, light, w, h); break;
            case Kind::silhouette: fillSilhouette(frame8.data(), c, w, h); break;
        }
    }
    // Depth is checked as well because a drawn colour can equal the marker: in the address
    // texture, column 0x34 of row 0x12 is 0x1234. Tests that prefill the depth buffer cannot use
    // this as a sign of drawing, since any nonzero depth counts as touched.
    bool touched(int i) const { return frame16[i] != 0x1234 || frame8[i] != 200 || depth[i] != 0; }
    int touchedCount() const {
        int n = 0;
        for (int i = 0; i < framePixels; ++i) n += touched(i);
        return n;
    }
};

// Encodes the texel address in each texel: column u in bits 0..7, row v in bits 8..15.
void addressTexture(Target& t) {
    for (int i = 0; i < 65536; ++i) t.texture16[i] = static_cast<Rgb565>(i);
}

}  // namespace

TEST(EngineFillers, FiftyFivePixelTriangleAndBackFace) {
    for (Kind k : allKinds) {
        SCOPED_TRACE(nameOf(k));
        Target t;
        // The right and bottom edges are exclusive: row 10 gets columns 10 to 19, row 19 only
        // column 10, and 10 + 9 + ... + 1 makes 55 pixels.
        const ScreenVertex front[3] = {corner(10, 10), corner(20, 10), corner(10, 20)};
        t.fill(k, front);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                const bool inside = y >= 10 && y <= 19 && x >= 10 && x <= 19 - (y - 10);
                ASSERT_EQ(t.touched(y * 320 + x), inside) << "column " << x << " row " << y;
            }
        EXPECT_EQ(t.touchedCount(), 55);
        // Silhouettes neither test nor write depth.
        EXPECT_EQ(t.depth[15 * 320 + 12], k == Kind::silhouette ? 0u : 1000u);

        // The right end rounds: the edge from (10, 0) to (110, 150) steps by 43690 (2/3 truncated)
        // and lies 2/65536 short of column 12 on row 3, which still counts as 12.
        Target rounding;
        const ScreenVertex slanted[3] = {corner(10, 0), corner(110, 150), corner(10, 150)};
        rounding.fill(k, slanted);
        EXPECT_TRUE(rounding.touched(3 * 320 + 11));
        EXPECT_FALSE(rounding.touched(3 * 320 + 12));
        EXPECT_FALSE(rounding.touched(150 * 320 + 20));  // the row of B is not drawn

        Target back;
        // The same corners with the last two exchanged turn the other way round, which makes this
        // a back face.
        const ScreenVertex reversed[3] = {corner(10, 10), corner(10, 20), corner(20, 10)};
        back.fill(k, reversed);
        EXPECT_EQ(back.touchedCount(), 0);
    }
}

TEST(EngineFillers, DegenerateTrianglesDrawNothing) {
    const ScreenVertex cases[][3] = {
        {corner(10, 50), corner(100, 50), corner(200, 50)},  // one row
        {corner(10, 10), corner(20, 20), corner(40, 40)},    // one line
        {corner(30, 30), corner(30, 30), corner(30, 30)},    // one point
        {corner(10, -30), corner(90, -20), corner(10, -1)},  // wholly above the frame
        {corner(10, 200), corner(90, 200), corner(10, 260)}, // wholly below
    };
    for (Kind k : allKinds)
        for (const auto& c : cases) {
            Target t;
            t.fill(k, c);
            EXPECT_EQ(t.touchedCount(), 0) << nameOf(k) << " " << c[0].px << "," << c[0].py;
        }
}

TEST(EngineFillers, TopClippingMatchesTheUnclippedRows) {
    // The same triangle drawn 40 rows lower must show, 40 rows lower, exactly the clipped rows:
    // once with only the top corner above row 0, once with the middle corner above it too.
    const ScreenVertex shapes[][3] = {
        {corner(60, -30, 30000, 10, 5, 250), corner(200, 20, 9000, 200, 60, 40), corner(20, 120, 15000, -30, 180, 120)},
        {corner(60, -30, 30000, 10, 5, 250), corner(200, -5, 9000, 200, 60, 40), corner(20, 120, 15000, -30, 180, 120)},
        {corner(60, -30, 30000, 10, 5, 250), corner(200, -30, 9000, 200, 60, 40), corner(20, 120, 15000, -30, 180, 120)},
    };
    for (Kind k : allKinds)
        for (const auto& shape : shapes) {
            SCOPED_TRACE(testing::Message() << nameOf(k) << " middle row " << shape[1].py);
            Target clipped, whole;
            addressTexture(clipped);
            addressTexture(whole);
            ScreenVertex lower[3] = {shape[0], shape[1], shape[2]};
            // Moving down by 40 puts the top at row 10 and the bottom at row 160, so this copy
            // needs no clipping at all and can serve as the reference.
            for (ScreenVertex& c : lower) c.py += 40;
            clipped.fill(k, shape);
            whole.fill(k, lower);
            // Guards against a comparison of two untouched frames, which would pass without
            // proving anything.
            ASSERT_GT(clipped.touchedCount(), 1000);
            // Rows 0 to 159 of the clipped frame are set against rows 40 to 199 of the other. With
            // the address texture, a texel coordinate carried wrongly over the cut rows changes
            // the pixel.
            for (int i = 0; i < 160 * 320; ++i) {
                const int j = i + 40 * 320;
                ASSERT_EQ(clipped.frame16[i], whole.frame16[j]) << "pixel " << i;
                ASSERT_EQ(clipped.frame8[i], whole.frame8[j]) << "pixel " << i;
                ASSERT_EQ(clipped.depth[i], whole.depth[j]) << "pixel " << i;
            }
        }
}

TEST(EngineFillers, LeftClippingAdvancesTheQuantities) {
    // Depth and intensity are linear: the clipped rows equal the unclipped ones 50 columns on.
    const ScreenVertex shape[3] = {corner(-40, 10, 30000, 0, 0, 250), corner(120, 60, 9000, 0, 0, 10),
                                   corner(-30, 150, 15000, 0, 0, 120)};
    ScreenVertex moved[3] = {shape[0], shape[1], shape[2]};
    // The leftmost corner moves from column -40 to 10 and the rightmost from 120 to 170, so the
    // moved copy lies wholly inside the frame.
    for (ScreenVertex& c : moved) c.px += 50;
    // The textured fillers are left out here: their coordinates are exact only at every 8th pixel
    // of a span and linear between, so a span that starts at another column may pick slightly
    // different texels.
    for (Kind k : {Kind::gouraud, Kind::silhouette}) {
        Target clipped, whole;
        clipped.fill(k, shape);
        whole.fill(k, moved);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 270; ++x) {
                // Column 269 is paired with column 319, so the shifted index stays in the same
                // row.
                const int i = y * 320 + x, j = i + 50;
                ASSERT_EQ(clipped.frame16[i], whole.frame16[j]) << nameOf(k) << " " << x << "," << y;
                ASSERT_EQ(clipped.frame8[i], whole.frame8[j]) << nameOf(k) << " " << x << "," << y;
                ASSERT_EQ(clipped.depth[i], whole.depth[j]) << nameOf(k) << " " << x << "," << y;
            }
    }
    // Texture coordinates: u = column + 40 everywhere, so column 0 reads texel column 40 (+-1
    // for the 8-pixel runs), not the 0 of the corner left of the frame.
    Target t;
    addressTexture(t);
    // All corners share one depth, so the mapping is affine: u rises from 0 at column -40 to 240
    // at column 200, one texel per column.
    const ScreenVertex ramp[3] = {corner(-40, 10, 4096, 0, 0), corner(200, 10, 4096, 240, 0),
                                  corner(-40, 150, 4096, 0, 0)};
    t.fill(Kind::textured, ramp);
    int rows = 0;
    for (int y = 10; y < 150; ++y) {
        if (!t.touched(y * 320)) continue;  // the right edge has passed column 0
        ++rows;
        const int u = t.frame16[y * 320] & 255;
        EXPECT_GE(u, 39) << "row " << y;
        EXPECT_LE(u, 41) << "row " << y;
    }
    // The right edge falls from column 200 to -40 over 140 rows and passes column 0 after about
    // 117 of them, so far more than 100 rows must have been checked.
    EXPECT_GT(rows, 100);
}

TEST(EngineFillers, RightClippingKeepsTheFullGradients) {
    // The second corner lies 100 columns beyond the frame. If the steps per pixel were taken from
    // the clipped width instead of the full one, the two widths would shade the shared columns
    // differently.
    const ScreenVertex shape[3] = {corner(100, 10, 30000, 0, 0, 250), corner(420, 40, 9000, 250, 90, 10),
                                   corner(90, 150, 15000, 30, 200, 120)};
    for (Kind k : allKinds) {
        Target wide, narrow;
        addressTexture(wide);
        addressTexture(narrow);
        wide.fill(k, shape, 320);
        // Only the drawing width shrinks; rows remain 320 pixels apart, so the same index names
        // the same pixel in both Targets.
        narrow.fill(k, shape, 200);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                const int i = y * 320 + x;
                if (x < 200) {
                    ASSERT_EQ(wide.frame16[i], narrow.frame16[i]) << nameOf(k) << " " << x << "," << y;
                    ASSERT_EQ(wide.frame8[i], narrow.frame8[i]) << nameOf(k) << " " << x << "," << y;
                    ASSERT_EQ(wide.depth[i], narrow.depth[i]) << nameOf(k) << " " << x << "," << y;
                } else {
                    ASSERT_FALSE(narrow.touched(i)) << nameOf(k) << " " << x << "," << y;
                }
            }
        // Rows reaching past column 319 stop there: nothing spills into the next row's start.
        EXPECT_TRUE(wide.touched(40 * 320 + 319)) << nameOf(k);
        // The triangle never comes left of column 90, but a row running on to column 419 would
        // fill columns 0 to 99 of the next row, so column 50 would show it.
        for (int y = 11; y < 150; ++y) EXPECT_FALSE(wide.touched(y * 320 + 50)) << nameOf(k) << " row " << y;
    }
}

TEST(EngineFillers, PerspectiveRunsOfEightPixels) {
    // The first row of a flat-top triangle runs from T to M exactly, so its texel columns follow
    // from the corners alone: exact perspective at every 8th pixel, linear steps between.
    Target t;
    addressTexture(t);
    const ScreenVertex c[3] = {corner(0, 0, 60000, 0, 0), corner(200, 0, 20000, 1000, 0), corner(0, 100, 60000, 0, 0)};
    t.fill(Kind::textured, c);
    // Per-pixel steps are whole numbers here: the inverse depth changes by -200 and u times
    // inverse depth by 100000.
    const int32_t dInv = (20000 - 60000) / 200, dU = (1000 * 20000 - 0) / 200;
    int32_t uF = 0, inv = 60000, bigU = 0;
    int bent = 0;
    for (int run = 0; run < 200; run += 8) {
        bigU += 8 * dU;
        // Five fraction bits are kept. For the first run this is (800000 << 5) / 58400 = 438, or
        // texel 13 at column 8, where an affine mapping would already be at texel 40.
        const int32_t uE = (bigU << 5) / (inv + 8 * dInv);
        // The shift drops the remainder: 438 gives steps of 54, and eight of them reach only 432.
        // Taking over uE after the run keeps this error from adding up.
        const int32_t step = (uE - uF) >> 3;
        for (int x = run; x < run + 8; ++x) {
            ASSERT_EQ(t.frame16[x] & 255, (uF >> 5) & 255) << "column " << x;
            ASSERT_EQ(t.depth[x], static_cast<uint32_t>(inv)) << "column " << x;  // stepped exactly
            bent += (uF >> 5) != x * 1000 / 200;
            uF += step;
            inv += dInv;
        }
        uF = uE;  // the run's end value starts the next run
    }
    EXPECT_GT(bent, 100);  // the fixture does bend the mapping away from affine
}

TEST(EngineFillers, DepthRules) {
    struct Case {
        uint32_t stored;
        int32_t incoming;
        bool drawn;
    };
    // A pixel is drawn only when its depth is strictly greater as an unsigned number. Thus -5,
    // read as 0xFFFFFFFB, beats 1000, equal depths lose, and an incoming 0 is never drawn, not
    // even on a cleared buffer.
    const Case cases[] = {
        {0, 1, true},          {1000, 1000, false},       {1000, 1001, true},  {1000, 999, false},
        {0xFFFFFFFF, -1, false}, {1000, -5, true},  // compared unsigned: -5 is nearer than 1000
        {0, 0, false},
    };
    // Silhouettes are missing because they ignore the depth buffer.
    for (Kind k : {Kind::textured, Kind::texturedLit, Kind::texturedIndexed, Kind::gouraud}) {
        for (const Case& c : cases) {
            Target t;
            std::fill(t.depth.begin(), t.depth.end(), c.stored);
            const ScreenVertex tri[3] = {corner(10, 10, c.incoming), corner(20, 10, c.incoming), corner(10, 20, c.incoming)};
            t.fill(k, tri);
            // Only the colours are looked at, since the prefilled depth makes touched() true
            // everywhere.
            const bool changed = t.frame16[12 * 320 + 12] != 0x1234 || t.frame8[12 * 320 + 12] != 200;
            EXPECT_EQ(changed, c.drawn) << nameOf(k) << " stored " << c.stored << " incoming " << c.incoming;
            EXPECT_EQ(t.depth[12 * 320 + 12], c.drawn ? static_cast<uint32_t>(c.incoming) : c.stored) << nameOf(k);
        }
    }
    // The first of two triangles at the same depth keeps the pixel.
    Target t;
    const ScreenVertex tri[3] = {corner(10, 10), corner(20, 10), corner(10, 20)};
    t.fill(Kind::textured, tri);
    // With another colour in the texture, a second drawing of the same pixel would be visible.
    std::fill(t.texture16.begin(), t.texture16.end(), Rgb565{0x0001});
    t.fill(Kind::textured, tri);
    EXPECT_EQ(t.frame16[12 * 320 + 12], 0xFFFF);
}

TEST(EngineFillers, TextureWrap) {
    struct Case {
        int32_t u, v;
        int column, row;
    };
    // Coordinates are taken modulo 256, for negative ones too: -1 reads texel 255, -256 reads 0
    // and 513 reads 1.
    const Case cases[] = {{0, 0, 0, 0}, {256, 0, 0, 0}, {-1, 0, 255, 0}, {0, -1, 0, 255}, {513, 258, 1, 2}, {-256, 255, 0, 255}};
    for (const Case& c : cases) {
        Target t;
        addressTexture(t);
        // An 8-bit texel cannot hold the whole address, so it names only the row; the column is
        // checked through the 16-bit texture.
        for (int i = 0; i < 65536; ++i) t.texture8[i] = static_cast<uint8_t>(i >> 8);
        const ScreenVertex tri[3] = {corner(10, 10, 1000, c.u, c.v), corner(20, 10, 1000, c.u, c.v),
                                     corner(10, 20, 1000, c.u, c.v)};
        t.fill(Kind::textured, tri);
        // Without this the second filler would meet its own depth in the buffer and draw nothing.
        std::fill(t.depth.begin(), t.depth.end(), 0u);
        t.fill(Kind::texturedIndexed, tri);
        EXPECT_EQ(t.frame16[12 * 320 + 12], (c.row << 8) | c.column) << c.u << "," << c.v;
        EXPECT_EQ(t.frame8[12 * 320 + 12], c.row) << c.u << "," << c.v;
    }
}

TEST(EngineFillers, AdditiveSaturatesAndStillWritesDepth) {
    Target t;
    std::fill(t.frame16.begin(), t.frame16.end(), Rgb565{0x8410});  // half grey
    const ScreenVertex near[3] = {corner(10, 10, 5000), corner(60, 10, 5000), corner(10, 60, 5000)};
    t.fill(Kind::textured, near, 320, 200, 1);
    EXPECT_EQ(t.frame16[20 * 320 + 20], 0xFFFF);
    EXPECT_EQ(t.depth[20 * 320 + 20], 5000u);
    std::fill(t.texture16.begin(), t.texture16.end(), Rgb565{0x0821});
    // It lies 90 columns to the right, clear of the first triangle, whose equal depth would
    // otherwise hide it. Adding 0x0821 raises each channel of the grey by one step, so nothing
    // saturates here.
    const ScreenVertex nearOnGrey[3] = {corner(100, 10, 5000), corner(150, 10, 5000), corner(100, 60, 5000)};
    t.fill(Kind::textured, nearOnGrey, 320, 200, 1);
    EXPECT_EQ(t.frame16[20 * 320 + 110], rgb565AddSaturate(0x8410, 0x0821));
    // A farther triangle is hidden behind the additive one.
    std::fill(t.texture16.begin(), t.texture16.end(), Rgb565{0x001F});
    // Its depth 100 loses against the 5000 the additive triangle left behind; were that depth not
    // written, the blue texture would show.
    const ScreenVertex far[3] = {corner(10, 10, 100), corner(60, 10, 100), corner(10, 60, 100)};
    t.fill(Kind::textured, far);
    EXPECT_EQ(t.frame16[20 * 320 + 20], 0xFFFF);
}

TEST(EngineFillers, LitPixelOperations) {
    struct Case {
        Kind kind;
        Rgb565 texel;
        int32_t intensity;
        uint8_t red, green, blue;
        Rgb565 expected;
    };
    // Textured pixels are texel x intensity x light >> 16 per channel: 16 x 128 x 255 >> 16 = 7.
    // Gouraud pixels are light x intensity >> 11 for red and blue and >> 10 for green: 200 x 100
    // >> 11 = 9 and 100 x 100 >> 10 = 9.
    const Case cases[] = {
        // 31 x 255 x 255 >> 16 = 30: full white comes back one step darker.
        {Kind::texturedLit, 0xFFFF, 255, 255, 255, 255, (30 << 11) | (62 << 5) | 30},
        {Kind::texturedLit, (16 << 11) | (32 << 5) | 8, 128, 255, 0, 128, (7 << 11) | (0 << 5) | 2},
        {Kind::texturedLit, 0xFFFF, 0, 255, 255, 255, 0},
        {Kind::gouraud, 0, 255, 255, 255, 255, 0xFFFF},
        {Kind::gouraud, 0, 100, 200, 100, 50, (9 << 11) | (9 << 5) | 2},
        {Kind::gouraud, 0, 32, 255, 0, 255, (3 << 11) | (0 << 5) | 3},
    };
    for (const Case& c : cases) {
        Target t;
        std::fill(t.texture16.begin(), t.texture16.end(), c.texel);
        t.light = {0, 0, 0, c.red, c.green, c.blue};
        const ScreenVertex tri[3] = {corner(10, 10, 1000, 0, 0, c.intensity), corner(40, 10, 1000, 0, 0, c.intensity),
                                     corner(10, 40, 1000, 0, 0, c.intensity)};
        t.fill(c.kind, tri);
        EXPECT_EQ(t.frame16[15 * 320 + 15], c.expected) << nameOf(c.kind) << " intensity " << c.intensity;
    }
    // Intensity is interpolated across the span: 0 at the left corner, 240 at the right.
    Target g;
    // The top edge is 240 columns long and gains one intensity level per column, so column 120 has
    // level 120 and green 255 x 120 >> 10 = 29.
    const ScreenVertex ramp[3] = {corner(0, 0, 1000, 0, 0, 0), corner(240, 0, 1000, 0, 0, 240), corner(0, 10, 1000, 0, 0, 0)};
    g.fill(Kind::gouraud, ramp);
    EXPECT_EQ(g.frame16[0] >> 5 & 63, 0);
    EXPECT_EQ(g.frame16[120] >> 5 & 63, (255 * 120) >> 10);
}

namespace {

// A pixel-by-pixel model of one span of the fillers: for textures, exact u and v at every 8th pixel,
// linear steps between, each pixel depth-tested on its own.
int32_t truncatingQuotient(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<int64_t>(a) / b);  // -2^31 / -1 wraps to -2^31
}

// Reads the textures and the light of its Target and changes that Target's frame and depth buffer,
// so it must start from the same contents as the Target given to the filler.
struct SpanModel {
    Kind kind;
    bool additive;
    Target& t;

    void paint(int32_t o, uint32_t texel, int32_t intensity) const {
        switch (kind) {
            case Kind::texturedIndexed: t.frame8[o] = t.texture8[texel]; return;
            case Kind::texturedLit: {
                const int32_t level = intensity >> 16;
                const int32_t c = t.texture16[texel];
                // Each channel is cut to 8 bits, not to its 5 or 6, and the fields are added. A
                // level outside 0 to 255 can therefore carry into the neighbouring channel, and
                // the filler must give the same pixel even then.
                const int32_t r = ((c >> 11) * level * t.light.red >> 16) & 255;
                const int32_t g = (((c >> 5) & 63) * level * t.light.green >> 16) & 255;
                const int32_t b = ((c & 31) * level * t.light.blue >> 16) & 255;
                t.frame16[o] = static_cast<Rgb565>((r << 11) + (g << 5) + b);
                return;
            }
            default:
                t.frame16[o] = additive ? rgb565AddSaturate(t.frame16[o], t.texture16[texel]) : t.texture16[texel];
        }
    }

    // q: invDepth, u x invDepth, v x invDepth, intensity 16.16, each with its per-pixel step.
    void span(int32_t o, int32_t count, std::array<int32_t, 4> q, std::array<int32_t, 4> dq) const {
        // Without a texture there is nothing to divide, so depth and intensity simply step along.
        // They also step over hidden pixels, or the visible ones after them would get wrong
        // values.
        if (kind == Kind::gouraud) {
            for (int32_t i = o; i < o + count; ++i) {
                if (static_cast<uint32_t>(q[0]) > t.depth[i]) {
                    t.depth[i] = static_cast<uint32_t>(q[0]);
                    const int32_t level = q[3] >> 16;
                    const int32_t r = (t.light.red * level >> 11) & 255, g = (t.light.green * level >> 10) & 255,
                                  b = (t.light.blue * level >> 11) & 255;
                    t.frame16[i] = static_cast<Rgb565>((r << 11) + (g << 5) + b);
                }
                // Added as unsigned numbers because these sums may wrap around, and signed
                // overflow is undefined.
                q[0] = static_cast<int32_t>(static_cast<uint32_t>(q[0]) + static_cast<uint32_t>(dq[0]));
                q[3] = static_cast<int32_t>(static_cast<uint32_t>(q[3]) + static_cast<uint32_t>(dq[3]));
            }
            return;
        }
        // Fraction bits of the texture coordinates: the lit filler keeps 2, the others 5. They
        // also set how early u x inverse depth wraps when shifted up before the division.
        const int s = kind == Kind::texturedLit ? 2 : 5;
        auto index = [s](int32_t u, int32_t v) {
            return static_cast<uint32_t>(((v >> s) & 255) << 8 | ((u >> s) & 255));
        };
        auto wrap = [](int64_t x) { return static_cast<int32_t>(static_cast<uint32_t>(x)); };
        // A zero inverse depth is replaced by 1 for the division only; the depth test still sees
        // the zero.
        const int32_t start = q[0] != 0 ? q[0] : 1;
        int32_t uF = truncatingQuotient(wrap(int64_t{q[1]} << s), start);
        int32_t vF = truncatingQuotient(wrap(int64_t{q[2]} << s), start);
        for (int32_t x = 0; x < count; x += 8) {
            // The look-ahead is a full 8 pixels even if fewer remain. A span of 3 pixels is thus
            // stepped toward a point beyond its end, and shortening the last run would change its
            // texels.
            const int32_t bigU = wrap(int64_t{q[1]} + 8 * int64_t{dq[1]}), bigV = wrap(int64_t{q[2]} + 8 * int64_t{dq[2]});
            int32_t ahead = wrap(int64_t{q[0]} + 8 * int64_t{dq[0]});
            if (ahead == 0) ahead = 1;
            const int32_t uE = truncatingQuotient(wrap(int64_t{bigU} << s), ahead);
            const int32_t vE = truncatingQuotient(wrap(int64_t{bigV} << s), ahead);
            // The difference wraps to 32 bits before the shift, and the shift rounds down, not
            // toward zero: -9 >> 3 is -2.
            const int32_t uStep = wrap(int64_t{uE} - uF) >> 3, vStep = wrap(int64_t{vE} - vF) >> 3;
            for (int32_t k = 0; k < 8 && x + k < count; ++k) {
                const int32_t i = o + x + k;
                if (static_cast<uint32_t>(q[0]) > t.depth[i]) {
                    t.depth[i] = static_cast<uint32_t>(q[0]);
                    paint(i, index(uF, vF), q[3]);
                }
                q[0] = wrap(int64_t{q[0]} + dq[0]);
                q[3] = wrap(int64_t{q[3]} + dq[3]);
                uF = wrap(int64_t{uF} + uStep);
                vF = wrap(int64_t{vF} + vStep);
            }
            // The products advance once per run, by 8 steps, whereas depth and intensity have
            // already moved pixel by pixel in the inner loop.
            q[1] = bigU;
            q[2] = bigV;
            uF = uE;
            vF = vE;
        }
    }
};

}  // namespace

TEST(EngineFillers, SpansMatchAPixelByPixelModel) {
    // One-row triangles (flat top T-M, B one row below) make one span from T's quantities with
    // steps (M - T) / width, so the model can follow every pixel: widths 1..48 cover single
    // pixels, runs of every length and several runs; a depth buffer near the incoming depths
    // makes the depth test pass and fail within runs; rows and columns reach the frame's last
    // pixels; intensities, coordinates and depths reach the extremes where values wrap.
    std::mt19937 random(14);
    // The seed fixes the generator's sequence, but the standard leaves the distribution's
    // algorithm open, so a failing round number need not mean the same triangle with another
    // standard library.
    auto uniform = [&](int64_t lo, int64_t hi) {
        return static_cast<int32_t>(std::uniform_int_distribution<int64_t>(lo, hi)(random));
    };
    const Kind kinds[] = {Kind::textured, Kind::textured, Kind::texturedLit, Kind::texturedIndexed, Kind::gouraud};
    for (int variant = 0; variant < 5; ++variant) {
        const Kind kind = kinds[variant];
        const bool additive = variant == 1;
        SCOPED_TRACE(testing::Message() << nameOf(kind) << (additive ? " additive" : ""));
        Target filled, modelled;
        for (int i = 0; i < 65536; ++i) {
            filled.texture16[i] = static_cast<Rgb565>(uniform(0, 65535));
            filled.texture8[i] = static_cast<uint8_t>(uniform(0, 255));
        }
        modelled.texture16 = filled.texture16;
        modelled.texture8 = filled.texture8;
        for (int round = 0; round < 3000; ++round) {
            const int32_t width = uniform(1, 48);
            // Every 5th round uses the last row and every 7th ends at the right edge, so every
            // 35th round ends exactly at the frame's last pixel.
            const int32_t row = round % 5 == 0 ? 199 : uniform(0, 199);
            const int32_t left = round % 7 == 0 ? 320 - width : uniform(0, 320 - width);
            const bool extreme = round % 4 == 0;
            auto randomCorner = [&](int32_t px) {
                const int32_t invDepth = extreme ? uniform(INT32_MIN, INT32_MAX) : uniform(1, 400000);
                const int32_t uv = extreme ? 1 << 20 : 3000;
                return ScreenVertex{px, row, 0, invDepth, uniform(-uv, uv), uniform(-uv, uv),
                                    extreme ? uniform(INT32_MIN, INT32_MAX) : uniform(0, 255)};
            };
            // The bottom row of a triangle is not drawn, so the third corner one row lower leaves
            // exactly one row of pixels, starting at the first corner with its unchanged
            // quantities.
            const ScreenVertex tri[3] = {randomCorner(left), randomCorner(left + width), {left, row + 1, 0, 1, 0, 0, 0}};
            const LightSource light{0, 0, 0, static_cast<uint8_t>(uniform(0, 255)), static_cast<uint8_t>(uniform(0, 255)),
                                    static_cast<uint8_t>(uniform(0, 255))};
            filled.light = modelled.light = light;
            // Stored depths around the incoming ones: about half the pixels pass.
            for (int32_t x = std::max(0, left - 8); x < std::min(320, left + width + 8); ++x) {
                const int32_t i = row * 320 + x;
                // The left half of the span takes its stored depths from the first corner and the
                // right half from the second. Both Targets receive the same random offset.
                const int32_t near = tri[x - left < width / 2 ? 0 : 1].invDepth;
                filled.depth[i] = modelled.depth[i] =
                    static_cast<uint32_t>(near) + static_cast<uint32_t>(uniform(-100000, 100000));
            }

            filled.fill(kind, tri, 320, 200, additive ? 1 : 0);
            // Texture coordinates are carried multiplied by the inverse depth, which is what
            // varies linearly on the screen. The products may wrap in the extreme rounds, hence
            // the unsigned arithmetic.
            auto carried = [](const ScreenVertex& c) {
                return std::array<int32_t, 4>{c.invDepth, static_cast<int32_t>(static_cast<uint32_t>(c.u) * static_cast<uint32_t>(c.invDepth)),
                                              static_cast<int32_t>(static_cast<uint32_t>(c.v) * static_cast<uint32_t>(c.invDepth)),
                                              static_cast<int32_t>(static_cast<uint32_t>(c.intensity) << 16)};
            };
            const std::array<int32_t, 4> q = carried(tri[0]), end = carried(tri[1]);
            std::array<int32_t, 4> dq{};
            // A single pixel uses only the starting values, so its steps may stay zero.
            if (width > 1)
                for (int k = 0; k < 4; ++k)
                    dq[k] = static_cast<int32_t>(static_cast<uint32_t>(end[k]) - static_cast<uint32_t>(q[k])) / width;
            SpanModel{kind, additive, modelled}.span(row * 320 + left, width, q, dq);

            // The 16 pixels on either side would show a span that starts too early or runs on too
            // long, also across a row's end.
            for (int32_t i = std::max(0, row * 320 + left - 16); i < std::min(framePixels, row * 320 + left + width + 16); ++i) {
                ASSERT_EQ(filled.depth[i], modelled.depth[i]) << "round " << round << " pixel " << i;
                ASSERT_EQ(filled.frame16[i], modelled.frame16[i]) << "round " << round << " pixel " << i;
                ASSERT_EQ(filled.frame8[i], modelled.frame8[i]) << "round " << round << " pixel " << i;
            }
        }
        // Stray writes farther from the spans are caught here, by one comparison of the whole
        // buffers after all rounds.
        EXPECT_EQ(filled.frame16, modelled.frame16);
        EXPECT_EQ(filled.frame8, modelled.frame8);
        EXPECT_EQ(filled.depth, modelled.depth);
    }
}

TEST(EngineFillers, ShortSpansHiddenAtTheirStartPaintTheRestAsTheModel) {
    // Spans of 2..8 pixels whose first `hidden` pixels (all of them, or none) fail the depth
    // test: the pixels after them take the quantities the stepping carries there. Texels name
    // their address, so a coordinate one step off shows. One span lies at the frame's last
    // pixels, where no lanes reach.
    const Kind kinds[] = {Kind::textured, Kind::textured, Kind::texturedLit, Kind::texturedIndexed};
    for (int variant = 0; variant < 4; ++variant) {
        const Kind kind = kinds[variant];
        const bool additive = variant == 1;
        for (int32_t width = 2; width <= 8; ++width)
            for (int32_t hidden = 0; hidden <= width; ++hidden)
                for (const int32_t row : {57, 199}) {
                    SCOPED_TRACE(testing::Message() << nameOf(kind) << (additive ? " additive" : "") << " width "
                                                    << width << " hidden " << hidden << " row " << row);
                    Target filled, modelled;
                    for (int i = 0; i < 65536; ++i) {
                        filled.texture16[i] = modelled.texture16[i] = static_cast<Rgb565>(i);
                        // Neighbouring texels differ in both directions: one column on adds 7, one
                        // row on adds 1, modulo 256.
                        filled.texture8[i] = modelled.texture8[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
                    }
                    const int32_t left = row == 199 ? 320 - width : 100;
                    // No depth is greater than 0xFFFFFFFF, so these pixels are certain to fail the
                    // test.
                    for (int32_t k = 0; k < hidden; ++k)
                        filled.depth[row * 320 + left + k] = modelled.depth[row * 320 + left + k] = 0xFFFFFFFFu;
                    const ScreenVertex a{left, row, 0, 5000, 37, 91, 40}, b{left + width, row, 0, 9000, 2000, 300, 200};
                    const ScreenVertex tri[3] = {a, b, {left, row + 1, 0, 1, 0, 0, 0}};
                    filled.fill(kind, tri, 320, 200, additive ? 1 : 0);
                    auto carried = [](const ScreenVertex& c) {
                        // Plain signed arithmetic is enough here: the largest product is 2000 x
                        // 9000 = 18000000.
                        return std::array<int32_t, 4>{c.invDepth, c.u * c.invDepth, c.v * c.invDepth, c.intensity << 16};
                    };
                    const std::array<int32_t, 4> q = carried(a), end = carried(b);
                    std::array<int32_t, 4> dq{};
                    for (int k = 0; k < 4; ++k) dq[k] = (end[k] - q[k]) / width;
                    SpanModel{kind, additive, modelled}.span(row * 320 + left, width, q, dq);
                    EXPECT_EQ(filled.frame16, modelled.frame16);
                    EXPECT_EQ(filled.frame8, modelled.frame8);
                    EXPECT_EQ(filled.depth, modelled.depth);
                    // Something was painted exactly when a pixel was left to be seen.
                    EXPECT_EQ(filled.touchedCount() > hidden, hidden < width);
                }
    }
}
