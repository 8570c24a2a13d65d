// Tests of the block mapper: filtering, light scaling, wrap-around, steps and the untouched border.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "procedural/mapper.h"

namespace {

constexpr uint8_t borderMark = 0xAB;

struct MapperRun {
    std::vector<uint8_t> frame = std::vector<uint8_t>(64000, borderMark);
    std::vector<uint8_t> texture = std::vector<uint8_t>(65536, 0);
    std::vector<GridPoint> grid = std::vector<GridPoint>(mapGridPoints);

    void fillGrid(const std::function<GridPoint(int, int)>& point) {
        for (int j = 0; j < mapGridRows; ++j)
            for (int i = 0; i < mapGridColumns; ++i) grid[j * mapGridColumns + i] = point(i, j);
    }
    void run() { mapBlocks(frame.data(), grid.data(), texture.data()); }
    uint8_t pixel(int x, int y) const { return frame[y * 320 + x]; }
    uint8_t& texel(int c, int r) { return texture[r * 256 + c]; }
};

bool inMappedArea(int x, int y) { return x >= 4 && x <= 315 && y >= 4 && y <= 195; }

// Every pixel of the mapped area equals `expected`, and the border keeps its mark.
void expectUniform(const MapperRun& m, uint8_t expected) {
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            uint8_t want = inMappedArea(x, y) ? expected : borderMark;
            ASSERT_EQ(m.pixel(x, y), want) << "pixel " << x << "," << y;
        }
}

}  // namespace

TEST(MapperBlocks, UniformGridsFilterAndScale) {
    struct Case {
        int32_t u, v, light;
        uint8_t expected;
        const char* what;
    };
    // Texels: (10, 20) = 100, (11, 20) = 200, (10, 21) = 40, (11, 21) = 60; (255, 7) = 30, (0, 7) = 90.
    const Case cases[] = {
        {10 << 16, 20 << 16, 8192, 100, "integral coordinates at light 1.0"},
        {10 << 16, 20 << 16, 4096, 50, "half light"},
        {10 << 16, 20 << 16, 16384, 200, "double light"},
        {11 << 16, 20 << 16, 16384, 255, "clamped at 255"},
        {10 << 16, 20 << 16, 0, 0, "light 0"},
        {(10 << 16) + 32768, 20 << 16, 8192, 150, "halfway along a row"},
        {(10 << 16) + 32768, (20 << 16) + 32768, 8192, 100, "halfway in both: (150 + 50) / 2"},
        {(255 << 16) + 32768, 7 << 16, 8192, 60, "column 255 filters with column 0"},
        {(266 << 16), (276 << 16), 8192, 100, "u and v wrap modulo 256 texels"},
        {10 << 16, 20 << 16, 40000, 255, "light above 32767: negative shade"},
        {10 << 16, 20 << 16, 32768, 255, "light 32768: shade -32768"},
        {10 << 16, 20 << 16, 65536 + 8192, 100, "light modulo 65536"},
        {12 << 16, 20 << 16, 40000, 0, "negative shade of a zero texel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MapperRun m;
        m.texel(10, 20) = 100;
        m.texel(11, 20) = 200;
        m.texel(10, 21) = 40;
        m.texel(11, 21) = 60;
        m.texel(255, 7) = 30;
        m.texel(0, 7) = 90;
        m.fillGrid([&](int, int) { return GridPoint{c.u, c.v, c.light}; });
        m.run();
        expectUniform(m, c.expected);
    }
}

TEST(MapperBlocks, ReproducesTheTextureAtLightOne) {
    MapperRun m;
    for (int r = 0; r < 256; ++r)
        for (int c = 0; c < 256; ++c) m.texel(c, r) = static_cast<uint8_t>((c * 7 + r * 13 + (c * r >> 3)) & 255);
    // One texel per pixel, starting at column 256 (which wraps to 0) and row 3.
    m.fillGrid([](int i, int j) { return GridPoint{(256 + 8 * i) << 16, (3 + 8 * j) << 16, 8192}; });
    m.run();
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            uint8_t want = inMappedArea(x, y) ? m.texel((x - 4) & 255, y - 4 + 3) : borderMark;
            ASSERT_EQ(m.pixel(x, y), want) << "pixel " << x << "," << y;
        }
}

