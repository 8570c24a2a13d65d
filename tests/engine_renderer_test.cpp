// Tests of the renderer: vertex pass, projection, near-plane split, modes, squash and outline.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "base/arith.h"
#include "engine3d/fillers.h"
#include "engine3d/renderer.h"
#include "engine3d/transform.h"
#include "engine_fixtures.h"

namespace {

struct Scene {
    Object3D object;
    std::vector<uint8_t> frame8 = std::vector<uint8_t>(framePixels, 200);
    std::vector<Rgb565> frame16 = std::vector<Rgb565>(framePixels, 0x1234);
    std::vector<uint32_t> depth = std::vector<uint32_t>(framePixels, 0);
    std::vector<Rgb565> texture16 = std::vector<Rgb565>(65536, 0x07E0);
    std::vector<uint8_t> texture8 = std::vector<uint8_t>(65536, 7);
    LightSource light{0, 0, 32767, 255, 255, 255};
    std::vector<int32_t> sine = fixture::sineTable();

    Scene(std::vector<std::array<int32_t, 3>> positions, std::vector<Face> faces, int32_t mode,
          int32_t viewDistance) {
        SubObject m;
        for (auto& p : positions) m.vertices.push_back({p[0], p[1], p[2], 0, 0, 32767, 0, 0});
        m.workVertices = m.vertices;
        m.projVertices.resize(m.vertices.size());
        m.faces = faces;
        m.vertexCount = static_cast<uint32_t>(m.vertices.size());
        m.faceCount = static_cast<uint32_t>(faces.size());
        m.visible = 1;
        m.texture16 = texture16.data();
        m.texture8 = texture8.data();
        object.meshes.push_back(m);
        object.meshCount = 1;
        object.viewpoints = {Viewpoint{0, 0, 0, 0, 0, 0, viewDistance}};
        object.viewpointCount = 1;
        object.lightSource = &light;
        object.ambient = 32;
        object.extent = 512;
        object.screenCenterX = 160;
        object.screenCenterY = 100;
        object.renderMode = mode;
    }
    SubObject& mesh() { return object.meshes[0]; }
    void render() {
        void* target = (object.renderMode == 2 || object.renderMode == 4)
                           ? static_cast<void*>(frame8.data())
                           : static_cast<void*>(frame16.data());
        renderObject(object, target, depth.data(), sine.data());
    }
};

int changedPixels(const std::vector<uint8_t>& frame, uint8_t background) {
    int n = 0;
    for (uint8_t p : frame) n += p != background;
    return n;
}

}  // namespace

TEST(EngineRenderer, ProjectionExamples) {
    // All angles 0, distance 1000: +x goes right, +z goes up, depth 1000 at the viewpoint.
    Scene s({{100, 0, 0}, {0, 0, 100}, {0, 0, 0}}, {}, 0, 1000);
    s.render();
    const ProjectedVertex& px = s.mesh().projVertices[0];
    EXPECT_EQ(px.viewX, 3276600);
    EXPECT_EQ(px.viewZ, 1000 << 15);
    EXPECT_EQ(px.invDepth, (512 << 17) / 1000);
    EXPECT_EQ(projectCorner(px, 160, 100, 27307).px, 172);
    const ProjectedVertex& pz = s.mesh().projVertices[1];
    EXPECT_EQ(pz.viewY, -3276600);
    EXPECT_EQ(projectCorner(pz, 160, 100, 27307).py, 89);
    EXPECT_EQ(projectCorner(pz, 160, 100, 0).py, 87);
    EXPECT_EQ(projectCorner(s.mesh().projVertices[2], 160, 100, 0).px, 160);

    // viewY / depth = +-65536: 256 rows with aspect 0, 213 (rounding down: -214) with 27307.
    const std::array<int32_t, 4> rows[] = {{65536, 0, 256, 1}, {65536, 27307, 213, 1},
                                           {-65536, 0, -256, 1}, {-65536, 27307, -214, 1}};
    for (auto [ratio, aspect, offset, unused] : rows) {
        ProjectedVertex p{0, ratio * 1000, 1000 << 15, 0, 0, 0, 0};
        EXPECT_EQ(projectCorner(p, 0, 0, aspect).py, offset) << ratio << " " << aspect;
    }
}

