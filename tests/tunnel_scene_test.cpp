// Tunnel scene: the polar table and its symmetry, the bubbles, the fade, the inversion and the passes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

#include "base/arith.h"
#include "driver/memory.h"
#include "base/pixels.h"
#include "driver/show.h"
#include "driver/tables.h"
#include "scenes/scene_states.h"
#include "scenes/scenes.h"
#include "scenes/tunnel.h"
#include "show_fixture.h"

namespace {

// The table, built once: the fourth byte of every entry holds a marker that must survive.
const std::vector<uint8_t>& table() {
    static const std::vector<uint8_t> built = [] {
        // 500 columns by 300 rows with 4 bytes an entry make 600000 bytes.
        std::vector<uint8_t> t(600000, 0xA5);
        buildTunnelTable(t.data());
        return t;
    }();
    return built;
}

}  // namespace

// Fixed points worked out by hand, which show that the stored values keep only their low byte: 306
// becomes 50, and 21213 = 82 * 256 + 221 becomes 221.
TEST(TunnelTable, CornersAndCentre) {
    const uint8_t* t = table().data();
    // Corners: dx = -250, dy = 180, d2 = 94900; along trunc(30000 / 308.06) = 97, light 306 & 255.
    for (auto [column, row] : {std::pair{0, 0}, {499, 0}, {0, 299}, {499, 299}}) {
        TunnelEntry e = tunnelEntry(t, column, row);
        EXPECT_EQ(e.along, 97) << column << "," << row;
        EXPECT_EQ(e.light, 50) << column << "," << row;
    }
    // atan2(180, -250) * 512 / pi = 410.3: byte 154; mirrored left-right or up-down it is negated.
    EXPECT_EQ(tunnelEntry(t, 0, 0).around, 154);
    // The opposite corner is mirrored both ways, and the two negations cancel: 154 becomes 102 and
    // then 154 again.
    EXPECT_EQ(tunnelEntry(t, 499, 299).around, 154);
    EXPECT_EQ(tunnelEntry(t, 499, 0).around, 102);
    EXPECT_EQ(tunnelEntry(t, 0, 299).around, 102);
    // Centre: dx = -1, dy = 1: d2 = 2, along 21213 stored as 221, light 0 (d2 <= 1000).
    for (auto [column, row] : {std::pair{249, 149}, {250, 149}, {249, 150}, {250, 150}}) {
        TunnelEntry e = tunnelEntry(t, column, row);
        EXPECT_EQ(e.along, 221) << column << "," << row;
        EXPECT_EQ(e.light, 0) << column << "," << row;
    }
    // 135 degrees is 384 units: byte 128 at the top-left centre entry, 128 negated is 128 too.
    EXPECT_EQ(tunnelEntry(t, 249, 149).around, 128);
}

TEST(TunnelTable, QuadrantMatchesAnIndependentComputationAndIsMirrored) {
    const uint8_t* t = table().data();
    int mismatches = 0;
    for (int y = 0; y < 150; ++y) {
        // Runs from 180 at the top row down to 1 at y = 149, where 180 - 178.8 is truncated. It
        // never reaches 0, and neither does dx, so the division below has a d2 of at least 2.
        int dy = static_cast<int>(180.0 - 1.2 * y);
        for (int x = 0; x < 250; ++x) {
            int dx = x - 250;
            int d2 = dx * dx + dy * dy;
            auto along = static_cast<uint8_t>(static_cast<int>(30000.0 / std::sqrt(d2)));
            // The factor is 512 / pi, so half a turn is 512 units and the byte wraps four times in
            // a full turn.
            auto around = static_cast<uint8_t>(static_cast<int>(std::atan2(dy, dx) * 162.97466172610083));
            auto light = static_cast<uint8_t>(d2 <= 1000 ? 0 : static_cast<int>(std::sqrt(d2 - 1000)));
            // One negation serves both mirrors. Up-down turns an angle a into -a, and left-right
            // turns it into 512 - a, which is the same byte because 512 is a multiple of 256.
            auto negated = static_cast<uint8_t>(-around);
            TunnelEntry e = tunnelEntry(t, x, y);
            TunnelEntry right = tunnelEntry(t, 499 - x, y);
            TunnelEntry opposite = tunnelEntry(t, 499 - x, 299 - y);
            TunnelEntry below = tunnelEntry(t, x, 299 - y);
            bool ok = e.along == along && e.around == around && e.light == light &&
                      right.along == along && right.around == negated && right.light == light &&
                      opposite.along == along && opposite.around == around && opposite.light == light &&
                      below.along == along && below.around == negated && below.light == light;
            // Each mismatch is counted, but only the first four are reported one by one, so a
            // wholly wrong table does not flood the output.
            if (!ok && ++mismatches < 5) ADD_FAILURE() << "entry " << x << "," << y;
        }
    }
    EXPECT_EQ(mismatches, 0);
    for (size_t i = 3; i < table().size(); i += 4) ASSERT_EQ(table()[i], 0xA5) << "fourth byte written at " << i;
}

