// fettu scene: the jump offsets and their latch, the emblem, and the additive blobs with their shift.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "driver/assets.h"
#include "base/pixels.h"
#include "driver/show.h"
#include "driver/tables.h"
#include "scenes/fettu.h"
#include "scenes/ritual.h"
#include "engine3d/loader.h"
#include "scenes/scene_states.h"
#include "scenes/scenes.h"
#include "show_fixture.h"

TEST(FettuJumps, OneJumpPerArrivalAtRowZeroOrThirtyTwo) {
    FettuScene j;
    ASSERT_EQ(j.jumpHeading, 153);
    updateJumps(j, 0, true);
    EXPECT_EQ(j.jumpHeading, 572);
    EXPECT_EQ(j.jumpPitch, 77);
    EXPECT_EQ(j.jumpRoll, 648);
    EXPECT_EQ(j.jumpLatch, 1);
    updateJumps(j, 0, true);  // more frames at row 0: no second jump
    EXPECT_EQ(j.jumpHeading, 572);
    updateJumps(j, 1, true);  // re-armed
    EXPECT_EQ(j.jumpLatch, 0);
    EXPECT_EQ(j.jumpHeading, 572);
    updateJumps(j, 30, true);
    updateJumps(j, 33, true);  // row 32 skipped without a frame: no jump
    EXPECT_EQ(j.jumpHeading, 572);
    updateJumps(j, 32, true);
    EXPECT_EQ(j.jumpHeading, (572 + 419) % 731);
    EXPECT_EQ(j.jumpPitch, (77 + 563) % 837);
    EXPECT_EQ(j.jumpRoll, (648 + 135) % 699);
    updateJumps(j, 64 + 32, true);  // same low five bits: still latched
    EXPECT_EQ(j.jumpHeading, (572 + 419) % 731);
}

TEST(FettuJumps, NotAllowedMeansNoJumpButTheLatchReopens) {
    FettuScene j;
    updateJumps(j, 0, false);
    EXPECT_EQ(j.jumpHeading, 153);
    EXPECT_EQ(j.jumpLatch, 0);
    j.jumpLatch = 1;
    updateJumps(j, 5, false);
    EXPECT_EQ(j.jumpLatch, 0);
}

TEST(FettuOverlays, EmblemZeroShowsThePictureBeneath) {
    std::vector<Rgb565> frame(64000, 0x1234), emblem(1000, 0xF800);
    emblem[0] = 0;
    emblem[999] = 0x07E0;
    drawRitualEmblem(frame.data(), emblem.data());
    EXPECT_EQ(frame[174 * 320 + 280], 0x1234);
    EXPECT_EQ(frame[174 * 320 + 281], 0xF800);
    EXPECT_EQ(frame[198 * 320 + 319], 0x07E0);
    EXPECT_EQ(frame[173 * 320 + 281], 0x1234);
    EXPECT_EQ(frame[174 * 320 + 279], 0x1234);
    int changed = 0;
    for (Rgb565 p : frame) changed += p != 0x1234;
    EXPECT_EQ(changed, 999);
}

TEST(FettuBlobs, CloudShiftsAtRow32WithThePosition) {
    std::vector<int32_t> sine = fixture::sineTable();
    const int32_t* s = sine.data();
    for (uint32_t t : {0u, 77u, 500u}) {
        for (int32_t b : {0, 5, 15}) {
            BlobPlace early = blobPlace(b, t, 31, 9, s);
            BlobPlace late = blobPlace(b, t, 32, 9, s);
            BlobPlace otherPosition = blobPlace(b, t, 31, 8, s);
            // Rows 0..31: the third terms are 31 (x) and 0 (y), whatever the position.
            EXPECT_EQ(early.column, otherPosition.column);
            EXPECT_EQ(early.row, otherPosition.row);
            int32_t base = 146 + (s[(2 * t + 313 * b + 256) & 1023] >> 8) + (s[t & 1023] >> 8);
            EXPECT_EQ(early.column, base + 31);
            EXPECT_EQ(late.column, base + (s[(247 * 9 + 256) & 1023] >> 10));
            int32_t baseRow = 84 + (s[(173 * b + t) & 1023] >> 8) + (s[(2 * t + 256) & 1023] >> 8);
            EXPECT_EQ(early.row, baseRow);
            EXPECT_EQ(late.row, baseRow + (s[(513 * 9) & 1023] >> 10));
        }
    }
}

