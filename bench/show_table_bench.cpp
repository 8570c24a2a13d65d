// One table of every scene's frame time beside the time of writing that frame's bytes, and the whole show.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "driver/show.h"
#include "procedural/mapper.h"
#include "scenes/cube.h"
#include "scenes/eightbit.h"
#include "scenes/fettu.h"
#include "scenes/scena.h"
#include "scenes/stella.h"
#include "scenes/tunnel.h"
#include "show_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

// The yardstick: microseconds to memset `bytes` (one frame), the median of many, measured now so
// that it meets the same machine load as the frame it stands beside.
double memsetMicros(size_t bytes) {
    // 307200 bytes is 640x480, the upper limit for `bytes`, since nothing here checks it. The
    // callers below pass 64000 or 128000. Keeping the buffer static means its allocation and
    // first-touch cost stay out of later measurements.
    static std::vector<uint8_t> buffer(307200);
    std::vector<double> samples;
    for (int round = 0; round < 41; ++round) {
        // One memset is short beside the cost of reading the clock, so 32 are timed together and
        // the sum is divided by 32 for each sample.
        constexpr int repeats = 32;
        const auto start = Clock::now();
        for (int k = 0; k < repeats; ++k) {
            std::memset(buffer.data(), k, bytes);
            benchmark::DoNotOptimize(buffer.data());
            benchmark::ClobberMemory();
        }
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count() / repeats);
    }
    // With 41 samples, index 20 has 20 values on either side, so it is the median. Partial
    // ordering is enough to put it in place, and a few rounds slowed by other work don't shift it
    // much.
    std::nth_element(samples.begin(), samples.begin() + 20, samples.end());
    return samples[20];
}

void reportAgainstMemset(benchmark::State& state, double frameMicros, size_t frameBytes) {
    const double yardstick = memsetMicros(frameBytes);
    state.counters["memset_us"] = yardstick;
    state.counters["x_memset"] = frameMicros / yardstick;
    // A tick lasts 1e6 / 70, about 14286 microseconds, so a frame of 100 microseconds gives about
    // 143. The frame time must be above zero here.
    state.counters["x_realtime"] = 1e6 / 70 / frameMicros;  // frames drawn in one 70 Hz tick
}

// Sets the status by hand, so a scene that depends on it draws under the same conditions in each
// frame of its row.
void setStatus(Show& show, int32_t position, int32_t row, int32_t syncInfo) {
    show.status.position = position;
    show.status.row = row;
    show.status.syncInfo = syncInfo;
}

// Both are 320x200 pixels, at one byte and at two bytes each.
constexpr size_t indexedBytes = 64000, hiColourBytes = 128000;

// frameBytes picks the size of the memset a row is compared with, so it has to match the pixel
// format that the scene draws.
struct SceneFrame {
    const char* name;
    size_t frameBytes;
    std::function<void(Show&, uint32_t)> draw;  // one frame at tick t, and what moves on after it
};

const std::vector<SceneFrame>& sceneFrames() {
    static const std::vector<SceneFrame> frames = {
        {"cube_phase0", hiColourBytes, [](Show& s, uint32_t t) { storeTickCounter(s.pc, t); drawCubeFrame(s, 0); }},
        {"cube_phase1", hiColourBytes, [](Show& s, uint32_t t) { storeTickCounter(s.pc, t); drawCubeFrame(s, 1); }},
        {"cube_phase2", hiColourBytes, [](Show& s, uint32_t t) { storeTickCounter(s.pc, t); drawCubeFrame(s, 2); }},
        {"cube_phase3", hiColourBytes, [](Show& s, uint32_t t) { storeTickCounter(s.pc, t); drawCubeFrame(s, 3); }},
        {"rimb", indexedBytes,
         [](Show& s, uint32_t t) {
             renderRimbLayer(s);
             composeRimbFrame(s.memory.indexedFrame(), s.memory.objectLayer, s.memory.cornerSprite);
             turnRimbViewpoint(s, t);
             advanceBounce(s.rimb);
         }},
        {"bar", indexedBytes,
         [](Show& s, uint32_t t) {
             // The flag outlives the call, so the profile is built in the first frame and reused
             // after that. Its cost is spread over the row's 1000 frames, and scratchBuffer must
             // keep its contents between them.
             static bool profiled = false;
             if (!profiled) buildBarProfile(s.memory.scratchBuffer, s.memory.sineTable);
             profiled = true;
             drawBarFrame(s.memory.indexedFrame(), s.memory.scratchBuffer, 8 + (t & 31));
         }},
        {"planes", indexedBytes,
         [](Show& s, uint32_t t) {
             MemoryBlocks& m = s.memory;
             buildPlanesPalette(m.shownPalette, m.sineTable, t);
             s.planes.creditImage = chooseCreditImage(s.planes.creditImage, s.status);
             drawPlanesFrame(s, t);
             advancePlanesOffsets(s.planes, m.sineTable, t);
         }},
        {"tube", indexedBytes,
         [](Show& s, uint32_t t) {
             MemoryBlocks& m = s.memory;
             buildTubePalette(m.shownPalette, m.sineTable, t);
             traceTubeGrid(m.mapGrid, m.sineTable, m.cubeTable, t);
             mapBlocks(m.indexedFrame(), m.mapGrid, m.tubeTexture);
         }},
        {"fettu", hiColourBytes,
         [](Show& s, uint32_t t) {
             setStatus(s, 9, 40, 0);
             Viewpoint& view = s.fettuObject.viewpoints[0];
             view.heading = static_cast<int32_t>(4 * t);
             view.pitch = static_cast<int32_t>(2 * t);
             drawFettuFrame(s, t);
         }},
        {"scena", hiColourBytes,
         [](Show& s, uint32_t t) {
             setStatus(s, 11, 40, 0);
             // The light and the heading are set from t before drawing, so a frame depends on its
             // own tick rather than on the one before.
             s.scena.sceneLight = scenaLightAt(t, s.memory.sineTable);
             s.scenaObject.viewpoints[0].heading = static_cast<int32_t>(t);
             drawScenaFrame(s, t);
         }},
        {"stella", indexedBytes,
         [](Show& s, uint32_t t) {
             setStatus(s, 12, 10, 1);
             s.stellaObject.viewpoints[0].heading = static_cast<int32_t>(4 * t);
             drawStellaFrame(s, t);
         }},
        {"tunnel", indexedBytes,
         [](Show& s, uint32_t t) {
             setStatus(s, 14, 10, 0);
             drawTunnelFrame(s, t);
             // Set after drawing, so the frame at t = 3 uses the shift left by t = 0. The cast
             // wraps modulo 256: t = 129 gives 258, stored as 2.
             s.tunnel.textureShift = static_cast<uint8_t>(2 * t);
         }},
    };
    return frames;
}