// Repeats the quadrant in long double, because truncation turns an error in the last bit into a
// whole step. The mirrored quadrants are left to the test above.
TEST(TunnelTable, EveryEntryEqualsTheExtendedPrecisionValues) {
    const uint8_t* t = table().data();
    for (int y = 0; y < 150; ++y) {
        // Widens the double 1.2 instead of writing 1.2L, which may be a different number. At y = 5
        // the difference lies right at 174, and a hair less would truncate to 173.
        const int32_t dy = truncToInt32(180.0L - static_cast<long double>(1.2) * y);
        for (int x = 0; x < 250; ++x) {
            const int32_t dx = x - 250, d2 = dx * dx + dy * dy;
            const auto along = static_cast<uint8_t>(truncToInt32(30000.0L / std::sqrt(static_cast<long double>(d2))));
            const auto around = static_cast<uint8_t>(truncToInt32(std::atan2(static_cast<long double>(dy), static_cast<long double>(dx)) *
                                                                  (512.0L / 3.141592653589793238462643383279502884L)));
            const auto light =
                static_cast<uint8_t>(d2 > 1000 ? truncToInt32(std::sqrt(static_cast<long double>(d2 - 1000))) : 0);
            const TunnelEntry e = tunnelEntry(t, x, y);
            ASSERT_EQ(e.along, along) << x << "," << y;
            ASSERT_EQ(e.around, around) << x << "," << y;
            ASSERT_EQ(e.light, light) << x << "," << y;
        }
    }
}

TEST(TunnelBubbles, SmallPictureAndRecords) {
    std::vector<uint8_t> large(1024), small(256);
    for (int i = 0; i < 1024; ++i) large[i] = static_cast<uint8_t>((i * 37) ^ (i >> 5));
    buildBubbleSmall(large.data(), small.data());
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Each small pixel is the truncated mean of a two by two block of the 32-wide picture.
            // For the first one the pixels are 0, 37, 161 and 196, so the sum 394 gives 98.
            int sum = large[2 * y * 32 + 2 * x] + large[2 * y * 32 + 2 * x + 1] + large[(2 * y + 1) * 32 + 2 * x] +
                      large[(2 * y + 1) * 32 + 2 * x + 1];
            ASSERT_EQ(small[y * 16 + x], sum >> 2) << x << "," << y;
        }

    Bubble bubbles[bubbleCount];
    initBubbles(bubbles);
    // The phases come from ((21 * serial + 413) * serial) & 1023; serial 3 gives 476 * 3 = 1428,
    // which wraps to 404.
    const int32_t phases[bubbleCount] = {0, 434, 910, 404, 964, 542, 162, 848, 552, 298, 86, 940, 812, 726, 682, 680};
    for (int i = 0; i < bubbleCount; ++i) {
        EXPECT_EQ(bubbles[i].phase, phases[i]) << i;
        EXPECT_EQ(bubbles[i].size, i < 8 ? 16 : 32) << i;
        EXPECT_EQ(bubbles[i].image, i < 8 ? 0 : 1) << i;
        EXPECT_EQ(bubbles[i].serial, i);
    }
}

