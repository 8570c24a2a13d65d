// Benchmarks of the 3D engine: each filler's fill rate, renderObject per object, one cube frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <vector>

#include "driver/show.h"
#include "driver/startup.h"
#include "driver/tables.h"
#include "engine3d/fillers.h"
#include "engine3d/renderer.h"
#include "music/music.h"
#include "scenes/cube.h"
#include "show_fixture.h"

namespace {

using fixture::preparedShow;

struct FillTarget {
    std::vector<Rgb565> frame16 = std::vector<Rgb565>(framePixels, 0);
    std::vector<uint8_t> frame8 = std::vector<uint8_t>(framePixels, 0);
    std::vector<uint32_t> depth = std::vector<uint32_t>(framePixels, 0);
    std::vector<Rgb565> texture16 = std::vector<Rgb565>(65536);
    std::vector<uint8_t> texture8 = std::vector<uint8_t>(65536);
    LightSource light{0, 0, 32767, 255, 200, 100};
    FillTarget() {
        for (int i = 0; i < 65536; ++i) {
            texture16[i] = static_cast<Rgb565>(i * 2654435761u >> 16);
            texture8[i] = static_cast<uint8_t>(i * 40503u >> 8);
        }
    }
};

using Triangle = std::array<ScreenVertex, 3>;

// Kind 1: one large triangle over half the frame; kind 0: 1000 small ones of 36 pixels side by
// side; kind 2: 4000 tiny ones of 3 pixels, 2 rows high, the size of most of the scena object's
// faces, where the cost per triangle and per span outweighs the cost per pixel. Depths and
// texture coordinates vary over the corners as a rendered object's do.
std::vector<Triangle> triangles(int64_t kind) {
    std::vector<Triangle> out;
    auto corner = [](int32_t x, int32_t y) {
        return ScreenVertex{x, y, 0, 60000 + 40 * x + 30 * y, x / 2 + 10, y / 2 + 5, 60 + (x + y) / 3};
    };
    if (kind == 1) {
        out.push_back({corner(0, 0), corner(319, 0), corner(0, 199)});
        return out;
    }
    const int32_t side = kind == 2 ? 2 : 8;
    for (int y = 0; y + side <= 200 && out.size() < 4000; y += side)
        for (int x = 0; x + side <= 320 && out.size() < 4000; x += side)
            out.push_back({corner(x, y), corner(x + side, y), corner(x, y + side)});
    return out;
}

template <typename Fill>
void fillBenchmark(benchmark::State& state, Fill fill) {
    FillTarget t;
    const std::vector<Triangle> tris = triangles(state.range(0));
    // Pixels drawn per pass, counted on a cleared buffer.
    int32_t bump = 0;
    for (const Triangle& tri : tris) fill(t, tri.data());
    const int64_t pixels = std::count_if(t.depth.begin(), t.depth.end(), [](uint32_t d) { return d != 0; });
    for (auto _ : state) {
        // Each pass is one nearer than the last, so every pixel passes the depth test again.
        ++bump;
        for (const Triangle& tri : tris) {
            Triangle moved = tri;
            for (ScreenVertex& c : moved) c.invDepth += bump;
            fill(t, moved.data());
        }
        benchmark::DoNotOptimize(t.frame16.data());
        benchmark::DoNotOptimize(t.frame8.data());
    }
    state.SetItemsProcessed(state.iterations() * pixels);
    state.counters["pixels"] = static_cast<double>(pixels);
}

void fillTexturedRate(benchmark::State& state) {
    fillBenchmark(state, [](FillTarget& t, const ScreenVertex* c) {
        fillTextured(t.texture16.data(), t.frame16.data(), t.depth.data(), c, 0, 320, 200);
    });
}
void fillTexturedAdditiveRate(benchmark::State& state) {
    fillBenchmark(state, [](FillTarget& t, const ScreenVertex* c) {
        fillTextured(t.texture16.data(), t.frame16.data(), t.depth.data(), c, 1, 320, 200);
    });
}
void fillTexturedLitRate(benchmark::State& state) {
    fillBenchmark(state, [](FillTarget& t, const ScreenVertex* c) {
        fillTexturedLit(t.texture16.data(), t.frame16.data(), t.depth.data(), c, t.light, 320, 200);
    });
}
void fillTexturedIndexedRate(benchmark::State& state) {
    fillBenchmark(state, [](FillTarget& t, const ScreenVertex* c) {
        fillTexturedIndexed(t.texture8.data(), t.frame8.data(), t.depth.data(), c, 320, 200);
    });
}
void fillGouraudRate(benchmark::State& state) {
    fillBenchmark(state, [](FillTarget& t, const ScreenVertex* c) {
        fillGouraud(t.frame16.data(), t.depth.data(), c, t.light, 320, 200);
    });
}
void fillSilhouetteRate(benchmark::State& state) {
    FillTarget t;
    const std::vector<Triangle> tris = triangles(state.range(0));
    std::fill(t.frame8.begin(), t.frame8.end(), uint8_t{1});
    for (const Triangle& tri : tris) fillSilhouette(t.frame8.data(), tri.data(), 320, 200);
    const int64_t pixels = std::count(t.frame8.begin(), t.frame8.end(), uint8_t{0});
    for (auto _ : state) {
        for (const Triangle& tri : tris) fillSilhouette(t.frame8.data(), tri.data(), 320, 200);
        benchmark::DoNotOptimize(t.frame8.data());
    }
    state.SetItemsProcessed(state.iterations() * pixels);
    state.counters["pixels"] = static_cast<double>(pixels);
}

// Arg 1: one large triangle; arg 0: many small ones; arg 2: many tiny ones.
BENCHMARK(fillTexturedRate)->Arg(1)->Arg(0)->Arg(2);
BENCHMARK(fillTexturedAdditiveRate)->Arg(1)->Arg(0)->Arg(2);
BENCHMARK(fillTexturedLitRate)->Arg(1)->Arg(0)->Arg(2);
BENCHMARK(fillTexturedIndexedRate)->Arg(1)->Arg(0)->Arg(2);
BENCHMARK(fillGouraudRate)->Arg(1)->Arg(0)->Arg(2);
BENCHMARK(fillSilhouetteRate)->Arg(1)->Arg(0)->Arg(2);

// renderObject on each object with its scene's settings, every mesh visible, after a depth clear
// (the clear alone is measured by depthClear).
Object3D& objectOf(Show& show, int64_t index) {
    Object3D* objects[5] = {&show.cubeObject, &show.rimbObject, &show.fettuObject, &show.scenaObject,
                            &show.stellaObject};
    return *objects[index];
}

void renderShowObject(benchmark::State& state) {
    Show& show = preparedShow();
    Object3D object = objectOf(show, state.range(0));  // a copy: the show's record stays as prepared
    for (SubObject& mesh : object.meshes) mesh.visible = 1;
    uint32_t faces = 0;
    for (const SubObject& mesh : object.meshes) faces += mesh.faceCount;
    int32_t t = 0;
    for (auto _ : state) {
        std::fill(show.memory.depthBuffer, show.memory.depthBuffer + framePixels, 0u);
        object.viewpoints[0].heading = 4 * t;
        object.viewpoints[0].pitch = 2 * t;
        object.viewpoints[0].roll = 2 * t;
        ++t;
        renderObject(object, show.memory.backBuffer, show.memory.depthBuffer, show.memory.sineTable);
        benchmark::DoNotOptimize(show.memory.backBuffer);
    }
    state.counters["faces"] = faces;
    state.SetLabel(std::array<const char*, 5>{"cubi", "rimb", "fettu", "scena", "stella"}[static_cast<size_t>(state.range(0))]);
}
BENCHMARK(renderShowObject)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

void depthClear(benchmark::State& state) {
    Show& show = preparedShow();
    for (auto _ : state) {
        std::fill(show.memory.depthBuffer, show.memory.depthBuffer + framePixels, 0u);
        benchmark::DoNotOptimize(show.memory.depthBuffer);
    }
}
BENCHMARK(depthClear)->Unit(benchmark::kMicrosecond);

// One whole frame of the picture cube (without presentation), phase by phase, t advancing.
void cubeFrame(benchmark::State& state) {
    Show& show = preparedShow();
    const int32_t phase = static_cast<int32_t>(state.range(0));
    uint32_t t = 0;
    for (auto _ : state) {
        storeTickCounter(show.pc, t++);
        drawCubeFrame(show, phase);
        Viewpoint& vp = show.cubeObject.viewpoints[0];
        vp.heading = static_cast<int32_t>(4 * t);
        vp.pitch = static_cast<int32_t>(2 * t);
        vp.roll = static_cast<int32_t>(2 * t);
        benchmark::DoNotOptimize(show.memory.backBuffer);
    }
}
BENCHMARK(cubeFrame)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace
