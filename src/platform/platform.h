// Start-up and shutdown of the emulated machine: window or headless recorder, and its options.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Options of this port (given as --name=value), taken out of the argument list before the
// show's own options are read.
struct PlatformOptions {
    bool headless = false;
    bool fullscreen = false;
    int scale = 0;          // 0: choose a window size from the desktop
    int fps = 70;           // presentation rate in the window; 0 runs free
    double stopAfter = -1;  // seconds; presses Escape at that time (negative: never)
    std::vector<double> snapshotTimes;  // seconds of the virtual clock (headless)
    std::string snapshotPrefix = "snapshot";
    std::string dataDir = ".";          // the folder that holds dati
    std::string recordAudio;            // headless: write the rendered audio to this WAV file
    bool scriptedMusic = false;         // a scripted stand-in timeline instead of the module
    // Further options of the viewer (recording, start order, overlay...) join here.
    std::vector<std::string> extra;
};

// Brings up the emulated machine (window, audio, virtual clock) before the show's start-up.
void platformStartup(const PlatformOptions& options);
// Tears it down after the show has ended (closes the window).
void platformShutdown();
const PlatformOptions& platformOptions();

// Seconds since the machine started: the virtual clock when headless, the wall clock otherwise.
double machineTime();
// Headless only: advance the virtual clock by one tick (1/70 s), running the timer callback.
void advanceVirtualClock();
// The callback the virtual clock runs once per tick (the music layer registers onTimerTick).
void setVirtualTimerCallback(void (*callback)());
// Text written to the emulated text screen (the console).
void printText(const char* text);
