// stella scene: the turned picture, the ray angle table, the rays, and the greetings' choice and depth test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <tuple>
#include <vector>

#include "base/arith.h"
#include "driver/assets.h"
#include "driver/show.h"
#include "driver/tables.h"
#include "engine3d/loader.h"
#include "scenes/scenes.h"
#include "scenes/stella.h"
#include "show_fixture.h"

namespace {

const std::vector<uint8_t>& angles() {
    static const std::vector<uint8_t> built = [] {
        std::vector<uint8_t> t(64000);
        buildRayAngleTable(t.data());
        return t;
    }();
    return built;
}

uint8_t angleAt(int column, int row) { return angles()[row * 320 + column]; }

}  // namespace

TEST(StellaTables, RayAnglesAtTheListedPlaces) {
    EXPECT_EQ(angleAt(180, 0), 128);  // fy 60, dx -60: 384 & 255
    EXPECT_EQ(angleAt(300, 0), 128);  // fy 60, dx 60: 128
    EXPECT_EQ(angleAt(240, 0), 0);    // straight up: 256 & 255
    // Row 50: fy is a tiny positive number, not 0; the angle is just under 512 on the left.
    for (int column = 0; column < 320; ++column) ASSERT_EQ(angleAt(column, 50), column < 240 ? 255 : 0) << column;
    // Row 51 lies below the centre: negative angles, so bytes just under 256 to the right.
    EXPECT_EQ(angleAt(319, 51), static_cast<uint8_t>(static_cast<int>(std::atan2(-1.2f, 79.0f) * 162.97466172610083)));
    EXPECT_EQ(angleAt(0, 199), static_cast<uint8_t>(static_cast<int>(std::atan2(60.0 - 1.2 * 199, -240.0) * 162.97466172610083)));
}

TEST(StellaTables, EveryRayAngleEqualsTheExtendedPrecisionAngle) {
    for (int row = 0; row < 200; ++row) {
        const float fy = static_cast<float>(60.0L - static_cast<long double>(1.2) * row);
        for (int column = 0; column < 320; ++column) {
            const long double angle = std::atan2(static_cast<long double>(fy), static_cast<long double>(column - 240));
            const auto want = static_cast<uint8_t>(
                truncToInt32(angle * (512.0L / 3.141592653589793238462643383279502884L)));
            ASSERT_EQ(angleAt(column, row), want) << column << "," << row;
        }
    }
}

TEST(StellaTables, TurnedPictureIsTheReversedBytes) {
    std::vector<uint8_t> picture(64000), turned(64000);
    for (int i = 0; i < 64000; ++i) picture[i] = static_cast<uint8_t>(i * 13 + (i >> 9));
    buildMaidTurned(picture.data(), turned.data());
    for (int k : {0, 1, 319, 320, 31999, 63999}) EXPECT_EQ(turned[k], picture[63999 - k]) << k;
    // Row 0, column 0 of the turned picture is row 199, column 319 of the original.
    EXPECT_EQ(turned[0], picture[199 * 320 + 319]);
}

TEST(StellaRays, OnlyMarkedPixelsWithinNineUnitsAndFirstFamilyWins) {
    std::vector<uint8_t> table(64000), frame(64000, 255);
    for (int p = 0; p < 64000; ++p) table[p] = static_cast<uint8_t>(p);
    for (int p = 0; p < 64000; p += 256) frame[p + 100] = 7;  // angle 100, not a ray pixel
    // t = 10: c1 = 20, c2 = 40, c3 = -30 = 226.
    paintRays(frame.data(), table.data(), 10);
    struct Case {
        int angle;
        uint8_t expected;
    };
    const Case cases[] = {{11, 192}, {20, 192}, {29, 192}, {10, 255}, {30, 255}, {31, 193}, {49, 193}, {50, 255},
                          {217, 194}, {235, 194}, {236, 255}, {216, 255}, {100, 7}};
    for (const Case& c : cases) EXPECT_EQ(frame[512 + c.angle], c.expected) << "angle " << c.angle;
    // t = 0: all three centres at 0; the first family wins, wrapping both ways.
    std::vector<uint8_t> again(64000, 255);
    paintRays(again.data(), table.data(), 0);
    EXPECT_EQ(again[247], 192);
    EXPECT_EQ(again[9], 192);
    EXPECT_EQ(again[246], 255);
    EXPECT_EQ(again[10], 255);
    // A ray pixel is not 255 any more, so a second pass leaves it alone.
    paintRays(again.data(), table.data(), 5);
    EXPECT_EQ(again[9], 192);
}

