// What the machine asks of the host that runs it: the run's options, its clock, pacing, events,
// the retrace, the console, the sound device and the outputs; and the music status the show reads.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct Pc;
struct PlatformState;
struct ScriptedState;
struct PlayerState;

// The status of the music as the show polls it.
struct MusicStatus {
    int32_t position = 0;  // order-list index
    int32_t pattern = 0;
    int32_t row = 0;
    int32_t syncInfo = 0;  // last W parameter met on a played row, -1 before the first
    int32_t songLoopCount = 0;
};

// How the window enlarges the picture: whole pixels then a smooth fit, plain nearest, or smooth.
enum class PictureFilter { sharp, nearest, linear };

// What F12 writes: the emulated screen as it is, the picture as seen in the window, or both.
enum class ScreenshotKind { raw, seen, both };

// How the picture is drawn (looks/looks.h): sharp (the first), scanlines, crt.
enum class Look;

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
    ScreenshotKind screenshot = ScreenshotKind::both;  // --screenshot: what F12 writes
    Look look{};                        // --look: how the picture is drawn (window, seen screenshots, videos, page)
    int volume = 100;                   // --volume: the window's sound, 0..100 %
    bool flashReport = false;           // --flash-report: measure every frame of a headless run for flashes
    std::string flashReportFile;        // --flash-report=FILE.csv: and write the measures of every frame
    std::vector<std::pair<std::string, double>> presses;  // --press: keys pressed at given times
    uint8_t views = 0;                  // --view: x-ray views in snapshots, recordings and the window (study/views.h)
    std::vector<std::string> extra;
};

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

const PlatformOptions& platformOptions(const Pc& pc);
// Whether helper threads can run beside the show (not on a web page, which has one thread).
bool platformHasThreads();
// Seconds since the machine started: the virtual clock when headless, the wall clock otherwise.
double machineTime(const Pc& pc);
// Headless only: advance the virtual clock by one tick (1/70 s), running the timer callback.
void advanceVirtualClock(Pc& pc);
// A host's hook on the machine (ends of virtual ticks, presented frames).
using TickHook = void (*)(Pc&);
// Whether the machine is still running ahead, unseen and unheard, towards the moment the run
// starts at (--from, --start): on the virtual clock, with no pictures, sound or outputs.
bool machineRunsAhead(const Pc& pc);
// The status the show has just polled, the poll's tick about to end: a start at an order and row
// begins when the music is there.
void noteStartStatus(Pc& pc, const MusicStatus& status);
// A start at an order and row whose tick is not known yet; whether a status is the one it waits
// for; and its tick when the music's course is known ahead (the machine then skips the drawing
// of the frames before it that no one sees).
bool startTickUnknown(const Pc& pc);
bool isStartStatus(const Pc& pc, const MusicStatus& status);
void setStartTick(Pc& pc, int64_t tick);
// Whether the frame the show makes now is one no one will see: the machine runs ahead to a start
// at least three ticks away, and every later frame overwrites what this one would draw. Scenes
// whose frames depend on nothing drawn before skip the drawing then (not the state it updates).
bool machineFrameUnseen(const Pc& pc);
// Text written to the emulated text screen (the console).
void printText(Pc& pc, const char* text);

// Runs at the end of each virtual tick, before the clock moves on (the recorder takes the
// tick's picture and sound there); nullptr removes it.
void setVirtualTickHook(Pc& pc, TickHook hook);
// A signal (SIGINT, SIGTERM, SIGHUP) asked the show to end: its number, or 0. A second signal
// ends the program at once (with status 128 + its number), killing the process group below.
int interruptSignal();
// The process group of a helper program (ffmpeg) that must not outlive the show; 0 for none.
void setInterruptChildGroup(int group);
// "SIGINT", "SIGTERM", "SIGHUP" (or "signal N").
const char* interruptSignalName(int signo);
// A requested output could not be written completely (its writer has named the file and the
// fault): the run ends with status 1, and the show of `pc` (if any) at its next Escape test.
void markOutputFailed(Pc* pc);
// The delay the host's sound output adds after its device (a browser's audio context), seconds.
double hostOutputLatency();

// The host's sound output: 16-bit stereo devices whose own thread asks `fill` for the samples.
using SoundFill = void (*)(void* user, uint8_t* stream, int bytes);
bool startSoundOutput();
void stopSoundOutput();
std::vector<std::string> soundDeviceNames();
// Opens a device paused (empty name: the default one); 0 when it cannot be opened.
uint32_t openSoundDevice(const std::string& name, int32_t rate, uint16_t bufferFrames, SoundFill fill, void* user,
                         int32_t& gotFrames);
void playSoundDevice(uint32_t device);
// Closes it, waiting for its thread.
void closeSoundDevice(uint32_t device);
const char* soundDeviceError();

// Pacing and events of the display:

// After each presented frame: paces presentation and refreshes the window.
void machineFramePresented(Pc& pc);
// From the Escape test: timed events (--stop-after, snapshots), window events, palette refresh.
void machinePoll(Pc& pc);
// Returns at the start of the next vertical retrace (70 per second of machine time).
void machineWaitForRetrace(Pc& pc);
// Whether the beam is in the vertical retrace now (bit 3 of port 3DAh).
bool machineInRetrace(const Pc& pc);