TEST(MapperBlocks, StepsAreFloorShiftsOfTheDifferences) {
    MapperRun m;
    for (int r = 0; r < 256; ++r) m.texel(0, r) = 200;  // columns 255 and 1 stay 0
    // Down each block column u falls by 1 (1/65536 texel) from grid row to grid row: the step per
    // pixel row is floor(-1 / 8) = -1, so from the second pixel row of a block on, u is negative.
    m.fillGrid([](int, int j) { return GridPoint{-j, 0, 8192}; });
    m.run();
    // Block row 0: pixel row 4 at u = 0 shows texel 200; rows 5..11 at u = -1 .. -7 read
    // column 255 with weight 1 .. 7 / 65536 and column 0 with the rest: 199 each.
    for (int x = 4; x <= 315; ++x) {
        ASSERT_EQ(m.pixel(x, 4), 200) << x;
        for (int y = 5; y < 12; ++y) ASSERT_EQ(m.pixel(x, y), 199) << x << "," << y;
    }
    // Light interpolation across a block: 0 on the left corners, 8192 on the right.
    MapperRun l;
    for (int r = 0; r < 256; ++r)
        for (int c = 0; c < 256; ++c) l.texel(c, r) = 64;
    l.fillGrid([](int i, int) { return GridPoint{0, 0, (i & 1) ? 8192 : 0}; });
    l.run();
    // Within the first block the shade rises by 1024 per pixel: 64 x 1024 m / 8192 = 8 m.
    for (int mcol = 0; mcol < 8; ++mcol) EXPECT_EQ(l.pixel(4 + mcol, 10), 8 * mcol) << mcol;
    // The second block falls back: its first pixel is the grid point itself.
    EXPECT_EQ(l.pixel(12, 10), 64);
    EXPECT_EQ(l.pixel(19, 10), 8);
}

TEST(MapperBlocks, ReadsATextureChangedInPlaceBetweenCalls) {
    // The same buffer mapped twice: the second frame follows the changed texels, not the first
    // call's, and changing them back restores the first picture.
    MapperRun m;
    m.texel(10, 20) = 100;
    m.fillGrid([](int, int) { return GridPoint{10 << 16, 20 << 16, 8192}; });
    m.run();
    expectUniform(m, 100);
    m.texel(10, 20) = 37;
    m.run();
    expectUniform(m, 37);
    m.texel(10, 20) = 100;
    m.run();
    expectUniform(m, 100);
}