// Every angle against every centre, many pixels at a time: the pixels are painted 16 at once, so
// each lane of a block and the wrap of (angle - centre) must agree with the one-pixel rule.
TEST(StellaRays, EveryAngleAndCentreMatchesTheOnePixelRule) {
    std::vector<uint8_t> table(64000), frame(64000);
    for (int p = 0; p < 64000; ++p) {
        table[p] = static_cast<uint8_t>(p * 7 + (p >> 8));
        frame[p] = (p % 5 == 3) ? static_cast<uint8_t>(p) : 255;  // some pixels are not ray pixels
    }
    auto near = [](uint8_t a, uint8_t centre) {
        const auto d = static_cast<uint8_t>(a - centre);
        return d <= 9 || d >= 247;
    };
    for (uint32_t t : {0u, 1u, 5u, 85u, 128u, 200u, 255u, 1000u}) {
        std::vector<uint8_t> painted = frame;
        paintRays(painted.data(), table.data(), t);
        const auto c1 = static_cast<uint8_t>(2 * t), c2 = static_cast<uint8_t>(4 * t);
        const auto c3 = static_cast<uint8_t>(0u - 3 * t);
        int wrong = 0;
        for (int p = 0; p < 64000; ++p) {
            uint8_t expected = frame[p];
            if (expected == 255) {
                const uint8_t a = table[p];
                expected = near(a, c1) ? 192 : near(a, c2) ? 193 : near(a, c3) ? 194 : 255;
            }
            if (painted[p] != expected && wrong++ < 5) ADD_FAILURE() << "t " << t << " pixel " << p;
        }
        EXPECT_EQ(wrong, 0) << "t " << t;
    }
}

TEST(StellaGreetings, ChoiceBySyncAndPositionWithTheIndexGuard) {
    struct Case {
        int32_t sync, position;
        bool shown;
        int32_t offset;  // greetsOffset afterwards, from 1234
    };
    const Case cases[] = {
        {-1, 12, false, 1234},        // k = -1: nothing drawn, offset kept
        {-1, 13, false, 3 * 3600},    // k = 3 sets the offset even though nothing is drawn
        {0, 12, true, 0},
        {3, 12, true, 3 * 3600},
        {0, 13, true, 4 * 3600},
        {3, 13, true, 7 * 3600},
        {4, 13, false, 1234},         // k = 8: past the eight frames, skipped this frame
        {5, 12, true, 5 * 3600},
        {-2, 12, false, 1234},        // k = -2: before the first frame
        {3, 11, true, 1234},          // k = -1 with a sync value: the previous frame is drawn
        {100, 12, false, 1234},
    };
    for (const Case& c : cases) {
        int32_t offset = 1234;
        EXPECT_EQ(selectGreetings(c.sync, c.position, offset), c.shown) << c.sync << " " << c.position;
        EXPECT_EQ(offset, c.offset) << c.sync << " " << c.position;
    }
}

TEST(StellaGreetings, DepthLimitAndItsGuard) {
    EXPECT_EQ(greetsDepthLimitFor(512, 1000), 512u * 131072u / 850u);
    EXPECT_EQ(greetsDepthLimitFor(512, 151), 67108864u);
    // At or below 150 the point lies at or behind the eye: every surface is farther.
    for (int32_t distance : {150, 149, 0, -5000, INT32_MIN}) EXPECT_EQ(greetsDepthLimitFor(512, distance), UINT32_MAX) << distance;
    EXPECT_EQ(greetsDepthLimitFor(512, INT32_MAX), static_cast<uint32_t>(67108864LL / (INT32_MAX - 150LL)));
}

TEST(StellaGreetings, DrawnBehindTheLimitAndTransparentAt255) {
    std::vector<uint8_t> frame(64000, 9), greets(3600, 42);
    std::vector<uint32_t> depth(64000, 0);
    greets[0] = 255;           // transparent corner
    greets[1] = 77;
    const uint32_t limit = 5000;
    // Position 12 centre (240, 50): the frame covers columns 180..299 and rows 35..64.
    depth[35 * 320 + 181] = limit;      // exactly at the limit: drawn
    depth[35 * 320 + 182] = limit + 1;  // a nearer surface: the object stays
    depth[40 * 320 + 200] = 0xFFFFFFFF;
    drawGreetings(frame.data(), depth.data(), greets.data(), 240, 50, limit);
    EXPECT_EQ(frame[35 * 320 + 180], 9);
    EXPECT_EQ(frame[35 * 320 + 181], 77);
    EXPECT_EQ(frame[35 * 320 + 182], 9);
    EXPECT_EQ(frame[40 * 320 + 200], 9);
    EXPECT_EQ(frame[64 * 320 + 299], 42);
    EXPECT_EQ(frame[65 * 320 + 299], 9);
    EXPECT_EQ(frame[64 * 320 + 300], 9);
    EXPECT_EQ(frame[34 * 320 + 200], 9);
    int drawn = 0;
    for (uint8_t p : frame) drawn += p != 9;
    EXPECT_EQ(drawn, 3600 - 3);
    // Position 13 centre (80, 150): columns 20..139, rows 135..164.
    std::vector<uint8_t> lower(64000, 9);
    std::fill(depth.begin(), depth.end(), 0);
    drawGreetings(lower.data(), depth.data(), greets.data(), 80, 150, limit);
    EXPECT_EQ(lower[135 * 320 + 21], 77);
    EXPECT_EQ(lower[164 * 320 + 139], 42);
    EXPECT_EQ(lower[164 * 320 + 140], 9);
    EXPECT_EQ(lower[134 * 320 + 21], 9);
}

