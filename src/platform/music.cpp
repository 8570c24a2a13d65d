// The music operations of the show: the 70 Hz timer, and either the module player or a scripted
// timeline of order positions behind the same calls.
#include "platform/music.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "base/arith.h"
#include "platform/music_player.h"
#include "platform/platform.h"
#ifdef __EMSCRIPTEN__
#include "platform/web/web.h"
#endif

// Routes the show's music calls either to the module player or to a scripted timeline worked out
// from the machine's clock, and runs the periodic timer callback for both. The choice sits in one
// shared state object and is looked up again on each routed call, so it must be made before
// startup and left alone until close. The timer has three forms: a thread of its own, the virtual
// timer in headless runs, and ticks caught up during polls in a browser. Setting a callback starts
// it; closing stops it before the player is closed.
std::atomic<uint32_t> tickCounter{0};

// Relaxed order is enough because the counter publishes no other data; the atomic add alone keeps
// ticks from being lost when another thread reads or changes it.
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
    // Both flags are atomic because the timer thread reads them while the calling thread sets
    // them.
    std::atomic<bool> timerRunning{false};
    std::atomic<bool> timerPaused{false};
#ifdef __EMSCRIPTEN__
    // No threads in a browser: the timer is polled (see runDueTimerTicks).
    double timerStart = 0;  // machine time the timer started
    int64_t timerRate = 0;  // millihertz
    int64_t timerTicks = 0; // ticks run since the start
#endif
};

ScriptedState& state() {
    static ScriptedState s;
    return s;
}

bool scripted() { return state().source == MusicSource::scripted; }

// Clearing the flag and then joining means no callback is still running on return; the join can
// last until the thread's current sleep ends. It must not be called from the timer callback, since
// a thread cannot join itself.
void stopTimer() {
    ScriptedState& s = state();
    if (s.timerRunning.exchange(false) && s.timerThread.joinable()) s.timerThread.join();
#ifdef __EMSCRIPTEN__
    s.timerRate = 0;
#endif
    s.timerPaused = false;
    setVirtualTimerCallback(nullptr);
}

}  // namespace

// Twenty entries: 16, 17, then 0 to 15, then 16, 17 again. With `wrapIndex` 2 the loop count turns
// to 1 as order 0 begins, after 128 rows.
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

int musicStartup() { return scripted() ? 1 : playerStartup(); }
int musicDetectDevice() { return scripted() ? state().results.detect : playerDetectDevice(); }
int musicConfigure() { return scripted() ? state().results.configure : playerConfigure(); }
int musicInit() { return scripted() ? state().results.init : playerInit(); }
void musicPreloadModule(const char* path) { playerPreloadModule(path); }

int musicLoadModule(const char* path) { return scripted() ? state().results.load : playerLoadModule(path); }

int musicSetTimerCallback(int32_t rateMilliHertz, void (*callback)()) {
    ScriptedState& s = state();
    // The old timer goes first, so two never run together; a zero rate or null callback therefore
    // just switches the timer off and returns 0.
    stopTimer();
    s.timerCallback = callback;
    if (rateMilliHertz <= 0 || callback == nullptr) return 0;
    if (platformOptions().headless) {
        setVirtualTimerCallback(callback);
        return 1;
    }
#ifdef __EMSCRIPTEN__
    s.timerStart = machineTime();
    s.timerRate = rateMilliHertz;
    s.timerTicks = 0;
    return 1;
#endif
    // Set before the thread starts, which would otherwise find the flag false and leave at once.
    s.timerRunning = true;
    s.timerThread = std::thread([rateMilliHertz, callback] {
        using Clock = std::chrono::steady_clock;
        const int64_t rate = rateMilliHertz;
        // A timer of `rate` millihertz ticks `rate` times in 1000 seconds. At 70000, tick 1 is due
        // after 14285714 ns and tick 70 after exactly one second. Whole groups of `rate` ticks are
        // split off below because n times this constant would overflow 64 bits past about 9.2
        // million ticks.
        const int64_t nanosPerThousandSeconds = 1000000000000;
        auto start = Clock::now();
        int64_t n = 0;
        while (state().timerRunning.load()) {
            if (state().timerPaused.load()) {
                // Paused: no ticks; the count starts afresh from the release.
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                // With the old start, the deadlines missed during the pause would all be overdue
                // and fire in a burst.
                start = Clock::now();
                n = 0;
                continue;
            }
            ++n;
            // Absolute deadlines from the start, exact to the nanosecond: no drift.
            int64_t nanos = n / rate * nanosPerThousandSeconds + n % rate * nanosPerThousandSeconds / rate;
            std::this_thread::sleep_until(start + std::chrono::nanoseconds(nanos));
            // A stop or pause may have arrived during the sleep; that tick is dropped.
            if (!state().timerRunning.load() || state().timerPaused.load()) continue;
            callback();
        }
    });
    return 1;
}

