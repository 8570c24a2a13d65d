// The emulated machine around the show: options, the virtual or wall clock, the timer callback,
// timed events (--stop-after, snapshots), the console, and the window or headless run.
#include "hosts/platform.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <thread>

#include "base/arith.h"
#include "looks/flash_report.h"
#include "machine/display.h"
#include "hosts/interrupt.h"
#include "machine/host.h"
#include "music/music.h"
#include "captures/outputs.h"
#include "captures/recorder.h"
#include "captures/snapshot.h"
#include "hosts/viewer.h"
#include "hosts/window.h"
#include "study/study.h"
#ifdef __EMSCRIPTEN__
#include "hosts/web/web.h"
#endif

namespace {

constexpr int ticksPerSecond = 70;
// The vertical retrace pulse lasts 2 of the 449 lines of a 70 Hz frame.
constexpr double retraceFraction = 2.0 / 449.0;
// A time reached by sleeping until k / rate may read back a rounding step short of slot k.
constexpr double slotTolerance = 1e-6;

}  // namespace

struct PlatformState {
    PlatformOptions options;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    TickHook tickHook = nullptr;     // end of each virtual tick (the recorder)
    TickHook presentHook = nullptr;  // after each presented frame
    std::optional<std::chrono::steady_clock::time_point> pausedSince;  // the viewer's pause
    std::chrono::steady_clock::duration pausedTotal{};
    size_t nextSnapshot = 0;  // the first snapshot not yet written
    bool snapshotsBeforeStart = false;  // one came while running ahead to the start: not made
    bool stopDone = false;
    uint64_t presentsAtLastPoll = 0;
    int64_t lastSlot = -1;  // presentation slot (1/fps s of machine time) of the last frame
    bool ahead = false;        // running ahead to the start moment (--from, --start)
    int64_t startTick = 0;     // the tick the run starts at; -1 until an order and row are reached
    uint64_t pollsAhead = 0;   // Escape tests made while running ahead
};

std::shared_ptr<ScriptedState> newScriptedState();
std::shared_ptr<PlayerState> newPlayerState();

Host::Host()
    : platform(std::make_shared<PlatformState>()), scripted(newScriptedState()), player(newPlayerState()) {}

namespace {

PlatformState& state(const Pc& pc) { return *pc.host->platform; }

bool windowed(const Pc& pc) { return !state(pc).options.headless && windowIsOpen(); }

// Whether the clock has reached a time given in milliseconds: headless, exactly at the first
// tick at or after it.
bool reached(const Pc& pc, int64_t milliseconds) {
    const PlatformState& s = state(pc);
    if (s.options.headless) return static_cast<int64_t>(pc.ticks) * 1000 >= milliseconds * ticksPerSecond;
    return machineTime(pc) * 1000 >= static_cast<double>(milliseconds);
}

void runTimedEvents(Pc& pc) {
    PlatformState& s = state(pc);
    if (!s.stopDone && s.options.stopAfterMs >= 0 && reached(pc, s.options.stopAfterMs)) {
        s.stopDone = true;
        pressKey(pc, 1);
    }
    // The times are in order: only the next one can be due.
    const std::vector<int64_t>& times = s.options.snapshotMs;
    for (; s.nextSnapshot < times.size() && reached(pc, times[s.nextSnapshot]); ++s.nextSnapshot) {
        const int64_t ms = times[s.nextSnapshot];
        if (s.ahead) {
            std::fprintf(stderr, "seventy: no snapshot at %.3f s: the run starts later\n", static_cast<double>(ms) / 1000);
            s.snapshotsBeforeStart = true;
            continue;
        }
        if (!writeScreenPng(pc, snapshotFileName(s.options.snapshotPrefix, ms))) markOutputFailed(&pc);
    }
}

// The tick of a time in milliseconds: the first tick at or after it.
int64_t tickAt(int64_t milliseconds) { return (milliseconds * ticksPerSecond + 999) / 1000; }

// The start moment is reached: from here on the machine is seen and heard in the run's mode.
void goLive(Pc& pc) {
    PlatformState& s = state(pc);
    s.ahead = false;
    s.startTick = static_cast<int64_t>(pc.ticks);
    // The wall clock goes on from the virtual one.
    s.start = std::chrono::steady_clock::now() -
              std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                  std::chrono::duration<double>(static_cast<double>(pc.ticks) / ticksPerSecond));
    s.pausedTotal = {};
    s.presentsAtLastPoll = pc.display.presentCount;
    musicGoLive(pc);
    recordingStartsAt(pc.ticks);
    if (windowed(pc)) {
        windowGoLive();
        viewerGoLive(machineTime(pc));
    }
}

}  // namespace

