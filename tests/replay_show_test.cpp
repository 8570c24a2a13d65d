// Replay regression: the whole show headless on the generated data, with checksums of the shown
// frame and palette at one or two chosen moments of every scene, compared with tests/data/replay.txt.
//
// After an intended change of the data or of a scene, regenerate the file with
//   SEVENTY_UPDATE_REPLAY=1 build-x/tests/seventy_tests --gtest_filter='Replay*'
// and commit it with the change.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "machine/display.h"
#include "hosts/platform.h"
#include "show_child.h"

namespace {

// A moment of the show (virtual seconds of the headless run) and the mode its scene uses; the
// screen is read at the end of the first tick at or after it.
struct Moment {
    const char* scene;
    double seconds;
    const char* mode;
};

// Order positions last 7.68 s in the generated tune (64 rows of 0.12 s); the title plays orders 16
// and 17, so position p starts at 15.36 + 7.68 p seconds.
const Moment moments[] = {
    {"title", 8.0, "vbe8"},    {"cube", 20.0, "vbe16"},   {"rimb", 33.0, "mode13h"},  {"bar", 38.2, "mode13h"},
    {"planes", 50.0, "mode13h"}, {"still", 62.5, "mode13h"}, {"tube", 68.0, "mode13h"}, {"fettu", 82.0, "vbe16"},
    {"scena", 97.0, "vbe16"},  {"stella12", 110.0, "mode13h"}, {"stella13", 118.0, "mode13h"},
    {"tunnel", 126.0, "mode13h"}, {"tunnelFade", 136.0, "mode13h"},
};
constexpr size_t momentCount = sizeof(moments) / sizeof(moments[0]);

uint64_t fnv1a(const uint8_t* bytes, size_t count) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < count; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
    return h;
}

struct Recorder {
    size_t next = 0;
};
Recorder recorder;

void recordTick(Pc& pc) {
    if (recorder.next >= momentCount || machineTime(pc) < moments[recorder.next].seconds) return;
    const Moment& m = moments[recorder.next++];
    const DisplayState& d = pc.display;
    std::string mode = "text";
    uint64_t frame = 0;
    if (d.mode == VideoMode::mode13h) {
        mode = "mode13h";
        frame = fnv1a(d.vgaMemory.data(), d.vgaMemory.size());
    } else if (d.mode == VideoMode::vbe) {
        mode = "vbe" + std::to_string(d.bitsPerPixel);
        size_t bytes = static_cast<size_t>(d.width) * static_cast<size_t>(d.height) * static_cast<size_t>(d.bitsPerPixel / 8);
        if (bytes > d.linearFrameBuffer.size()) bytes = d.linearFrameBuffer.size();
        frame = fnv1a(d.linearFrameBuffer.data(), bytes);
    }
    char line[160];
    std::snprintf(line, sizeof line, "%s %.2f %s %016llx %016llx\n", m.scene, m.seconds, mode.c_str(),
                  static_cast<unsigned long long>(frame),
                  static_cast<unsigned long long>(fnv1a(d.dac.data(), d.dac.size())));
    std::string text = line;
    showChildWrite(text);
}

// The whole show headless on the generated data: the checksum lines and the exit status.
std::string replayShow(int& status) {
    recorder.next = 0;
    const ShowChild run = runShowInChild({"seventy", "--headless", std::string("--data=") + SEVENTY_DATA_DIR}, recordTick);
    status = run.status;
    return run.lines;
}

const std::string replayFile = std::string(SEVENTY_SOURCE_DIR) + "/tests/data/replay.txt";
const char* replayHeader =
    "# Checksums (FNV-1a 64) of the shown frame and of the DAC at chosen moments of the headless show\n"
    "# on the generated data: scene, virtual seconds, video mode, frame, palette.\n"
    "# Regenerate after an intended change: SEVENTY_UPDATE_REPLAY=1 build-x/tests/seventy_tests "
    "--gtest_filter='Replay*'\n";

std::vector<std::string> dataLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#') lines.push_back(line);
    return lines;
}

}  // namespace

TEST(ReplayShow, EveryScenesFrameAndPaletteMatchTheRecord) {
    int status = -1;
    std::string recorded = replayShow(status);
    ASSERT_EQ(status, 0);
    std::vector<std::string> lines = dataLines(recorded);
    ASSERT_EQ(lines.size(), momentCount) << "the show ended before every moment was reached:\n" << recorded;
    for (size_t i = 0; i < momentCount; ++i) {
        std::istringstream fields(lines[i]);
        std::string scene, seconds, mode;
        fields >> scene >> seconds >> mode;
        EXPECT_EQ(mode, moments[i].mode) << scene << " is not in its scene's video mode";
    }
    // Headless runs are deterministic: a second run gives the same checksums.
    int again = -1;
    EXPECT_EQ(replayShow(again), recorded);

    if (const char* update = std::getenv("SEVENTY_UPDATE_REPLAY"); update && std::string(update) == "1") {
        std::ofstream(replayFile) << replayHeader << recorded;
        GTEST_SKIP() << "wrote " << replayFile;
    }
    std::ifstream in(replayFile);
    ASSERT_TRUE(in) << replayFile << " is missing; create it with SEVENTY_UPDATE_REPLAY=1";
    std::stringstream stored;
    stored << in.rdbuf();
    std::vector<std::string> expected = dataLines(stored.str());
    ASSERT_EQ(expected.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], expected[i]) << "if the change is intended, regenerate " << replayFile
                                         << " with SEVENTY_UPDATE_REPLAY=1";
}
