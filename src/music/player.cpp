// The module player: libopenmpt renders the module in chunks no longer than one tick while the
// show's status is followed row by row; the host's sound device, the silent device or the virtual
// clock drive it.
#include "music/player.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/arith.h"
#include "base/file_read.h"
#include "machine/display.h"
#include "machine/host.h"
#include "music/setup_screen.h"
#include "music/wav_file.h"

namespace {

constexpr int32_t headlessRate = 48000;
constexpr int32_t ticksPerSecond = 70;
// The fastest tick of a Scream Tracker 3 module (tempo 255) lasts 2.5 / 255 s; chunks of at most
// rate / 128 frames stay shorter, so every row is seen after at least one chunk.
constexpr int32_t chunkDivisor = 128;

struct LoadedModule {
    ModuleRenderer renderer;
};

}  // namespace

struct PlayerState {
    bool headless = false;
    bool ahead = false;  // the machine runs ahead to its start: rendered tick by tick, unheard
    int64_t liveFrom = 0;  // the frame the run went live at (its start moment)
    std::mutex lock;  // the sound device's thread renders under it
    bool soundOutput = false;
    SoundSetup setup;
    std::string noSound;  // why no sound device could be had, said once when the show starts silent
    uint32_t device = 0;  // the host's sound device, 0 for none
    int32_t deviceBufferFrames = 0;
    std::vector<std::unique_ptr<LoadedModule>> modules;  // module handle = index + 1
    int activeModule = 0;                                // 0: nothing plays
    bool paused = false;  // the viewer's pause: the device plays silence, nothing advances
    bool muted = false;   // the viewer's mute: the module advances, the device plays silence
    int volume = 100;     // --volume, Up and Down: the device's level in percent
    bool setupAccepted = false;  // the set-up screen was shown and accepted
    double avOffsetMs = 0;          // --av-offset: the picture this much later than the sound
    std::deque<int16_t> delayLine;  // a negative offset delays the sound by -avOffsetMs
    int playHandle = 0;
    int lastPlayHandle = 0;
    // Device output: where the last callback ended, to estimate the frame being heard.
    int64_t callbackEndFrame = 0;
    std::chrono::steady_clock::time_point callbackTime;
    // Silent device: the wall-clock time playback started and the frames due since.
    double playStart = 0;
    int64_t playStartFrame = 0;
    // Headless: ticks rendered since playback started, the last tick's audio, the recording.
    int64_t headlessTicks = 0;
    std::vector<int16_t> lastAudio;
    std::vector<int16_t> scratch;
    WavRecording wav;
    Pc* pc = nullptr;  // the machine whose failed outputs end it
};

std::shared_ptr<PlayerState> newPlayerState() { return std::make_shared<PlayerState>(); }

