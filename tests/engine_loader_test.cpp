// Tests of the .3dr loader: integer conversion, centring and scaling, viewpoints, damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "driver/assets.h"
#include "engine3d/loader.h"
#include "engine_fixtures.h"
#include "program_run.h"

using fixture::MeshData;
using fixture::ViewpointData;

namespace {

// The bytes come from memory, so this path serves as a label: DamagedFilesAreReported looks for it
// in each error message.
const std::string testPath = "dati/test.3dr";
// Eye (5, -20, 1) and target (5, 2, 1): the target is the middle of the 10 x 4 x 2 box used below,
// and the eye is 22 units from it along y alone.
const ViewpointData plainViewpoint = {5, -20, 1, 5, 2, 1, 0, 0};

// Loads into a fresh object, so nothing carries over between calls. A StartupError passes through
// to the caller. `size` is the coordinate that the largest half span is scaled to, so the object
// reaches from -size to size.
Object3D load(const std::vector<uint8_t>& bytes, int32_t size = 512) {
    Object3D object;
    loadObject3D(testPath, bytes, object, size);
    return object;
}

}  // namespace

TEST(EngineLoader, BoxIsCentredAndScaledToSize) {
    // 10 x 4 x 2: middles (5, 2, 1), halves (5, 2, 1), factor 512 / 5 = 102.4 as a float.
    Object3D o = load(fixture::objectFile({fixture::boxMesh({0, 0, 0}, {10, 4, 2})}, {plainViewpoint}));
    ASSERT_EQ(o.meshCount, 1);
    ASSERT_EQ(o.viewpointCount, 1);
    EXPECT_EQ(o.extent, 512);
    const SubObject& m = o.meshes[0];
    ASSERT_EQ(m.vertexCount, 8u);
    EXPECT_EQ(m.faceCount, 12u);
    for (uint32_t i = 0; i < 8; ++i) {
        const Vertex& v = m.vertices[i];
        EXPECT_EQ(v.x, (i & 1) ? 512 : -512) << i;
        // 2 * 102.4 = 204.8 and 1 * 102.4 = 102.4 are cut toward zero on both sides; rounding down
        // would give -205 and -103 for the negative corners.
        EXPECT_EQ(v.y, (i & 2) ? 204 : -204) << i;
        EXPECT_EQ(v.z, (i & 4) ? 102 : -102) << i;
    }
    EXPECT_EQ(m.centerX, 0);
    EXPECT_EQ(m.centerY, 0);
    EXPECT_EQ(m.centerZ, 0);
    EXPECT_EQ(m.visible, 0);
    EXPECT_EQ(m.envMapped, 0);
    // The second triangle of the box's first side {0, 2, 3, 1} takes its corners 0, 2 and 3, which
    // are the vertices 0, 3 and 1. The order is checked too, since it carries the winding.
    EXPECT_EQ(m.faces[1].a, 0u);
    EXPECT_EQ(m.faces[1].b, 3u);
    EXPECT_EQ(m.faces[1].c, 1u);
}

TEST(EngineLoader, OddSpanRoundsMiddleTowardMinimum) {
    // x spans 0..5: middle 2, half 3 (the larger half), so x = 5 reaches 512 and x = 0 gives -341.
    Object3D o = load(fixture::objectFile({fixture::boxMesh({0, 0, 0}, {5, 1, 1})}, {plainViewpoint}));
    // The eight corners hold just two values per axis, so a set shows both at once. The factor is
    // 512 / 3 = 170.67: x gives (5 - 2) * 170.67 = 512 and (0 - 2) * 170.67 = -341.33, cut to
    // -341.
    std::set<int32_t> xs, ys;
    for (const Vertex& v : o.meshes[0].vertices) {
        xs.insert(v.x);
        ys.insert(v.y);
    }
    EXPECT_EQ(xs, (std::set<int32_t>{-341, 512}));
    EXPECT_EQ(ys, (std::set<int32_t>{0, 170}));  // 0..1: middle 0, half 1
}