TEST(EngineRenderer, ViewAngles) {
    // Pitch 256 looks down -z; heading 256 turns the view about z; roll 256 turns the picture.
    struct Case {
        int32_t roll, heading, pitch;
        std::array<int32_t, 3> point;
        int32_t viewX, viewY, depth;
    };
    const Case cases[] = {
        {0, 0, 256, {0, 0, -100}, 0, 0, 1099},
        {0, 256, 0, {0, 100, 0}, -3276600, 0, 1000},
        {256, 0, 0, {100, 0, 0}, 0, 3276600, 1000},
    };
    for (const Case& c : cases) {
        Scene s({c.point}, {}, 0, 1000);
        s.object.viewpoints[0].roll = c.roll;
        s.object.viewpoints[0].heading = c.heading;
        s.object.viewpoints[0].pitch = c.pitch;
        s.render();
        const ProjectedVertex& p = s.mesh().projVertices[0];
        SCOPED_TRACE(testing::Message() << c.roll << " " << c.heading << " " << c.pitch);
        EXPECT_EQ(p.viewX, c.viewX);
        EXPECT_EQ(p.viewZ >> 15, c.depth);
        EXPECT_EQ(p.viewY, c.viewY);
    }
}

// The view transform wraps around in 32 bits as plain integer arithmetic would: the vertex minus
// the viewpoint, each product and each sum. With every angle 0 the matrix maps (dx, dy, dz) to
// (k dx, -k dz, -k dy), k = 32766, so each component shows whether it went where it belongs.
TEST(EngineRenderer, ViewTransformWrapsAroundLikeIntegers) {
    const std::vector<std::array<int32_t, 3>> points = {
        {2147483647, -2147483647 - 1, 123456789}, {-2000000000, 1999999999, -65536},
        {65537, 70000, -70001}, {0, 0, 0}, {1, -1, 2147483000}};
    Scene s(points, {}, 0, 1000);
    s.object.viewpoints[0].x = -1000000000;
    s.object.viewpoints[0].y = 1500000000;
    s.object.viewpoints[0].z = -7;
    s.render();
    const int32_t k = 32766;
    for (size_t i = 0; i < points.size(); ++i) {
        const int32_t dx = wrapAdd(points[i][0], 1000000000), dy = wrapAdd(points[i][1], -1500000000);
        const int32_t dz = wrapAdd(points[i][2], 7);
        const int32_t z = wrapMul(-k, dy);
        const ProjectedVertex& p = s.mesh().projVertices[i];
        EXPECT_EQ(p.viewX, wrapMul(k, dx)) << i;
        EXPECT_EQ(p.viewY, wrapMul(-k, dz)) << i;
        EXPECT_EQ(p.viewZ, static_cast<int32_t>(static_cast<uint32_t>(wrapAdd(z >> 15, 1000)) << 15)) << i;
    }
}

TEST(EngineRenderer, NearPlaneClipOfOneCorner) {
    ProjectedVertex p{0, 0, 9 << 15, 0, 0, 0, 0};
    const ProjectedVertex q{3276800, 0, 19 << 15, 0, 100, 50, 200};
    clipToNearPlane(p, q, 512);
    // t = 32768 x 32768 / 327680 = 3276 (Q15); f = 360368 / 3604480.
    EXPECT_EQ(p.viewX, 327600);
    EXPECT_EQ(p.viewZ, 327680);
    EXPECT_EQ(p.invDepth, 6710886);
    EXPECT_EQ(p.u, 9);
    EXPECT_EQ(p.v, 4);
    EXPECT_EQ(p.intensity, 19);
    EXPECT_FLOAT_EQ(edgeFraction(q, ProjectedVertex{0, 0, 9 << 15, 0, 0, 0, 0}, p), 360368.0f / 3604480.0f);
}