namespace {

PlayerState& state(const Pc& pc) {
    PlayerState& s = *pc.host->player;
    s.headless = platformOptions(pc).headless;
    s.pc = const_cast<Pc*>(&pc);
    return s;
}

// A module read and handed to libopenmpt ahead of time on a thread of its own, while the show
// prepares; playerLoadModule takes it when the file still holds the same bytes. The renderer
// does not depend on the output rate until it renders, so the rate is set when it is taken.
struct EarlyLoad {
    std::thread worker;
    std::string path;
    std::vector<uint8_t> bytes;
    std::unique_ptr<LoadedModule> loaded;  // null when the early load failed
    void finish() {
        if (worker.joinable()) worker.join();
    }
    ~EarlyLoad() {
        finish();
        if (loaded) closeRenderer(loaded->renderer);
    }
};

EarlyLoad& earlyLoad() {
    static EarlyLoad e;
    return e;
}

ModuleRenderer* activeRenderer(PlayerState& s) {
    if (s.activeModule <= 0 || static_cast<size_t>(s.activeModule) > s.modules.size()) return nullptr;
    LoadedModule* m = s.modules[static_cast<size_t>(s.activeModule - 1)].get();
    return m ? &m->renderer : nullptr;
}

void pushSnapshot(ModuleRenderer& r) {
    r.history.push_back({r.framesRendered, r.tracker.status});
    int64_t keepFrom = r.framesRendered - r.sampleRate;  // one second is more than any latency
    while (r.history.size() >= 2 && r.history[1].frame <= keepFrom) r.history.pop_front();
}

int64_t framesIn(double seconds, int32_t rate);

// --av-offset below 0: the sound goes through a delay line, so the picture comes before it.
void delaySound(PlayerState& s, int16_t* samples, int32_t frames, int32_t rate) {
    const auto delay = static_cast<size_t>(2 * framesIn(std::max(0.0, -s.avOffsetMs) / 1000.0, rate));
    if (delay == 0) return;
    const size_t count = 2 * static_cast<size_t>(frames);
    if (s.delayLine.empty()) s.delayLine.assign(delay, 0);
    s.delayLine.insert(s.delayLine.end(), samples, samples + count);
    std::copy_n(s.delayLine.begin(), count, samples);
    s.delayLine.erase(s.delayLine.begin(), s.delayLine.begin() + static_cast<std::ptrdiff_t>(count));
}

void audioCallback(void* player, uint8_t* stream, int length) {
    PlayerState& s = *static_cast<PlayerState*>(player);
    std::lock_guard<std::mutex> guard(s.lock);
    int32_t frames = length / 4;
    ModuleRenderer* r = activeRenderer(s);
    if (r == nullptr || s.paused || s.ahead) {
        std::memset(stream, 0, static_cast<size_t>(length));
        return;
    }
    renderFrames(*r, reinterpret_cast<int16_t*>(stream), frames);
    s.callbackEndFrame = r->framesRendered;
    s.callbackTime = std::chrono::steady_clock::now();
    delaySound(s, reinterpret_cast<int16_t*>(stream), frames, r->sampleRate);
    if (s.muted) std::memset(stream, 0, static_cast<size_t>(length));
    applyVolume(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(length) / 2, s.volume);
}

// Frames per device buffer: about 10 ms, a power of two as devices prefer. In a browser the buffer
// is filled only between the show's frames, so it holds about 40 ms there.
uint16_t bufferFramesFor(int32_t rate) {
#ifdef __EMSCRIPTEN__
    rate *= 4;
#endif
    uint16_t frames = 128;
    while (frames < 2048 && frames < rate / 100) frames = static_cast<uint16_t>(frames * 2);
    return frames;
}

// Opens the device paused; the callback renders the playing module.
uint32_t openDevice(PlayerState& s, const SoundSetup& setup, int32_t& bufferFrames) {
    return openSoundDevice(setup.deviceName, setup.sampleRate, bufferFramesFor(setup.sampleRate), audioCallback, &s,
                           bufferFrames);
}

void stopPlayback(PlayerState& s) {
    s.activeModule = 0;
    s.playHandle = 0;
    closeWav(s.wav);
}

// Frames in a span of seconds (0 for a negative span), valid for runs of any length.
int64_t framesIn(double seconds, int32_t rate) {
    if (!(seconds > 0)) return 0;
    int64_t whole = truncToInt32(seconds);
    return whole * rate + truncToInt32((seconds - static_cast<double>(whole)) * rate);
}

// Frames of the virtual tick n: exactly 1/70 s on average, 685 or 686 frames at 48000 Hz.
int32_t framesOfTick(int64_t n, int64_t rate) {
    return static_cast<int32_t>((n + 1) * rate / ticksPerSecond - n * rate / ticksPerSecond);
}

}  // namespace