TEST(EngineLoader, PositionsAreTruncatedBeforeScaling) {
    MeshData m;
    // After truncation x is -1, 0, 0, 1, 0, which gives middle 0, half 1 and factor 512. Scaling
    // before truncating would turn 0.5 into 256 and 0.99 into 506, and the 0.9 in y and z would no
    // longer vanish.
    m.positions = {{-1.0f, 0, 0}, {-0.5f, 0, 0}, {0.5f, 0, 0}, {1.0f, 0, 0}, {0.99f, 0.9f, -0.9f}};
    m.normals.assign(5, {0, 0, 1});
    m.faces = {{0, 1, 2}};
    Object3D o = load(fixture::objectFile({m}, {plainViewpoint}));
    std::set<int32_t> xs;
    for (const Vertex& v : o.meshes[0].vertices) {
        xs.insert(v.x);
        EXPECT_EQ(v.y, 0);
        EXPECT_EQ(v.z, 0);
    }
    EXPECT_EQ(xs, (std::set<int32_t>{-512, 0, 512}));
}

TEST(EngineLoader, NormalsAreQ15TruncatedAndWorkCopyMatches) {
    MeshData m = fixture::boxMesh({0, 0, 0}, {2, 2, 2});
    // Each value is multiplied by 32768 and cut toward zero: 0.70710677 gives 23170.47 and so
    // 23170, -0.3 gives -9830.4 and so -9830. 1.0 becomes 32768, one more than a signed 16-bit
    // number holds, so the fields must be wider.
    const std::pair<float, int32_t> cases[] = {{1.0f, 32768},      {-1.0f, -32768}, {0.5f, 16384},
                                               {0.70710677f, 23170}, {-0.3f, -9830},  {0.0f, 0},
                                               {0.99999f, 32767},  {-0.00002f, 0}};
    // ny gets the negated value, so every case runs with both signs; rounding down instead of
    // toward zero would fail on one of the two.
    for (size_t i = 0; i < 8; ++i) m.normals[i] = {cases[i].first, -cases[i].first, 0};
    Object3D o = load(fixture::objectFile({m}, {plainViewpoint}));
    for (size_t i = 0; i < 8; ++i) {
        const Vertex& v = o.meshes[0].vertices[i];
        EXPECT_EQ(v.nx, cases[i].second) << cases[i].first;
        EXPECT_EQ(v.ny, -cases[i].second) << cases[i].first;
        EXPECT_EQ(v.nz, 0);
        const Vertex& w = o.meshes[0].workVertices[i];
        // Comparing the whole record also covers the fields that this test does not name.
        EXPECT_EQ(std::memcmp(&v, &w, sizeof v), 0) << "work copy of vertex " << i;
    }
    EXPECT_EQ(o.meshes[0].projVertices.size(), 8u);
}

TEST(EngineLoader, MeshCentresAfterScaling) {
    // Object x 0..10 (factor 102.4); mesh 0 spans -512..-307, mesh 1 307..512.
    Object3D o = load(fixture::objectFile(
        {fixture::boxMesh({0, 0, 0}, {2, 2, 2}), fixture::boxMesh({8, 0, 0}, {10, 2, 2})}, {plainViewpoint}));
    ASSERT_EQ(o.meshCount, 2);
    // The centres are the middles of the scaled, already truncated bounds: (-512 - 307) / 2 =
    // -409.5 and (307 + 512) / 2 = 409.5. Both round toward the minimum, hence -410 but 409.
    EXPECT_EQ(o.meshes[0].centerX, -410);
    EXPECT_EQ(o.meshes[1].centerX, 409);
    EXPECT_EQ(o.meshes[0].centerY, 0);
    EXPECT_EQ(o.meshes[1].centerZ, 0);
}

