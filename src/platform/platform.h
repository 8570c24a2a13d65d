// Start-up and shutdown of the emulated machine: window or headless recorder, and its options.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "looks/looks.h"

// How the window enlarges the picture: whole pixels then a smooth fit, plain nearest, or smooth.
enum class PictureFilter { sharp, nearest, linear };

// What F12 writes: the emulated screen as it is, the picture as seen in the window, or both.
enum class ScreenshotKind { raw, seen, both };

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
    int recordWidth = 960, recordHeight = 720;  // --record-size: the video's size (4:3, or 16:9 pillarboxed)
    int startOrder = 16;                // --start: the music's first order (16: the whole show)
    bool gentle = false;                // --gentle: full-screen flashes softened when shown
    bool squarePixels = false;          // --aspect=square: pixels shown square instead of 4:3
    PictureFilter filter = PictureFilter::sharp;  // --filter: how the window enlarges the picture
    double avOffsetMs = 0;              // --av-offset: picture this much later than the sound
    bool printRates = false;            // --frame-rates: frames made and shown per second, at the end
    std::string screenshotDir;          // --screenshot-dir: where F12 writes (empty: the pictures folder)
    ScreenshotKind screenshot = ScreenshotKind::both;  // --screenshot: what F12 writes
    Look look = Look::sharp;            // --look: how the picture is drawn (window, seen screenshots, videos, page)
    int volume = 100;                   // --volume: the window's sound, 0..100 %
    bool flashReport = false;           // --flash-report: measure every frame of a headless run for flashes
    std::string flashReportFile;        // --flash-report=FILE.csv: and write the measures of every frame
    std::vector<std::pair<std::string, double>> presses;  // --press: keys pressed at given times
    uint8_t views = 0;                  // --view: x-ray views in snapshots, recordings and the window (study/views.h)
    std::vector<std::string> extra;
};

// Brings up the emulated machine (window, audio, virtual clock) before the show's start-up.
void platformStartup(const PlatformOptions& options);
// Prints a line for each requested snapshot the show ended before (once); true when there was one.
bool reportMissedSnapshots();
// Tears it down after the show has ended (closes the window).
void platformShutdown();
const PlatformOptions& platformOptions();
// A window run without a window: what was missing (naming SDL's video driver); empty when a
// window is open or the run is headless.
std::string displayProblem();

// Whether helper threads can run beside the show (not on a web page, which has one thread).
bool platformHasThreads();

// Seconds since the machine started: the virtual clock when headless, the wall clock otherwise.
double machineTime();
// The viewer's pause (window runs): machineTime stands still until it is released.
void setMachinePaused(bool paused);
// Headless only: advance the virtual clock by one tick (1/70 s), running the timer callback.
void advanceVirtualClock();
// The callback the virtual clock runs once per tick (the music layer registers onTimerTick).
void setVirtualTimerCallback(void (*callback)());
// Runs at the end of each virtual tick, before the clock moves on (the recorder takes the
// tick's picture and sound there); nullptr removes it.
void setVirtualTickHook(void (*hook)());
// Text written to the emulated text screen (the console).
void printText(const char* text);
