// Test helper: a headless machine in mode 13h with a scripted song, the show's memory and a frame recorder.
#pragma once
#include <cstdint>
#include <vector>

#include "driver/show.h"
#include "driver/tables.h"
#include "machine/display.h"
#include "music/music.h"
#include "hosts/platform.h"

namespace eightbit {

inline std::vector<std::vector<uint8_t>>& presentedFrames() {
    static std::vector<std::vector<uint8_t>> frames;
    return frames;
}

inline void recordPresentedFrame(Pc& pc) {
    const auto& vga = pc.display.vgaMemory;
    presentedFrames().emplace_back(vga.begin(), vga.end());
}

// The song plays `orders` one after the other, 64 rows each, `rowsPerTick` rows per 1/70 s (give
// it a little above a whole number, so that rounding never lands a poll just below a row);
// after the last order the status stays at its row 63. Headless, every poll is one tick.
struct HeadlessShow {
    Show show;
    Host host;

    HeadlessShow(std::vector<int32_t> orders, double rowsPerTick) {
        PlatformOptions options;
        options.headless = true;
        platformStartup(show.pc, host, options);
        selectMusicSource(show.pc, MusicSource::scripted);
        ScriptedSong song;
        song.orders = std::move(orders);
        song.secondsPerRow = 1.0 / (70.0 * rowsPerTick);
        song.wrapIndex = -1;
        setScriptedSong(show.pc, song);
        setScriptedResults(show.pc, ScriptedResults{});
        show.memory = obtainMemoryBlocks();
        buildSineTable(show.memory.sineTable);
        buildCubeTable(show.memory.cubeTable);
        musicSetTimerCallback(show.pc, 70000, onTimerTick);
        show.playHandle = musicPlay(show.pc, 1, true);
        setMode13h(show.pc);
        presentedFrames().clear();
        setPresentHook(show.pc, recordPresentedFrame);
    }
    ~HeadlessShow() {
        setPresentHook(show.pc, nullptr);
        musicSetTimerCallback(show.pc, 0, nullptr);
        musicStop(show.pc, show.playHandle);
        setScriptedSong(show.pc, standardScript());
        setTextMode(show.pc);
        platformShutdown(show.pc);
    }
    HeadlessShow(const HeadlessShow&) = delete;
    HeadlessShow& operator=(const HeadlessShow&) = delete;

    uint8_t* frame() { return show.memory.indexedFrame(); }
    const uint8_t* dacEntry(int i) const { return show.pc.display.dac.data() + 3 * i; }
};

}  // namespace eightbit