TEST(EngineLoader, ViewpointDerivation) {
    // The expected position is that of the target, not of the eye. It is centred and scaled before
    // it is cut: 6.5 gives 1.5 * 102.4 = 153.6 and so 153, where cutting 6.5 to 6 first would give
    // 102. A quarter turn is 256 in both angles, and the distance is scaled as well: 22 * 102.4 =
    // 2252.8 gives 2252.
    struct Case {
        ViewpointData data;
        Viewpoint expected;  // x y z roll heading pitch viewDistance
    };
    // Box 0..10 x 0..4 x 0..2: middles (5, 2, 1), factor 102.40000152587890625.
    const Case cases[] = {
        // Eye 22 units toward -y, level with the target: heading 512, pitch 256.
        {{5, -20, 1, 5, 2, 1, 7.9f, 99}, {0, 0, 0, 7, 512, 256, 2252}},
        // The two points coincide: distance 0 and both angles 0; the target is centred, scaled once.
        {{6.5f, 3, 0, 6.5f, 3, 0, -3.5f, 0}, {153, 102, -102, -3, 0, 0, 0}},
        // Eye straight above: pitch 0; eye along +x: heading 256.
        {{5, 2, 11, 5, 2, 1, 0, 0}, {0, 0, 0, 0, 0, 0, 1024}},
        {{15, 2, 1, 5, 2, 1, 0, 0}, {0, 0, 0, 0, 256, 256, 1024}},
    };
    for (const Case& c : cases) {
        // The box is loaded anew with each viewpoint because the middles and the factor come from
        // the mesh.
        Object3D o = load(fixture::objectFile({fixture::boxMesh({0, 0, 0}, {10, 4, 2})}, {c.data}));
        const Viewpoint& v = o.viewpoints[0];
        SCOPED_TRACE(testing::Message() << "eye " << c.data[0] << "," << c.data[1] << "," << c.data[2]);
        EXPECT_EQ(v.x, c.expected.x);
        EXPECT_EQ(v.y, c.expected.y);
        EXPECT_EQ(v.z, c.expected.z);
        EXPECT_EQ(v.roll, c.expected.roll);
        EXPECT_EQ(v.heading, c.expected.heading);
        EXPECT_EQ(v.pitch, c.expected.pitch);
        EXPECT_EQ(v.viewDistance, c.expected.viewDistance);
    }
}

TEST(EngineLoader, ChunksBetweenAndViewpointsAnywhere) {
    // An unknown chunk between 17 and 19, the viewpoint before the mesh: both are fine.
    MeshData m = fixture::boxMesh({0, 0, 0}, {10, 4, 2});
    std::vector<uint8_t> f = fixture::headerChunk(1, 1);
    fixture::putChunk(f, 32, fixture::viewpointChunkData(plainViewpoint));
    fixture::putChunk(f, 17, fixture::vertexChunkData(m));
    // The odd length of 13 checks that a chunk is skipped by its exact byte count, with no padding
    // to an even or four-byte boundary.
    fixture::putChunk(f, 99, std::vector<uint8_t>(13, 0xEE));
    fixture::putChunk(f, 19, fixture::faceChunkData(m));
    fixture::putChunk(f, 20, fixture::normalChunkData(m));
    Object3D o = load(f);
    EXPECT_EQ(o.meshes[0].faceCount, 12u);
    // The same distance as with the viewpoint at the end of the file: it must be scaled by the
    // mesh's factor although it stands before the mesh.
    EXPECT_EQ(o.viewpoints[0].viewDistance, 2252);

    // Chunks out of order: the face list before the vertex list is never found.
    std::vector<uint8_t> g = fixture::headerChunk(1, 1);
    fixture::putChunk(g, 19, fixture::faceChunkData(m));
    fixture::putChunk(g, 17, fixture::vertexChunkData(m));
    fixture::putChunk(g, 20, fixture::normalChunkData(m));
    fixture::putChunk(g, 32, fixture::viewpointChunkData(plainViewpoint));
    Object3D o2;
    // The search for chunk 19 goes on from the vertex list, and here the face list lies before
    // that point.
    EXPECT_THROW(loadObject3D(testPath, g, o2, 512), StartupError);
}

