// Benchmarks of the music layer: reading the show's module and rendering a tick of its audio.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "music/player.h"
#include "music/s3m.h"

namespace {

std::vector<uint8_t> showModule() {
    std::ifstream in(std::string(SEVENTY_DATA_DIR) + "/dati/demo.s3m", std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void BM_MusicReadModule(benchmark::State& state) {
    std::vector<uint8_t> bytes = showModule();
    S3mSong song;
    std::string error;
    for (auto _ : state) {
        bool ok = readS3mSong(bytes, song, error);
        benchmark::DoNotOptimize(ok);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_MusicReadModule);

// One tick of the show (1/70 s at 48000 Hz), rendered in chunks with the status followed.
void BM_MusicRenderTick(benchmark::State& state) {
    S3mSong song;
    std::string error;
    ModuleRenderer renderer;
    if (!readS3mSong(showModule(), song, error) || !openRenderer(renderer, song, 48000, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<int16_t> audio(2 * 686);
    for (auto _ : state) {
        renderFrames(renderer, audio.data(), 686);
        benchmark::DoNotOptimize(audio.data());
    }
    closeRenderer(renderer);
}
BENCHMARK(BM_MusicRenderTick);

}  // namespace
