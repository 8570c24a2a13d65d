// Benchmark of the looks: one frame of the window's picture at 1600x1200, on one core.
#include <benchmark/benchmark.h>

#include <string>

#include "looks/looks.h"

namespace {

// args: the look, the source width and height (the scenes, the title, the text screen); the
// output is 1600x1200 (4:3 at scale 5).
void BM_Look(benchmark::State& state) {
    ScreenImage in;
    in.width = static_cast<int>(state.range(1));
    in.height = static_cast<int>(state.range(2));
    in.rgb.resize(static_cast<size_t>(in.width) * static_cast<size_t>(in.height) * 3);
    for (size_t i = 0; i < in.rgb.size(); ++i) in.rgb[i] = static_cast<uint8_t>(i * 7 + i / 960);
    const auto look = static_cast<Look>(state.range(0));
    LookCache cache;
    ScreenImage out;
    for (auto _ : state) {
        drawLook(in, look, 1600, 1200, out, cache);
        benchmark::DoNotOptimize(out.rgb.data());
    }
    state.SetLabel(std::string(lookName(look)) + " drawn as " + lookName(lookDrawn(look, in.width, in.height, 1600, 1200)));
}
BENCHMARK(BM_Look)->Args({0, 320, 200})->Args({1, 320, 200})->Args({2, 320, 200})->Args({1, 640, 480})->Args({1, 720, 400})->Args({2, 720, 400})
    ->Unit(benchmark::kMillisecond);

}  // namespace
