// Start-up and shutdown of the emulated machine: window or headless recorder, and its options.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// How the window enlarges the picture: whole pixels then a smooth fit, plain nearest, or smooth.
enum class PictureFilter { sharp, nearest, linear };

// Options of this port (given as --name=value), taken out of the argument list before the
// show's own options are read.
struct PlatformOptions {
    bool headless = false;
    bool fullscreen = false;
    int scale = 0;          // 0: choose a window size from the desktop
    int fps = 70;           // presentation rate in the window; 0 runs free
    int64_t stopAfterMs = -1;  // milliseconds; presses Escape at that time (negative: never)
    std::vector<int64_t> snapshotMs;  // milliseconds of the show's clock, in time order, one a tick
    std::string snapshotPrefix = "snapshot";
    std::string dataDir = ".";          // the folder that holds dati
    std::string recordAudio;            // headless: write the rendered audio to this WAV file
    bool scriptedMusic = false;         // a scripted stand-in timeline instead of the module
    // Options of the viewer: recording, start order, picture and sound.
    std::string recordVideo;            // --record: headless run into this .mp4 or .mkv file
    int recordWidth = 960, recordHeight = 720;  // --record-size: the video's 4:3 picture
    int startOrder = 16;                // --start: the order whose first row the run starts at (16: the whole show)
    // --from: the moment of the show the run starts at, in milliseconds of the show's own clock
    // (-1: none), or as an order and row of the music (order -1: none). The show runs from its
    // beginning unseen and unheard up to that moment; every time of the other options stays the
    // show's own.
    int64_t fromMs = -1;
    int32_t fromOrder = -1, fromRow = 0;
    bool gentle = false;                // --gentle: full-screen flashes softened when shown
    bool squarePixels = false;          // --aspect=square: pixels shown square instead of 4:3
    PictureFilter filter = PictureFilter::sharp;  // --filter: how the window enlarges the picture
    double avOffsetMs = 0;              // --av-offset: picture this much later than the sound
    bool printRates = false;            // --frame-rates: frames made and shown per second, at the end
    std::string screenshotDir;          // --screenshot-dir: where F12 writes (empty: the pictures folder)
    std::vector<std::pair<std::string, double>> presses;  // --press: keys pressed at given times
    std::vector<std::string> extra;
};

struct Pc;
struct MusicStatus;
struct PlatformState;
struct ScriptedState;
struct PlayerState;

// What runs one machine: its options, its clock (virtual or the wall clock), timed events, the
// music player and its outputs. Each machine that runs has a host of its own, apart from the
// machine's value; the window, the presenter and the sound device belong to the one host that
// shows a window.
struct Host {
    std::shared_ptr<PlatformState> platform;
    std::shared_ptr<ScriptedState> scripted;
    std::shared_ptr<PlayerState> player;
    Host();
};

// Brings up the host of the machine (window, audio, virtual clock) before the show's start-up,
// and links the machine to it.
void platformStartup(Pc& pc, Host& host, const PlatformOptions& options);
// Prints a line for each requested snapshot the show ended before, or that came before the run's
// start (once); true when there was one.
bool reportMissedSnapshots(Pc& pc);
// Tears it down after the show has ended (closes the window).
void platformShutdown(Pc& pc);
const PlatformOptions& platformOptions(const Pc& pc);
// A window run without a window: what was missing (naming SDL's video driver); empty when a
// window is open or the run is headless.
std::string displayProblem(const Pc& pc);

// Whether helper threads can run beside the show (not on a web page, which has one thread).
bool platformHasThreads();

// Seconds since the machine started: the virtual clock when headless, the wall clock otherwise.
double machineTime(const Pc& pc);
// The viewer's pause (window runs): machineTime stands still until it is released.
void setMachinePaused(Pc& pc, bool paused);
// Headless only: advance the virtual clock by one tick (1/70 s), running the timer callback.
void advanceVirtualClock(Pc& pc);
// Runs at the end of each virtual tick, before the clock moves on (the recorder takes the
// tick's picture and sound there); nullptr removes it.
using TickHook = void (*)(Pc&);
void setVirtualTickHook(Pc& pc, TickHook hook);
// Runs after every presented frame (tests keep the frames); nullptr removes it.
void setPresentHook(Pc& pc, TickHook hook);
// Whether the machine is still running ahead, unseen and unheard, towards the moment the run
// starts at (--from, --start): on the virtual clock, with no pictures, sound or outputs.
bool machineRunsAhead(const Pc& pc);
// The status the show has just polled, the poll's tick about to end: a start at an order and row
// begins when the music is there.
void noteStartStatus(Pc& pc, const MusicStatus& status);
// Text written to the emulated text screen (the console).
void printText(Pc& pc, const char* text);
