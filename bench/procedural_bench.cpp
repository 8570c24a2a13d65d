// Benchmarks of the procedural images: the block mapper on a full grid and the three noise textures.
#include <benchmark/benchmark.h>

#include <vector>

#include "procedural/mapper.h"
#include "procedural/noise.h"

namespace {

// A perspective-like grid: every block steps differently, with fractions and varied lights.
void mapFullGrid(benchmark::State& state, void (*mapper)(uint8_t*, const GridPoint*, const uint8_t*)) {
    std::vector<uint8_t> frame(64000), texture(65536);
    for (size_t n = 0; n < texture.size(); ++n) texture[n] = static_cast<uint8_t>(n * 2654435761u >> 24);
    std::vector<GridPoint> grid(mapGridPoints);
    for (int j = 0; j < mapGridRows; ++j)
        for (int i = 0; i < mapGridColumns; ++i)
            grid[j * mapGridColumns + i] = GridPoint{i * 500000 + j * 12345, j * 300000 - i * 777, 2000 + 300 * j + 50 * i};
    for (auto _ : state) {
        mapper(frame.data(), grid.data(), texture.data());
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 312 * 192);
}

// The mapper as the show runs it (AVX2 where the processor has it), and with baseline x86-64 only.
void mapBlocksFullGrid(benchmark::State& state) { mapFullGrid(state, mapBlocks); }
BENCHMARK(mapBlocksFullGrid)->Unit(benchmark::kMicrosecond);
void mapBlocksFullGridBaseline(benchmark::State& state) { mapFullGrid(state, mapBlocksBaseline); }
BENCHMARK(mapBlocksFullGridBaseline)->Unit(benchmark::kMicrosecond);

// The start-up cost of the three noise textures, built in the show's order.
void threeNoiseTextures(benchmark::State& state) {
    std::vector<uint8_t> rimb(noiseTextureSize), stella(noiseTextureSize), tunnel(noiseTextureSize);
    for (auto _ : state) {
        buildNoiseTexture(rimb.data(), 3.2, 3.7, 2, 0.4f, TexelRule::halved);
        buildNoiseTexture(stella.data(), 3.2, 3.7, 2, 0.4f, TexelRule::stellaBand);
        buildNoiseTexture(tunnel.data(), 12.7, 12.2, 2, 0.2f, TexelRule::unchanged);
        benchmark::DoNotOptimize(tunnel.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(threeNoiseTextures)->Unit(benchmark::kMillisecond);

}  // namespace