namespace {

// The mapper's rule one pixel at a time, with 32-bit wrap-around written out.
uint8_t referenceTexel(const std::vector<uint8_t>& texture, uint32_t u, uint32_t v, uint32_t light) {
    uint32_t c0 = (u >> 16) & 255u, c1 = (c0 + 1) & 255u, r0 = (v >> 16) & 255u, r1 = (r0 + 1) & 255u;
    uint32_t fu = u & 0xFFFFu, fv = v & 0xFFFFu;
    uint32_t top = (texture[r0 * 256 + c0] * (65536u - fu) + texture[r0 * 256 + c1] * fu) >> 16;
    uint32_t bottom = (texture[r1 * 256 + c0] * (65536u - fu) + texture[r1 * 256 + c1] * fu) >> 16;
    uint32_t value = (top * (65536u - fv) + bottom * fv) >> 16;
    auto shade = static_cast<int32_t>(static_cast<int16_t>(light >> 16));
    uint32_t p = static_cast<uint32_t>(static_cast<int32_t>(value) * shade) >> 13;
    return static_cast<uint8_t>(p <= 255u ? p : 255u);
}

int32_t floorEighth(uint32_t difference) { return static_cast<int32_t>(difference) >> 3; }

std::vector<uint8_t> referenceFrame(const MapperRun& m, uint8_t border) {
    std::vector<uint8_t> frame(64000, border);
    for (int by = 0; by < mapGridRows - 1; ++by)
        for (int bx = 0; bx < mapGridColumns - 1; ++bx) {
            const GridPoint* g = m.grid.data();
            const GridPoint &p00 = g[by * 40 + bx], &p10 = g[by * 40 + bx + 1];
            const GridPoint &p01 = g[(by + 1) * 40 + bx], &p11 = g[(by + 1) * 40 + bx + 1];
            for (uint32_t k = 0; k < 8; ++k) {
                auto edge = [k](int32_t top, int32_t bottom) {
                    return static_cast<uint32_t>(top) + k * static_cast<uint32_t>(floorEighth(static_cast<uint32_t>(bottom) - static_cast<uint32_t>(top)));
                };
                auto lightEdge = [k](int32_t top, int32_t bottom) {
                    return (static_cast<uint32_t>(top) << 16) + k * ((static_cast<uint32_t>(bottom) - static_cast<uint32_t>(top)) << 13);
                };
                uint32_t uL = edge(p00.u, p01.u), uR = edge(p10.u, p11.u), vL = edge(p00.v, p01.v), vR = edge(p10.v, p11.v);
                uint32_t lL = lightEdge(p00.light, p01.light), lR = lightEdge(p10.light, p11.light);
                auto du = static_cast<uint32_t>(floorEighth(uR - uL)), dv = static_cast<uint32_t>(floorEighth(vR - vL));
                auto dl = static_cast<uint32_t>(floorEighth(lR - lL));
                for (uint32_t x = 0; x < 8; ++x)
                    frame[(4 + 8 * by + k) * 320 + 4 + 8 * bx + x] = referenceTexel(m.texture, uL + x * du, vL + x * dv, lL + x * dl);
            }
        }
    return frame;
}

}  // namespace

TEST(MapperBlocks, MatchesThePixelRuleOnRandomGrids) {
    // Grids of every kind of step: small perspective-like ones, and any 32-bit values, where the
    // steps and the light wrap and the shade turns negative.
    uint64_t seed = 0x9E3779B97F4A7C15u;
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return static_cast<uint32_t>(seed >> 16);
    };
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        MapperRun m;
        for (uint8_t& t : m.texture) t = static_cast<uint8_t>(next());
        const bool wild = round % 3 == 2;
        m.fillGrid([&](int i, int j) {
            if (wild) return GridPoint{static_cast<int32_t>(next()), static_cast<int32_t>(next()), static_cast<int32_t>(next())};
            auto jitter = [&](uint32_t range) { return static_cast<int32_t>(next() % range) - static_cast<int32_t>(range / 2); };
            const int32_t scale = round % 3 == 0 ? 1 : 97;
            return GridPoint{i * 400000 * scale + jitter(1u << 20), j * 250000 * scale + jitter(1u << 20),
                             4000 + 700 * j + jitter(round % 3 == 0 ? 4000 : 60000)};
        });
        const std::vector<uint8_t> want = referenceFrame(m, borderMark);
        // Both instruction sets (the same one twice on a processor without AVX2).
        for (auto* mapper : {&mapBlocks, &mapBlocksBaseline}) {
            std::fill(m.frame.begin(), m.frame.end(), borderMark);
            mapper(m.frame.data(), m.grid.data(), m.texture.data());
            for (int p = 0; p < 64000; ++p)
                ASSERT_EQ(m.frame[p], want[p]) << (mapper == &mapBlocks ? "" : "baseline ") << "pixel " << p % 320 << ","
                                               << p / 320;
        }
    }
}
