// The music player interface of the show: module playback, its status and the 70 Hz timer.
#pragma once
#include "machine/host.h"
#include <cstdint>
#include <string>
#include <vector>


struct Pc;

#ifdef __EMSCRIPTEN__
// Runs the 70 Hz timer's ticks that are due (the browser has no thread for it); the music's and
// the keyboard's polls call it.
void runDueTimerTicks(Pc& pc);
#endif

// Every operation acts on the music of the host that runs the machine `pc`.
int musicStartup(Pc& pc);
int musicDetectDevice(Pc& pc);
int musicConfigure(Pc& pc);
int musicInit(Pc& pc);
int musicLoadModule(Pc& pc, const char* path);  // module handle, 0 when no module
// Begins the work of a later musicLoadModule(path) of the module player on a thread of its own.
void musicPreloadModule(const char* path);
// The timer calls `callback` (onTimerTick) 70 times a second of the machine's clock.
int musicSetTimerCallback(Pc& pc, int32_t rateMilliHertz, void (*callback)(Pc&));
int musicPlay(Pc& pc, int moduleHandle, bool loop);  // play handle 1..16, 0 on failure
void musicSetPosition(Pc& pc, int playHandle, int order);
void pollMusicStatus(Pc& pc, int playHandle, MusicStatus& status);
// What the loaded module makes of a show that starts the music at `startOrder` and ends when the
// music reaches `endOrder` or a later order (the title first, until the song wraps, when
// `startOrder` is `endOrder` or more), following the order list as the player plays it. The
// length takes a run of the player through the song (a few milliseconds of start-up): it is
// worked out only when `withSeconds` asks for it, and is 0 otherwise.
struct ShowCourse {
    bool ends = true;        // the music reaches endOrder after the title
    bool titleEnds = true;   // the song wraps after the start (false: the title never ends)
    double seconds = 0;      // the run's estimated length: to endOrder, or, when the show never
                             // ends, the title and one pass of the song; 0 when unknown
};
ShowCourse musicShowCourse(Pc& pc, int moduleHandle, int32_t startOrder, int32_t endOrder, bool withSeconds);
void musicStop(Pc& pc, int playHandle);
// The machine has run ahead to the moment its run starts at: the timer and the sound follow the
// run's own clock from here on.
void musicGoLive(Pc& pc);
void musicFreeModule(Pc& pc, int moduleHandle);
void musicClose(Pc& pc);
// The viewer's pause (window runs): the module, its output and the timer stand still until it
// is released; the next timer tick comes one period after the release.
void musicSetPaused(Pc& pc, bool paused);
// The viewer's mute: the device plays silence while the module goes on as before.
void musicSetMuted(Pc& pc, bool muted);
// The -s set-up screen's starting choice (as it was accepted last time): the device's name
// (empty: the system default), no sound, and the mixing rate (one the screen offers, else the
// default stays). Called after musicStartup, before musicConfigure.
void musicOfferSoundSetup(Pc& pc, const std::string& device, bool silent, int rate);
// Whether the last musicConfigure showed the set-up screen and the user accepted it.
bool musicSetupAccepted(Pc& pc);
// The output in use after musicConfigure (or detection): its device, no sound, its rate.
void musicSoundSetup(Pc& pc, std::string& device, bool& silent, int& rate);
// --volume, Up and Down: the device's loudness, 0..100 % (headless renders and recordings keep
// the module's own level).
void musicSetVolume(Pc& pc, int percent);
// --av-offset: the picture follows the sound this many milliseconds later (negative: earlier, by
// delaying the sound), to match a device whose delay differs from the one reported.
void musicSetAvOffset(Pc& pc, double milliseconds);
// Headless: the audio rendered by the last pollMusicStatus (1/70 s, interleaved 16-bit stereo at
// 48000 Hz; silence when nothing plays).
const std::vector<int16_t>& lastRenderedAudio(const Pc& pc);

// A scripted stand-in for the player: a timeline of order positions of 64 rows each.
struct ScriptedSong {
    std::vector<int32_t> orders;  // order positions in play order after the start position
    double secondsPerRow = 0.12;
    int32_t wrapIndex = -1;       // index in `orders` where songLoopCount rises (the wrap)
};
// Which source backs the operations above.
enum class MusicSource { scripted, player };
void selectMusicSource(Pc& pc, MusicSource source);
// The default script: orders 16, 17, then 0..15 and 16 again, 64 rows each, a row every 0.12 s.
ScriptedSong standardScript();
void setScriptedSong(Pc& pc, const ScriptedSong& song);
// Test hook: what the scripted source answers (results of the start-up operations).
struct ScriptedResults {
    int detect = 1, configure = 1, init = 1, load = 1, play = 1;
};
void setScriptedResults(Pc& pc, const ScriptedResults& results);