void platformStartup(Pc& pc, Host& host, const PlatformOptions& options) {
    pc.host = &host;
    PlatformState& s = state(pc);
    s.options = options;
    s.start = std::chrono::steady_clock::now();
    s.pausedSince.reset();
    s.pausedTotal = {};
    pc.ticks = 0;
    std::sort(s.options.snapshotMs.begin(), s.options.snapshotMs.end());
    s.nextSnapshot = 0;
    s.snapshotsBeforeStart = false;
    s.stopDone = false;
    s.presentsAtLastPoll = pc.display.presentCount;
    s.lastSlot = -1;
    // A start later than the show's beginning: the run goes ahead unseen until then. The whole
    // show's start (order 16, row 0) is the beginning itself.
    s.startTick = 0;
    if (options.fromMs >= 0) s.startTick = tickAt(options.fromMs);
    else if (options.fromOrder >= 0 && !(options.fromOrder == 16 && options.fromRow == 0)) s.startTick = -1;
    s.ahead = s.startTick != 0;
    resetKeyboard(pc);
    startStudy(s.options);
    pc.displayAvailable = true;
    if (!options.headless && !windowOpen(pc, options)) pc.displayAvailable = false;
    if (windowIsOpen()) startViewer(pc, options);
    if (!options.recordVideo.empty()) startRecording(pc, options);
    if (options.flashReport) startFlashReport(pc, options);
}

bool reportMissedSnapshots(Pc& pc) {
    PlatformState& s = state(pc);
    const bool missed = s.nextSnapshot < s.options.snapshotMs.size() || s.snapshotsBeforeStart;
    for (; s.nextSnapshot < s.options.snapshotMs.size(); ++s.nextSnapshot)
        std::fprintf(stderr, "seventy: no snapshot at %.3f s: the show ended at %.2f s\n",
                     static_cast<double>(s.options.snapshotMs[s.nextSnapshot]) / 1000, machineTime(pc));
    s.snapshotsBeforeStart = false;
    return missed;
}

void platformShutdown(Pc& pc) {
    PlatformState& s = state(pc);
    if (s.ahead && pc.host != nullptr && pc.ticks > 0)
        std::fprintf(stderr, "seventy: the show ended at %.2f s, before the moment the run was to start at\n",
                     machineTime(pc));
    reportMissedSnapshots(pc);
    finishRecording();
    finishFlashReport();
    if (!s.options.headless) windowClose();
    stopStudy();
}

const PlatformOptions& platformOptions(const Pc& pc) { return state(pc).options; }

bool platformHasThreads() {
#ifdef __EMSCRIPTEN__
    return false;
#else
    return true;
#endif
}

std::string displayProblem(const Pc& pc) {
    if (state(pc).options.headless || windowIsOpen()) return "";
    const std::string& why = windowProblem();
    return why.empty() ? "no window could be opened" : why;
}

double hostOutputLatency() {
#ifdef __EMSCRIPTEN__
    return webAudioOutputLatency();
#else
    return 0;
#endif
}

bool machineRunsAhead(const Pc& pc) { return pc.host != nullptr && state(pc).ahead; }

bool machineFrameUnseen(const Pc& pc) {
    if (pc.host == nullptr) return false;
    const PlatformState& s = state(pc);
    return s.ahead && s.startTick > 0 && static_cast<int64_t>(pc.ticks) + 3 < s.startTick;
}

bool startTickUnknown(const Pc& pc) { return pc.host != nullptr && state(pc).ahead && state(pc).startTick < 0; }

bool isStartStatus(const Pc& pc, const MusicStatus& status) {
    const PlatformState& s = state(pc);
    const int32_t order = s.options.fromOrder;
    // Orders 16 and later are those of the title, before the song first wraps.
    const bool pass = order >= 16 ? status.songLoopCount == 0 : status.songLoopCount >= 1;
    return pass && status.position == order && status.row >= s.options.fromRow;
}

void setStartTick(Pc& pc, int64_t tick) {
    PlatformState& s = state(pc);
    if (s.ahead && s.startTick < 0 && tick > static_cast<int64_t>(pc.ticks)) s.startTick = tick;
}

void noteStartStatus(Pc& pc, const MusicStatus& status) {
    if (startTickUnknown(pc) && isStartStatus(pc, status)) setStartTick(pc, static_cast<int64_t>(pc.ticks) + 1);
}

