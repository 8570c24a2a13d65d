// The emulated machine around the show: options, the virtual or wall clock, the timer callback,
// timed events (--stop-after, snapshots), the console, and the window or headless run.
#include "platform/platform.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <thread>

#include "base/arith.h"
#include "platform/display.h"
#include "platform/machine.h"
#include "platform/recorder.h"
#include "platform/snapshot.h"
#include "platform/viewer.h"
#include "platform/window.h"
#ifdef __EMSCRIPTEN__
#include "platform/web/web.h"
#endif

namespace {

constexpr int ticksPerSecond = 70;
// The vertical retrace pulse lasts 2 of the 449 lines of a 70 Hz frame.
constexpr double retraceFraction = 2.0 / 449.0;
// A time reached by sleeping until k / rate may read back a rounding step short of slot k.
constexpr double slotTolerance = 1e-6;

struct PlatformState {
    PlatformOptions options;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    uint64_t virtualTicks = 0;
    void (*timerCallback)() = nullptr;
    void (*tickHook)() = nullptr;  // end of each virtual tick (the recorder)
    std::optional<std::chrono::steady_clock::time_point> pausedSince;  // the viewer's pause
    std::chrono::steady_clock::duration pausedTotal{};
    std::vector<bool> snapshotTaken;
    bool stopDone = false;
    uint64_t presentsAtLastPoll = 0;
    int64_t lastSlot = -1;  // presentation slot (1/fps s of machine time) of the last frame
};

PlatformState& state() {
    static PlatformState s;
    return s;
}

bool windowed() { return !state().options.headless && windowIsOpen(); }

void runTimedEvents() {
    PlatformState& s = state();
    double now = machineTime();
    if (!s.stopDone && s.options.stopAfter >= 0 && now >= s.options.stopAfter) {
        s.stopDone = true;
        pressKey(1);
    }
    for (size_t i = 0; i < s.options.snapshotTimes.size(); ++i) {
        if (s.snapshotTaken[i] || now < s.options.snapshotTimes[i]) continue;
        s.snapshotTaken[i] = true;
        writeScreenPng(snapshotFileName(s.options.snapshotPrefix, s.options.snapshotTimes[i]));
    }
}

}  // namespace

void platformStartup(const PlatformOptions& options) {
    PlatformState& s = state();
    s.options = options;
    s.start = std::chrono::steady_clock::now();
    s.pausedSince.reset();
    s.pausedTotal = {};
    s.virtualTicks = 0;
    s.snapshotTaken.assign(options.snapshotTimes.size(), false);
    s.stopDone = false;
    s.presentsAtLastPoll = displayState().presentCount;
    s.lastSlot = -1;
    setDisplayAvailable(true);
    if (!options.headless && !windowOpen(options)) setDisplayAvailable(false);
    if (windowIsOpen()) startViewer(options);
    if (!options.recordVideo.empty()) startRecording(options);
}

void platformShutdown() {
    PlatformState& s = state();
    for (size_t i = 0; i < s.options.snapshotTimes.size(); ++i) {
        if (s.snapshotTaken[i]) continue;
        std::fprintf(stderr, "seventy: no snapshot at %.2f s: the show ended at %.2f s\n",
                     s.options.snapshotTimes[i], machineTime());
    }
    finishRecording();
    windowClose();
}

const PlatformOptions& platformOptions() { return state().options; }

double machineTime() {
    const PlatformState& s = state();
    if (s.options.headless) return static_cast<double>(s.virtualTicks) / ticksPerSecond;
    // The wall clock stands still while the viewer pauses the show.
    auto now = s.pausedSince ? *s.pausedSince : std::chrono::steady_clock::now();
    return std::chrono::duration<double>(now - s.start - s.pausedTotal).count();
}

void setMachinePaused(bool paused) {
    PlatformState& s = state();
    if (paused && !s.pausedSince) {
        s.pausedSince = std::chrono::steady_clock::now();
    } else if (!paused && s.pausedSince) {
        s.pausedTotal += std::chrono::steady_clock::now() - *s.pausedSince;
        s.pausedSince.reset();
    }
}

void advanceVirtualClock() {
    PlatformState& s = state();
    if (s.tickHook) s.tickHook();
    ++s.virtualTicks;
    if (s.timerCallback) s.timerCallback();
    runTimedEvents();
}

void setVirtualTimerCallback(void (*callback)()) { state().timerCallback = callback; }
void setVirtualTickHook(void (*hook)()) { state().tickHook = hook; }

void printText(const char* text) {
    endProgressLine();  // a recording's progress line keeps the line to itself
    std::fputs(text, stdout);
    std::fflush(stdout);
}

namespace {

void sleepUntil(double seconds) {
    if (windowed()) {
        windowSleepUntil(seconds);
    } else {
        double remaining = seconds - machineTime();
#ifdef __EMSCRIPTEN__
        if (remaining > 0) webYield(truncToInt32(std::ceil(remaining * 1000.0)));
#else
        if (remaining > 0) std::this_thread::sleep_for(std::chrono::duration<double>(remaining));
#endif
    }
}

// Presentation at --fps frames per second at most (a machine just fast enough): a frame that
// comes early waits for the next slot; a late one takes its own slot, with no catching up.
void paceFrame() {
    PlatformState& s = state();
    int fps = s.options.fps;
    if (fps <= 0) return;
    auto slot = static_cast<int64_t>(std::floor(machineTime() * fps + slotTolerance));
    if (slot <= s.lastSlot) {
        slot = s.lastSlot + 1;
        sleepUntil(static_cast<double>(slot) / fps);
    }
    s.lastSlot = slot;
}

}  // namespace

void machineFramePresented() {
    if (state().options.headless) return;
    paceFrame();
    if (windowed()) windowFramePresented();
}

void machinePoll() {
    PlatformState& s = state();
    uint64_t presents = displayState().presentCount;
    bool idle = presents == s.presentsAtLastPoll;
    s.presentsAtLastPoll = presents;
    if (!s.options.headless) runTimedEvents();
#ifdef __EMSCRIPTEN__
    runDueTimerTicks();
#endif
    if (windowed()) {
        windowPoll(idle);
    } else if (!s.options.headless && idle) {
        // No window (no display): a loop that only polls still must not burn a core.
#ifdef __EMSCRIPTEN__
        webYield(1);
#else
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
#endif
    }
}

bool machineInRetrace() {
    double phase = machineTime() * ticksPerSecond;
    return phase - std::floor(phase) < retraceFraction;
}

void machineWaitForRetrace() {
    // Headless, the virtual clock stands at the start of a tick, which is the start of a retrace.
    if (state().options.headless) return;
    double next = (std::floor(machineTime() * ticksPerSecond + slotTolerance) + 1) / ticksPerSecond;
    sleepUntil(next);
}
