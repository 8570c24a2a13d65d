// Tests of the title picture's palette fade over the rows of a pattern.
#include <gtest/gtest.h>

#include <vector>

#include "base/pixels.h"
#include "scenes/title.h"

TEST(TitleFade, FollowsTheRows) {
    std::vector<uint8_t> palette(paletteBytes);
    for (int i = 0; i < paletteBytes; ++i) palette[i] = static_cast<uint8_t>(i % 64);
    struct Case {
        int32_t row;
        uint8_t component;
        uint8_t faded;
    };
    const Case cases[] = {
        {0, 63, 63},  {31, 10, 10}, {32, 63, 63},  // full strength up to row 32
        {33, 63, 61}, {40, 10, 0},  {40, 16, 0},  {40, 17, 1},  // 2 per row after, never below 0
        {63, 63, 1},  {63, 62, 0},  {63, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> source = palette, faded(paletteBytes, 0xAA);
        source[100] = c.component;
        fadeTitlePalette(source.data(), c.row, faded.data());
        EXPECT_EQ(faded[100], c.faded) << "row " << c.row << " component " << int(c.component);
        for (int i = 0; i < paletteBytes; ++i) {
            const int expected = c.row <= 32 ? source[i] : std::max(0, source[i] - 2 * (c.row - 32));
            ASSERT_EQ(faded[i], expected) << "row " << c.row << " byte " << i;
        }
    }
}
