// libFuzzer target: a module the show's reader accepts is handed to libopenmpt and rendered in
// chunks through the player's renderer, with position sets, a restart and status look-ups, and
// the same file is loaded and played by the headless player as the show does; no audio device.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "music/player.h"
#include "music/s3m.h"
#include "hosts/platform.h"
#include "memory_file.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

// A status the renderer reports holds a row of a pattern and a W parameter or -1.
void checkStatus(const MusicStatus& status) {
    check(status.row >= 0 && status.row < s3mRowsPerPattern);
    check(status.syncInfo >= -1 && status.syncInfo <= 255);
    check(status.songLoopCount >= 0);
}

void render(ModuleRenderer& renderer, std::vector<int16_t>& audio, int32_t frames) {
    int64_t before = renderer.framesRendered;
    audio.assign(2 * static_cast<size_t>(frames), 0x5555);
    renderFrames(renderer, audio.data(), frames);
    check(renderer.framesRendered == before + frames);
    checkStatus(renderer.tracker.status);
    check(!renderer.history.empty());
    checkStatus(statusAtFrame(renderer, renderer.framesRendered));
    checkStatus(statusAtFrame(renderer, before));
    checkStatus(statusAtFrame(renderer, -1));
}

// Loads the file through the player as the show's start-up does (its refusal message is not
// shown), plays a few headless ticks with a position set between them, and frees it.
int loadAndPlay(const MemoryFile& file, int32_t jumpTo) {
    // One machine and its headless host for the whole run, as the show's start-up makes them.
    static Pc pc;
    static Host host;
    static const bool started = [] {
        PlatformOptions options;
        options.headless = true;
        platformStartup(pc, host, options);
        return playerStartup(pc) == 1 && playerDetectDevice(pc) == 1 && playerInit(pc) == 1;
    }();
    check(started);
    int savedError = dup(2);
    int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, 2);
    int handle = playerLoadModule(pc, file.path.c_str());
    dup2(savedError, 2);
    close(savedError);
    close(devNull);
    if (handle == 0) return 0;
    int play = playerPlay(pc, handle, true);
    check(play > 0);
    MusicStatus status{0, 0, 0, -1, 0};
    for (int tick = 0; tick < 4; ++tick) {
        if (tick == 2) playerSetPosition(pc, play, jumpTo);
        playerPollStatus(pc, play, status);
        checkStatus(status);
        const size_t rendered = playerLastRenderedAudio(pc).size();
        check(rendered == 2 * 685 || rendered == 2 * 686);
    }
    playerStop(pc, play);
    playerFreeModule(pc, handle);
    return handle;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MemoryFile file;
    file.fill(data, size);
    const std::vector<uint8_t> bytes(data, data + size);
    S3mSong song;
    std::string error;
    bool read = readS3mSong(bytes, song, error);
    ModuleRenderer probe;
    bool playable = read && openRenderer(probe, song, 48000, error);
    closeRenderer(probe);
    // The player takes exactly the modules that the reader and libopenmpt both take.
    check((loadAndPlay(file, size >= 2 ? data[size - 2] : 0) != 0) == playable);
    if (!read) return 0;
    // The mixing rate and the position to jump to come from the file's own bytes.
    const std::vector<int32_t>& rates = mixingRates();
    int32_t rate = rates[size % rates.size()];
    int32_t jumpTo = size >= 2 ? data[size - 1] : 0;
    ModuleRenderer renderer;
    if (!openRenderer(renderer, song, rate, error)) {
        check(!error.empty() && renderer.module == nullptr);
        return 0;
    }
    std::vector<int16_t> audio;
    // A few ticks' worth of chunks, some longer than one chunk of the renderer, some shorter.
    render(renderer, audio, rate / 70);
    render(renderer, audio, rate / 128);
    render(renderer, audio, 1);
    setRendererPosition(renderer, jumpTo);
    render(renderer, audio, rate / 50);
    setRendererPosition(renderer, -1);
    render(renderer, audio, rate / 100);
    restartRenderer(renderer, false);
    render(renderer, audio, rate / 70);
    closeRenderer(renderer);
    check(renderer.module == nullptr);
    return 0;
}
