// The module player: libopenmpt renders the module in chunks no longer than one tick while the
// show's status is followed row by row; SDL audio, the silent device or the virtual clock drive it.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/music.h"
#include "platform/music_s3m.h"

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

// The chosen output: an SDL device (empty name: the default one) or the silent device.
struct SoundSetup {
    bool silent = false;
    std::string deviceName;
    int32_t sampleRate = 48000;
};
// The mixing rates offered on the set-up screen.
const std::vector<int32_t>& mixingRates();

// The player's side of the operations of music.h.
int playerStartup();
int playerDetectDevice();
int playerConfigure();
int playerInit();
int playerLoadModule(const char* path);
// Starts reading and opening the module at `path` on a thread, so that a later playerLoadModule
// of the same unchanged file finds it done; nothing is reported from there.
void playerPreloadModule(const char* path);
int playerPlay(int moduleHandle, bool loop);
void playerSetPosition(int playHandle, int order);
void playerPollStatus(int playHandle, MusicStatus& status);
ShowCourse playerShowCourse(int moduleHandle, int32_t startOrder, int32_t endOrder, bool withSeconds);
void playerStop(int playHandle);
void playerFreeModule(int moduleHandle);
void playerClose();
void playerSetPaused(bool paused);
void playerSetMuted(bool muted);
void playerSetVolume(int percent);
// The device's samples at `percent` % (0..100) of their level, in place: a gain of
// percent^2 / 10000 (loudness follows it more evenly than a straight line), in Q16.
void applyVolume(int16_t* samples, size_t count, int percent);
void playerSetAvOffset(double milliseconds);
const std::vector<int16_t>& playerLastRenderedAudio();
// The output the player uses (after detection, configuration or musicInit's fallback).
SoundSetup playerSoundSetup();
// The set-up screen's starting choice (after playerStartup).
void playerOfferSetup(const SoundSetup& setup);
// Whether the last playerConfigure showed the set-up screen and it was accepted.
bool playerSetupAccepted();