// Moving also sorts the records by depth, nearest first, so afterwards a bubble can be found only
// by its serial and not by its index.
TEST(TunnelBubbles, MotionProjectionAndSort) {
    std::vector<int32_t> sine = fixture::sineTable();
    Bubble bubbles[bubbleCount];
    initBubbles(bubbles);
    moveBubbles(bubbles, 0, sine.data());
    // Every serial must turn up after the sort; a faulty exchange that doubled one record would
    // lose another.
    bool serialSeen[bubbleCount] = {};
    for (int i = 0; i < bubbleCount; ++i) {
        if (i > 0) {
            EXPECT_LE(bubbles[i - 1].depth, bubbles[i].depth);
        }
        serialSeen[bubbles[i].serial] = true;
        const Bubble& b = bubbles[i];
        // The constant fields travel with their record through the exchanges.
        EXPECT_EQ(b.phase, ((21 * b.serial + 413) * b.serial) & 1023);
        // The sine term spans -512 to 511 after its shift by 6, and adding 768 gives 256 to 1279.
        // The depth therefore stays positive and can be divided by.
        EXPECT_GE(b.depth, 256);
        EXPECT_LE(b.depth, 1279);
    }
    for (bool seen : serialSeen) EXPECT_TRUE(seen);

    // Serial 0 at t = 0: phase 0, swing 0, depth (32767 >> 6) + 768 = 1279, rise -1000 * 128.
    const Bubble* first = nullptr;
    for (const Bubble& b : bubbles) {
        if (b.serial == 0) first = &b;
    }
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->depth, 1279);
    EXPECT_EQ(first->riseY, -128000);
    EXPECT_EQ(first->screenX, 260);
    EXPECT_EQ(first->screenY, 128000 / 1279 + 60);
    // The gain is 83886080 over twice the depth, with 65536 standing for one: 32793 here, about a
    // half, and 163840 or 2.5 at the nearest depth of 256.
    EXPECT_EQ(first->gain, 83886080 / 2558);

    // It rises as t grows (the rise cycle is 1957 ticks): near the top just before the wrap.
    int32_t before = first->screenY;
    moveBubbles(bubbles, 1956, sine.data());
    for (const Bubble& b : bubbles) {
        if (b.serial == 0) {
            EXPECT_LT(b.screenY, before - 100);
        }
    }
}

TEST(TunnelBubbles, DrawingClipsAndNeverMakes255) {
    std::vector<uint8_t> small(256, 255), large(1024, 255);
    std::vector<uint8_t> frame(64000, 127);
    frame[100 * 320 + 100] = 40;  // not a bubble pixel: stays
    Bubble bubbles[bubbleCount];
    initBubbles(bubbles);
    // Largest gain (nearest depth 256) on every bubble, spread over the edges and corners.
    const int32_t places[bubbleCount][2] = {{0, 0},    {319, 0},  {0, 199},  {319, 199}, {-15, 50}, {334, 50},
                                            {160, -15}, {160, 214}, {100, 100}, {-40, -40}, {400, 10}, {10, 300},
                                            {160, -16}, {160, 215}, {-16, 100}, {335, 100}};
    // The first eight records are small and the rest large. A large one covers 16 pixels before
    // its centre and 15 after: at y = 215 that is rows 199 to 230, with one row on screen, and at
    // y = -16 it is rows -32 to -1, with none.
    for (int i = 0; i < bubbleCount; ++i) {
        bubbles[i].screenX = places[i][0];
        bubbles[i].screenY = places[i][1];
        bubbles[i].gain = 83886080 / 512;
    }
    drawBubbles(bubbles, small.data(), large.data(), frame.data());
    int brightened = 0;
    for (uint8_t p : frame) {
        // 255 marks pixels for the tunnel fill, so a brightened bubble must stop at 254. Here 127
        // + 255 * 2.5 would go far beyond it.
        EXPECT_NE(p, 255);
        if (p == 254) ++brightened;
    }
    EXPECT_EQ(frame[100 * 320 + 100], 40);
    EXPECT_EQ(frame[0], 254);
    EXPECT_EQ(frame[63999], 254);
    EXPECT_GT(brightened, 0);
    // The large bubble at (100, 100) covers columns and rows 84..115.
    EXPECT_EQ(frame[84 * 320 + 84], 254);
    // This pixel and the next checked lie just outside two corners of the square, which pins down
    // its extent.
    EXPECT_EQ(frame[83 * 320 + 84], 127);
    EXPECT_EQ(frame[116 * 320 + 116], 127);
}