bool openRenderer(ModuleRenderer& renderer, const S3mSong& song, int32_t sampleRate, std::string& error) {
    closeRenderer(renderer);
    renderer.song = song;
    renderer.sampleRate = std::max(sampleRate, 1000);
    int code = 0;
    const char* message = nullptr;
    // The player's list of subsongs (a run through the whole song at load) serves only durations
    // and subsong choices, which this module is never asked for: the load leaves it out.
    const openmpt_module_initial_ctl initialCtls[] = {{"load.skip_subsongs_init", "1"}, {nullptr, nullptr}};
    renderer.module = openmpt_module_create_from_memory2(
        renderer.song.playBytes.data(), renderer.song.playBytes.size(), openmpt_log_func_silent, nullptr,
        openmpt_error_func_ignore, nullptr, &code, &message, initialCtls);
    if (renderer.module == nullptr) {
        error = std::string("the player refuses the module") + (message ? std::string(": ") + message : "");
        openmpt_free_string(message);
        return false;
    }
    openmpt_free_string(message);
    // No dither: the same module renders to the same samples on every run.
    openmpt_module_ctl_set_integer(renderer.module, "dither", 0);
    restartRenderer(renderer, true);
    return true;
}

void closeRenderer(ModuleRenderer& renderer) {
    if (renderer.module) openmpt_module_destroy(renderer.module);
    renderer.module = nullptr;
    renderer.history.clear();
}

void restartRenderer(ModuleRenderer& renderer, bool loop) {
    startTracking(renderer.tracker);
    renderer.history.clear();
    renderer.ended = renderer.module == nullptr;
    if (renderer.module) {
        openmpt_module_set_repeat_count(renderer.module, loop ? -1 : 0);
        int32_t first = s3mPlayableOrder(renderer.song, 0);
        if (first < 0) renderer.ended = true;  // no pattern in the order list: nothing to play
        else openmpt_module_set_position_order_row(renderer.module, first, 0);
    }
    renderer.history.push_back({renderer.framesRendered, renderer.tracker.status});
}

void setRendererPosition(ModuleRenderer& renderer, int32_t order) {
    if (renderer.module == nullptr) return;
    int32_t target = s3mPlayableOrder(renderer.song, order);
    // Past the end or at an end marker the song goes on at its restart order, as after an end.
    if (target < 0) target = s3mPlayableOrder(renderer.song, 0);
    if (target < 0) return;
    openmpt_module_set_position_order_row(renderer.module, target, 0);
    forgetLastRow(renderer.tracker);
}

void renderFrames(ModuleRenderer& renderer, int16_t* out, int32_t frames) {
    int32_t maxChunk = std::max(renderer.sampleRate / chunkDivisor, 1);
    while (frames > 0) {
        int32_t count = std::min(frames, maxChunk);
        size_t got = 0;
        if (!renderer.ended)
            got = openmpt_module_read_interleaved_stereo(renderer.module, renderer.sampleRate,
                                                         static_cast<size_t>(count), out);
        if (got == 0) {
            renderer.ended = true;
            std::fill(out, out + 2 * static_cast<size_t>(frames), int16_t{0});
            renderer.framesRendered += frames;
            return;
        }
        out += 2 * got;
        frames -= static_cast<int32_t>(got);
        renderer.framesRendered += static_cast<int64_t>(got);
        followRow(renderer.tracker, renderer.song, openmpt_module_get_current_order(renderer.module),
                  openmpt_module_get_current_pattern(renderer.module),
                  openmpt_module_get_current_row(renderer.module));
        pushSnapshot(renderer);
    }
}

MusicStatus statusAtFrame(const ModuleRenderer& renderer, int64_t frame) {
    if (renderer.history.empty()) return renderer.tracker.status;
    auto after = std::upper_bound(renderer.history.begin(), renderer.history.end(), frame,
                                  [](int64_t f, const StatusSnapshot& snap) { return f < snap.frame; });
    if (after == renderer.history.begin()) return after->status;
    return std::prev(after)->status;
}

const std::vector<int32_t>& mixingRates() {
    static const std::vector<int32_t> rates{11025, 22050, 32000, 44100, 48000};
    return rates;
}

int playerStartup(Pc& pc) {
    PlayerState& s = state(pc);
    {
        std::lock_guard<std::mutex> guard(s.lock);
        s.ahead = machineRunsAhead(pc);
    }
    s.setup = SoundSetup{};
    s.noSound.clear();
    if (!s.headless && !s.soundOutput) {
        s.soundOutput = startSoundOutput();
        if (!s.soundOutput) s.noSound = std::string("the sound output could not start (") + soundDeviceError() + ")";
    }
    return 1;
}