TEST(EngineRenderer, NearPlaneSplitDrawsTwoTriangles) {
    // Viewpoint distance 0: depth = (32766 x -y) >> 15. A at depth 9 (screen centre), B and C at
    // depth 39, 65 pixels right of and below it.
    Scene s({{0, -10, 0}, {20, -40, 0}, {0, -40, -20}}, {{0, 1, 2}}, 4, 0);
    s.render();
    const auto& pv = s.mesh().projVertices;
    ASSERT_EQ(pv[0].viewZ >> 15, 9);
    ASSERT_EQ(pv[1].viewZ >> 15, 39);
    // The clipped corners: A toward C gives (160, 108), A toward B gives (168, 100).
    ProjectedVertex a1 = pv[0], a2 = pv[0];
    clipToNearPlane(a1, pv[2], 512);
    clipToNearPlane(a2, pv[1], 512);
    const ScreenVertex sa1 = projectCorner(a1, 160, 100, 0), sa2 = projectCorner(a2, 160, 100, 0);
    EXPECT_EQ(sa1.px, 160);
    EXPECT_EQ(sa1.py, 108);
    EXPECT_EQ(sa2.px, 168);
    EXPECT_EQ(sa2.py, 100);
    EXPECT_EQ(a1.invDepth, 6710886);
    // The frame holds exactly the triangles (A1, B, C) and (A1, A2, B).
    std::vector<uint8_t> expected(framePixels, 200);
    const ScreenVertex sb = projectCorner(pv[1], 160, 100, 0), sc = projectCorner(pv[2], 160, 100, 0);
    const ScreenVertex first[3] = {sa1, sb, sc}, second[3] = {sa1, sa2, sb};
    fillSilhouette(expected.data(), first, 320, 200);
    fillSilhouette(expected.data(), second, 320, 200);
    EXPECT_EQ(s.frame8, expected);
    // The cut-off corner stays empty, the rest of the quad is filled.
    EXPECT_EQ(s.frame8[100 * 320 + 160], 200);
    EXPECT_EQ(s.frame8[103 * 320 + 163], 200);
    EXPECT_EQ(s.frame8[104 * 320 + 166], 0);
    EXPECT_EQ(s.frame8[110 * 320 + 200], 0);
    EXPECT_EQ(s.frame8[101 * 320 + 215], 0);
}

TEST(EngineRenderer, NearPlaneLimits) {
    // All three corners nearer than 10: nothing. Two near: one clipped triangle.
    Scene allNear({{0, -10, 0}, {20, -10, 0}, {0, -10, -20}}, {{0, 1, 2}}, 4, 0);
    allNear.render();
    EXPECT_EQ(changedPixels(allNear.frame8, 200), 0);
    Scene twoNear({{0, -10, 0}, {20, -40, 0}, {0, -10, -20}}, {{0, 1, 2}}, 4, 0);
    twoNear.render();
    EXPECT_GT(changedPixels(twoNear.frame8, 200), 0);
    // A corner at exactly depth 10 is not moved: the face is drawn as projected.
    Scene atTen({{0, -11, 0}, {20, -40, 0}, {0, -40, -20}}, {{0, 1, 2}}, 4, 0);
    atTen.render();
    const auto& pv = atTen.mesh().projVertices;
    ASSERT_EQ(pv[0].viewZ, 327680);
    std::vector<uint8_t> expected(framePixels, 200);
    const ScreenVertex tri[3] = {projectCorner(pv[0], 160, 100, 0), projectCorner(pv[1], 160, 100, 0),
                                 projectCorner(pv[2], 160, 100, 0)};
    fillSilhouette(expected.data(), tri, 320, 200);
    EXPECT_EQ(atTen.frame8, expected);
    EXPECT_GT(changedPixels(expected, 200), 1000);
}

TEST(EngineRenderer, VisibilityModesAndIntensity) {
    // A square facing the viewer at depth 1000, wound to be visible.
    const std::vector<std::array<int32_t, 3>> square = {{-200, 0, 200}, {200, 0, 200}, {200, 0, -200}, {-200, 0, -200}};
    const std::vector<Face> faces = {{0, 1, 2}, {0, 2, 3}};
    for (int32_t mode : {0, 1, 2, 3, 4, 5, -1}) {
        for (uint8_t visible : {uint8_t{1}, uint8_t{2}, uint8_t{0}}) {
            Scene s(square, faces, mode, 1000);
            s.mesh().visible = visible;
            for (ProjectedVertex& p : s.mesh().projVertices) p.intensity = 77;
            s.mesh().workVertices[1].nz = 16384;
            s.mesh().workVertices[2].nz = 0;
            s.mesh().workVertices[3].nz = -32768;
            s.render();
            int drawn = 0;
            for (int i = 0; i < framePixels; ++i) drawn += s.frame8[i] != 200 || s.frame16[i] != 0x1234;
            SCOPED_TRACE(testing::Message() << "mode " << mode << " visible " << int(visible));
            const bool draws = visible == 1 && mode >= 0 && mode <= 4;
            if (draws)
                EXPECT_GT(drawn, 1000);
            else
                EXPECT_EQ(drawn, 0);
            const auto& pv = s.mesh().projVertices;
            if (visible != 1) {
                EXPECT_EQ(pv[0].viewZ, 0);  // not even transformed
            } else if ((mode & 1) == 1) {  // modes 1 and 3 (and odd modes that draw nothing)
                EXPECT_EQ(pv[0].intensity, 255);  // light along the normal (32767 x 32767 >> 22)
                EXPECT_EQ(pv[1].intensity, 127);
                EXPECT_EQ(pv[2].intensity, 32);  // ambient floor
                EXPECT_EQ(pv[3].intensity, 32);
            } else {
                EXPECT_EQ(pv[0].intensity, 77);
            }
        }
    }
}