TEST(FettuBlobs, AddedWithSaturationAndClippedAtTheEdges) {
    std::vector<int32_t> sine = fixture::sineTable();
    std::vector<Rgb565> blob(1024, 0x0841);  // (1, 2, 1) per blob
    for (uint32_t t : {0u, 130u, 400u, 777u}) {
        std::vector<Rgb565> frame(64000, 0);
        drawBlobs(frame.data(), blob.data(), t, 40, 9, sine.data());
        // Every pixel is the number of blob squares over it times (1, 2, 1).
        std::vector<int> cover(64000, 0);
        bool clipped = false;
        for (int32_t b = 0; b < 16; ++b) {
            BlobPlace place = blobPlace(b, t, 40, 9, sine.data());
            for (int y = place.row; y < place.row + 32; ++y)
                for (int x = place.column; x < place.column + 32; ++x) {
                    if (x < 0 || x >= 320 || y < 0 || y >= 200) {
                        clipped = true;
                        continue;
                    }
                    ++cover[y * 320 + x];
                }
        }
        for (int p = 0; p < 64000; ++p)
            ASSERT_EQ(frame[p], static_cast<Rgb565>(cover[p] * 0x0841)) << "t " << t << " pixel " << p;
        if (t == 0) {
            EXPECT_TRUE(clipped);  // at t = 0 blob 0 sits below the bottom edge
        }
    }
    // Over white the sum saturates and stays white.
    std::vector<Rgb565> white(64000, 0xFFFF), bright(1024, 0xFFFF);
    drawBlobs(white.data(), bright.data(), 50, 10, 8, sine.data());
    for (Rgb565 p : white) ASSERT_EQ(p, 0xFFFF);
}

// Random pictures under random blobs: each channel saturates on its own (about half the sums
// of each overflow), and blobs that cross
// the left, right, top and bottom edges are cut exactly there (some rows of a blob are drawn
// eight pixels at a time, the rest pixel by pixel).
TEST(FettuBlobs, EachChannelSaturatesAloneAndEveryEdgeCutsExactly) {
    std::vector<int32_t> sine = fixture::sineTable();
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<Rgb565>(seed >> 16);
    };
    std::vector<Rgb565> blob(1024);
    for (Rgb565& p : blob) p = next();
    bool crossed[4] = {};  // left, right, top, bottom
    for (uint32_t t = 0; t < 1024; t += 37) {
        std::vector<Rgb565> frame(64000);
        for (Rgb565& p : frame) p = next();
        std::vector<Rgb565> expected = frame;
        for (int32_t b = 0; b < 16; ++b) {
            const BlobPlace place = blobPlace(b, t, 40, 9, sine.data());
            crossed[0] |= place.column < 0 && place.column + 32 > 0;
            crossed[1] |= place.column < 320 && place.column + 32 > 320;
            crossed[2] |= place.row < 0 && place.row + 32 > 0;
            crossed[3] |= place.row < 200 && place.row + 32 > 200;
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x) {
                    const int fx = place.column + x, fy = place.row + y;
                    if (fx < 0 || fx >= 320 || fy < 0 || fy >= 200) continue;
                    Rgb565& p = expected[fy * 320 + fx];
                    p = rgb565AddSaturate(p, blob[y * 32 + x]);
                }
        }
        drawBlobs(frame.data(), blob.data(), t, 40, 9, sine.data());
        for (int p = 0; p < 64000; ++p) ASSERT_EQ(frame[p], expected[p]) << "t " << t << " pixel " << p;
    }
    for (int edge = 0; edge < 4; ++edge) EXPECT_TRUE(crossed[edge]) << "edge " << edge;
}

TEST(FettuFrame, CloudMovesAtRow32AndTheBlobsAddOverTheEmblem) {
    Show show;
    fixture::initShow(show);
    fixture::loadObject(show, "dati\\fettu.3dr", show.fettuObject);
    prepareFettuScene(show);
    EXPECT_EQ(show.fettuObject.renderMode, 0);
    auto frameAt = [&](int32_t row) {
        show.status.position = 9;
        show.status.row = row;
        drawFettuFrame(show, 300);
        const Rgb565* f = show.memory.hiColorFrame();
        return std::vector<Rgb565>(f, f + 64000);
    };
    std::vector<Rgb565> row0 = frameAt(0), row31 = frameAt(31), row32 = frameAt(32);
    EXPECT_EQ(row0, row31);
    EXPECT_NE(row31, row32);
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 40; ++x) {
            Rgb565 e = show.memory.ritualEmblem[y * 40 + x];
            Rgb565 p = row32[(174 + y) * 320 + 280 + x];
            if (e == 0) continue;
            // Blobs come after the emblem and only add to it.
            ASSERT_GE(p >> 11, e >> 11);
            ASSERT_GE((p >> 5) & 63, (e >> 5) & 63);
            ASSERT_GE(p & 31, e & 31);
        }
}