TEST(EngineLoader, FindChunkStopsAtTheEnd) {
    std::vector<uint8_t> f = fixture::headerChunk(1, 1);
    fixture::putChunk(f, 17, {1, 2, 3, 4});
    // The result is the offset of the chunk's id, not of its data: the header takes 8 + 8 bytes,
    // so chunk 17 starts at 16. A search that starts right on a chunk finds it, and the file's
    // size means not found.
    EXPECT_EQ(findChunk(f, 17, 0), 16u);
    EXPECT_EQ(findChunk(f, 17, 16), 16u);
    EXPECT_EQ(findChunk(f, 19, 0), f.size());
    // A length that runs past the end (or wraps) ends the search too.
    f[4] = 0xF8;
    // The length is now 0xFFFFFFF8. With the 8 bytes of id and length it makes 2^32, which is 0 in
    // 32 bits, so a wrapped sum would leave the search on the same chunk for ever.
    f[5] = f[6] = f[7] = 0xFF;
    EXPECT_EQ(findChunk(f, 17, 0), f.size());
    // Three bytes are too few for an id and a length, so nothing may be read there.
    EXPECT_EQ(findChunk(f, 17, f.size() - 3), f.size());
    EXPECT_EQ(findChunk({}, 17, 0), 0u);
}

TEST(EngineLoader, DamagedFilesAreReported) {
    const std::vector<uint8_t> good = fixture::objectFile({fixture::boxMesh({0, 0, 0}, {10, 4, 2})}, {plainViewpoint});
    // The unpatched file has to load, so that each fault below comes from its one change.
    ASSERT_NO_THROW(load(good));
    // Layout of `good`: header 0..15; chunk 17 at 16 (count at 24); chunk 19 at 124 (count at 132,
    // first face at 136); chunk 20 at 280 (length at 284); chunk 32 at 384 (length at 388).
    auto patch32 = [&](size_t at, uint32_t value) {
        // Works on a copy, so the cases do not add up; the value is stored low byte first, as the
        // file has it.
        std::vector<uint8_t> f = good;
        for (int i = 0; i < 4; ++i) f[at + i] = static_cast<uint8_t>(value >> (8 * i));
        return f;
    };
    auto withByte = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> f = good;
        f[at] = value;
        return f;
    };
    MeshData point;
    // Three corners on one point span 0 on every axis, so there is no half span to divide the size
    // by.
    point.positions.assign(3, {4, 4, 4});
    point.normals.assign(3, {0, 0, 1});
    point.faces = {{0, 1, 2}};
    MeshData empty;
    // Corners 4.2e9 apart on every axis: no 32-bit middle lies between them.
    MeshData vast = point;
    vast.positions = {{-2.1e9f, -2.1e9f, -2.1e9f}, {2.1e9f, 2.1e9f, 2.1e9f}, {0, 0, 0}};
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* fault;  // part of the message
    };
    // The wrapping vertex count 0x15555556 times 12 bytes is 2^32 + 8, which a 32-bit product
    // would take for 8 bytes and accept. 13 faces need 4 + 13 * 12 = 160 bytes where the chunk has
    // 148. Index 8 is the first one past the vertices 0 to 7. The huge header length ends the
    // chunk search at once, so it shows up as a missing vertex list.
    const Case cases[] = {
        {"empty file", {}, "too short"},
        {"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 14), "too short"},
        {"no mesh", withByte(13, 0), "no mesh"},
        {"no viewpoint", withByte(14, 0), "no viewpoint"},
        {"missing mesh", withByte(13, 2), "no vertex list chunk"},
        {"missing viewpoint", withByte(14, 2), "no viewpoint chunk"},
        {"file cut", std::vector<uint8_t>(good.begin(), good.end() - 10), "past the end"},
        {"vertex count too large", patch32(24, 1000), "need"},
        {"vertex count wraps", patch32(24, 0x15555556), "need"},
        {"face count too large", patch32(132, 13), "need"},
        {"face index", patch32(136, 8), "names vertex 8"},
        {"normal length", patch32(284, 84), "need"},
        {"viewpoint length", patch32(388, 28), "need"},
        {"header length", patch32(4, 0xFFFFFFF0), "no vertex list chunk"},
        {"all on one point", fixture::objectFile({point}, {plainViewpoint}), "no size"},
        {"a span past 32 bits", fixture::objectFile({vast}, {plainViewpoint}), "span more than 2147483647 units on y from -2100000000 to 2100000000"},
        {"mesh without vertices", fixture::objectFile({empty}, {plainViewpoint}), "no vertices"},
    };
    for (const Case& c : cases) {
        Object3D o;
        try {
            loadObject3D(testPath, c.bytes, o, 512);
            // Reached only when the loader returns normally; it records the failure and lets the
            // remaining cases run.
            ADD_FAILURE() << c.name << ": no error";
        } catch (const StartupError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(testPath), std::string::npos) << c.name << ": " << message;
            EXPECT_NE(message.find(c.fault), std::string::npos) << c.name << ": " << message;
        }
    }
}