TEST(EngineRenderer, TextureCoordinatesAndSquash) {
    Scene s({{0, 0, 100}, {0, 0, -50}}, {}, 0, 1000);
    s.mesh().workVertices[0].u = 5;
    s.mesh().workVertices[0].v = -6;
    s.mesh().workVertices[0].nx = -32768;
    s.mesh().workVertices[0].ny = 16384;
    s.render();
    EXPECT_EQ(s.mesh().projVertices[0].u, 5);
    EXPECT_EQ(s.mesh().projVertices[0].v, -6);
    s.mesh().envMapped = 1;  // u from ny, v from nx
    s.render();
    EXPECT_EQ(s.mesh().projVertices[0].u, 32);
    EXPECT_EQ(s.mesh().projVertices[0].v, -64);

    const int32_t y0 = -3276600;  // viewY of the point 100 above
    s.mesh().squash = 1;
    const std::array<int32_t, 2> phases[] = {{105, y0}, {141, mul15(y0, s.sine[4])}, {142, mul15(y0, s.sine[1021])}};
    for (auto [phase, y] : phases) {
        s.mesh().squashPhase = phase;
        s.render();
        EXPECT_EQ(s.mesh().projVertices[0].viewY, y) << phase;
    }
    EXPECT_LT(s.sine[1021], 0);  // from 142 on the mesh is mirrored
    s.mesh().squash = 0;
    s.render();
    EXPECT_EQ(s.mesh().projVertices[0].viewY, y0);
}

TEST(EngineRenderer, OutlinePassLeavesARim) {
    const std::vector<std::array<int32_t, 3>> square = {{-200, 0, 200}, {200, 0, 200}, {200, 0, -200}, {-200, 0, -200}};
    Scene plain(square, {{0, 1, 2}, {0, 2, 3}}, 2, 1000);
    plain.object.aspect = 27307;
    plain.render();
    Scene outlined(square, {{0, 1, 2}, {0, 2, 3}}, 2, 1000);
    outlined.object.aspect = 27307;
    outlined.object.outlinePass = 1;
    outlined.render();
    int textured = 0, rim = 0;
    for (int i = 0; i < framePixels; ++i) {
        if (plain.frame8[i] == 7) {
            ++textured;
            EXPECT_EQ(outlined.frame8[i], 7) << i;  // the textured pass covers the silhouette
        }
        rim += outlined.frame8[i] == 0;
        EXPECT_NE(plain.frame8[i], 0);
    }
    EXPECT_GT(textured, 1000);
    // The silhouette is 1000 / 900 times larger: a rim of several pixels around the square.
    EXPECT_GT(rim, 300);
    EXPECT_EQ(outlined.frame8[100 * 320 + 133], 0);
    EXPECT_EQ(outlined.frame8[100 * 320 + 131], 200);
    EXPECT_EQ(outlined.frame8[100 * 320 + 160], 7);

    // A corner at depth 100 or less has no silhouette; the textured pass still draws.
    Scene close(square, {{0, 1, 2}, {0, 2, 3}}, 2, 90);
    close.object.outlinePass = 1;
    close.render();
    EXPECT_EQ(changedPixels(close.frame8, 200), std::count(close.frame8.begin(), close.frame8.end(), 7));
}

