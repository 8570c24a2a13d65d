// Numbers on the command line: exact decimals, refused forms named by their option, merged
// snapshot times and their distinct file names.
#include <gtest/gtest.h>

#include <functional>

#include "driver/options.h"
#include "parse_options.h"
#include "captures/snapshot.h"

TEST(OptionNumbers, AcceptedValuesAreExact) {
    struct Case {
        const char* argument;
        std::function<bool(const PlatformOptions&)> holds;
        const char* what;
    };
    const Case cases[] = {
        {"--stop-after=0.25", [](const PlatformOptions& p) { return p.stopAfterMs == 250; }, "250 ms"},
        {"--stop-after=90", [](const PlatformOptions& p) { return p.stopAfterMs == 90000; }, "90 s"},
        {"--stop-after=1.500000", [](const PlatformOptions& p) { return p.stopAfterMs == 1500; }, "trailing zeros"},
        {"--stop-after=.5", [](const PlatformOptions& p) { return p.stopAfterMs == 500; }, "no leading digit"},
        {"--stop-after=1000000", [](const PlatformOptions& p) { return p.stopAfterMs == 1000000000; }, "the latest time"},
        {"--snapshot=12.5", [](const PlatformOptions& p) { return p.snapshotMs == std::vector<int64_t>{12500}; }, "12.5 s"},
        {"--scale=007", [](const PlatformOptions& p) { return p.scale == 7; }, "leading zeros"},
        {"--start=-0", [](const PlatformOptions& p) { return p.startOrder == 0; }, "minus zero"},
        {"--fps=2.0", [](const PlatformOptions& p) { return p.fps == 2; }, "a whole number written with a point"},
        {"--av-offset=-120.5", [](const PlatformOptions& p) { return p.avOffsetMs == -120.5; }, "-120.5 ms"},
        {"--av-offset=+1000", [](const PlatformOptions& p) { return p.avOffsetMs == 1000; }, "the largest offset"},
        {"--press=P@0.1", [](const PlatformOptions& p) { return p.presses.size() == 1 && p.presses[0].second == 0.1; }, "0.1 s"},
        {"--record-size=5760x4320", [](const PlatformOptions& p) { return p.recordWidth == 5760 && p.recordHeight == 4320; },
         "the largest picture"},
    };
    for (const Case& c : cases) {
        CommandLine line = parse({c.argument});
        ASSERT_EQ(line.error, "") << c.argument;
        EXPECT_TRUE(c.holds(line.platform)) << c.argument << ": " << c.what;
    }
}

TEST(OptionNumbers, RefusedValuesNameTheirOption) {
    const char* cases[] = {
        // Forms a float parser would take.
        "--stop-after=nan", "--stop-after=inf", "--stop-after=-inf", "--stop-after=1e3", "--stop-after=0x10",
        "--stop-after= 5", "--stop-after=5 ", "--stop-after=5s", "--stop-after=.", "--stop-after=-", "--stop-after=1.2.3",
        "--snapshot=nan", "--snapshot=1,inf", "--snapshot=1,,2", "--snapshot=0x1p3", "--av-offset=nan", "--av-offset=1e2",
        "--press=P@nan", "--press=P@1e1", "--press=P@inf", "--scale=1e1", "--scale=0x4", "--fps=nan", "--start=1e1",
        // Out of range, including values that do not fit any integer.
        "--stop-after=-1", "--stop-after=1000000.001", "--stop-after=99999999999999999999999", "--scale=1e10",
        "--scale=9999999999", "--scale=-2147483649", "--start=256", "--fps=1001", "--av-offset=1000.001",
        "--av-offset=-99999999999999999999", "--record-size=8192x6144", "--record-size=5764x4323",
        "--record-size=99999999999x720", "--snapshot=1,1000001",
        // Finer than the option's unit.
        "--stop-after=0.0005", "--snapshot=1.0001", "--av-offset=0.0001", "--scale=2.5",
    };
    for (const char* wrong : cases) {
        CommandLine line = parse({wrong});
        const std::string name = std::string(wrong).substr(0, std::string(wrong).find('='));
        EXPECT_EQ(line.error.rfind("option " + name + ":", 0), 0u) << wrong << ": \"" << line.error << "\"";
    }
}

TEST(OptionNumbers, SnapshotTimesOfOneFrameAreMerged) {
    // 70 frames a second: 1.001 and 1.014 s fall on frame 71 (1.0143 s), 1.015 s on frame 72.
    CommandLine line = parse({"--snapshot=2,1.015,1.001,1.014,1.001,2.000"});
    ASSERT_EQ(line.error, "");
    EXPECT_EQ(line.platform.snapshotMs, (std::vector<int64_t>{1001, 1015, 2000}));
    // Many copies of one time make one snapshot (and the parse stays quick).
    std::string many = "--snapshot=5";
    for (int i = 0; i < 65000; ++i) many += ",5";
    line = parse({many});
    ASSERT_EQ(line.error, "");
    EXPECT_EQ(line.platform.snapshotMs, std::vector<int64_t>{5000});
    // Times a frame apart keep names of their own (a third decimal where two are not enough).
    line = parse({"--snapshot=1.01,1.015,1.03"});
    ASSERT_EQ(line.platform.snapshotMs.size(), 3u);
    EXPECT_EQ(snapshotFileName("s", line.platform.snapshotMs[0]), "s-001.01.png");
    EXPECT_EQ(snapshotFileName("s", line.platform.snapshotMs[1]), "s-001.015.png");
    EXPECT_EQ(snapshotFileName("s", line.platform.snapshotMs[2]), "s-001.03.png");
}
