// The generated .3dr objects: chunk layout, counts, normals, winding and framing from their
// viewpoints as the scenes set them up.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "assets_files.h"
#include "driver/tables.h"
#include "engine3d/loader.h"
#include "engine3d/renderer.h"

using namespace assetfiles;

namespace {

// Assembles a little-endian value byte by byte, so host byte order and alignment do not matter: 11
// 00 00 00 in hex gives 17. The caller must ensure that at + 4 stays within the buffer.
uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
float f32(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v = u32(b, at);
    float f;
    // Copies the bits rather than converting the number; a pointer cast would break the aliasing
    // rules.
    std::memcpy(&f, &v, 4);
    return f;
}

// What the tests expect of one file: minMeshes is a lower bound on its mesh count, and
// fillsTheFrame picks which coverage limits the framing test applies.
struct ObjectCase {
    const char* name;
    int minMeshes;
    bool fillsTheFrame;  // framed close (cubi seen through windows, scena's composition)
};
const ObjectCase objects[] = {
    {"cubi.3dr", 4, true}, {"rimb.3dr", 1, false}, {"fettu.3dr", 2, false}, {"scena.3dr", 4, true}, {"stella.3dr", 1, false}};

Object3D load(const char* name) {
    std::vector<uint8_t> bytes = read(name);
    Object3D object;
    loadObject3D(name, bytes, object, 512);
    return object;
}

// The scene's own set-up of the first viewpoint (Parts of each scene).
void sceneViewpoint(const std::string& name, Object3D& o) {
    // Changes the object in place, so it must run once per load: a second call would scale the
    // distance again. rimb.3dr has its whole viewpoint replaced, and stella.3dr keeps the one from
    // its file.
    Viewpoint& vp = o.viewpoints[0];
    if (name == "cubi.3dr") vp.viewDistance = static_cast<int32_t>(vp.viewDistance * 1.2);
    if (name == "fettu.3dr") vp.viewDistance = static_cast<int32_t>(vp.viewDistance / 2.6);
    if (name == "scena.3dr") vp.viewDistance = static_cast<int32_t>(vp.viewDistance / 1.3);
    if (name == "rimb.3dr")
        vp = {o.meshes[0].centerX, o.meshes[0].centerY, o.meshes[0].centerZ, 0, 0, 0, 1300};
}

// Coverage of one rendered frame. invDepthSum / pixels is the mean depth value, where larger means
// nearer.
struct Render {
    long pixels = 0;
    double invDepthSum = 0;
    long borderPixels = 0;
};

// Draws the object on a cleared 320x200 frame and measures what was covered. It overwrites the
// first viewpoint's angles but leaves its distance, so sceneViewpoint must come first.
Render render(Object3D& o, const int32_t* sine, int heading, int pitch, int roll) {
    // One flat non-zero texture shared by all meshes, because a zero in the frame is read below as
    // not drawn.
    static std::vector<uint8_t> texture(65536, 200);
    for (SubObject& m : o.meshes) {
        m.visible = 1;
        m.texture8 = texture.data();
        m.workVertices = m.vertices;
    }
    o.renderMode = 2;
    o.screenCenterX = 160;
    o.screenCenterY = 100;
    o.viewWidth = 320;
    o.viewHeight = 200;
    o.aspect = 27307;
    o.viewpoints[0].heading = heading;
    o.viewpoints[0].pitch = pitch;
    o.viewpoints[0].roll = roll;
    std::vector<uint8_t> frame(64000, 0);
    std::vector<uint32_t> depth(64000, 0);
    renderObject(o, frame.data(), depth.data(), sine);
    Render r;
    for (int i = 0; i < 64000; ++i) {
        if (frame[static_cast<size_t>(i)] == 0) continue;
        ++r.pixels;
        r.invDepthSum += depth[static_cast<size_t>(i)];
        int x = i % 320, y = i / 320;
        if (x == 0 || x == 319 || y == 0 || y == 199) ++r.borderPixels;
    }
    return r;
}

}  // namespace

