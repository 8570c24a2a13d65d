// The emulated machine around the show: options, the virtual or wall clock, the timer callback,
// timed events (--stop-after, snapshots), the console, and the window or headless run.
#include "platform/platform.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <thread>

#include "base/arith.h"
#include "looks/flash_report.h"
#include "platform/display.h"
#include "platform/interrupt.h"
#include "platform/machine.h"
#include "platform/outputs.h"
#include "platform/recorder.h"
#include "platform/snapshot.h"
#include "platform/viewer.h"
#include "platform/window.h"
#include "study/study.h"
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
    size_t nextSnapshot = 0;  // the first snapshot not yet written
    bool stopDone = false;
    uint64_t presentsAtLastPoll = 0;
    int64_t lastSlot = -1;  // presentation slot (1/fps s of machine time) of the last frame
};

PlatformState& state() {
    static PlatformState s;
    return s;
}

bool windowed() { return !state().options.headless && windowIsOpen(); }

// Whether the clock has reached a time given in milliseconds: headless, exactly at the first
// tick at or after it.
bool reached(int64_t milliseconds) {
    const PlatformState& s = state();
    if (s.options.headless) return static_cast<int64_t>(s.virtualTicks) * 1000 >= milliseconds * ticksPerSecond;
    return machineTime() * 1000 >= static_cast<double>(milliseconds);
}

void runTimedEvents() {
    PlatformState& s = state();
    if (!s.stopDone && s.options.stopAfterMs >= 0 && reached(s.options.stopAfterMs)) {
        s.stopDone = true;
        pressKey(1);
    }
    // The times are in order: only the next one can be due.
    const std::vector<int64_t>& times = s.options.snapshotMs;
    for (; s.nextSnapshot < times.size() && reached(times[s.nextSnapshot]); ++s.nextSnapshot)
        if (!writeScreenPng(snapshotFileName(s.options.snapshotPrefix, times[s.nextSnapshot]))) markOutputFailed();
}

}  // namespace

void platformStartup(const PlatformOptions& options) {
    PlatformState& s = state();
    s.options = options;
    s.start = std::chrono::steady_clock::now();
    s.pausedSince.reset();
    s.pausedTotal = {};
    s.virtualTicks = 0;
    std::sort(s.options.snapshotMs.begin(), s.options.snapshotMs.end());
    s.nextSnapshot = 0;
    s.stopDone = false;
    s.presentsAtLastPoll = displayState().presentCount;
    s.lastSlot = -1;
    resetKeyboard();
    startStudy(s.options);
    setDisplayAvailable(true);
    if (!options.headless && !windowOpen(options)) setDisplayAvailable(false);
    if (windowIsOpen()) startViewer(options);
    if (!options.recordVideo.empty()) startRecording(options);
    if (options.flashReport) startFlashReport(options);
}

bool reportMissedSnapshots() {
    PlatformState& s = state();
    const bool missed = s.nextSnapshot < s.options.snapshotMs.size();
    for (; s.nextSnapshot < s.options.snapshotMs.size(); ++s.nextSnapshot)
        std::fprintf(stderr, "seventy: no snapshot at %.3f s: the show ended at %.2f s\n",
                     static_cast<double>(s.options.snapshotMs[s.nextSnapshot]) / 1000, machineTime());
    return missed;
}

void platformShutdown() {
    reportMissedSnapshots();
    finishRecording();
    finishFlashReport();
    windowClose();
    stopStudy();
}

const PlatformOptions& platformOptions() { return state().options; }

bool platformHasThreads() {
#ifdef __EMSCRIPTEN__
    return false;
#else
    return true;
#endif
}

std::string displayProblem() {
    if (state().options.headless || windowIsOpen()) return "";
    const std::string& why = windowProblem();
    return why.empty() ? "no window could be opened" : why;
}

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
    writeConsoleText(text);  // and on the emulated screen, seen there while in text mode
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
    // SIGINT or SIGTERM: Escape, held at the port from now on, ends the show at this test.
    if (interruptSignal() != 0) pressKey(1);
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
