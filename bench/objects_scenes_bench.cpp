// Benchmarks of the object scenes and the finale: one frame of each, and the tunnel and angle tables.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "driver/show.h"
#include "driver/startup.h"
#include "driver/tables.h"
#include "scenes/fettu.h"
#include "scenes/scenes.h"
#include "scenes/scena.h"
#include "scenes/stella.h"
#include "scenes/tunnel.h"
#include "show_fixture.h"

namespace {

using fixture::preparedShow;

// Puts the status in place by hand before the timed loop. The loops don't write it themselves, so
// only t and what is derived from it move the picture on.
void setStatus(Show& show, int32_t position, int32_t row, int32_t syncInfo) {
    show.status.position = position;
    show.status.row = row;
    show.status.syncInfo = syncInfo;
}

void BM_FettuFrame(benchmark::State& state) {
    Show& show = preparedShow();
    setStatus(show, 9, 40, 0);
    uint32_t t = 0;
    for (auto _ : state) {
        Viewpoint& view = show.fettuObject.viewpoints[0];
        // The angles are computed in unsigned arithmetic and then converted, so a long run wraps
        // instead of overflowing a signed integer. They are set before the draw: the pass at t = 3
        // is drawn with heading 12 and pitch 6.
        view.heading = static_cast<int32_t>(4 * t);
        view.pitch = static_cast<int32_t>(2 * t);
        drawFettuFrame(show, t);
        benchmark::DoNotOptimize(show.memory.backBuffer[64000]);
        t += 3;
    }
}
BENCHMARK(BM_FettuFrame)->Unit(benchmark::kMicrosecond);

void BM_ScenaFrame(benchmark::State& state) {
    Show& show = preparedShow();
    setStatus(show, 11, 40, 0);
    uint32_t t = 0;
    for (auto _ : state) {
        // Light and heading are stored before the draw, so the frame at t shows the light of the
        // same t.
        show.scena.sceneLight = scenaLightAt(t, show.memory.sineTable);
        show.scenaObject.viewpoints[0].heading = static_cast<int32_t>(t);
        drawScenaFrame(show, t);
        benchmark::DoNotOptimize(show.memory.backBuffer[64000]);
        t += 3;
    }
}
BENCHMARK(BM_ScenaFrame)->Unit(benchmark::kMicrosecond);

void BM_StellaFrame(benchmark::State& state) {
    Show& show = preparedShow();
    setStatus(show, 12, 10, 1);
    // baseDistance has to be set first, since the next line passes it on to work out the depth
    // limit. Both are computed once, outside the timed loop.
    show.stella.baseDistance = show.stellaObject.viewpoints[0].viewDistance;
    show.stella.greetsDepthLimit = greetsDepthLimitFor(show.stellaObject.extent, show.stella.baseDistance);
    uint32_t t = 0;
    for (auto _ : state) {
        show.stellaObject.viewpoints[0].heading = static_cast<int32_t>(4 * t);
        drawStellaFrame(show, t);
        benchmark::DoNotOptimize(show.memory.backBuffer[100]);
        t += 3;
    }
}
BENCHMARK(BM_StellaFrame)->Unit(benchmark::kMicrosecond);

void BM_TunnelFrame(benchmark::State& state) {
    Show& show = preparedShow();
    setStatus(show, 14, 10, 0);
    uint32_t t = 0;
    for (auto _ : state) {
        drawTunnelFrame(show, t);
        // Set after the draw, so it counts for the next pass: the frame at t = 6 uses the shift 6
        // left by t = 3. The cast keeps it within a byte, so t = 129 gives 258, stored as 2. The
        // first pass uses the shift that the show already holds.
        show.tunnel.textureShift = static_cast<uint8_t>(2 * t);
        benchmark::DoNotOptimize(show.memory.backBuffer[100]);
        t += 3;
    }
}
BENCHMARK(BM_TunnelFrame)->Unit(benchmark::kMicrosecond);

void BM_TunnelTable(benchmark::State& state) {
    // A buffer of its own, so the show's tunnelTable stays as it is. buildTunnelTable is given no
    // size, so the buffer must be large enough for all it writes. Allocating it before the loop
    // leaves only the filling to be timed.
    std::vector<uint8_t> table(600000);
    for (auto _ : state) {
        buildTunnelTable(table.data());
        benchmark::DoNotOptimize(table.data());
    }
}
BENCHMARK(BM_TunnelTable)->Unit(benchmark::kMillisecond);

void BM_RayAngleTable(benchmark::State& state) {
    // 64000 bytes, as many as a 320x200 frame has pixels; allocated once, outside the timing.
    std::vector<uint8_t> table(64000);
    for (auto _ : state) {
        buildRayAngleTable(table.data());
        benchmark::DoNotOptimize(table.data());
    }
}
BENCHMARK(BM_RayAngleTable)->Unit(benchmark::kMillisecond);

// The whole start-up work of the two scenes with tables: files, tables, noise texture, records.
void BM_PrepareTunnelScene(benchmark::State& state) {
    Show& show = preparedShow();
    for (auto _ : state) {
        // Each pass prepares the same show again, over the result of the pass before.
        prepareTunnelScene(show);
        benchmark::DoNotOptimize(show.memory.tunnelTable);
    }
}
BENCHMARK(BM_PrepareTunnelScene)->Unit(benchmark::kMillisecond);

void BM_PrepareStellaScene(benchmark::State& state) {
    Show& show = preparedShow();
    for (auto _ : state) {
        prepareStellaScene(show);
        benchmark::DoNotOptimize(show.memory.rayAngleTable);
    }
}
BENCHMARK(BM_PrepareStellaScene)->Unit(benchmark::kMillisecond);

}  // namespace
