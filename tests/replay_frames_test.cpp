// Every frame of the headless show, in both display set-ups, folded into one digest per 10 virtual
// seconds and compared with tests/data/replay_frames.txt: a change of any pixel of any frame shows.
//
// After an intended change of the data or of a scene, regenerate the file with
//   SEVENTY_UPDATE_REPLAY=1 build-x/tests/seventy_tests --gtest_filter='ReplayFrames*'
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "machine/display.h"
#include "hosts/platform.h"
#include "show_child.h"
#include "word_hash.h"

namespace {

constexpr double stretch = 10.0;  // virtual seconds folded into one digest

struct Digest {
    uint64_t hash = 1469598103934665603ull;
    int index = 0;   // which stretch of the show
    long ticks = 0;  // ticks folded into it
};
Digest digest;

void fold(const uint8_t* bytes, size_t count) { digest.hash = foldWords(digest.hash, bytes, count); }

void writeLine() {
    char line[96];
    std::snprintf(line, sizeof line, "%3d-%3d s %6ld ticks %016llx\n", digest.index * 10, digest.index * 10 + 10,
                  digest.ticks, static_cast<unsigned long long>(digest.hash));
    showChildWrite(line);
    digest.hash = 1469598103934665603ull;
    digest.ticks = 0;
}

void foldTick(Pc& pc) {
    while (machineTime(pc) >= (digest.index + 1) * stretch) {
        writeLine();
        ++digest.index;
    }
    const DisplayState& d = pc.display;
    const uint8_t mode = static_cast<uint8_t>(d.mode);
    fold(&mode, 1);
    if (d.mode == VideoMode::mode13h) {
        fold(d.vgaMemory.data(), d.vgaMemory.size());
    } else if (d.mode == VideoMode::vbe) {
        size_t bytes = static_cast<size_t>(d.width) * static_cast<size_t>(d.height) * static_cast<size_t>(d.bitsPerPixel / 8);
        if (bytes > d.linearFrameBuffer.size()) bytes = d.linearFrameBuffer.size();
        fold(d.linearFrameBuffer.data(), bytes);
    }
    fold(d.dac.data(), d.dac.size());
    ++digest.ticks;
}

// The whole show headless on the generated data, with `-m` when `eightBit`: the digest lines; `status`
// gets the exit status.
std::string digestShow(bool eightBit, int& status) {
    digest = Digest{};
    std::vector<std::string> args = {"seventy", "--headless", std::string("--data=") + SEVENTY_DATA_DIR};
    if (eightBit) args.insert(args.begin() + 1, "-m");  // the show reads -m among its first two arguments
    const ShowChild run = runShowInChild(args, foldTick, [] {
        if (digest.ticks > 0) writeLine();
    });
    status = run.status;
    return run.lines;
}

const std::string framesFile = std::string(SEVENTY_SOURCE_DIR) + "/tests/data/replay_frames.txt";

std::string section(const std::string& text, const std::string& name) {
    const std::string head = "[" + name + "]\n";
    const size_t start = text.find(head);
    if (start == std::string::npos) return "";
    const size_t from = start + head.size();
    const size_t end = text.find("\n[", from);
    return text.substr(from, end == std::string::npos ? std::string::npos : end + 1 - from);
}

}  // namespace

TEST(ReplayFrames, EveryFrameOfBothSetUpsMatchesTheRecord) {
    struct SetUp {
        const char* name;
        bool eightBit;
    };
    const SetUp setUps[] = {{"default", false}, {"8-bit", true}};
    std::string recorded;
    for (const SetUp& s : setUps) {
        int status = -1;
        const std::string lines = digestShow(s.eightBit, status);
        ASSERT_EQ(status, 0) << s.name;
        ASSERT_GE(std::count(lines.begin(), lines.end(), '\n'), 13) << s.name << " ended early:\n" << lines;
        recorded += std::string("[") + s.name + "]\n" + lines;
    }
    if (const char* update = std::getenv("SEVENTY_UPDATE_REPLAY"); update && std::string(update) == "1") {
        std::ofstream(framesFile) << "# FNV-1a 64 (over 64-bit words) of every tick's shown frame, mode and DAC\n"
                                     "# of the headless show on the generated data, per 10 virtual seconds.\n"
                                  << recorded;
        GTEST_SKIP() << "wrote " << framesFile;
    }
    std::ifstream in(framesFile);
    ASSERT_TRUE(in) << framesFile << " is missing; create it with SEVENTY_UPDATE_REPLAY=1";
    std::stringstream stored;
    stored << in.rdbuf();
    for (const SetUp& s : setUps)
        EXPECT_EQ(section(recorded, s.name), section(stored.str(), s.name))
            << s.name << ": if the change is intended, regenerate " << framesFile << " with SEVENTY_UPDATE_REPLAY=1";
}