namespace {

void closeDevice(PlayerState& s) {
    if (s.device) closeSoundDevice(s.device);  // joins the audio thread: never under the lock
    s.device = 0;
}

}  // namespace

int playerDetectDevice(Pc& pc) {
    PlayerState& s = state(pc);
    closeDevice(s);
    SoundSetup setup;
    setup.sampleRate = s.setup.sampleRate;
    // The device found is kept open (paused) for musicInit, so it is opened only once.
    if (!s.headless && s.soundOutput) {
        s.device = openDevice(s, setup, s.deviceBufferFrames);
        if (s.device == 0) s.noSound = std::string("no sound device could be opened (") + soundDeviceError() + ")";
    }
    setup.silent = s.device == 0;  // no card answers: the silent device
    s.setup = setup;
    return 1;
}

int playerConfigure(Pc& pc) {
    PlayerState& s = state(pc);
    std::vector<std::string> devices;
    if (s.soundOutput) devices = soundDeviceNames();
    SoundSetup setup = s.setup;
    int result = runSoundSetupScreen(devices, setup);
    s.setupAccepted = result == 1;
    if (result < 0) return playerDetectDevice(pc);
    if (result == 0) return 0;
    closeDevice(s);  // musicInit opens the chosen one
    s.setup = setup;
    s.noSound.clear();  // a choice on the screen: "no sound" is no fault, a device that fails is said
    return 1;
}

int playerInit(Pc& pc) {
    PlayerState& s = state(pc);
    if (s.headless) {
        s.setup.silent = true;
        s.setup.sampleRate = headlessRate;
        return 1;
    }
    if (s.setup.silent || !s.soundOutput) {
        closeDevice(s);
        s.setup.silent = true;
        // Said when no device could be had; "no sound" chosen on the set-up screen is not a fault.
        if (!s.noSound.empty())
            std::fprintf(stderr, "seventy: playing without sound: %s\n", s.noSound.c_str());
        return 1;
    }
    if (s.device == 0) s.device = openDevice(s, s.setup, s.deviceBufferFrames);
    if (s.device == 0) {
        std::fprintf(stderr, "seventy: playing without sound: the sound device \"%s\" cannot be opened (%s)\n",
                     s.setup.deviceName.empty() ? "default" : s.setup.deviceName.c_str(), soundDeviceError());
        s.setup.silent = true;
        return 1;
    }
    playSoundDevice(s.device);
    return 1;
}

void playerPreloadModule(const char* path) {
    EarlyLoad& e = earlyLoad();
    if (e.worker.joinable() || e.loaded || !platformHasThreads()) return;  // one early load
    e.path = path;
    try {
        e.worker = std::thread([&e] {
            // The same bounded read as the real load: a fault here only means no early load.
            std::vector<uint8_t> bytes;
            std::string error;
            if (!readWholeFile(e.path, s3mLargestModuleBytes, "a Scream Tracker 3 module", bytes, error)) return;
            S3mSong song;
            auto loaded = std::make_unique<LoadedModule>();
            if (!readS3mSong(bytes, song, error) || !openRenderer(loaded->renderer, song, headlessRate, error)) {
                closeRenderer(loaded->renderer);
                return;
            }
            e.bytes = std::move(bytes);
            e.loaded = std::move(loaded);
        });
    } catch (const std::system_error&) {
        // No thread: the module is loaded when it is asked for.
    }
}

