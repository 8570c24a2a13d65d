// Tests of the shared tables, the pixel helpers and the show's option rule.
#include <gtest/gtest.h>

#include <vector>

#include "base/arith.h"
#include "driver/memory.h"
#include "driver/options.h"
#include "base/pixels.h"
#include "driver/tables.h"

// The samples pin truncation toward zero, not rounding. A full turn is 1024 entries with a peak of
// 32767 at entry 256. Entry 128 is 32767 * sin(45 degrees) = 23169.8 and must be stored as 23169.
TEST(DriverTables, SineAndCubeSamples) {
    std::vector<int32_t> sine(1024), cube(512);
    buildSineTable(sine.data());
    buildCubeTable(cube.data());
    const std::pair<int, int32_t> sineCases[] = {{0, 0},      {1, 201}, {64, 12539},  {128, 23169},
                                                 {256, 32767}, {512, 0}, {768, -32767}, {1023, -201}};
    for (auto [i, v] : sineCases) EXPECT_EQ(sine[i], v) << "sine entry " << i;
    // The second half of the cube table stands for negative arguments: entry k from 256 up holds
    // the value for k - 512. The samples fit n * n * n / 8590 cut toward zero: n = 64 gives 30.5,
    // stored as 30, entry 256 is n = -256 and gives -1953, and entry 511 is n = -1 and gives 0.
    const std::pair<int, int32_t> cubeCases[] = {{0, 0},     {64, 30},    {128, 244}, {255, 1930},
                                                 {256, -1953}, {257, -1930}, {384, -244}, {511, 0}};
    for (auto [k, v] : cubeCases) EXPECT_EQ(cube[k], v) << "cube entry " << k;
}

// Infinities, NaN and values outside the 32-bit range must all give INT32_MIN, where a plain C++
// cast would be undefined. The range applies after the fraction is dropped, so 2147483647.5 is
// still in range and gives 2147483647.
TEST(DriverTables, TruncationOfSpecialValues) {
    EXPECT_EQ(truncToInt32(1.0 / 0.0), INT32_MIN);
    EXPECT_EQ(truncToInt32(-1.0 / 0.0), INT32_MIN);
    EXPECT_EQ(truncToInt32(0.0 / 0.0), INT32_MIN);
    EXPECT_EQ(truncToInt32(3e9), INT32_MIN);
    EXPECT_EQ(truncToInt32(-2.9), -2);
    EXPECT_EQ(truncToInt32(2147483647.5), 2147483647);
    EXPECT_EQ(truncToInt32(-2147483648.9), INT32_MIN);
}

// The exact value comes from a callback, so its cost is paid only when the estimate cannot settle
// the result. An estimate of 2.5 is far from any integer and is cut directly; one within a tiny
// distance of an integer could lie on the wrong side of it.
TEST(DriverTables, TruncationViaAnEstimateAsksForTheExactValueOnlyNearIntegers) {
    struct Case {
        double estimate;
        long double exact;
        int32_t expected;
        bool exactAsked;
    };
    // Where the callback is expected, estimate and exact value are mostly chosen to truncate
    // differently, so using the wrong one shows: 3.0000000001 would give 3, but the exact
    // 2.9999999999999 gives 2. A NaN estimate must also ask, and an exact value of 2147483648
    // still ends as INT32_MIN.
    const Case cases[] = {
        {2.5, 2.5L, 2, false},
        {-2.5, -2.5L, -2, false},
        {2.9999999999, 3.0L, 3, true},           // the estimate falls short of an integer
        {3.0000000001, 2.9999999999999L, 2, true},  // ... or just passes it
        {1e-12, -1e-15L, 0, true},
        {-1e-12, -1.0000000001L, -1, true},
        {std::nan(""), 7.0L, 7, true},
        {2147483647.9999999, 2147483648.0L, INT32_MIN, true},
    };
    for (const Case& c : cases) {
        bool asked = false;
        // The lambda records that it was called, which lets the test check the decision to ask
        // separately from the result.
        const int32_t got = truncViaEstimate(c.estimate, [&] {
            asked = true;
            return c.exact;
        });
        EXPECT_EQ(got, c.expected) << c.estimate;
        EXPECT_EQ(asked, c.exactAsked) << c.estimate;
    }
}