TEST(EngineLoader, ShowObjectsLoad) {
    const char* names[] = {"cubi.3dr", "rimb.3dr", "fettu.3dr", "scena.3dr", "stella.3dr"};
    for (const char* name : names) {
        const std::filesystem::path path = std::filesystem::path(SEVENTY_DATA_DIR) / "dati" / name;
        // The skip leaves the whole test, so the names after a missing file are not tried either.
        if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " not generated";
        const std::string stored = std::string("dati\\") + name;
        Object3D o;
        ASSERT_NO_THROW(loadObject3D(path.string(), readWholeAsset(SEVENTY_DATA_DIR, stored.c_str(), object3DLargestFileBytes, "an object file"), o, 512)) << name;
        EXPECT_GE(o.viewpointCount, 1) << name;
        int32_t largest = 0;
        for (const SubObject& m : o.meshes)
            for (const Vertex& v : m.vertices) largest = std::max({largest, std::abs(v.x), std::abs(v.y), std::abs(v.z)});
        // The longest half span is scaled to 512, so no coordinate may pass it. The lower bound
        // leaves room for truncation but still catches an object that does not fill the size.
        EXPECT_LE(largest, 512) << name;
        EXPECT_GE(largest, 500) << name;
        if (std::string(name) == "cubi.3dr") {
            EXPECT_GE(o.meshCount, 4) << name;
        }
    }
}

TEST(EngineLoader, DamagedShowObjectEndsTheProgram) {
    // A data folder whose cubi.3dr names a vertex it does not have: the start-up reports the file
    // and the fault on stderr and ends with a non-zero status before any sound or picture.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "seventy-engine-damaged";
    // An existing folder is no error here, and opening with "wb" empties an old file, so leftovers
    // of an interrupted run do no harm.
    std::filesystem::create_directories(dir / "dati");
    std::vector<uint8_t> bytes = fixture::objectFile({fixture::boxMesh({0, 0, 0}, {10, 4, 2})}, {plainViewpoint});
    // Byte 136 is the low byte of that index, as in the layout given in DamagedFilesAreReported;
    // the box has only the vertices 0 to 7.
    bytes[136] = 99;  // first index of the first face
    {
        std::FILE* f = std::fopen((dir / "dati" / "cubi.3dr").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        // Closing writes out the buffered bytes, which must be on disk before the program starts
        // and reads them.
        std::fclose(f);
    }
    const programrun::RunResult run = programrun::runArguments({SEVENTY_BINARY, "--headless", "--data=" + dir.string()});
    EXPECT_NE(run.status, 0);
    const std::string& message = run.out;
    EXPECT_NE(message.find("cubi.3dr"), std::string::npos) << message;
    EXPECT_NE(message.find("names vertex 99"), std::string::npos) << message;
    // The checks after the run are EXPECTs, so the folder is removed even when one of them fails.
    std::filesystem::remove_all(dir);
}