// Walks the file chunk by chunk: 4 bytes of id, 4 of length, then the data. The counts read from
// bytes 13 and 14 are checked at the end against the chunks actually met.
TEST(AssetsObjects, ChunksCountsAndLengthsFollowTheFormat) {
    for (const ObjectCase& c : objects) {
        std::vector<uint8_t> b = read(c.name);
        ASSERT_GT(b.size(), 16u) << c.name;
        int meshCount = b[13], viewCount = b[14];
        EXPECT_GE(meshCount, c.minMeshes) << c.name;
        EXPECT_EQ(viewCount, 1) << c.name;
        uint32_t first = u32(b, 0);
        EXPECT_TRUE(first != 17 && first != 32) << c.name << ": the header chunk comes first";
        // expect holds the id the next mesh chunk must have, cycling 17, 19, 20, 17; chunks with
        // other ids may stand between them. vertices carries the count from chunk 17 to the checks
        // of 19 and 20.
        int meshes = 0, views = 0, expect = 17;
        uint32_t vertices = 0;
        size_t at = 0;
        while (at < b.size()) {
            ASSERT_LE(at + 8, b.size()) << c.name;
            uint32_t id = u32(b, at), len = u32(b, at + 4);
            // Fatal, as the reads below rely on the chunk lying inside the buffer.
            ASSERT_LE(at + 8 + len, b.size()) << c.name << ": chunk " << id << " runs past the end";
            size_t data = at + 8;
            if (id == 17 || id == 19 || id == 20) {
                ASSERT_EQ(id, static_cast<uint32_t>(expect)) << c.name << ": mesh chunks in order 17, 19, 20";
                expect = id == 17 ? 19 : (id == 19 ? 20 : 17);
            }
            if (id == 17) {
                vertices = u32(b, data);
                // A 4-byte count, then three 4-byte floats per vertex: 10 vertices need 4 + 120 =
                // 124 bytes.
                EXPECT_EQ(len, 4 + 12 * vertices) << c.name;
                EXPECT_GT(vertices, 3u) << c.name;
                // Large units: positions span far more than the -1..1 that truncation would ruin.
                float span = 0;
                // Measures only the first coordinate of each vertex, as its largest distance from
                // zero.
                for (uint32_t k = 0; k < vertices; ++k) span = std::max(span, std::abs(f32(b, data + 4 + 12 * k)));
                EXPECT_GT(span, 1000.0f) << c.name;
            } else if (id == 19) {
                uint32_t faces = u32(b, data);
                EXPECT_EQ(len, 4 + 12 * faces) << c.name;
                for (uint32_t k = 0; k < 3 * faces; ++k) ASSERT_LT(u32(b, data + 4 + 4 * k), vertices) << c.name;
            } else if (id == 20) {
                // This chunk has no count of its own; it holds one normal per vertex of the
                // preceding chunk 17.
                EXPECT_EQ(len, 12 * vertices) << c.name;
                for (uint32_t k = 0; k < vertices; ++k) {
                    float x = f32(b, data + 12 * k), y = f32(b, data + 12 * k + 4), z = f32(b, data + 12 * k + 8);
                    ASSERT_NEAR(x * x + y * y + z * z, 1.0f, 1e-3f) << c.name << ": unit normals";
                }
                ++meshes;
            } else if (id == 32) {
                EXPECT_EQ(len, 32u) << c.name;
                ++views;
            }
            // Moves on by at least the 8 header bytes, so the walk ends even with zero-length
            // chunks.
            at = data + len;
        }
        EXPECT_EQ(meshes, meshCount) << c.name;
        EXPECT_EQ(views, viewCount) << c.name;
        EXPECT_EQ(expect, 17) << c.name << ": the last mesh is complete";
    }
}

TEST(AssetsObjects, NormalsAgreeWithTheWindingAndPointOutward) {
    for (const ObjectCase& c : objects) {
        Object3D o = load(c.name);
        for (size_t m = 0; m < o.meshes.size(); ++m) {
            const SubObject& mesh = o.meshes[m];
            long agree = 0, faces = 0;
            // Sums six times the signed volume of the tetrahedron between the origin and each
            // face; a positive total means outward winding. The face (1,0,0), (0,1,0), (0,0,1)
            // adds 1.
            double volume = 0;
            for (const Face& f : mesh.faces) {
                const Vertex &a = mesh.vertices[f.a], &b = mesh.vertices[f.b], &cc = mesh.vertices[f.c];
                double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z, vx = cc.x - a.x, vy = cc.y - a.y, vz = cc.z - a.z;
                double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
                // A face without area has no direction to compare, so it is left out of both
                // counts.
                if (nx == 0 && ny == 0 && nz == 0) continue;
                ++faces;
                // The sign tells whether the face's cross product points the same way as its three
                // vertex normals together; their sum need not be averaged for that.
                double vn = nx * (a.nx + b.nx + cc.nx) + ny * (a.ny + b.ny + cc.ny) + nz * (a.nz + b.nz + cc.nz);
                agree += vn > 0;
                volume += a.x * (b.y * cc.z - b.z * cc.y) - a.y * (b.x * cc.z - b.z * cc.x) + a.z * (b.x * cc.y - b.y * cc.x);
            }
            ASSERT_GT(faces, 0) << c.name << " mesh " << m;
            // Tolerates about 2 % disagreeing faces: of 50, at least 49 must agree.
            EXPECT_GE(agree, faces * 98 / 100) << c.name << " mesh " << m;
            EXPECT_GT(volume, 0) << c.name << " mesh " << m << ": closed and wound outward";
        }
    }
}

