// Benchmarks of one frame of each 8-bit scene (without presentation) and of the rimb set-up.
#include <benchmark/benchmark.h>

#include <vector>

#include "driver/assets.h"
#include "driver/show.h"
#include "driver/tables.h"
#include "engine3d/loader.h"
#include "machine/display.h"
#include "procedural/mapper.h"
#include "scenes/eightbit.h"
#include "scenes/scenes.h"
#include "show_fixture.h"

namespace {

// A show with its memory, tables and the rimb object loaded and prepared.
Show& preparedShow() {
    // The lambda runs on the first call and its result stays in a function-local static, so the
    // benchmarks here share one Show that lives until the process ends. Whatever one of them
    // changes in it is what the next one starts from.
    static Show* show = [] {
        Show* s = new Show;
        fixture::initShow(*s);
        fixture::loadObject(*s, "dati\\rimb.3dr", s->rimbObject);
        prepareRimbScene(*s);
        MemoryBlocks& m = s->memory;
        // The reads of text.raw and croc.raw both list shownPalette, so the order of these lines
        // decides whose 768 bytes stay there. The planes and tube benchmarks build the palette
        // again in each frame.
        readAsset(s->dataDir, "dati\\text.raw", {{m.shownPalette, 768}, {m.planeTexture, 65536}});
        readAsset(s->dataDir, "dati\\creds.raw", {{m.creditsImages, 128000}});
        readAsset(s->dataDir, "dati\\croc.raw", {{m.shownPalette, 768}, {m.tubeTexture, 65536}});
        // The 64768 bytes are a 768-byte palette followed by 320x200 = 64000 pixels, the layout
        // stillFrame depends on.
        readAsset(s->dataDir, "dati\\sdru.raw", {{m.stillPicture, 64768}});
        return s;
    }();
    return *show;
}

void rimbFrame(benchmark::State& state) {
    Show& show = preparedShow();
    uint32_t t = 0;
    for (auto _ : state) {
        renderRimbLayer(show);
        composeRimbFrame(show.memory.indexedFrame(), show.memory.objectLayer, show.memory.cornerSprite);
        // The viewpoint turns after the frame is composed, so the new angle first shows in the
        // next pass.
        turnRimbViewpoint(show, t++);
        advanceBounce(show.rimb);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(rimbFrame)->Unit(benchmark::kMicrosecond);

void barFrame(benchmark::State& state) {
    Show& show = preparedShow();
    uint8_t* profile = show.memory.scratchBuffer;
    // Built once before timing starts. The profile lives in the show's scratchBuffer, so that
    // memory must stay untouched while the loop draws from it.
    buildBarProfile(profile, show.memory.sineTable);
    uint32_t t = 0;
    for (auto _ : state) {
        // The last argument cycles through 8 to 39: t = 31 gives 39, and t = 32 gives 8 again.
        drawBarFrame(show.memory.indexedFrame(), profile, 8 + (t++ & 31));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(barFrame)->Unit(benchmark::kMicrosecond);

void planesFrame(benchmark::State& state) {
    Show& show = preparedShow();
    MemoryBlocks& m = show.memory;
    uint32_t t = 0;
    for (auto _ : state) {
        buildPlanesPalette(m.shownPalette, m.sineTable, t);
        // The previous choice is passed back in, so the image carries over from pass to pass.
        show.planes.creditImage = chooseCreditImage(show.planes.creditImage, show.status);
        drawPlanesFrame(show, t);
        advancePlanesOffsets(show.planes, m.sineTable, t);
        t += 3;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(planesFrame)->Unit(benchmark::kMicrosecond);

// The still picture's only work: its palette and picture put on screen once.
void stillFrame(benchmark::State& state) {
    Show& show = preparedShow();
    for (auto _ : state) {
        setPalette(show.pc, show.memory.stillPicture, 256);
        copyToVgaMemory(show.pc, show.memory.stillPicture + paletteBytes);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(stillFrame)->Unit(benchmark::kMicrosecond);

void tubeFrame(benchmark::State& state) {
    Show& show = preparedShow();
    MemoryBlocks& m = show.memory;
    uint32_t t = 0;
    for (auto _ : state) {
        buildTubePalette(m.shownPalette, m.sineTable, t);
        // The grid has to be traced before mapBlocks, which reads mapGrid to fill the frame.
        traceTubeGrid(m.mapGrid, m.sineTable, m.cubeTable, t);
        mapBlocks(m.indexedFrame(), m.mapGrid, m.tubeTexture);
        t += 3;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(tubeFrame)->Unit(benchmark::kMicrosecond);

// The rimb scene's start-up: zampa.raw, the object settings and its noise texture.
void rimbPreparation(benchmark::State& state) {
    // The first call already prepares the scene, outside the timed loop, so each timed pass
    // repeats that work on a show that is already set up.
    Show& show = preparedShow();
    for (auto _ : state) {
        prepareRimbScene(show);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(rimbPreparation)->Unit(benchmark::kMillisecond);

}  // namespace
