// Benchmarks of the viewer's per-frame picture work: 4:3 scaling for recordings and --gentle.
#include <benchmark/benchmark.h>

#include "captures/video_scaler.h"
#include "machine/picture.h"

namespace {

ScreenImage picture(int width, int height) {
    ScreenImage image;
    image.width = width;
    image.height = height;
    image.rgb.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    for (size_t i = 0; i < image.rgb.size(); ++i) image.rgb[i] = static_cast<uint8_t>(i * 7 + i / 960);
    return image;
}

// One recorded frame: a monitor picture to the video's size (args: source width, height, video height).
void BM_ScalePicture(benchmark::State& state) {
    const ScreenImage in = picture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const int height = static_cast<int>(state.range(2));
    std::vector<uint8_t> out;
    for (auto _ : state) {
        scalePicture(in, height * 4 / 3, height, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_ScalePicture)->Args({320, 200, 720})->Args({640, 480, 720})->Args({320, 200, 1080});

// The same through the recording's scaler to 4:2:0 video levels, one picture at a time on one
// worker (args as above): the processor time the recording spends on each frame's picture.
void BM_ScaleToVideo(benchmark::State& state) {
    ScreenImage in = picture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const int height = static_cast<int>(state.range(2));
    VideoScalerHandle scaler = startVideoScaler(height * 4 / 3, height, 1);
    VideoBytes out;
    for (auto _ : state) {
        ScreenImage handed = in;
        submitPicture(*scaler, handed, out);
        takeScaledPicture(*scaler, out, true);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_ScaleToVideo)->Args({320, 200, 720})->Args({640, 480, 720})->Args({320, 200, 1440})->UseRealTime();

// --gentle on a 320x200 picture that flashes every other frame (the blending path).
void BM_SoftenFlashes(benchmark::State& state) {
    const ScreenImage dark = picture(320, 200);
    ScreenImage bright = dark;
    for (uint8_t& v : bright.rgb) v = static_cast<uint8_t>(255 - v);
    FlashSoftener softener;
    bool flash = false;
    for (auto _ : state) {
        ScreenImage frame = flash ? bright : dark;
        softenFlashes(softener, frame, 1.0 / 70);
        benchmark::DoNotOptimize(frame.rgb.data());
        flash = !flash;
    }
}
BENCHMARK(BM_SoftenFlashes);

}  // namespace