TEST(TunnelBubbles, NearerBubbleWinsAndZeroAmountLeaves127) {
    std::vector<uint8_t> small(256, 0), large(1024, 64);
    large[0] = 0;
    std::vector<uint8_t> frame(64000, 127);
    Bubble bubbles[bubbleCount];
    initBubbles(bubbles);
    for (Bubble& b : bubbles) b.screenY = -100;  // above the top edge: draws nothing
    // Record 0 (small, all zero) nearest at (50, 50); record 8 (large) farther at the same place.
    bubbles[0].screenX = bubbles[0].screenY = 50;
    // A gain of two on an all-zero picture still adds nothing. No move is made here, so the array
    // order alone decides that record 0 is drawn before record 8.
    bubbles[0].gain = 65536 * 2;
    bubbles[8].screenX = bubbles[8].screenY = 50;
    bubbles[8].gain = 65536 / 2;  // adds 32
    drawBubbles(bubbles, small.data(), large.data(), frame.data());
    EXPECT_EQ(frame[50 * 320 + 50], 127 + 32);  // the small bubble added 0, the large one still adds
    EXPECT_EQ(frame[34 * 320 + 34], 127);        // large pixel 0 adds nothing
    EXPECT_EQ(frame[34 * 320 + 35], 127 + 32);
    int changed = 0;
    for (uint8_t p : frame) changed += p != 127;
    // Every pixel of the large square changes except its first, which is zero.
    EXPECT_EQ(changed, 32 * 32 - 1);

    // A pixel already brightened by a nearer bubble is left to it.
    std::fill(frame.begin(), frame.end(), 127);
    std::fill(small.begin(), small.end(), 200);
    bubbles[0].gain = 65536 / 4;  // adds 50
    drawBubbles(bubbles, small.data(), large.data(), frame.data());
    // 200 at a quarter gain adds 50 to 127. Had the large bubble been drawn on top or instead, the
    // value would differ from 177.
    EXPECT_EQ(frame[50 * 320 + 50], 177);
    EXPECT_EQ(frame[34 * 320 + 35], 127 + 32);
}

TEST(TunnelPalette, FadeAmountsFloorAndAccumulation) {
    struct Case {
        int32_t position, row;
        // At position 15 the drop is (row - 32) / 2 rounded down, so rows 34 and 35 both give 1
        // and row 63 gives 15. At the neighbouring positions it is 0.
        int expectedDrop;
    };
    const Case cases[] = {{15, 32, 0}, {15, 33, 0}, {15, 34, 1}, {15, 35, 1}, {15, 36, 2}, {15, 63, 15}, {14, 63, 0}, {16, 63, 0}};
    for (const Case& c : cases) {
        std::vector<uint8_t> palette(768);
        for (int i = 0; i < 768; ++i) palette[i] = static_cast<uint8_t>(i % 64);
        fadeTunnelPalette(palette.data(), c.position, c.row);
        for (int i = 0; i < 768; ++i)
            ASSERT_EQ(palette[i], std::max(0, i % 64 - c.expectedDrop)) << "position " << c.position << " row " << c.row;
    }
    std::vector<uint8_t> palette(768, 20);
    // Each call works on the result of the last: 20 goes to 11, then 2, and the third stops at 0
    // instead of wrapping below it.
    for (int frame = 0; frame < 3; ++frame) fadeTunnelPalette(palette.data(), 15, 50);  // 9 a frame
    EXPECT_EQ(palette[0], 0);
    std::fill(palette.begin(), palette.end(), 20);
    fadeTunnelPalette(palette.data(), 15, 50);
    fadeTunnelPalette(palette.data(), 15, 50);
    EXPECT_EQ(palette[767], 2);
}

TEST(TunnelPalette, InversionOnlyAtSyncOne) {
    std::vector<uint8_t> palette(768), shown(768);
    for (int i = 0; i < 768; ++i) palette[i] = static_cast<uint8_t>(i % 64);
    palette[5] = 0;  // faded away: shows as 63 when inverted
    makeShownPalette(palette.data(), 1, shown.data());
    for (int i = 0; i < 768; ++i) ASSERT_EQ(shown[i], 63 - palette[i]);
    EXPECT_EQ(shown[5], 63);
    for (int32_t sync : {-1, 0, 2, 3}) {
        // The buffer still holds the inverted colours from the call before, so equality also shows
        // that all 768 bytes are written again.
        makeShownPalette(palette.data(), sync, shown.data());
        EXPECT_EQ(shown, palette) << sync;
    }
}

