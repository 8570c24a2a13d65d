// The viewer's picture work: sharp 4:3 scaling, --gentle, the picture's place, the overlay box.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "machine/picture.h"

namespace {

ScreenImage solid(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
    ScreenImage image;
    image.width = width;
    image.height = height;
    for (int i = 0; i < width * height; ++i) image.rgb.insert(image.rgb.end(), {r, g, b});
    return image;
}

// Source pixel (x, y) gets a value that differs from its neighbours on both axes.
ScreenImage pattern(int width, int height) {
    ScreenImage image = solid(width, height, 0, 0, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = image.rgb.data() + 3 * (y * width + x);
            p[0] = static_cast<uint8_t>((x * 37 + y * 11) & 255);
            p[1] = static_cast<uint8_t>((x & 1) ? 255 : 0);
            p[2] = static_cast<uint8_t>((y & 1) ? 255 : 0);
        }
    return image;
}

const uint8_t* at(const std::vector<uint8_t>& rgb, int width, int x, int y) { return rgb.data() + 3 * (y * width + x); }

}  // namespace

TEST(ViewerPicture, WholeMultiplesRepeatEveryPixelExactly) {
    struct Case {
        int inW, inH, outW, outH;
    };
    for (Case c : {Case{320, 200, 960, 600}, Case{640, 480, 1280, 960}, Case{320, 200, 320, 200}}) {
        ScreenImage in = pattern(c.inW, c.inH);
        std::vector<uint8_t> out;
        scalePicture(in, c.outW, c.outH, out);
        ASSERT_EQ(out.size(), size_t(c.outW) * size_t(c.outH) * 3);
        const int kx = c.outW / c.inW, ky = c.outH / c.inH;
        bool exact = true;
        for (int y = 0; y < c.outH && exact; ++y)
            for (int x = 0; x < c.outW && exact; ++x)
                exact = std::equal(at(out, c.outW, x, y), at(out, c.outW, x, y) + 3, at(in.rgb, c.inW, x / kx, y / ky));
        EXPECT_TRUE(exact) << c.inW << "x" << c.inH << " to " << c.outW << "x" << c.outH;
    }
}

TEST(ViewerPicture, OtherScalesKeepEvenRowsAndBlendOnlyNeighbours) {
    // 320x200 to 960x720: columns stay exact (3x); each output row is one source row, or a blend
    // of two neighbouring rows; a flat picture stays flat.
    ScreenImage in = pattern(320, 200);
    std::vector<uint8_t> out;
    scalePicture(in, 960, 720, out);
    for (int y = 0; y < 720; ++y) {
        const int source = y * 200 / 720;
        for (int x = 0; x < 960; x += 7) {
            const uint8_t* p = at(out, 960, x, y);
            const uint8_t* a = at(in.rgb, 320, x / 3, source);
            const uint8_t* b = at(in.rgb, 320, x / 3, std::min(source + 1, 199));
            for (int ch = 0; ch < 3; ++ch)
                ASSERT_TRUE(p[ch] >= std::min(a[ch], b[ch]) && p[ch] <= std::max(a[ch], b[ch])) << x << "," << y;
        }
    }
    // Every source row gets the same share of the output height, 3.6 rows (nearest neighbour
    // would give some rows 3 and others 4).
    for (int row : {0, 1, 57, 100, 199}) {
        ScreenImage line = solid(320, 200, 0, 0, 0);
        std::fill_n(line.rgb.begin() + 3 * 320 * row, 3 * 320, uint8_t{255});
        scalePicture(line, 960, 720, out);
        int sum = 0;
        for (int y = 0; y < 720; ++y) sum += at(out, 960, 5, y)[0];
        EXPECT_NEAR(sum, 255 * 3.6, 3) << "row " << row;
    }
    // A flat picture stays flat, enlarged or reduced (--record-size smaller than the title).
    for (int outW : {960, 320, 200}) {
        ScreenImage flat = solid(640, 480, 200, 100, 50);
        scalePicture(flat, outW, outW * 3 / 4, out);
        EXPECT_EQ(std::set<uint8_t>(out.begin(), out.end()), (std::set<uint8_t>{200, 100, 50})) << outW;
    }
}