int playerLoadModule(Pc& pc, const char* path) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!readWholeFile(path, s3mLargestModuleBytes, "a Scream Tracker 3 module", bytes, error)) {
        std::fprintf(stderr, "seventy: %s: %s\n", path, error.c_str());
        return 0;
    }
    S3mSong song;
    std::unique_ptr<LoadedModule> loaded;
    PlayerState& s = state(pc);
    int32_t rate = s.headless ? headlessRate : s.setup.sampleRate;
    EarlyLoad& early = earlyLoad();
    early.finish();
    if (early.loaded && early.path == path && early.bytes == bytes) {
        loaded = std::move(early.loaded);
        loaded->renderer.sampleRate = std::max(rate, 1000);
    } else {
        if (early.loaded) {
            closeRenderer(early.loaded->renderer);  // another file, or the file has changed since
            early.loaded.reset();
        }
        loaded = std::make_unique<LoadedModule>();
        if (!readS3mSong(bytes, song, error) || !openRenderer(loaded->renderer, song, rate, error)) {
            std::fprintf(stderr, "seventy: %s: not a playable Scream Tracker 3 module: %s\n", path, error.c_str());
            return 0;
        }
    }
    for (const std::string& warning : loaded->renderer.song.warnings)
        std::fprintf(stderr, "seventy: %s: damaged, played as the player can: %s\n", path, warning.c_str());
    std::lock_guard<std::mutex> guard(s.lock);
    for (size_t i = 0; i < s.modules.size(); ++i) {
        if (!s.modules[i]) {
            s.modules[i] = std::move(loaded);
            return static_cast<int>(i + 1);
        }
    }
    s.modules.push_back(std::move(loaded));
    return static_cast<int>(s.modules.size());
}

int playerPlay(Pc& pc, int moduleHandle, bool loop) {
    PlayerState& s = state(pc);
    std::lock_guard<std::mutex> guard(s.lock);
    if (moduleHandle <= 0 || static_cast<size_t>(moduleHandle) > s.modules.size() ||
        !s.modules[static_cast<size_t>(moduleHandle - 1)])
        return 0;
    // One module plays at a time: a new play replaces the one before.
    stopPlayback(s);
    ModuleRenderer& r = s.modules[static_cast<size_t>(moduleHandle - 1)]->renderer;
    restartRenderer(r, loop);
    s.activeModule = moduleHandle;
    s.lastPlayHandle = s.lastPlayHandle % 16 + 1;
    s.playHandle = s.lastPlayHandle;
    s.callbackEndFrame = r.framesRendered;
    s.callbackTime = std::chrono::steady_clock::now();
    s.playStart = machineTime(pc);
    s.playStartFrame = r.framesRendered;
    s.liveFrom = r.framesRendered;
    s.headlessTicks = 0;
    s.lastAudio.clear();
    s.wav.pc = &pc;
    if (s.headless && !platformOptions(pc).recordAudio.empty()) openWav(s.wav, platformOptions(pc).recordAudio);
    return s.playHandle;
}

namespace {

// A start at an order and row: a second renderer plays the same song from the same place, tick by
// tick as the polls will, to find the tick whose status the start waits for (for at most an hour).
void findStartTick(Pc& pc, const ModuleRenderer& playing) {
    ModuleRenderer ahead;
    std::string error;
    if (!openRenderer(ahead, playing.song, playing.sampleRate, error)) {
        closeRenderer(ahead);
        return;
    }
    restartRenderer(ahead, true);
    ahead.tracker = playing.tracker;
    if (ahead.module != nullptr)
        openmpt_module_set_position_order_row(ahead.module, openmpt_module_get_current_order(playing.module),
                                              openmpt_module_get_current_row(playing.module));
    std::vector<int16_t> scratch;
    for (int64_t n = 0; n < 3600 * ticksPerSecond && !ahead.ended; ++n) {
        const int32_t frames = framesOfTick(n, ahead.sampleRate);
        scratch.resize(2 * static_cast<size_t>(frames));
        renderFrames(ahead, scratch.data(), frames);
        if (isStartStatus(pc, ahead.tracker.status)) {
            setStartTick(pc, n + 1);
            break;
        }
    }
    closeRenderer(ahead);
}

}  // namespace

void playerSetPosition(Pc& pc, int playHandle, int order) {
    PlayerState& s = state(pc);
    std::lock_guard<std::mutex> guard(s.lock);
    ModuleRenderer* r = activeRenderer(s);
    if (r == nullptr || playHandle != s.playHandle) return;
    setRendererPosition(*r, order);
    if (startTickUnknown(pc)) findStartTick(pc, *r);
}