TEST(DriverPixels, ConversionEdgeCases) {
    EXPECT_EQ(paletteToRgb565(63, 63, 63), 0xFFFF);
    // Palette components run to 63, so green keeps all six bits while red and blue lose their
    // lowest. A component of 1 therefore survives only in green, as 1 << 5 = 0x0020.
    EXPECT_EQ(paletteToRgb565(1, 1, 1), 0x0020);
    EXPECT_EQ(paletteToRgb565(63, 0, 0), 0xF800);
    EXPECT_EQ(greyToRgb565(255), 0xFFFF);
    EXPECT_EQ(greyToRgb565(7), 0x0020);
    EXPECT_EQ(greyToRgb565(0), 0x0000);
    // Each channel must clamp on its own without carrying into its neighbour: a plain 0x001F +
    // 0x0001 would be 0x0020, turning full blue into the darkest green.
    EXPECT_EQ(rgb565AddSaturate(0xFFFF, 0x1234), 0xFFFF);
    EXPECT_EQ(rgb565AddSaturate(0x0841, 0x0841), 0x1082);
    EXPECT_EQ(rgb565AddSaturate(0xF800, 0x0800), 0xF800);
    EXPECT_EQ(rgb565AddSaturate(0x001F, 0x0001), 0x001F);  // blue saturates alone
    EXPECT_EQ(rgb565AddSaturate(0x07E0, 0x0020), 0x07E0);  // so does green
}

TEST(DriverPixels, GreyConversionOfAFrame) {
    std::vector<Rgb565> frame(framePixels, 0);
    frame[0] = 0xFFFF;
    frame[1] = 0xF800;
    frame[2] = 0x07E0;
    frame[3] = 0x001F;
    // Filled with 99 so that the zeros expected at entries 4 and 63999 prove the conversion wrote
    // them, up to the last pixel of a 320x200 frame.
    std::vector<uint8_t> grey(framePixels, 99);
    hiColorToGrey(frame.data(), grey.data());
    // The greys fit (2 * red + green + 2 * blue) / 3 on the raw channel values, divided once after
    // summing: white is (62 + 63 + 62) / 3 = 62, while cutting each channel first would give 20 +
    // 21 + 20 = 61.
    EXPECT_EQ(grey[0], 62);
    EXPECT_EQ(grey[1], 20);
    EXPECT_EQ(grey[2], 21);
    EXPECT_EQ(grey[3], 20);
    EXPECT_EQ(grey[4], 0);
    EXPECT_EQ(grey[63999], 0);
}

// Only the first two arguments count, and in each only the second character, so the order of -m
// and -s does not matter.
TEST(DriverOptions, SecondCharacterRule) {
    struct Case {
        std::vector<std::string> args;
        bool m, s;
    };
    const Case cases[] = {
        {{}, false, false},
        {{"m"}, false, false},          // one character never matches
        {{"-x"}, false, false},
        {{"/m"}, true, false},          // any first character
        {{"xm"}, true, false},
        {{"-s", "-m"}, true, true},
        {{"-m", "-s"}, true, true},
        {{"-ms"}, true, false},         // the third character is never examined
        {{"-x", "-y", "-m"}, false, false},  // a third argument is ignored
        {{"-s"}, false, true},
        {{"-m", "-m"}, true, false},
    };
    for (const Case& c : cases) {
        ShowOptions o = readShowOptions(c.args);
        std::string label;
        for (const auto& a : c.args) label += a + " ";
        EXPECT_EQ(o.eightBitOnly, c.m) << label;
        EXPECT_EQ(o.configurationRequest, c.s) << label;
    }
}

// The extraction has to come before readShowOptions, which looks at two arguments only: here -m
// and -s are the third and sixth after the program name and would otherwise go unread. Times are
// given in seconds and kept in milliseconds.
TEST(DriverOptions, PortOptionsAreTakenOutFirst) {
    const char* argv[] = {"seventy", "--headless", "--data=/tmp/x", "-m", "--snapshot=1.5,2", "--stop-after=3", "-s"};
    CommandLine line = parseCommandLine(7, argv);
    EXPECT_TRUE(line.error.empty()) << line.error;
    EXPECT_TRUE(line.platform.headless);
    EXPECT_EQ(line.platform.dataDir, "/tmp/x");
    ASSERT_EQ(line.platform.snapshotMs.size(), 2u);
    EXPECT_EQ(line.platform.snapshotMs[1], 2000);
    EXPECT_EQ(line.platform.stopAfterMs, 3000);
    ASSERT_EQ(line.showArguments.size(), 2u);
    ShowOptions o = readShowOptions(line.showArguments);
    EXPECT_TRUE(o.eightBitOnly);
    EXPECT_TRUE(o.configurationRequest);
}

