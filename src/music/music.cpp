// The music operations of the show: the 70 Hz timer, and either the module player or a scripted
// timeline of order positions behind the same calls.
#include "music/music.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <chrono>
#include <cmath>
#include <thread>

#include "base/arith.h"
#include "machine/display.h"
#include "music/player.h"
#include "machine/host.h"

// Kept per host and reached through state(pc). Despite the name, its timer fields serve both music
// sources; the song, results and play fields matter only to the scripted one.
struct ScriptedState {
    MusicSource source = MusicSource::scripted;
    ScriptedSong song = standardScript();
    ScriptedResults results;
    bool playing = false;
    double startTime = 0;
    void (*timerCallback)(Pc&) = nullptr;
    int32_t timerRate = 0;  // millihertz
    std::thread timerThread;
    std::atomic<bool> timerRunning{false};
    std::atomic<bool> timerPaused{false};
    // Destroying a thread that is still joinable ends the program, and the timer thread uses this
    // object's flags, so it is told to stop and waited for first.
    ~ScriptedState() {
        timerRunning = false;
        if (timerThread.joinable()) timerThread.join();
    }
#ifdef __EMSCRIPTEN__
    // No threads in a browser: the timer is polled (see runDueTimerTicks).
    double timerStart = 0;  // machine time the timer started
    int64_t timerTicks = 0; // ticks run since the start
#endif
};

std::shared_ptr<ScriptedState> newScriptedState() { return std::make_shared<ScriptedState>(); }

namespace {

ScriptedState& state(const Pc& pc) { return *pc.host->scripted; }

bool scripted(const Pc& pc) { return state(pc).source == MusicSource::scripted; }

// On return no tick is in progress, because the join waits for a running callback. It must
// therefore not be called from the timer's own callback, where the thread would wait for itself.
// Clearing pc.timerCallback stops the virtual clock's ticks too.
void stopTimer(Pc& pc) {
    ScriptedState& s = state(pc);
    if (s.timerRunning.exchange(false) && s.timerThread.joinable()) s.timerThread.join();
    s.timerRate = 0;
    s.timerPaused = false;
    pc.timerCallback = nullptr;
}

}  // namespace

// Gives 20 entries. At 64 rows of 0.12 s each lasts 7.68 s, so the wrap at index 2, where order 0
// begins, comes after 15.36 s.
ScriptedSong standardScript() {
    ScriptedSong song;
    song.orders = {16, 17};
    for (int i = 0; i <= 15; ++i) song.orders.push_back(i);
    song.orders.push_back(16);
    song.orders.push_back(17);
    song.wrapIndex = 2;
    return song;
}

// The source is looked up anew at each call, so it should be chosen before musicStartup and kept:
// musicClose closes the player only if the player is selected at that moment.
void selectMusicSource(Pc& pc, MusicSource source) { state(pc).source = source; }
// Replaces the timeline without touching its start time; a script already playing goes on at the
// same elapsed time in the new one.
void setScriptedSong(Pc& pc, const ScriptedSong& song) { state(pc).song = song; }
void setScriptedResults(Pc& pc, const ScriptedResults& results) { state(pc).results = results; }

int musicStartup(Pc& pc) { return scripted(pc) ? 1 : playerStartup(pc); }
int musicDetectDevice(Pc& pc) { return scripted(pc) ? state(pc).results.detect : playerDetectDevice(pc); }
int musicConfigure(Pc& pc) { return scripted(pc) ? state(pc).results.configure : playerConfigure(pc); }
int musicInit(Pc& pc) { return scripted(pc) ? state(pc).results.init : playerInit(pc); }
void musicPreloadModule(const char* path) { playerPreloadModule(path); }

int musicLoadModule(Pc& pc, const char* path) {
    return scripted(pc) ? state(pc).results.load : playerLoadModule(pc, path);
}