void playerPollStatus(Pc& pc, int playHandle, MusicStatus& status) {
    PlayerState& s = state(pc);
    if (s.headless || s.ahead) {
        {
            std::lock_guard<std::mutex> guard(s.lock);
            ModuleRenderer* r = activeRenderer(s);
            int32_t frames = framesOfTick(s.headlessTicks++, r != nullptr ? r->sampleRate : headlessRate);
            s.lastAudio.assign(2 * static_cast<size_t>(frames), 0);
            if (r != nullptr) renderFrames(*r, s.lastAudio.data(), frames);
            if (!s.ahead) appendWav(s.wav, s.lastAudio);  // the sound from the start moment on
            if (r != nullptr && playHandle == s.playHandle) status = r->tracker.status;
        }
        noteStartStatus(pc, status);
        advanceVirtualClock(pc);
        return;
    }
    std::lock_guard<std::mutex> guard(s.lock);
    ModuleRenderer* r = activeRenderer(s);
    if (r == nullptr || playHandle != s.playHandle) return;  // a failed poll leaves the record
    if (s.device == 0) {
        // The silent device: the module advances with the wall clock.
        int64_t due = s.playStartFrame + framesIn(machineTime(pc) - s.playStart, r->sampleRate);
        while (r->framesRendered < due) {
            int32_t count = static_cast<int32_t>(std::min<int64_t>(due - r->framesRendered, 4096));
            s.scratch.resize(2 * static_cast<size_t>(count));
            renderFrames(*r, s.scratch.data(), count);
        }
        status = r->tracker.status;
        return;
    }
    // What is heard now: the last callback's buffer starts after the one playing, so the sound
    // lags the rendering by about two device buffers.
    double since = std::chrono::duration<double>(std::chrono::steady_clock::now() - s.callbackTime).count();
    int64_t lag = 2 * static_cast<int64_t>(s.deviceBufferFrames);
#ifdef __EMSCRIPTEN__
    // Web Audio adds the delay from its audio context to the loudspeaker.
    lag += framesIn(hostOutputLatency(), r->sampleRate);
#endif
    int64_t heard = s.callbackEndFrame - lag + framesIn(since, r->sampleRate);
    heard = std::clamp(heard, s.callbackEndFrame - lag, s.callbackEndFrame);
    // --av-offset above 0: the status of an earlier moment, so the picture comes after the sound.
    // A run that started later (--from) hears nothing before its start: the device's delay never
    // takes the status back before it.
    status = statusAtFrame(*r, std::max(heard - framesIn(std::max(0.0, s.avOffsetMs) / 1000.0, r->sampleRate), s.liveFrom));
}

void playerGoLive(Pc& pc) {
    PlayerState& s = state(pc);
    std::lock_guard<std::mutex> guard(s.lock);
    s.ahead = false;
    ModuleRenderer* r = activeRenderer(s);
    if (r == nullptr || s.headless) return;
    // The device and the silent device go on from the sound rendered so far.
    s.callbackEndFrame = r->framesRendered;
    s.callbackTime = std::chrono::steady_clock::now();
    s.playStart = machineTime(pc);
    s.playStartFrame = r->framesRendered;
    s.liveFrom = r->framesRendered;
}

