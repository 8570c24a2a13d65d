// The x-ray views' cost: each view drawn over a 1600x1200 picture of a 320x200 screen, from the
// records of real frames (stella's object, the floor scene's mapper); and the renderer with its
// inspection on (off, it is renderShowObject).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "base/file_read.h"
#include "driver/show.h"
#include "engine3d/renderer.h"
#include "machine/display.h"
#include "music/s3m.h"
#include "scenes/eightbit.h"
#include "show_fixture.h"
#include "study/frame_record.h"
#include "study/views.h"

namespace {

using fixture::preparedShow;

// Times the drawing of single views over a fixed picture, and the renderer with and without its
// inspection. The first benchmark takes its records from one shared ViewBench, filled once by
// running the real renderer and mapper while an Inspection is active, then sealing it. The second
// renders afresh in each iteration. Both draw into the one prepared Show's buffers and set the
// active inspection back to null after use.
struct ViewBench {
    Inspection object, mapper;
    DisplayState display;
    ModuleRows module;
};

ViewBench& bench() {
    // Built on the first call and kept for the whole process, so the views are drawn from the same
    // records and the setup stays outside the timed loop.
    static ViewBench* b = [] {
        auto* v = new ViewBench;
        Show& show = preparedShow();
        Object3D object = show.stellaObject;
        for (SubObject& mesh : object.meshes) mesh.workVertices = mesh.vertices;
        object.viewpoints[0].heading = 200;
        // Depths left by an earlier frame would otherwise affect which pixels this one draws.
        std::fill(show.memory.depthBuffer, show.memory.depthBuffer + framePixels, 0u);
        setActiveInspection(&v->object);
        renderObject(object, show.memory.backBuffer, show.memory.depthBuffer, show.memory.sineTable);
        sealInspectedFrame(v->object);
        setActiveInspection(&v->mapper);
        drawPlanesFrame(show, 900);
        setActiveInspection(nullptr);
        sealInspectedFrame(v->mapper);
        v->display.mode = VideoMode::mode13h;
        // DAC levels are 6-bit, so the ramp wraps within 0..63: byte 63 holds 63, byte 64 holds 0,
        // byte 70 holds 6.
        for (size_t i = 0; i < v->display.dac.size(); ++i) v->display.dac[i] = static_cast<uint8_t>(i % 64);
        std::vector<uint8_t> bytes;
        std::string fault;
        if (readWholeFile(std::string(SEVENTY_DATA_DIR) + "/dati/demo.s3m", s3mLargestModuleBytes, "a module", bytes, fault))
            readModuleRows(bytes, v->module, fault);
        return v;
    }();
    return *b;
}

// Argument: the view's number (1 palette ... 6 music).
void studyView(benchmark::State& state) {
    ViewBench& b = bench();
    const auto view = static_cast<View>(state.range(0));
    ViewSources sources;
    sources.display = &b.display;
    // The grid view reads the mapper's frame; the other views read the object's.
    sources.frame = view == View::grid ? &b.mapper.shown : &b.object.shown;
    sources.module = &b.module;
    sources.status = MusicStatus{3, 3, 20, 4, 1};
    sources.pointerX = 100;
    sources.pointerY = 120;
    ScreenImage canvas;
    canvas.width = 1600;
    canvas.height = 1200;
    // Filled once, outside the loop: each iteration draws over the result of the one before.
    canvas.rgb.assign(1600 * 1200 * 3, 40);
    for (auto _ : state) {
        drawViews(canvas, 320, 200, viewBit(view), sources);
        benchmark::DoNotOptimize(canvas.rgb.data());
        benchmark::ClobberMemory();
    }
    state.counters["triangles"] = static_cast<double>(b.object.shown.triangles.size());
    state.SetLabel(viewName(view));
}
// DenseRange includes both ends, so the last run has the argument viewCount.
BENCHMARK(studyView)->DenseRange(1, viewCount)->Unit(benchmark::kMicrosecond);

// The cost of the inspection while a view is on: stella's object rendered with its triangles noted.
void renderInspected(benchmark::State& state) {
    Show& show = preparedShow();
    Object3D object = show.stellaObject;
    for (SubObject& mesh : object.meshes) mesh.workVertices = mesh.vertices;
    Inspection inspection;
    const bool on = state.range(0) != 0;
    int32_t t = 0;
    for (auto _ : state) {
        std::fill(show.memory.depthBuffer, show.memory.depthBuffer + framePixels, 0u);
        // t starts at 0 on each call, so both arguments go through the same headings: 0, 4, 8 and
        // on.
        object.viewpoints[0].heading = 4 * t++;
        setActiveInspection(on ? &inspection : nullptr);
        renderObject(object, show.memory.backBuffer, show.memory.depthBuffer, show.memory.sineTable);
        setActiveInspection(nullptr);
        // Sealing is timed too, as part of what an inspected frame costs.
        if (on) sealInspectedFrame(inspection);
        benchmark::DoNotOptimize(show.memory.backBuffer);
    }
    state.SetLabel(on ? "inspected" : "not inspected");
}
BENCHMARK(renderInspected)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