TEST(ViewerPicture, TheTitleAndThe320ModesFillTheSameFrame) {
    for (ScreenImage in : {pattern(640, 480), pattern(320, 200), pattern(720, 400)}) {
        std::vector<uint8_t> out;
        scalePicture(in, 1440, 1080, out);
        ASSERT_EQ(out.size(), size_t{1440 * 1080 * 3});
        // The last row and column come from the picture's last row and column.
        const uint8_t* corner = at(out, 1440, 1439, 1079);
        const uint8_t* source = at(in.rgb, in.width, in.width - 1, in.height - 1);
        EXPECT_TRUE(std::equal(corner, corner + 3, source)) << in.width << "x" << in.height;
    }
}

TEST(ViewerPicture, GentleTurnsAFlashIntoASoftPulse) {
    FlashSoftener softener;
    const double tick = 1.0 / 70;
    ScreenImage dark = solid(64, 40, 10, 10, 10), bright = solid(64, 40, 245, 245, 245);
    softenFlashes(softener, dark, tick);
    EXPECT_EQ(dark.rgb[0], 10) << "the first picture passes";

    // An inversion to bright: each tick moves the brightness by at most the limit.
    double last = meanBrightness(dark);
    int ticks = 0;
    for (; ticks < 200; ++ticks) {
        ScreenImage frame = bright;
        softenFlashes(softener, frame, tick);
        const double now = meanBrightness(frame);
        EXPECT_LE(now - last, gentleBrightnessPerSecond * tick + 0.75);
        last = now;
        if (frame.rgb == bright.rgb) break;
    }
    EXPECT_GT(ticks, 50) << "the change took " << ticks << " ticks";
    EXPECT_LT(ticks, 90) << "a steady picture must be reached in about a second";

    // Small changes and a change of size pass untouched.
    ScreenImage nearly = solid(64, 40, 243, 245, 245);
    softenFlashes(softener, nearly, tick);
    EXPECT_EQ(nearly.rgb, solid(64, 40, 243, 245, 245).rgb);
    ScreenImage other = solid(32, 20, 0, 0, 0);
    softenFlashes(softener, other, tick);
    EXPECT_EQ(other.rgb, solid(32, 20, 0, 0, 0).rgb);
}

TEST(ViewerPicture, ThePictureIsPlacedAt4By3OrWithSquarePixels) {
    struct Case {
        int outW, outH, imageW, imageH;
        bool square;
        int scale;
        PictureRect expected;
    };
    const Case cases[] = {
        {960, 720, 320, 200, false, 0, {0, 0, 960, 720}},       // 4:3 fills a 4:3 window
        {1920, 1080, 320, 200, false, 0, {240, 0, 1440, 1080}},  // pillar-boxed on 16:9
        {1920, 1080, 640, 480, false, 0, {240, 0, 1440, 1080}},  // the title at the same size
        {1920, 1080, 320, 200, true, 0, {96, 0, 1728, 1080}},   // square pixels: 16:10
        {1920, 1080, 320, 200, false, 2, {640, 300, 640, 480}},  // --scale=2 in full screen
        {1920, 1080, 320, 200, true, 3, {480, 240, 960, 600}},   // whole pixels: 3x
        {800, 600, 320, 200, false, 4, {0, 0, 800, 600}},        // too big for the window: fit
    };
    for (const Case& c : cases) {
        PictureRect r = pictureRect(c.outW, c.outH, c.imageW, c.imageH, c.square, c.scale);
        EXPECT_EQ(r.x, c.expected.x);
        EXPECT_EQ(r.y, c.expected.y);
        EXPECT_EQ(r.width, c.expected.width) << c.outW << "x" << c.outH << " scale " << c.scale;
        EXPECT_EQ(r.height, c.expected.height) << c.outW << "x" << c.outH << " scale " << c.scale;
    }
}

TEST(ViewerPicture, TheTextBoxStaysInItsCorner) {
    ScreenImage image = solid(320, 200, 100, 100, 100);
    drawTextBox(image, {"order 12  row 34", "60.0 fps"}, 1);
    int lit = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const uint8_t* p = at(image.rgb, 320, x, y);
            const bool inBox = x < 4 + 16 * 6 && y < 4 + 2 * 9;
            if (inBox) {
                ASSERT_TRUE(p[0] == 255 || p[0] == 25) << x << "," << y;  // lit, or darkened
            } else {
                ASSERT_EQ(p[0], 100) << x << "," << y;
            }
            if (p[0] == 255) ++lit;
        }
    EXPECT_GT(lit, 100);
}