TEST(TunnelFill, TexelsFromTwoCentresAndOnlyOn255) {
    std::vector<int32_t> sine = fixture::sineTable();
    std::vector<uint8_t> texture(65536);
    for (int i = 0; i < 65536; ++i) texture[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    const uint8_t* t = table().data();
    // t = 0: sx = 0, sy = sin(300) >> 10; t = 256: sx = 63; t = 768: sx = -64 (the extremes).
    for (uint32_t tick : {0u, 256u, 768u, 106u, 362u, 1000u}) {
        // Runs of 255 of every length between other bytes (the last ones of the frame included).
        std::vector<uint8_t> frame(64000, 255);
        for (int i = 0; i < 64000; i += 3) frame[i] = 17;
        for (int i = 1; i < 64000; i += 37 + (i % 11)) frame[i] = static_cast<uint8_t>(i);
        // Makes one whole screen row an unbroken run, since the writes above leave runs of two at
        // most.
        for (int i = 64000 - 9 * 320; i < 64000 - 8 * 320; ++i) frame[i] = 255;
        frame[64000 - 5 * 320 + 2] = 254;
        // Rows with one lone 255 in each group of eight, at every place of the group in turn.
        for (int row = 10; row < 12; ++row)
            for (int column = 0; column < 320; ++column)
                frame[row * 320 + column] = column % 8 == (column / 8 + row) % 8 ? 255 : 3;
        // The fill works in place, so only this copy still tells which pixels were 255 beforehand.
        const std::vector<uint8_t> before = frame;
        const uint8_t shift = static_cast<uint8_t>(77 + tick);
        fillTunnel(frame.data(), t, texture.data(), tick, shift, sine.data());
        // The shifts limit sx to -64..63 and sy to -32..31. With the offsets 90 and 50, both
        // lookups stay within columns 26 to 473 and rows 18 to 281 of the 500 by 300 table.
        int32_t sx = sine[tick & 1023] >> 9, sy = sine[(2 * tick + 300) & 1023] >> 10;
        for (int p = 0; p < 64000; ++p) {
            if (before[p] != 255) {
                ASSERT_EQ(frame[p], before[p]) << "tick " << tick << " pixel " << p;
                continue;
            }
            int row = p / 320, column = p % 320;
            TunnelEntry a = tunnelEntry(t, column + 90 + sx, row + 50 + sy);
            TunnelEntry b = tunnelEntry(t, column + 90 - sx, row + 50 - sy);
            // The sums wrap to a byte, also when the subtraction goes below zero. Halving v fits
            // it to a row of 128 texels, so the index never exceeds 255 * 128 + 127 = 32767.
            unsigned u = (a.around + b.along - shift) & 255u;
            unsigned v = ((a.along + b.along + shift) & 255u) >> 1;
            // Even the largest product, 255 * 255 * 255, gives 253 after the shift, so a filled
            // pixel can never be mistaken for one still to be filled.
            ASSERT_EQ(frame[p], (a.light * b.light * texture[u * 128 + v]) >> 16) << "tick " << tick << " pixel " << p;
        }
    }
}

// Draws the whole scene from prepared data. In the picture 255 marks tunnel pixels and 127 marks
// those that bubbles may brighten, while every other value must reach the frame unchanged.
TEST(TunnelFrame, EveryTunnelPixelIsFilledFromTheGeneratedData) {
    Show show;
    fixture::initShow(show);
    prepareTunnelScene(show);
    const uint8_t* picture = show.memory.tunnelPicture;
    size_t tunnelPixels = 0, bubblePixels = 0;
    for (int p = 0; p < 64000; ++p) {
        tunnelPixels += picture[p] == 255;
        bubblePixels += picture[p] == 127;
    }
    // Without pixels of both kinds, the checks in the loop below would pass without testing
    // anything.
    ASSERT_GT(tunnelPixels, 0u) << "tunna.raw has no tunnel pixels";
    ASSERT_GT(bubblePixels, 0u) << "tunna.raw has no bubble pixels";
    size_t brightened = 0;
    for (uint32_t t : {0u, 500u, 1500u}) {
        drawTunnelFrame(show, t);
        const uint8_t* frame = show.memory.indexedFrame();
        for (int p = 0; p < 64000; ++p) {
            ASSERT_NE(frame[p], 255) << "pixel " << p << " at tick " << t;
            if (picture[p] != 255 && picture[p] != 127) {
                ASSERT_EQ(frame[p], picture[p]);
            }
            // Counted over all three frames, since a single pixel may well have no bubble over it
            // at a given tick.
            if (picture[p] == 127 && frame[p] != 127) ++brightened;
        }
    }
    EXPECT_GT(brightened, 0u);
}
