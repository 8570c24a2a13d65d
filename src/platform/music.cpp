// The music operations of the show, backed for now by a scripted timeline of order positions.
#include "platform/music.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "platform/platform.h"

std::atomic<uint32_t> tickCounter{0};

void onTimerTick() { tickCounter.fetch_add(1, std::memory_order_relaxed); }

namespace {

struct ScriptedState {
    MusicSource source = MusicSource::scripted;
    ScriptedSong song = standardScript();
    ScriptedResults results;
    bool playing = false;
    double startTime = 0;
    void (*timerCallback)() = nullptr;
    std::thread timerThread;
    std::atomic<bool> timerRunning{false};
};

ScriptedState& state() {
    static ScriptedState s;
    return s;
}

void stopTimer() {
    ScriptedState& s = state();
    if (s.timerRunning.exchange(false) && s.timerThread.joinable()) s.timerThread.join();
    setVirtualTimerCallback(nullptr);
}

}  // namespace

ScriptedSong standardScript() {
    ScriptedSong song;
    song.orders = {16, 17};
    for (int i = 0; i <= 15; ++i) song.orders.push_back(i);
    song.orders.push_back(16);
    song.orders.push_back(17);
    song.wrapIndex = 2;
    return song;
}

void selectMusicSource(MusicSource source) { state().source = source; }
void setScriptedSong(const ScriptedSong& song) { state().song = song; }
void setScriptedResults(const ScriptedResults& results) { state().results = results; }

int musicStartup() { return 1; }
int musicDetectDevice() { return state().results.detect; }
int musicConfigure() { return state().results.configure; }
int musicInit() { return state().results.init; }
int musicLoadModule(const char*) { return state().results.load; }

int musicSetTimerCallback(int32_t rateMilliHertz, void (*callback)()) {
    ScriptedState& s = state();
    stopTimer();
    s.timerCallback = callback;
    if (platformOptions().headless) {
        setVirtualTimerCallback(callback);
        return 1;
    }
    s.timerRunning = true;
    s.timerThread = std::thread([rateMilliHertz, callback] {
        using Clock = std::chrono::steady_clock;
        auto period = std::chrono::nanoseconds(static_cast<int64_t>(1e12 / rateMilliHertz));
        auto next = Clock::now() + period;
        while (state().timerRunning.load()) {
            std::this_thread::sleep_until(next);
            callback();
            next += period;  // absolute deadlines: no drift
        }
    });
    return 1;
}

int musicPlay(int, bool) {
    ScriptedState& s = state();
    if (!s.results.play) return 0;
    s.playing = true;
    s.startTime = machineTime();
    return 1;
}

void musicSetPosition(int, int) { state().startTime = machineTime(); }

void pollMusicStatus(int, MusicStatus& status) {
    ScriptedState& s = state();
    if (platformOptions().headless) advanceVirtualClock();
    if (!s.playing || s.song.orders.empty()) return;
    double rows = (machineTime() - s.startTime) / s.song.secondsPerRow;
    int64_t rowIndex = static_cast<int64_t>(std::floor(rows));
    int64_t orderIndex = rowIndex / 64;
    int64_t last = static_cast<int64_t>(s.song.orders.size()) - 1;
    if (orderIndex > last) orderIndex = last;
    status.position = s.song.orders[orderIndex];
    status.pattern = status.position;
    status.row = static_cast<int32_t>(orderIndex == last && rowIndex >= 64 * (last + 1) ? 63 : rowIndex % 64);
    status.syncInfo = -1;
    status.songLoopCount = (s.song.wrapIndex >= 0 && orderIndex >= s.song.wrapIndex) ? 1 : 0;
}

void musicStop(int) { state().playing = false; }
void musicFreeModule(int) {}
void musicClose() { stopTimer(); }
