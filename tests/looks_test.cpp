// The looks drawn on the CPU: sharp as the sharp scaling, darker second scan lines, the mask period.
#include <gtest/gtest.h>

#include "looks/looks.h"
#include "machine/picture.h"

namespace {

ScreenImage flat(int width, int height, uint8_t value) {
    ScreenImage image;
    image.width = width;
    image.height = height;
    image.rgb.assign(static_cast<size_t>(width * height * 3), value);
    return image;
}

ScreenImage pattern(int width, int height) {
    ScreenImage image = flat(width, height, 0);
    for (size_t i = 0; i < image.rgb.size(); ++i) image.rgb[i] = static_cast<uint8_t>((i * 37 + i / 611) & 255);
    return image;
}

const uint8_t* at(const ScreenImage& image, int x, int y) {
    return image.rgb.data() + 3 * (static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x));
}

}  // namespace

TEST(Looks, SharpIsTheSharpScalingByteForByte) {
    LookCache cache;
    for (auto [w, h, ow, oh] : {std::array{320, 200, 960, 720}, std::array{640, 480, 1000, 750}, std::array{320, 200, 300, 225},
                                std::array{720, 400, 1600, 1200}}) {
        const ScreenImage in = pattern(w, h);
        std::vector<uint8_t> expected;
        scalePicture(in, ow, oh, expected);
        ScreenImage seen;
        drawLook(in, Look::sharp, ow, oh, seen, cache);
        EXPECT_EQ(seen.width, ow);
        EXPECT_EQ(seen.height, oh);
        EXPECT_TRUE(seen.rgb == expected) << w << "x" << h << " at " << ow << "x" << oh;
    }
}

// 320x200 at 1600x1200: each line is 6 rows, 3 of its first scan line and 3 of the darker
// second; a 480-line mode is not double-scanned and stays sharp.
TEST(Looks, ScanLinesDoubleTheLinesAndDarkenTheSecond) {
    LookCache cache;
    ScreenImage seen;
    drawLook(flat(320, 200, 200), Look::scanlines, 1600, 1200, seen, cache);
    const uint8_t bright = 200, dark = static_cast<uint8_t>((200 * darkScanLine + 128) / 256);
    for (int y = 0; y < 1200; ++y) {
        const uint8_t want = (y % 6) < 3 ? bright : dark;
        ASSERT_EQ(at(seen, 0, y)[0], want) << "row " << y;
        ASSERT_EQ(at(seen, 1599, y)[2], want) << "row " << y;
    }
    // Text mode's 400 lines too (800 scan lines in 1200 rows: 3 rows a line).
    drawLook(flat(720, 400, 200), Look::scanlines, 1600, 1200, seen, cache);
    EXPECT_EQ(at(seen, 5, 0)[1], bright);
    EXPECT_LT(at(seen, 5, 2)[1], bright);  // half of the second scan line's rows blend in
    const ScreenImage title = pattern(640, 480);
    ScreenImage sharp;
    drawLook(title, Look::scanlines, 1280, 960, seen, cache);
    drawLook(title, Look::sharp, 1280, 960, sharp, cache);
    EXPECT_TRUE(seen.rgb == sharp.rgb);
}

// The CRT: a mask that repeats every three columns (each channel brightest on its own stripe),
// the scan lines, and a glow that lights the dark lines around a bright one.
TEST(Looks, CrtMaskRepeatsEveryThreeColumnsWithScanLinesAndGlow) {
    LookCache cache;
    ScreenImage seen;
    drawLook(flat(320, 200, 160), Look::crt, 960, 600, seen, cache);
    for (int x = 0; x + maskPeriod < 960; ++x)
        for (int c = 0; c < 3; ++c) ASSERT_EQ(at(seen, x, 1)[c], at(seen, x + maskPeriod, 1)[c]) << x;
    for (int x = 0; x < maskPeriod; ++x)
        for (int c = 0; c < 3; ++c)
            if (c != x) { EXPECT_GT(at(seen, x, 1)[x], at(seen, x, 1)[c]) << "stripe " << x << " channel " << c; }
    EXPECT_GT(at(seen, 0, 0)[0], at(seen, 0, 2)[0]);  // the second scan line of the pair is darker
    // One white line on black: the glow reaches the black lines above and below it.
    ScreenImage line = flat(320, 200, 0);
    for (int x = 0; x < 320; ++x) std::fill_n(line.rgb.data() + 3 * (100 * 320 + x), 3, 255);
    drawLook(line, Look::crt, 960, 600, seen, cache);
    EXPECT_GT(at(seen, 10, 299)[1], 0);
    EXPECT_EQ(at(seen, 10, 200)[1], 0);
}

TEST(Looks, CrtBelowAWholeScaleOfThreeIsScanLines) {
    EXPECT_EQ(lookDrawn(Look::crt, 320, 200, 960, 720), Look::crt);
    EXPECT_EQ(lookDrawn(Look::crt, 320, 200, 900, 675), Look::scanlines);
    EXPECT_EQ(lookDrawn(Look::crt, 640, 480, 1600, 1200), Look::scanlines);
    LookCache cache;
    ScreenImage crt, scan;
    const ScreenImage in = pattern(320, 200);
    drawLook(in, Look::crt, 800, 600, crt, cache);
    drawLook(in, Look::scanlines, 800, 600, scan, cache);
    EXPECT_TRUE(crt.rgb == scan.rgb);
    Look look;
    EXPECT_TRUE(parseLook("crt", look) && look == Look::crt);
    EXPECT_FALSE(parseLook("CRT", look));
    EXPECT_EQ(nextLook(Look::crt), Look::sharp);
}

