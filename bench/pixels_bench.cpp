// Benchmarks of the per-frame pixel work: grey conversion, palette conversion, saturating sums,
// and turning the emulated screen into the monitor's RGB picture.
#include <benchmark/benchmark.h>

#include <vector>

#include "base/pixels.h"
#include "machine/display.h"

namespace {

// The same seed gives the same frame, so runs are timed on equal pixels. The unsigned arithmetic
// wraps modulo 2^32 by design.
std::vector<Rgb565> testFrame(uint32_t seed) {
    std::vector<Rgb565> frame(framePixels);
    for (auto& p : frame) {
        seed = seed * 1664525u + 1013904223u;
        // The high half is taken because the low bits of such a generator repeat after short
        // periods. Seed 1 becomes 1015568748, whose top 16 bits are 15496.
        p = static_cast<Rgb565>(seed >> 16);
    }
    return frame;
}

void hiColorToGreyFrame(benchmark::State& state) {
    std::vector<Rgb565> frame = testFrame(1);
    std::vector<uint8_t> out(framePixels);
    for (auto _ : state) {
        hiColorToGrey(frame.data(), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * framePixels);
}
BENCHMARK(hiColorToGreyFrame);

void convertThroughPaletteFrame(benchmark::State& state) {
    std::vector<uint8_t> palette(paletteBytes), pixels(framePixels);
    // The remainder keeps each component within 0 to 63, the six-bit range of the VGA DAC.
    for (int i = 0; i < paletteBytes; ++i) palette[static_cast<size_t>(i)] = static_cast<uint8_t>(i % 64);
    // The cast wraps modulo 256, and since 7 is odd, each run of 256 pixels uses every palette
    // index once. Pixel 37 gives 259, stored as 3.
    for (int i = 0; i < framePixels; ++i) pixels[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 7);
    std::vector<Rgb565> out(framePixels);
    for (auto _ : state) {
        convertThroughPalette(palette.data(), pixels.data(), out.data(), framePixels);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * framePixels);
}
BENCHMARK(convertThroughPaletteFrame);

void rgb565AddSaturateFrame(benchmark::State& state) {
    std::vector<Rgb565> a = testFrame(2), b = testFrame(3), out(framePixels);
    for (auto _ : state) {
        for (int i = 0; i < framePixels; ++i) out[static_cast<size_t>(i)] = rgb565AddSaturate(a[static_cast<size_t>(i)], b[static_cast<size_t>(i)]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * framePixels);
}
BENCHMARK(rgb565AddSaturateFrame);

// The monitor picture of mode 13h (through the DAC) and of 640x480x8 (the title).
void captureScreenMode(benchmark::State& state) {
    Pc pc;
    if (state.range(0) == 0) {
        setMode13h(pc);
    } else {
        // Detection and the mode change happen before the loop, so just the capture is timed.
        vbeDetect(pc);
        vbeSetMode(pc, vbeFindMode(pc, 8, 640, 480));
    }
    ScreenImage image;
    for (auto _ : state) {
        captureScreen(pc, image);
        benchmark::DoNotOptimize(image.rgb.data());
    }
    // The size is read after the loop because captureScreen fills it in, and the two modes differ
    // in pixel count.
    state.SetItemsProcessed(state.iterations() * image.width * image.height);
}
BENCHMARK(captureScreenMode)->Arg(0)->Arg(1);

}  // namespace