// An object at rest draws the frame and depth buffer that copying its vertices into the working
// copy and rendering gives, and the working copy of a mesh at rest (here short and wrong on
// purpose) is neither read nor changed: stella (8-bit, outline pass), fettu (hi-colour) and scena
// (lit, its mesh 3 moved in its working copy) as the show prepares them.
TEST(EngineRenderer, AtRestDrawsWhatTheWorkingCopyDrawsWithoutTouchingIt) {
    Show& show = fixture::preparedShow();
    const struct {
        Object3D* object;
        uint32_t moved;
    } cases[] = {{&show.stellaObject, 0}, {&show.fettuObject, 0}, {&show.scenaObject, 1u << 3}};
    for (const auto& c : cases) {
        for (int32_t heading : {0, 300, 611}) {
            Object3D copied = *c.object;
            copied.viewpoints[0].heading = heading;
            copied.viewpoints[0].pitch = heading / 3;
            Object3D atRest = copied;
            const std::vector<Vertex> stand = {Vertex{1, 2, 3, 0, 0, 0, 9, 9}};
            for (size_t m = 0; m < copied.meshes.size(); ++m) {
                copied.meshes[m].workVertices = copied.meshes[m].vertices;
                const bool moved = ((c.moved >> m) & 1u) != 0;
                atRest.meshes[m].workVertices = moved ? atRest.meshes[m].vertices : stand;
                if (moved) {
                    translateSubObject(copied.meshes[m], 40, -25, 0);
                    translateSubObject(atRest.meshes[m], 40, -25, 0);
                }
            }
            std::vector<uint8_t> frameCopied(2 * framePixels, 5), frameAtRest(2 * framePixels, 5);
            std::vector<uint32_t> depthCopied(framePixels, 0), depthAtRest(framePixels, 0);
            renderObject(copied, frameCopied.data(), depthCopied.data(), show.memory.sineTable);
            renderObjectAtRest(atRest, frameAtRest.data(), depthAtRest.data(), show.memory.sineTable, c.moved);
            ASSERT_EQ(frameAtRest, frameCopied) << "heading " << heading;
            ASSERT_EQ(depthAtRest, depthCopied) << "heading " << heading;
            EXPECT_GT(std::count(depthAtRest.begin(), depthAtRest.end(), 0u), 0);
            EXPECT_LT(std::count(depthAtRest.begin(), depthAtRest.end(), 0u), framePixels);  // it drew
            for (size_t m = 0; m < atRest.meshes.size(); ++m) {
                if (((c.moved >> m) & 1u) != 0) continue;
                ASSERT_EQ(atRest.meshes[m].workVertices.size(), 1u);
                EXPECT_EQ(atRest.meshes[m].workVertices[0].x, 1);
            }
        }
    }
}

// A face with an index at or past the mesh's vertex count draws nothing in either pass, whether
// or not another face's index lies far beyond every vertex, and also when the vertex record past
// the count exists or the face has a corner before the near plane: the frame is that of the valid
// faces alone.
TEST(EngineRenderer, FacesPastTheLastVertexDrawNothing) {
    // The square at depth 1000, vertex 4 at depth 5 (before the near plane), vertex 5 past the count.
    const std::vector<std::array<int32_t, 3>> points = {{-200, 0, 200}, {200, 0, 200}, {200, 0, -200},
                                                        {-200, 0, -200}, {0, 995, 0},   {0, 0, 300}};
    const std::vector<Face> valid = {{0, 1, 2}, {0, 2, 3}, {0, 1, 4}, {4, 2, 3}};
    const std::vector<Face> past = {{0, 1, 5}, {5, 2, 3}, {4, 1, 5}, {0, 2, 6}, {7, 7, 7}, {5, 4, 0}};
    auto render = [&](const std::vector<Face>& faces, int32_t mode, bool outline) {
        Scene s(points, faces, mode, 1000);
        s.mesh().vertexCount = 5;
        s.object.aspect = 27307;
        s.object.outlinePass = outline ? 1 : 0;
        s.render();
        return std::make_pair(s.frame8, s.frame16);
    };
    for (int32_t mode : {0, 2}) {
        for (bool outline : {false, true}) {
            const auto expected = render(valid, mode, outline);
            EXPECT_GT(changedPixels(expected.first, 200) + static_cast<int>(std::count_if(
                          expected.second.begin(), expected.second.end(), [](Rgb565 p) { return p != 0x1234; })),
                      1000);
            std::vector<Face> mixed;
            for (size_t i = 0; i < past.size(); ++i) {
                mixed.push_back(past[i]);
                if (i < valid.size()) mixed.push_back(valid[i]);
            }
            EXPECT_EQ(render(mixed, mode, outline), expected) << "mode " << mode << " outline " << outline;
            mixed.push_back({0, 1, 4000000000u});  // far past every vertex
            mixed.push_back({2147483648u, 2, 3});
            EXPECT_EQ(render(mixed, mode, outline), expected) << "mode " << mode << " outline " << outline;
        }
    }
}

