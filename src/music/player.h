// The module player: libopenmpt renders the module in chunks no longer than one tick while the
// show's status is followed row by row; the host's sound device, the silent device or the virtual
// clock drive it.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "music/music.h"
#include "music/s3m.h"

struct openmpt_module;

// The status after a chunk of audio: it describes the sound up to `frame` (frames rendered).
struct StatusSnapshot {
    int64_t frame = 0;
    MusicStatus status;
};

// One module opened for rendering, with the state of its playback.
struct ModuleRenderer {
    S3mSong song;
    openmpt_module* module = nullptr;
    int32_t sampleRate = 48000;
    SongTracker tracker;
    int64_t framesRendered = 0;
    bool ended = false;                  // the player has nothing more to render
    std::deque<StatusSnapshot> history;  // recent snapshots, oldest first (for the output latency)
};

// Hands libopenmpt the module's play bytes (W removed); false with the fault in `error`.
bool openRenderer(ModuleRenderer& renderer, const S3mSong& song, int32_t sampleRate, std::string& error);
void closeRenderer(ModuleRenderer& renderer);
// Back to order 0, row 0, the song repeating forever (or played once when `loop` is false).
void restartRenderer(ModuleRenderer& renderer, bool loop);
// Playback continues at `order`, row 0, markers passed over; syncInfo and the wrap count stay.
void setRendererPosition(ModuleRenderer& renderer, int32_t order);
// Renders `frames` stereo frames (interleaved 16-bit) into `out`, following every row.
void renderFrames(ModuleRenderer& renderer, int16_t* out, int32_t frames);
// The status of the sound at output frame `frame` (the latest snapshot not after it).
MusicStatus statusAtFrame(const ModuleRenderer& renderer, int64_t frame);

// The chosen output: a sound device of the host (empty name: the default one) or the silent device.
struct SoundSetup {
    bool silent = false;
    std::string deviceName;
    int32_t sampleRate = 48000;
};
// The mixing rates offered on the set-up screen.
const std::vector<int32_t>& mixingRates();

// The player's side of the operations of music.h.
// Each acts on the player of the host that runs `pc`.
int playerStartup(Pc& pc);
int playerDetectDevice(Pc& pc);
int playerConfigure(Pc& pc);
int playerInit(Pc& pc);
int playerLoadModule(Pc& pc, const char* path);
// Starts reading and opening the module at `path` on a thread, so that a later playerLoadModule
// of the same unchanged file finds it done; nothing is reported from there.
void playerPreloadModule(const char* path);
int playerPlay(Pc& pc, int moduleHandle, bool loop);
void playerSetPosition(Pc& pc, int playHandle, int order);
void playerPollStatus(Pc& pc, int playHandle, MusicStatus& status);
ShowCourse playerShowCourse(Pc& pc, int moduleHandle, int32_t startOrder, int32_t endOrder, bool withSeconds);
void playerStop(Pc& pc, int playHandle);
// The machine reached its start: the device plays on from the sound rendered so far.
void playerGoLive(Pc& pc);
void playerFreeModule(Pc& pc, int moduleHandle);
void playerClose(Pc& pc);
void playerSetPaused(Pc& pc, bool paused);
void playerSetMuted(Pc& pc, bool muted);
void playerSetVolume(Pc& pc, int percent);
// The device's samples at `percent` % (0..100) of their level, in place: a gain of
// percent^2 / 10000 (loudness follows it more evenly than a straight line), in Q16.
void applyVolume(int16_t* samples, size_t count, int percent);
void playerSetAvOffset(Pc& pc, double milliseconds);
const std::vector<int16_t>& playerLastRenderedAudio(const Pc& pc);
// The output the player uses (after detection, configuration or musicInit's fallback).
SoundSetup playerSoundSetup(const Pc& pc);
// The set-up screen's starting choice (after playerStartup).
void playerOfferSetup(Pc& pc, const SoundSetup& setup);
// Whether the last playerConfigure showed the set-up screen and it was accepted.
bool playerSetupAccepted(Pc& pc);
