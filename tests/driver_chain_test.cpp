// Runs the title and the scene chain in-process under scripted music and checks its hand-overs.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "driver/sequence.h"
#include "driver/show.h"
#include "driver/startup.h"
#include "driver/tables.h"
#include "machine/display.h"
#include "music/music.h"
#include "hosts/platform.h"

namespace {

struct Presented {
    int32_t position;
    int32_t row;
    VideoMode mode;
    int bitsPerPixel;
    int width;
};

Show* currentShow = nullptr;
std::vector<Presented> presented;

void recordPresent(Pc& pc) {
    const DisplayState& d = pc.display;
    presented.push_back({currentShow->status.position, currentShow->status.row, d.mode, d.bitsPerPixel, d.width});
}

// Prepares a show on the generated data and runs the chain as the start-up does.
bool runChain(const std::vector<int32_t>& orders, int32_t wrapIndex, bool eightBitOnly, int64_t stopAfterMs = -1) {
    PlatformOptions options;
    options.headless = true;
    options.stopAfterMs = stopAfterMs;
    static std::unique_ptr<Show> machine;  // kept after the run for the tests to look at
    static Host host;
    machine = std::make_unique<Show>();
    host = Host();
    Show& show = *machine;
    platformStartup(show.pc, host, options);
    show.memory = obtainMemoryBlocks();
    buildSineTable(show.memory.sineTable);
    buildCubeTable(show.memory.cubeTable);
    show.eightBitOnly = eightBitOnly;
    show.dataDir = SEVENTY_DATA_DIR;
    prepareShow(show);
    selectMusicSource(show.pc, MusicSource::scripted);
    ScriptedSong song;
    song.orders = orders;
    song.wrapIndex = wrapIndex;
    song.secondsPerRow = 0.02;
    setScriptedSong(show.pc, song);
    setScriptedResults(show.pc, {});
    storeTickCounter(show.pc, 0);
    if (!eightBitOnly) {
        EXPECT_EQ(vbeDetect(show.pc), 0);
        show.hiColorMode = vbeFindMode(show.pc, 16, 320, 200);
        show.titleMode = vbeFindMode(show.pc, 8, 640, 480);
    }
    musicSetTimerCallback(show.pc, 70000, onTimerTick);
    show.playHandle = musicPlay(show.pc, 1, true);
    musicSetPosition(show.pc, show.playHandle, 16);
    currentShow = &show;
    presented.clear();
    setPresentHook(show.pc, recordPresent);
    bool escaped = runSceneChain(show);
    setPresentHook(show.pc, nullptr);
    musicStop(show.pc, show.playHandle);
    musicClose(show.pc);
    platformShutdown(show.pc);
    return escaped;
}

std::vector<int32_t> fullSong() {
    std::vector<int32_t> orders = {16, 17};
    for (int32_t i = 0; i <= 15; ++i) orders.push_back(i);
    orders.push_back(16);
    return orders;
}

// The display each position's scene must present in.
bool hiColorPosition(int32_t position) { return position <= 1 || (position >= 8 && position <= 11); }

}  // namespace

TEST(DriverChain, EveryScenePresentsInItsMode) {
    EXPECT_FALSE(runChain(fullSong(), 2, false));
    ASSERT_FALSE(presented.empty());
    std::map<int32_t, int> framesPerPosition;
    int32_t lastPosition = 0;
    for (const Presented& p : presented) {
        // A scene that polls before presenting shows its last frame with the next position's
        // status (the loop test comes after): that frame is checked against the previous one.
        bool changed = p.position != lastPosition;
        int32_t scenePosition = changed ? lastPosition : p.position;
        ASSERT_LE(scenePosition, 15);
        EXPECT_GE(p.position, lastPosition) << "a scene came back";
        lastPosition = p.position;
        if (changed && p.position <= 15 && hiColorPosition(p.position) == (p.mode == VideoMode::vbe))
            scenePosition = p.position;
        ++framesPerPosition[scenePosition];
        if (hiColorPosition(scenePosition)) {
            EXPECT_EQ(p.mode, VideoMode::vbe) << "position " << p.position;
            EXPECT_EQ(p.bitsPerPixel, 16) << "position " << p.position;
            EXPECT_EQ(p.width, 320);
        } else {
            EXPECT_EQ(p.mode, VideoMode::mode13h) << "position " << p.position;
        }
    }
    // The still picture (position 6, rows 0..15) presents nothing; every other position does.
    for (int32_t position = 0; position <= 15; ++position) {
        if (position == 6) continue;
        EXPECT_GT(framesPerPosition[position], 0) << "position " << position;
    }
    EXPECT_EQ(currentShow->pc.display.mode, VideoMode::mode13h);  // text mode comes with the shutdown
}

TEST(DriverChain, EightBitOnlyStaysInMode13h) {
    EXPECT_FALSE(runChain(fullSong(), 2, true));
    ASSERT_FALSE(presented.empty());
    for (const Presented& p : presented) {
        EXPECT_EQ(p.mode, VideoMode::mode13h) << "position " << p.position;
    }
}

TEST(DriverChain, SkippedPositionStillRunsItsHandOver) {
    // Position 2 never plays: the bouncing object and the bar make no frame, but the switch to
    // mode 13h still happens, so the floor scene presents in mode 13h.
    std::vector<int32_t> orders = {16, 0, 1, 3, 4, 5, 6, 7, 8, 16};
    EXPECT_FALSE(runChain(orders, 1, false));
    bool sawPlanes = false;
    for (const Presented& p : presented) {
        EXPECT_NE(p.position, 2);
        if (p.position == 3 && p.mode != VideoMode::vbe) {
            sawPlanes = true;
            EXPECT_EQ(p.mode, VideoMode::mode13h);
        }
    }
    // Only the cube's last frame (polled at position 3) may show position 3 in hi-colour.
    EXPECT_TRUE(sawPlanes);
}

TEST(DriverChain, EscapeEndsTheChain) {
    // In the title (which presents nothing), and in the middle of the floor scene.
    EXPECT_TRUE(runChain(fullSong(), 2, false, 500));
    EXPECT_TRUE(presented.empty());
    const int64_t planesMs = (2 * 64 + 3 * 64 + 10) * 20;
    EXPECT_TRUE(runChain(fullSong(), 2, false, planesMs));
    ASSERT_FALSE(presented.empty());
    EXPECT_EQ(presented.back().position, 3);
}

TEST(DriverChain, TitleWaitsForTheWrap) {
    // A song that never wraps keeps the title until Escape.
    std::vector<int32_t> orders = {16, 17, 16, 17};
    EXPECT_TRUE(runChain(orders, -1, false, 4000));
    EXPECT_TRUE(presented.empty());
    EXPECT_EQ(currentShow->pc.display.mode, VideoMode::vbe);
    EXPECT_EQ(currentShow->pc.display.width, 640);
}