TEST(AssetsObjects, EachObjectIsFramedAndShowsItsOutside) {
    std::array<int32_t, 1024> sine{};
    buildSineTable(sine.data());
    for (const ObjectCase& c : objects) {
        // Six orientations from fixed steps; for scena.3dr the pitch runs from -62 to 63.
        for (int k = 0; k < 6; ++k) {
            // The scena scene keeps the pitch within about 64 units of level; the others turn freely.
            int heading = 170 * k, pitch = std::string(c.name) == "scena.3dr" ? 25 * k - 62 : 97 * k, roll = 53 * k;
            // Loaded afresh for each view, since the set-up and the rendering both modify the
            // object.
            Object3D o = load(c.name);
            sceneViewpoint(c.name, o);
            Render front = render(o, sine.data(), heading, pitch, roll);
            if (c.fillsTheFrame) {
                // Seen large, but still as a whole thing rather than a wall in front of the eye.
                EXPECT_GT(front.pixels, 64000 / 8) << c.name << " view " << k;
                // Together with the line above: more than 8000 and fewer than 51200 of the 64000
                // pixels.
                EXPECT_LT(front.pixels, 64000 * 8 / 10) << c.name << " view " << k;
            } else {
                EXPECT_GT(front.pixels, 64000 / 50) << c.name << " view " << k;
                EXPECT_LT(front.pixels, 64000 * 6 / 10) << c.name << " view " << k;
                // A pixel on the outermost rows or columns would suggest that the object is cut
                // off.
                EXPECT_EQ(front.borderPixels, 0) << c.name << " view " << k << " touches the frame edge";
            }
            // With every face turned round the renderer shows the far side instead: the
            // faces shown as they are must be the nearer ones.
            Object3D flipped = load(c.name);
            sceneViewpoint(c.name, flipped);
            for (SubObject& m : flipped.meshes)
                for (Face& f : m.faces) std::swap(f.b, f.c);
            // Same angles and distance as the front render, so only the swapped winding can
            // account for a difference.
            Render back = render(flipped, sine.data(), heading, pitch, roll);
            // Compares means, as the two renders may cover different numbers of pixels. The guard
            // avoids dividing by zero when the flipped object draws nothing.
            EXPECT_GT(front.invDepthSum / static_cast<double>(front.pixels),
                      back.invDepthSum / static_cast<double>(std::max(1L, back.pixels)))
                << c.name << " view " << k;
        }
    }
}

TEST(AssetsObjects, ViewpointsSuitTheirScenes) {
    Object3D stella = load("stella.3dr");
    // The stella scene varies the distance by up to 512 and draws a silhouette at depth - 100.
    EXPECT_GT(stella.viewpoints[0].viewDistance, 150 + 512 + 512);
    Object3D scena = load("scena.3dr");
    // Fatal, because meshes[3] is indexed below.
    ASSERT_GE(scena.meshes.size(), 4u);
    // Sub-object 3 sways up to 512 units: it is a part of its own, clear of the others.
    auto box = [](const SubObject& m) {
        // Minimums in 0..2 and maximums in 3..5, started at the opposite extremes so that the
        // first vertex replaces them all.
        std::array<int32_t, 6> b{INT32_MAX, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN, INT32_MIN};
        for (const Vertex& v : m.vertices) {
            b[0] = std::min(b[0], v.x), b[1] = std::min(b[1], v.y), b[2] = std::min(b[2], v.z);
            b[3] = std::max(b[3], v.x), b[4] = std::max(b[4], v.y), b[5] = std::max(b[5], v.z);
        }
        return b;
    };
    auto hover = box(scena.meshes[3]);
    for (size_t m = 0; m < scena.meshes.size(); ++m) {
        if (m == 3) continue;
        auto other = box(scena.meshes[m]);
        // The lowest z of sub-object 3 must lie above the highest z of each other one, so they
        // stay apart however it shifts in x or y.
        EXPECT_GT(hover[2], other[5]) << "sub-object 3 floats above sub-object " << m;
    }
    EXPECT_LT(hover[3] - hover[0], 400) << "sub-object 3 is small enough to sway";
}
