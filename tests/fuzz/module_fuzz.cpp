// libFuzzer target: a module the show's reader accepts is handed to libopenmpt and rendered in
// chunks through the player's renderer, with position sets, a restart and status look-ups; no
// audio device is opened.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/music_player.h"
#include "platform/music_s3m.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    S3mSong song;
    std::string error;
    if (!readS3mSong(bytes, song, error)) return 0;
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