int musicPlay(int moduleHandle, bool loop) {
    if (!scripted()) return playerPlay(moduleHandle, loop);
    ScriptedState& s = state();
    if (!s.results.play) return 0;
    s.playing = true;
    s.startTime = machineTime();
    return 1;
}

// The scripted timeline ignores `order` and starts again from its first entry.
void musicSetPosition(int playHandle, int order) {
    if (!scripted()) return playerSetPosition(playHandle, order);
    state().startTime = machineTime();
}

#ifdef __EMSCRIPTEN__
// The ticks due by the machine's clock (which stands still during a pause), run at each poll of
// the music and of the keyboard: the count follows the clock as closely as the show looks at it.
void runDueTimerTicks() {
    ScriptedState& s = state();
    if (s.timerRate <= 0 || s.timerCallback == nullptr) return;
    const double elapsed = machineTime() - s.timerStart;
    // Tick k is due once k * 1000 <= elapsed * rate: at 70000 millihertz, 0.1 s makes 7 ticks due.
    // Each is counted before its callback, so a poll made from inside the callback does not run it
    // twice.
    while (static_cast<double>(s.timerTicks + 1) * 1000.0 <= elapsed * static_cast<double>(s.timerRate)) {
        ++s.timerTicks;
        s.timerCallback();
    }
}
#endif

void pollMusicStatus(int playHandle, MusicStatus& status) {
#ifdef __EMSCRIPTEN__
    runDueTimerTicks();
#endif
    if (!scripted()) return playerPollStatus(playHandle, status);
    ScriptedState& s = state();
    if (platformOptions().headless) advanceVirtualClock();
    // `status` keeps its earlier contents here; the empty check also keeps `last` from becoming
    // -1.
    if (!s.playing || s.song.orders.empty()) return;
    double rows = (machineTime() - s.startTime) / s.song.secondsPerRow;
    int64_t rowIndex = std::max(truncToInt32(std::floor(rows)), 0);
    // Each entry lasts 64 rows. In the standard script row 130 is index 2: position 0, row 2, loop
    // count 1.
    int64_t orderIndex = rowIndex / 64;
    int64_t last = static_cast<int64_t>(s.song.orders.size()) - 1;
    if (orderIndex > last) orderIndex = last;
    status.position = s.song.orders[static_cast<size_t>(orderIndex)];
    status.pattern = status.position;
    // Past the end the timeline holds on the last entry's row 63 instead of starting over.
    status.row = static_cast<int32_t>(orderIndex == last && rowIndex >= 64 * (last + 1) ? 63 : rowIndex % 64);
    status.syncInfo = -1;
    status.songLoopCount = (s.song.wrapIndex >= 0 && orderIndex >= s.song.wrapIndex) ? 1 : 0;
}

ShowCourse musicShowCourse(int moduleHandle, int32_t startOrder, int32_t endOrder, bool withSeconds) {
    if (scripted()) return ShowCourse{};
    return playerShowCourse(moduleHandle, startOrder, endOrder, withSeconds);
}

void musicStop(int playHandle) {
    if (!scripted()) return playerStop(playHandle);
    state().playing = false;
}

void musicFreeModule(int moduleHandle) {
    if (!scripted()) playerFreeModule(moduleHandle);
}

void musicClose() {
    stopTimer();
    if (!scripted()) playerClose();
}

void musicSetPaused(bool paused) {
    state().timerPaused = paused;
    playerSetPaused(paused);
}

void musicSetMuted(bool muted) { playerSetMuted(muted); }
void musicSetVolume(int percent) { playerSetVolume(percent); }
// Starts from the current setup, so a rate that `mixingRates` does not list leaves the sample rate
// as it was.
void musicOfferSoundSetup(const std::string& device, bool silent, int rate) {
    SoundSetup setup = playerSoundSetup();
    setup.deviceName = device;
    setup.silent = silent;
    for (int32_t offered : mixingRates())
        if (offered == rate) setup.sampleRate = rate;
    playerOfferSetup(setup);
}
bool musicSetupAccepted() { return !scripted() && playerSetupAccepted(); }
void musicSoundSetup(std::string& device, bool& silent, int& rate) {
    const SoundSetup setup = playerSoundSetup();
    device = setup.deviceName;
    silent = setup.silent;
    rate = setup.sampleRate;
}
void musicSetAvOffset(double milliseconds) { playerSetAvOffset(milliseconds); }

const std::vector<int16_t>& lastRenderedAudio() { return playerLastRenderedAudio(); }