// Near every edge of the frame the greetings are cut at the edge, each frame pixel showing the
// greetings pixel that belongs there (here a pixel's value is its column, or 100 + its row).
TEST(StellaGreetings, CutAtEveryEdgeOfTheFrame) {
    std::vector<uint8_t> greets(3600);
    for (int gy = 0; gy < 30; ++gy)
        for (int gx = 0; gx < 120; ++gx) greets[gy * 120 + gx] = static_cast<uint8_t>(gx == 0 ? 100 + gy : gx);
    const std::vector<uint32_t> depth(64000, 0);
    const int32_t centres[][2] = {{10, 5}, {310, 195}, {60, 15}, {260, 185}, {-59, 100}, {379, 100},
                                  {160, -14}, {160, 214}, {-60, 100}, {380, 100}, {160, -15}, {160, 215}};
    for (const auto& c : centres) {
        std::vector<uint8_t> frame(64000, 255);
        drawGreetings(frame.data(), depth.data(), greets.data(), c[0], c[1], 0);
        int drawn = 0;
        for (int row = 0; row < 200; ++row)
            for (int column = 0; column < 320; ++column) {
                const int gx = column - (c[0] - 60), gy = row - (c[1] - 15);
                const bool inside = gx >= 0 && gx < 120 && gy >= 0 && gy < 30;
                const uint8_t expected = inside ? greets[gy * 120 + gx] : 255;
                ASSERT_EQ(frame[row * 320 + column], expected) << c[0] << "," << c[1] << " at " << column << "," << row;
                drawn += inside;
            }
        const bool offFrame = c[0] <= -60 || c[0] >= 380 || c[1] <= -15 || c[1] >= 215;
        EXPECT_EQ(drawn == 0, offFrame) << c[0] << "," << c[1];
    }
}

namespace {

// The stella object and its scene prepared from the generated data.
struct StellaShow {
    Show show;
    StellaShow() {
        fixture::initShow(show);
        fixture::loadObject(show, "dati\\stella.3dr", show.stellaObject);
        prepareStellaScene(show);
        show.stella.baseDistance = show.stellaObject.viewpoints[0].viewDistance;
        show.stella.greetsDepthLimit = greetsDepthLimitFor(show.stellaObject.extent, show.stella.baseDistance);
    }
    std::vector<uint8_t> frameAt(int32_t position, int32_t syncInfo, uint32_t t) {
        show.status.position = position;
        show.status.syncInfo = syncInfo;
        drawStellaFrame(show, t);
        return {show.memory.indexedFrame(), show.memory.indexedFrame() + 64000};
    }
};

}  // namespace

TEST(StellaFrame, GreetingsOnlyInTheirRectangleAndNotAtSyncMinusOne) {
    StellaShow s;
    for (auto [position, left, top] : {std::tuple{12, 180, 35}, std::tuple{13, 20, 135}}) {
        std::vector<uint8_t> without = s.frameAt(position, -1, 40);
        std::vector<uint8_t> with = s.frameAt(position, 1, 40);
        std::vector<uint8_t> guarded = s.frameAt(position, 9, 40);  // index past the frames
        EXPECT_EQ(guarded, without) << position;
        size_t differing = 0;
        for (int p = 0; p < 64000; ++p) {
            if (with[p] == without[p]) continue;
            ++differing;
            int row = p / 320, column = p % 320;
            ASSERT_TRUE(column >= left && column < left + 120 && row >= top && row < top + 30)
                << "position " << position << " pixel " << column << "," << row;
        }
        EXPECT_GT(differing, 0u) << position;
    }
    // Position 12 shows the picture, 13 the turned one. Far from the object (bottom left in 12,
    // top right in 13) every pixel is the chosen picture's, or a ray colour where it holds 255.
    for (auto [position, left, top] : {std::tuple{12, 0, 150}, std::tuple{13, 200, 0}}) {
        std::vector<uint8_t> frame = s.frameAt(position, -1, 40);
        const uint8_t* picture = position == 12 ? s.show.memory.maidPicture : s.show.memory.maidTurned;
        for (int row = top; row < top + 50; ++row)
            for (int column = left; column < left + 120; ++column) {
                int p = row * 320 + column;
                if (picture[p] != 255) {
                    ASSERT_EQ(frame[p], picture[p]) << position << ": " << column << "," << row;
                } else {
                    ASSERT_TRUE(frame[p] == 255 || (frame[p] >= 192 && frame[p] <= 194));
                }
            }
    }
}