ShowCourse playerShowCourse(Pc& pc, int moduleHandle, int32_t startOrder, int32_t endOrder, bool withSeconds) {
    PlayerState& s = state(pc);
    std::lock_guard<std::mutex> guard(s.lock);
    ShowCourse course;
    if (moduleHandle <= 0 || static_cast<size_t>(moduleHandle) > s.modules.size() ||
        !s.modules[static_cast<size_t>(moduleHandle - 1)])
        return course;
    const S3mSong& song = s.modules[static_cast<size_t>(moduleHandle - 1)]->renderer.song;
    const S3mShowEnd end = s3mFollowShow(song, startOrder, endOrder);
    course.ends = end == S3mShowEnd::reached;
    course.titleEnds = end != S3mShowEnd::neverWraps;
    if (!withSeconds) return course;
    // The timing is the player's: a module of its own, so that playback is not disturbed.
    openmpt_module* module = openmpt_module_create_from_memory2(song.playBytes.data(), song.playBytes.size(),
                                                                openmpt_log_func_silent, nullptr, openmpt_error_func_ignore,
                                                                nullptr, nullptr, nullptr, nullptr);
    if (module == nullptr) return course;
    auto at = [&](int32_t order) {
        int32_t playable = s3mPlayableOrder(song, order);
        if (playable < 0) playable = s3mPlayableOrder(song, 0);
        return playable < 0 ? 0.0 : openmpt_module_set_position_order_row(module, playable, 0);
    };
    const double songSeconds = openmpt_module_get_duration_seconds(module);
    const double atStart = at(startOrder);
    const double title = startOrder >= endOrder ? songSeconds - atStart : 0;
    double seconds = songSeconds;  // the show never ends: the title and one pass of the song
    if (course.ends) seconds = startOrder < endOrder ? at(endOrder) - atStart : title + at(endOrder);
    else if (course.titleEnds) seconds = title + songSeconds;
    openmpt_module_destroy(module);
    course.seconds = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
    return course;
}

void playerStop(Pc& pc, int playHandle) {
    PlayerState& s = state(pc);
    std::lock_guard<std::mutex> guard(s.lock);
    if (playHandle == s.playHandle && s.playHandle != 0) stopPlayback(s);
}

void playerFreeModule(Pc& pc, int moduleHandle) {
    PlayerState& s = state(pc);
    std::lock_guard<std::mutex> guard(s.lock);
    if (moduleHandle <= 0 || static_cast<size_t>(moduleHandle) > s.modules.size()) return;
    if (s.activeModule == moduleHandle) stopPlayback(s);
    std::unique_ptr<LoadedModule>& m = s.modules[static_cast<size_t>(moduleHandle - 1)];
    if (m) closeRenderer(m->renderer);
    m.reset();
}

void playerClose(Pc& pc) {
    PlayerState& s = state(pc);
    closeDevice(s);
    std::lock_guard<std::mutex> guard(s.lock);
    stopPlayback(s);
    for (std::unique_ptr<LoadedModule>& m : s.modules)
        if (m) closeRenderer(m->renderer);
    s.modules.clear();
    if (s.soundOutput) stopSoundOutput();
    s.soundOutput = false;
    s.paused = s.muted = false;
    s.lastAudio.clear();
}

void playerSetPaused(Pc& pc, bool paused) {
    PlayerState& s = state(pc);
    std::lock_guard<std::mutex> guard(s.lock);
    // The silent device follows machineTime, which the viewer's pause holds still as well.
    s.paused = paused;
}

void playerSetAvOffset(Pc& pc, double milliseconds) {
    PlayerState& s = state(pc);
    std::lock_guard<std::mutex> guard(s.lock);
    s.avOffsetMs = milliseconds;
    s.delayLine.clear();
}

void playerSetVolume(Pc& pc, int percent) {
    PlayerState& s = state(pc);
    std::lock_guard<std::mutex> guard(s.lock);
    s.volume = std::clamp(percent, 0, 100);
}

void applyVolume(int16_t* samples, size_t count, int percent) {
    if (percent >= 100) return;
    const auto gain = static_cast<int32_t>(std::max(percent, 0) * std::max(percent, 0) * 65536 / 10000);
    for (size_t i = 0; i < count; ++i) samples[i] = static_cast<int16_t>((samples[i] * gain) >> 16);
}

void playerSetMuted(Pc& pc, bool muted) {
    PlayerState& s = state(pc);
    std::lock_guard<std::mutex> guard(s.lock);
    s.muted = muted;
}

const std::vector<int16_t>& playerLastRenderedAudio(const Pc& pc) { return state(pc).lastAudio; }

SoundSetup playerSoundSetup(const Pc& pc) { return state(pc).setup; }

void playerOfferSetup(Pc& pc, const SoundSetup& setup) { state(pc).setup = setup; }
bool playerSetupAccepted(Pc& pc) { return state(pc).setupAccepted; }