// The renderer's shortcuts (a triangle wholly beyond one side of the view, a back face) leave out
// only what the filler would draw nothing of: random triangles whose corners land anywhere in the
// 32-bit range (the view transform wraps), all beyond the near plane, draw exactly what handing
// each projected face to the filler in order draws, in views of several sizes.
TEST(EngineRenderer, SideAndBackFaceShortcutsMatchTheFiller) {
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed;
    };
    std::vector<std::array<int32_t, 3>> points;
    for (int i = 0; i < 300; ++i) {
        // x and z anywhere (wrapping in the view transform); y keeps the depth in 1000..5000.
        const auto wide = static_cast<int32_t>(next());
        const int32_t near = static_cast<int32_t>(next() % 2000) - 1000;
        const int32_t x = (i % 3 == 0) ? wide : near;
        const int32_t z = (i % 5 == 0) ? static_cast<int32_t>(next()) : static_cast<int32_t>(next() % 1600) - 800;
        points.push_back({x, -1000 - static_cast<int32_t>(next() % 4000), z});
    }
    // And corners a few pixels either side of each edge of the view (depth 256: half a pixel a unit).
    for (int32_t a = -12; a <= 12; a += 3)
        for (int32_t b : {-330, -320, -310, 310, 320, 330})
            for (int32_t c : {-210, -200, -190, 190, 200, 210}) {
                points.push_back({b + a, -257, c - a});
                points.push_back({c + a, -257, b - a});
            }
    const auto border = static_cast<uint32_t>(points.size() - 300);
    // Tall slivers along the right edge (columns 317 to 322) and the bottom edge (rows 197 to 202).
    const auto sliver = static_cast<uint32_t>(points.size());
    for (int32_t k = 0; k < 12; ++k)
        for (int32_t t : {-150, -20, 0, 90}) {
            points.push_back({314 + k, -257, t});
            points.push_back({t, -257, -194 - k});
        }
    std::vector<Face> faces;
    for (int i = 0; i < 600; ++i) faces.push_back({next() % 300, next() % 300, next() % 300});
    for (int i = 0; i < 3000; ++i) faces.push_back({300 + next() % border, 300 + next() % border, 300 + next() % border});
    for (int i = 0; i < 2000; ++i) {
        const uint32_t side = next() % 2;  // the right edge's points are even, the bottom edge's odd
        faces.push_back({sliver + 2 * (next() % 48) + side, sliver + 2 * (next() % 48) + side,
                         sliver + 2 * (next() % 48) + side});
    }
    const std::array<std::array<int32_t, 2>, 5> views = {{{320, 200}, {100, 60}, {1, 1}, {0, 200}, {-2147483647 - 1, -5}}};
    for (const auto& view : views) {
        Scene s(points, faces, 4, 0);
        s.object.viewWidth = view[0];
        s.object.viewHeight = view[1];
        s.render();
        std::vector<uint8_t> expected(framePixels, 200);
        const auto& pv = s.mesh().projVertices;
        for (const Face& f : faces) {
            ASSERT_GE(pv[f.a].viewZ >> 15, 10);
            const ScreenVertex tri[3] = {projectCorner(pv[f.a], 160, 100, 0), projectCorner(pv[f.b], 160, 100, 0),
                                         projectCorner(pv[f.c], 160, 100, 0)};
            fillSilhouette(expected.data(), tri, std::min(view[0], 320), std::min(view[1], 200));
        }
        EXPECT_EQ(s.frame8, expected) << "view " << view[0] << " x " << view[1];
        if (view[0] == 320) {
            EXPECT_GT(changedPixels(expected, 200), 2000);
        }
        // Face by face along the edges, where another face's silhouette cannot hide a lost one.
        for (size_t i = faces.size() - 400; i < faces.size(); ++i) {
            const Face f = faces[i];
            s.mesh().faces = {f};
            s.mesh().faceCount = 1;
            std::fill(s.frame8.begin(), s.frame8.end(), uint8_t{200});
            s.render();
            std::fill(expected.begin(), expected.end(), uint8_t{200});
            const ScreenVertex tri[3] = {projectCorner(pv[f.a], 160, 100, 0), projectCorner(pv[f.b], 160, 100, 0),
                                         projectCorner(pv[f.c], 160, 100, 0)};
            fillSilhouette(expected.data(), tri, std::min(view[0], 320), std::min(view[1], 200));
            ASSERT_EQ(s.frame8, expected) << "view " << view[0] << " x " << view[1] << ", face " << i;
        }
    }
}
