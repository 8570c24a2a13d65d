// Test helper: a headless machine in mode 13h with a scripted song, the show's memory and a frame recorder.
#pragma once
#include <cstdint>
#include <vector>

#include "driver/show.h"
#include "driver/tables.h"
#include "platform/display.h"
#include "platform/music.h"
#include "platform/platform.h"

namespace eightbit {

inline std::vector<std::vector<uint8_t>>& presentedFrames() {
    static std::vector<std::vector<uint8_t>> frames;
    return frames;
}

inline void recordPresentedFrame() {
    const auto& vga = displayState().vgaMemory;
    presentedFrames().emplace_back(vga.begin(), vga.end());
}

// The song plays `orders` one after the other, 64 rows each, `rowsPerTick` rows per 1/70 s (give
// it a little above a whole number, so that rounding never lands a poll just below a row);
// after the last order the status stays at its row 63. Headless, every poll is one tick.
struct HeadlessShow {
    Show show;

    HeadlessShow(std::vector<int32_t> orders, double rowsPerTick) {
        PlatformOptions options;
        options.headless = true;
        platformStartup(options);
        selectMusicSource(MusicSource::scripted);
        ScriptedSong song;
        song.orders = std::move(orders);
        song.secondsPerRow = 1.0 / (70.0 * rowsPerTick);
        song.wrapIndex = -1;
        setScriptedSong(song);
        setScriptedResults(ScriptedResults{});
        show.memory = obtainMemoryBlocks();
        buildSineTable(show.memory.sineTable);
        buildCubeTable(show.memory.cubeTable);
        musicSetTimerCallback(70000, onTimerTick);
        show.playHandle = musicPlay(1, true);
        setMode13h();
        releaseKey(1);  // an Escape left pressed by an earlier test would end the scene at once
        presentedFrames().clear();
        setPresentHook(recordPresentedFrame);
    }
    ~HeadlessShow() {
        setPresentHook(nullptr);
        musicSetTimerCallback(0, nullptr);
        musicStop(show.playHandle);
        setScriptedSong(standardScript());
        setTextMode();
        platformShutdown();
    }
    HeadlessShow(const HeadlessShow&) = delete;
    HeadlessShow& operator=(const HeadlessShow&) = delete;

    uint8_t* frame() { return show.memory.indexedFrame(); }
    static const uint8_t* dacEntry(int i) { return displayState().dac.data() + 3 * i; }
};

}  // namespace eightbit
