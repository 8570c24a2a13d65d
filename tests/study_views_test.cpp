// The x-ray views draw what they claim: the renderer's noted triangles are the fillers' own, the
// palette strip is the DAC, the depth greys follow the depth buffer, the wireframe passes through
// the corners, the music view's cells come from the module; --view keeps the show's frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "engine3d/fillers.h"
#include "engine3d/renderer.h"
#include "music_builder.h"
#include "program_run.h"
#include "show_fixture.h"
#include "study/frame_record.h"
#include "study/views.h"

using namespace programrun;

namespace {

// Draws the noted front triangles again with the object's filler, each with its own texture.
void refill(const Object3D& object, const FrameInspection& noted, std::vector<uint8_t>& frame, std::vector<uint32_t>& depth) {
    for (const InspectedTriangle& t : noted.triangles) {
        if (!t.front) continue;
        const InspectedTexture tex = t.texture < noted.textures.size() ? noted.textures[t.texture] : InspectedTexture{};
        auto* hi = reinterpret_cast<Rgb565*>(frame.data());
        switch (object.renderMode) {
            case 0: fillTextured(tex.hiColor, hi, depth.data(), t.corners, 0, 320, 200); break;
            case 1: fillTexturedLit(tex.hiColor, hi, depth.data(), t.corners, *object.lightSource, 320, 200); break;
            case 2: fillTexturedIndexed(tex.indexed, frame.data(), depth.data(), t.corners, 320, 200); break;
            case 3: fillGouraud(hi, depth.data(), t.corners, *object.lightSource, 320, 200); break;
            default: break;
        }
    }
}

// The noted triangles are exactly the ones the fillers were given: drawing them again gives the
// renderer's frame and depth buffer byte for byte, far off and close enough for near-plane cuts
// (which are then noted); with no inspection the renderer's output is the same.
TEST(StudyInspection, NotedTrianglesRedrawTheRenderersFrame) {
    Show& show = fixture::preparedShow();
    bool sawCut = false;
    for (Object3D* source : {&show.cubeObject, &show.fettuObject, &show.scenaObject, &show.stellaObject}) {
        for (int32_t distance : {0, 60, 200}) {
            Object3D object = *source;
            object.outlinePass = 0;  // the silhouettes are not triangles of the wireframe
            for (SubObject& mesh : object.meshes) mesh.workVertices = mesh.vertices;
            object.viewpoints[0].heading = 123;
            object.viewpoints[0].pitch = 40;
            if (distance != 200) object.viewpoints[0].viewDistance = distance;
            const size_t bytes = object.renderMode == 2 ? framePixels : 2 * framePixels;
            std::vector<uint8_t> plain(bytes, 0), noted(bytes, 0), again(bytes, 0);
            std::vector<uint32_t> plainDepth(framePixels, 0), notedDepth(framePixels, 0), againDepth(framePixels, 0);
            renderObject(object, plain.data(), plainDepth.data(), show.memory.sineTable);
            Inspection inspection;
            setActiveInspection(&inspection);
            renderObject(object, noted.data(), notedDepth.data(), show.memory.sineTable);
            setActiveInspection(nullptr);
            sealInspectedFrame(inspection);
            const FrameInspection& frame = inspection.shown;
            ASSERT_EQ(noted, plain);
            ASSERT_EQ(notedDepth, plainDepth);
            ASSERT_EQ(frame.depth, notedDepth);
            ASSERT_FALSE(frame.triangles.empty());
            refill(object, frame, again, againDepth);
            EXPECT_EQ(again, noted) << "distance " << distance;
            EXPECT_EQ(againDepth, notedDepth) << "distance " << distance;
            EXPECT_TRUE(std::any_of(frame.triangles.begin(), frame.triangles.end(), [](const auto& t) { return !t.front; }))
                << "back faces are noted too";
            if (!frame.cuts.empty()) {
                sawCut = true;
                EXPECT_TRUE(std::any_of(frame.triangles.begin(), frame.triangles.end(), [](const auto& t) { return t.split; }));
            }
        }
    }
    EXPECT_TRUE(sawCut) << "no case crossed the near plane";
    EXPECT_EQ(activeInspection(), nullptr);
}

// The mapper notes its grid and texture while inspected, and nothing otherwise.
TEST(StudyInspection, MapperNotesItsGrid) {
    std::vector<GridPoint> grid(mapGridPoints);
    for (int i = 0; i < mapGridPoints; ++i) grid[static_cast<size_t>(i)] = {i << 14, (i * 7) << 12, 8192 - i};
    std::vector<uint8_t> texture(65536), frame(framePixels, 0);
    for (size_t i = 0; i < texture.size(); ++i) texture[i] = static_cast<uint8_t>(i * 31);
    Inspection inspection;
    mapBlocks(frame.data(), grid.data(), texture.data());
    sealInspectedFrame(inspection);
    EXPECT_FALSE(inspection.shown.mapped);
    setActiveInspection(&inspection);
    mapBlocks(frame.data(), grid.data(), texture.data());
    setActiveInspection(nullptr);
    sealInspectedFrame(inspection);
    ASSERT_TRUE(inspection.shown.mapped);
    EXPECT_EQ(inspection.shown.mapTexture, texture.data());
    EXPECT_EQ(inspection.shown.grid[999].u, grid[999].u);
    EXPECT_EQ(inspection.shown.grid[500].light, grid[500].light);
    EXPECT_FALSE(inspection.drawing.mapped) << "a new frame starts empty";
}

struct Drawn {
    DisplayState display;
    FrameInspection frame;
    ScreenImage canvas;
    void draw(ViewSet views, int width = 1280, int height = 800) {
        canvas.width = width;
        canvas.height = height;
        canvas.rgb.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, 0);
        ViewSources sources;
        sources.frame = &frame;
        sources.display = &display;
        drawViews(canvas, 320, 200, views, sources);
    }
    const uint8_t* at(int x, int y) const { return canvas.rgb.data() + 3 * (static_cast<size_t>(y) * canvas.width + x); }
};