TEST(DriverOptions, ValuesMayFollowAsTheNextArgumentAndDoubleDashEndsTheOptions) {
    const char* argv[] = {"seventy", "--data", "/tmp/my data", "--av-offset", "-20", "--headless",
                          "--snapshot", "1.5", "-m", "--", "--start=3", "-s"};
    CommandLine line = parseCommandLine(12, argv);
    EXPECT_TRUE(line.error.empty()) << line.error;
    EXPECT_EQ(line.platform.dataDir, "/tmp/my data");
    EXPECT_EQ(line.platform.avOffsetMs, -20) << "a value may begin with a dash";
    EXPECT_TRUE(line.platform.headless);
    ASSERT_EQ(line.platform.snapshotMs.size(), 1u);
    // 16 is the start order when no --start option is taken.
    EXPECT_EQ(line.platform.startOrder, 16) << "--start=3 after -- is not an option";
    EXPECT_EQ(line.showArguments, (std::vector<std::string>{"-m", "--start=3", "-s"}));
    // The original's rule reads the first two of them: -m, and "--start=3" whose second character is '-'.
    ShowOptions o = readShowOptions(line.showArguments);
    EXPECT_TRUE(o.eightBitOnly);
    EXPECT_FALSE(o.configurationRequest);

    const char* last[] = {"seventy", "--data"};
    // rfind with position 0 matches only at the start of the text, so this checks the prefix of
    // the message.
    EXPECT_EQ(parseCommandLine(2, last).error.rfind("option --data: needs a value", 0), 0u)
        << "a value-taking option at the end has none";
    // Every option that takes a value takes it from the next argument too.
    const char* spaced[] = {"seventy", "--from", "8:16", "--look", "crt", "--volume", "40", "--view", "palette",
                            "--screenshot", "raw", "--config", "/tmp/my.conf", "-m"};
    CommandLine s = parseCommandLine(14, spaced);
    EXPECT_TRUE(s.error.empty()) << s.error;
    EXPECT_EQ(s.platform.fromOrder, 8);
    EXPECT_EQ(s.platform.fromRow, 16);
    EXPECT_EQ(s.platform.volume, 40);
    EXPECT_NE(s.platform.views, 0);
    EXPECT_EQ(s.configFile, "/tmp/my.conf");
    // Had any option failed to consume its value, that value would be left here beside -m.
    EXPECT_EQ(s.showArguments, std::vector<std::string>{"-m"});
    const char* flag[] = {"seventy", "--headless", "-m"};
    EXPECT_EQ(parseCommandLine(3, flag).showArguments, std::vector<std::string>{"-m"}) << "flags take no next argument";
}

// A bad value, an unknown name, one bad item in a list, a value given to a flag and a missing
// value must each set the error text.
TEST(DriverOptions, BadPortOptionsAreNamed) {
    const char* cases[][2] = {{"seventy", "--scale=0"}, {"seventy", "--scale=abc"}, {"seventy", "--bogus"},
                              {"seventy", "--snapshot=1,x"}, {"seventy", "--headless=1"}, {"seventy", "--data"}};
    for (auto& argv : cases) {
        CommandLine line = parseCommandLine(2, argv);
        EXPECT_FALSE(line.error.empty()) << argv[1];
    }
}

TEST(DriverMemory, FortyOneBlocksOfExactSizesInTableOrder) {
    MemoryBlocks m = obtainMemoryBlocks();
    ASSERT_EQ(m.storage.size(), 41u);
    for (size_t i = 0; i < 41; ++i) {
        EXPECT_EQ(m.sizes[i], memoryBlockSizes[i]) << "block " << i + 1;
        ASSERT_NE(m.storage[i], nullptr);
    }
    // A few names against their table rows (1-based numbers as in the table).
    auto block = [&](int number) { return static_cast<const void*>(m.storage[number - 1].get()); };
    // The named pointers point into blocks held by storage, so they are tied to its order:
    // inserting or moving a table row shifts every later name. The sizes array is 0-based, so
    // block 33 has its size in sizes[32].
    EXPECT_EQ(static_cast<const void*>(m.backBuffer), block(1));
    EXPECT_EQ(m.sizes[0], 307200u);
    EXPECT_EQ(static_cast<const void*>(m.cubeTextures[3]), block(11));
    EXPECT_EQ(static_cast<const void*>(m.mapGrid), block(16));
    EXPECT_EQ(static_cast<const void*>(m.scenaTextures[2]), block(25));
    EXPECT_EQ(static_cast<const void*>(m.tunnelTable), block(33));
    EXPECT_EQ(m.sizes[32], 600000u);
    EXPECT_EQ(m.sizes[15], 12000u);  // 40 x 25 grid points of three 32-bit values
    EXPECT_EQ(m.sizes[35], 640u);    // 16 bubble records of ten 32-bit fields
    EXPECT_EQ(static_cast<const void*>(m.bubbles), block(36));
    EXPECT_EQ(static_cast<const void*>(m.shownPalette), block(37));
    EXPECT_EQ(static_cast<const void*>(m.cubeTable), block(41));
}