namespace {

// The timer of a run that follows the wall clock: a thread (the page polls it instead).
void startRealTimer(Pc& pc) {
    ScriptedState& s = state(pc);
    // Rate and callback are copied for the thread, so it never reads those two fields while
    // another thread changes them.
    const int32_t rateMilliHertz = s.timerRate;
    void (*callback)(Pc&) = s.timerCallback;
#ifdef __EMSCRIPTEN__
    s.timerStart = machineTime(pc);
    s.timerTicks = 0;
    return;
#endif
    // Set before the thread exists; otherwise its loop could find the flag false and end at once.
    s.timerRunning = true;
    Pc* machine = &pc;
    s.timerThread = std::thread([rateMilliHertz, callback, &s, machine] {
        using Clock = std::chrono::steady_clock;
        const int64_t rate = rateMilliHertz;
        // Tick n is due n * 10^12 / rate nanoseconds after the start, as the rate is in
        // millihertz: at 70000, tick 70 falls at 10^9 ns, one second. Splitting n into quotient
        // and remainder below keeps the product from overflowing 64 bits, which n * 10^12 would do
        // after about 9.2 million ticks.
        const int64_t nanosPerThousandSeconds = 1000000000000;
        auto start = Clock::now();
        int64_t n = 0;
        while (s.timerRunning.load()) {
            if (s.timerPaused.load()) {
                // Paused: no ticks; the count starts afresh from the release.
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                // Without a fresh start, the deadlines that passed during the pause would all be
                // overdue and their ticks would fire in a burst on release.
                start = Clock::now();
                n = 0;
                continue;
            }
            ++n;
            // Absolute deadlines from the start, exact to the nanosecond: no drift.
            int64_t nanos = n / rate * nanosPerThousandSeconds + n % rate * nanosPerThousandSeconds / rate;
            std::this_thread::sleep_until(start + std::chrono::nanoseconds(nanos));
            // A stop or pause may arrive during the sleep, so both flags are read again before the
            // callback runs.
            if (!s.timerRunning.load() || s.timerPaused.load()) continue;
            callback(*machine);
        }
    });
}

}  // namespace

// The old timer is stopped first in every case, so a rate of 0 or a null callback just turns the
// timer off and returns 0.
int musicSetTimerCallback(Pc& pc, int32_t rateMilliHertz, void (*callback)(Pc&)) {
    ScriptedState& s = state(pc);
    stopTimer(pc);
    s.timerCallback = callback;
    s.timerRate = rateMilliHertz;
    if (rateMilliHertz <= 0 || callback == nullptr) return 0;
    // Headless, and while the machine runs ahead to its start, the virtual clock runs it at each tick.
    if (platformOptions(pc).headless || machineRunsAhead(pc)) {
        // No thread is started here; musicGoLive later hands this callback over to the real timer
        // when the run isn't headless.
        pc.timerCallback = callback;
        return 1;
    }
    startRealTimer(pc);
    return 1;
}

void musicGoLive(Pc& pc) {
    ScriptedState& s = state(pc);
    if (!scripted(pc)) playerGoLive(pc);
    // A null pc.timerCallback means that no timer is set or the real one already runs, so a second
    // call can't start another thread.
    if (platformOptions(pc).headless || s.timerCallback == nullptr || pc.timerCallback == nullptr) return;
    // Cleared before the real timer starts, so that the virtual clock doesn't deliver ticks as
    // well.
    pc.timerCallback = nullptr;
    startRealTimer(pc);
}

int musicPlay(Pc& pc, int moduleHandle, bool loop) {
    if (!scripted(pc)) return playerPlay(pc, moduleHandle, loop);
    ScriptedState& s = state(pc);
    // The scripted source ignores the module handle and `loop`, and its play handle is always 1.
    if (!s.results.play) return 0;
    s.playing = true;
    s.startTime = machineTime(pc);
    return 1;
}

void musicSetPosition(Pc& pc, int playHandle, int order) {
    if (!scripted(pc)) return playerSetPosition(pc, playHandle, order);
    // The script has no lookup by order: any position restarts the timeline at its first entry,
    // whatever `order` says.
    state(pc).startTime = machineTime(pc);
}

#ifdef __EMSCRIPTEN__
// The ticks due by the machine's clock (which stands still during a pause), run at each poll of
// the music and of the keyboard: the count follows the clock as closely as the show looks at it.
void runDueTimerTicks(Pc& pc) {
    ScriptedState& s = state(pc);
    if (s.timerRate <= 0 || s.timerCallback == nullptr || pc.timerCallback != nullptr) return;
    const double elapsed = machineTime(pc) - s.timerStart;
    // Runs each tick that has come due since the last poll. At 70000 millihertz and 0.1 s elapsed
    // the right side is 7000, so ticks 1 to 7 run and the eighth waits.
    while (static_cast<double>(s.timerTicks + 1) * 1000.0 <= elapsed * static_cast<double>(s.timerRate)) {
        // Counted before the callback, so a poll made from within it doesn't run the same tick
        // again.
        ++s.timerTicks;
        s.timerCallback(pc);
    }
}
#endif