// The strip's 256 cells are the DAC's entries in order, at 6 bits scaled to 8; a hi-colour
// screen draws no strip.
TEST(StudyViews, PaletteStripIsTheDac) {
    Drawn d;
    d.display.mode = VideoMode::mode13h;
    for (size_t i = 0; i < d.display.dac.size(); ++i) d.display.dac[i] = static_cast<uint8_t>((i * 37 + i / 3) % 64);
    for (int width : {1280, 1600, 333}) {
        d.draw(viewBit(View::palette), width, 800);
        const int y = d.canvas.height - 2;
        for (int i = 0; i < 256; ++i) {
            const int x = i * d.canvas.width / 256;  // the first column of entry i's cell
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(d.at(x, y)[c], d.display.dac[static_cast<size_t>(3 * i + c)] * 255 / 63) << "entry " << i << " width " << width;
        }
    }
    d.display.mode = VideoMode::vbe;
    d.display.bitsPerPixel = 16;
    d.draw(viewBit(View::palette));
    EXPECT_EQ(d.at(d.canvas.width - 1, d.canvas.height - 1)[0], 0);
}

// Larger inverse depths (nearer) are never darker; nothing drawn is black, the protected value
// white, and the nearest and farthest drawn values differ.
TEST(StudyViews, DepthGreysFollowTheDepthBuffer) {
    Drawn d;
    d.display.mode = VideoMode::vbe;
    d.frame.depth.resize(framePixels);
    std::mt19937 random(7);
    for (uint32_t& v : d.frame.depth) v = random() % 4 == 0 ? 0 : static_cast<uint32_t>(random() % 5000000 + 100000);
    d.frame.depth[5] = 0xFFFFFFFFu;
    for (auto [width, height] : {std::pair{1280, 800}, std::pair{1600, 1200}}) {
        d.draw(viewBit(View::depth), width, height);
        std::map<uint32_t, uint8_t> grey;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                const uint8_t* p = d.at(static_cast<int>((x + 0.5) * width / 320), static_cast<int>((y + 0.5) * height / 200));
                ASSERT_TRUE(p[0] == p[1] && p[1] == p[2]);
                grey[d.frame.depth[static_cast<size_t>(y * 320 + x)]] = p[0];
            }
        uint8_t last = 0;
        for (const auto& [value, g] : grey) {
            ASSERT_GE(g, last) << "value " << value;
            last = g;
        }
        EXPECT_EQ(grey[0], 0);
        EXPECT_EQ(grey[0xFFFFFFFFu], 255);
        EXPECT_LT(std::next(grey.begin())->second, std::prev(grey.end(), 2)->second);
    }
}