void sceneFrame(benchmark::State& state, size_t index) {
    Show& show = fixture::preparedShow();
    const SceneFrame& scene = sceneFrames()[index];
    // This scene needs two values derived from its object before the first frame. The base
    // distance comes first because the depth limit is computed from it.
    if (std::strcmp(scene.name, "stella") == 0) {
        show.stella.baseDistance = show.stellaObject.viewpoints[0].viewDistance;
        show.stella.greetsDepthLimit = greetsDepthLimitFor(show.stellaObject.extent, show.stella.baseDistance);
    }
    uint32_t t = 0;
    // The loop is timed with a clock of its own because the counters need the mean frame time as a
    // number inside the function. The yardstick is measured after the clock is read, so it adds
    // nothing to that mean.
    const auto start = Clock::now();
    for (auto _ : state) {
        scene.draw(show, t);
        t += 3;
        benchmark::DoNotOptimize(show.memory.backBuffer);
        benchmark::ClobberMemory();
    }
    const double micros = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    reportAgainstMemset(state, micros / static_cast<double>(state.iterations()), scene.frameBytes);
}
// frame/<scene>: the rows of the table, in the show's order. Each row draws the same 1000 frames
// (every third tick from 0), so that two builds are timed on the same pictures.
const bool sceneFramesRegistered = [] {
    // This runs while the program's statics are initialised, before main, so the rows exist when
    // the library starts. Each row carries its index, which sceneFrame uses to find the scene
    // again.
    for (size_t i = 0; i < sceneFrames().size(); ++i)
        benchmark::RegisterBenchmark((std::string("frame/") + sceneFrames()[i].name).c_str(), sceneFrame, i)
            ->Iterations(1000)
            ->Unit(benchmark::kMicrosecond);
    return true;
}();

// The whole show headless, as `seventy --headless` runs it: its wall time, how many times faster
// than real time, and its mean frame beside a memset of a 320x200 8-bit frame.
void wholeShowHeadless(benchmark::State& state) {
    const std::filesystem::path wav = std::filesystem::temp_directory_path() / "seventy-bench-show.wav";
    const std::string command = std::string(SEVENTY_DATA_DIR) + "/seventy --data=" + SEVENTY_DATA_DIR +
                                " --headless --record-audio=" + wav.string() + " >/dev/null 2>&1";
    double wall = 0, showSeconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("the headless show failed");
            return;
        }
        wall = std::chrono::duration<double>(Clock::now() - start).count();
        // Passing an error code keeps a missing file from throwing. The length then becomes 0 and
        // the counters are left out below.
        std::error_code error;
        const auto bytes = std::filesystem::file_size(wav, error);
        // The WAV header takes 44 bytes, and a second of 16-bit stereo at 48000 Hz takes 192000,
        // so a file of 192044 bytes means one second of show.
        showSeconds = error ? 0 : static_cast<double>(bytes - 44) / (48000.0 * 4);
        state.SetIterationTime(wall);
    }
    std::filesystem::remove(wav);
    if (wall <= 0 || showSeconds <= 0) return;
    // The mean frame is the wall time divided over 70 frames for each second of show. If 140 s of
    // show took 2 s, that is 2000000 / 9800, about 204 microseconds, and x_realtime comes out at
    // 70, the same as 140 / 2. The values are those of the last pass.
    reportAgainstMemset(state, wall * 1e6 / (showSeconds * 70), indexedBytes);  // x_realtime: the show's
}
BENCHMARK(wholeShowHeadless)->Name("frame/whole_show")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