void pollMusicStatus(Pc& pc, int playHandle, MusicStatus& status) {
#ifdef __EMSCRIPTEN__
    runDueTimerTicks(pc);
#endif
    if (!scripted(pc)) return playerPollStatus(pc, playHandle, status);
    ScriptedState& s = state(pc);
    // On the virtual clock, time moves on with each poll, and this has to happen before the
    // position is worked out from it.
    if (platformOptions(pc).headless || machineRunsAhead(pc)) advanceVirtualClock(pc);
    // `status` is left as the caller passed it when nothing plays.
    if (!s.playing || s.song.orders.empty()) return;
    double rows = (machineTime(pc) - s.startTime) / s.song.secondsPerRow;
    // With the standard script, 20 s after the start gives 166 whole rows: index 2, so order 0,
    // row 38, with the loop count at 1.
    int64_t rowIndex = std::max(truncToInt32(std::floor(rows)), 0);
    int64_t orderIndex = rowIndex / 64;
    int64_t last = static_cast<int64_t>(s.song.orders.size()) - 1;
    // Past its end the script holds the last order, and the row below stays at 63 instead of
    // starting again; with 20 entries that is from row 1280 on.
    if (orderIndex > last) orderIndex = last;
    status.position = s.song.orders[static_cast<size_t>(orderIndex)];
    status.pattern = status.position;
    status.row = static_cast<int32_t>(orderIndex == last && rowIndex >= 64 * (last + 1) ? 63 : rowIndex % 64);
    status.syncInfo = -1;
    status.songLoopCount = (s.song.wrapIndex >= 0 && orderIndex >= s.song.wrapIndex) ? 1 : 0;
}

ShowCourse musicShowCourse(Pc& pc, int moduleHandle, int32_t startOrder, int32_t endOrder, bool withSeconds) {
    if (scripted(pc)) return ShowCourse{};
    return playerShowCourse(pc, moduleHandle, startOrder, endOrder, withSeconds);
}

void musicStop(Pc& pc, int playHandle) {
    if (!scripted(pc)) return playerStop(pc, playHandle);
    state(pc).playing = false;
}

void musicFreeModule(Pc& pc, int moduleHandle) {
    if (!scripted(pc)) playerFreeModule(pc, moduleHandle);
}

// The timer stops first, whichever source is in use, so no tick runs while the player is being
// closed.
void musicClose(Pc& pc) {
    stopTimer(pc);
    if (!scripted(pc)) playerClose(pc);
}

void musicSetPaused(Pc& pc, bool paused) {
    // Pauses the timer thread through the flag it polls every 2 ms; the player is told as well,
    // even with the scripted source.
    state(pc).timerPaused = paused;
    playerSetPaused(pc, paused);
}

void musicSetMuted(Pc& pc, bool muted) { playerSetMuted(pc, muted); }
void musicSetVolume(Pc& pc, int percent) { playerSetVolume(pc, percent); }
void musicOfferSoundSetup(Pc& pc, const std::string& device, bool silent, int rate) {
    // Starts from the current set-up, so a rate that mixingRates doesn't list leaves the present
    // one in place.
    SoundSetup setup = playerSoundSetup(pc);
    setup.deviceName = device;
    setup.silent = silent;
    for (int32_t offered : mixingRates())
        if (offered == rate) setup.sampleRate = rate;
    playerOfferSetup(pc, setup);
}
bool musicSetupAccepted(Pc& pc) { return !scripted(pc) && playerSetupAccepted(pc); }
void musicSoundSetup(Pc& pc, std::string& device, bool& silent, int& rate) {
    const SoundSetup setup = playerSoundSetup(pc);
    device = setup.deviceName;
    silent = setup.silent;
    rate = setup.sampleRate;
}
void musicSetAvOffset(Pc& pc, double milliseconds) { playerSetAvOffset(pc, milliseconds); }

const std::vector<int16_t>& lastRenderedAudio(const Pc& pc) { return playerLastRenderedAudio(pc); }