// Each corner of a triangle, and of a near-plane cut, is lit in the edge colours at its place
// on the canvas; back faces are drawn dimmer than faces drawn.
TEST(StudyViews, WireframePassesThroughTheCorners) {
    Drawn d;
    d.frame.depthSource = reinterpret_cast<const uint32_t*>(&d);  // a 3D object was drawn
    auto corner = [](int32_t x, int32_t y) { return ScreenVertex{x, y, 0, 0, 0, 0, 0}; };
    d.frame.triangles.push_back({{corner(20, 20), corner(100, 30), corner(40, 90)}, true, false, noTexture});
    d.frame.triangles.push_back({{corner(200, 20), corner(230, 150), corner(300, 60)}, false, false, noTexture});
    d.frame.triangles.push_back({{corner(-500, 100), corner(150, 180), corner(150, 199)}, true, true, noTexture});
    d.frame.cuts.push_back({10, 190, 300, 195});
    d.draw(viewBit(View::wireframe));
    auto brightness = [&](int32_t x, int32_t y) {
        const uint8_t* p = d.at(static_cast<int>((x + 0.5) * 4), static_cast<int>((y + 0.5) * 4));
        return p[0] + p[1] + p[2];
    };
    for (const InspectedTriangle& t : d.frame.triangles)
        for (const ScreenVertex& c : t.corners)
            if (c.px >= 0) {
                EXPECT_GT(brightness(c.px, c.py), 0) << c.px << "," << c.py;
            }
    EXPECT_GT(brightness(10, 190), 0);
    EXPECT_GT(brightness(300, 195), 0);
    EXPECT_GT(brightness(20, 20), brightness(200, 20));
    EXPECT_EQ(brightness(60, 10), 0);  // off every edge
}

// The module's cells as the music view reads them, and no read past a cut-short pattern.
TEST(StudyViews, ModuleRowsHoldTheNotes) {
    TestPattern first, second;
    first.rows[0] = {{0, 0x41, 'W', 5}, {3, 0x32, 0, 0}};
    first.rows[7] = {{5, 254, 'A', 6}};
    second.rows[63] = {{1, 0x50, 'B', 0}};
    std::vector<uint8_t> module = buildTestModule({0, 1}, {first, second}, 6, 125, TestSamples{});
    ModuleRows rows;
    std::string error;
    ASSERT_TRUE(readModuleRows(module, rows, error)) << error;
    ASSERT_EQ(rows.patterns.size(), 2u);
    EXPECT_EQ(rows.channels, 6);
    auto cell = [&](size_t pattern, int row, int channel) {
        return rows.patterns[pattern][static_cast<size_t>(row * patternChannels + channel)];
    };
    EXPECT_EQ(cell(0, 0, 0).note, 0x41);
    EXPECT_EQ(cell(0, 0, 0).instrument, 1);
    EXPECT_EQ(cell(0, 0, 0).command, 23);
    EXPECT_EQ(cell(0, 0, 0).info, 5);
    EXPECT_EQ(cell(0, 0, 3).note, 0x32);
    EXPECT_EQ(cell(0, 0, 3).command, 0);
    EXPECT_EQ(cell(0, 7, 5).note, 254);
    EXPECT_EQ(cell(0, 7, 5).command, 1);
    EXPECT_EQ(cell(1, 63, 1).command, 2);
    EXPECT_EQ(cell(1, 62, 1).note, 255);
    for (size_t cut = 0x60; cut < module.size(); cut += 97) {
        std::vector<uint8_t> part(module.begin(), module.begin() + static_cast<std::ptrdiff_t>(cut));
        ModuleRows r;
        std::string e;
        if (!readModuleRows(part, r, e)) {
            EXPECT_FALSE(e.empty());
        }
    }
}

// --view draws over snapshots only: without it the snapshot is the screen; with the depth view
// it is enlarged to 1280x800 and grey wherever the depth buffer shows (a 3D scene at 90 s).
TEST(StudyViews, ViewsAppearOnlyInSnapshotsThatAskForThem) {
    const std::filesystem::path dir = freshFolder("study-views");
    const std::string base = "--headless --music=module --stop-after=90.1 --snapshot=90 --snapshot-prefix=";
    ASSERT_EQ(runSeventy(base + quoted(dir / "plain")).status, 0);
    ASSERT_EQ(runSeventy(base + quoted(dir / "depth") + " --view=depth").status, 0);
    const std::vector<uint8_t> plain = readFile(dir / "plain-090.00.png"), depth = readFile(dir / "depth-090.00.png");
    ASSERT_GT(plain.size(), 24u);
    ASSERT_GT(depth.size(), 24u);
    auto size = [](const std::vector<uint8_t>& png, int at) {
        return (png[static_cast<size_t>(at)] << 24) | (png[static_cast<size_t>(at) + 1] << 16) |
               (png[static_cast<size_t>(at) + 2] << 8) | png[static_cast<size_t>(at) + 3];
    };
    EXPECT_EQ(size(plain, 16), 320);
    EXPECT_EQ(size(plain, 20), 200);
    EXPECT_EQ(size(depth, 16), 1280);
    EXPECT_EQ(size(depth, 20), 800);
    const RunResult bad = runSeventy("--headless --view=xray");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.out.find("--view"), std::string::npos);
}

}  // namespace