double machineTime(const Pc& pc) {
    if (pc.host == nullptr || state(pc).options.headless || state(pc).ahead)
        return static_cast<double>(pc.ticks) / ticksPerSecond;
    const PlatformState& s = state(pc);
    // The wall clock stands still while the viewer pauses the show.
    auto now = s.pausedSince ? *s.pausedSince : std::chrono::steady_clock::now();
    return std::chrono::duration<double>(now - s.start - s.pausedTotal).count();
}

void setMachinePaused(Pc& pc, bool paused) {
    PlatformState& s = state(pc);
    if (paused && !s.pausedSince) {
        s.pausedSince = std::chrono::steady_clock::now();
    } else if (!paused && s.pausedSince) {
        s.pausedTotal += std::chrono::steady_clock::now() - *s.pausedSince;
        s.pausedSince.reset();
    }
}

void advanceVirtualClock(Pc& pc) {
    PlatformState& s = state(pc);
    if (s.tickHook && !s.ahead) s.tickHook(pc);
    ++pc.ticks;
    if (pc.timerCallback) pc.timerCallback(pc);
    if (s.ahead && s.startTick >= 0 && static_cast<int64_t>(pc.ticks) >= s.startTick) goLive(pc);
    runTimedEvents(pc);
}

void setVirtualTickHook(Pc& pc, TickHook hook) { state(pc).tickHook = hook; }
void setPresentHook(Pc& pc, TickHook hook) { state(pc).presentHook = hook; }

void printText(Pc& pc, const char* text) {
    endProgressLine();  // a recording's progress line keeps the line to itself
    std::fputs(text, stdout);
    std::fflush(stdout);
    writeConsoleText(pc, text);  // and on the emulated screen, seen there while in text mode
}

namespace {

void sleepUntil(const Pc& pc, double seconds) {
    if (windowed(pc)) {
        windowSleepUntil(seconds);
    } else {
        double remaining = seconds - machineTime(pc);
#ifdef __EMSCRIPTEN__
        if (remaining > 0) webYield(truncToInt32(std::ceil(remaining * 1000.0)));
#else
        if (remaining > 0) std::this_thread::sleep_for(std::chrono::duration<double>(remaining));
#endif
    }
}

// Presentation at --fps frames per second at most (a machine just fast enough): a frame that
// comes early waits for the next slot; a late one takes its own slot, with no catching up.
void paceFrame(Pc& pc) {
    PlatformState& s = state(pc);
    int fps = s.options.fps;
    if (fps <= 0) return;
    auto slot = static_cast<int64_t>(std::floor(machineTime(pc) * fps + slotTolerance));
    if (slot <= s.lastSlot) {
        slot = s.lastSlot + 1;
        sleepUntil(pc, static_cast<double>(slot) / fps);
    }
    s.lastSlot = slot;
}

}  // namespace

void machineFramePresented(Pc& pc) {
    if (pc.host == nullptr) return;
    PlatformState& s = state(pc);
    if (s.ahead) return;
    studyFramePresented();
    if (s.presentHook) s.presentHook(pc);
    if (s.options.headless) return;
    paceFrame(pc);
    if (windowed(pc)) windowFramePresented();
}

void machinePoll(Pc& pc) {
    if (pc.host == nullptr) return;
    PlatformState& s = state(pc);
    if (s.ahead) {
        if (interruptSignal() != 0) pressKey(pc, 1);
#ifdef __EMSCRIPTEN__
        // The page stays alive while the show runs ahead: the browser gets its turn now and then.
        if (++s.pollsAhead % 64 == 0) webYield(0);
#endif
        return;
    }
    uint64_t presents = pc.display.presentCount;
    bool idle = presents == s.presentsAtLastPoll;
    s.presentsAtLastPoll = presents;
    if (!s.options.headless) runTimedEvents(pc);
#ifdef __EMSCRIPTEN__
    runDueTimerTicks(pc);
#endif
    if (windowed(pc)) {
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
    if (interruptSignal() != 0) pressKey(pc, 1);
}

bool machineInRetrace(const Pc& pc) {
    double phase = machineTime(pc) * ticksPerSecond;
    return phase - std::floor(phase) < retraceFraction;
}

void machineWaitForRetrace(Pc& pc) {
    // Headless, the virtual clock stands at the start of a tick, which is the start of a retrace.
    if (pc.host == nullptr || state(pc).options.headless || state(pc).ahead) return;
    double next = (std::floor(machineTime(pc) * ticksPerSecond + slotTolerance) + 1) / ticksPerSecond;
    sleepUntil(pc, next);
}
