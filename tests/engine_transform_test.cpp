// Tests of the mesh transforms: fixed-point loss of the rotation, quarter turns, normals, moves.
#include <gtest/gtest.h>

#include "engine3d/transform.h"
#include "engine_fixtures.h"

namespace {

SubObject meshOf(std::vector<Vertex> vertices, uint8_t envMapped) {
    SubObject m;
    m.vertices = vertices;
    m.workVertices = vertices;
    m.vertexCount = static_cast<uint32_t>(vertices.size());
    m.envMapped = envMapped;
    return m;
}

}  // namespace

TEST(EngineTransform, Mul15) {
    EXPECT_EQ(mul15(32767, 32767), 32766);
    EXPECT_EQ(mul15(-32767, 32767), -32767);  // the shift rounds toward minus infinity
    EXPECT_EQ(mul15(32768, 32768), 32768);
    EXPECT_EQ(mul15(2000000000, 32768), 2000000000);  // the 64-bit product does not overflow
    EXPECT_EQ(mul15(-3276600, 1), -100);
}

TEST(EngineTransform, RotationCases) {
    const std::vector<int32_t> sine = fixture::sineTable();
    struct Case {
        int32_t a, b, c;
        Vertex in;
        int32_t pivot[3];
        int32_t out[3];
    };
    const Case cases[] = {
        // Zero angles: the diagonal is 32766, +512 loses one unit, -512 keeps its value.
        {0, 0, 0, {512, -512, 0, 0, 0, 0, 0, 0}, {0, 0, 0}, {511, -512, 0}},
        {0, 0, 0, {10, 20, 512, 0, 0, 0, 0, 0}, {10, 20, 0}, {10, 20, 511}},
        // Quarter turns about z, y and x: (100, 0, 0) goes to (0, -100, 0), and so on.
        {256, 0, 0, {100, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0}, {0, -100, 0}},
        {0, 256, 0, {100, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0}, {0, 0, -100}},
        {0, 0, 256, {0, 100, 0, 0, 0, 0, 0, 0}, {0, 0, 0}, {0, 0, -100}},
        // About a pivot: the offset turns, the pivot is added back.
        {256, 0, 0, {150, 50, 7, 0, 0, 0, 0, 0}, {50, 50, 7}, {50, -50, 7}},
        // Only the low ten bits of an angle count.
        {256 + 1024, 0, -2048, {100, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0}, {0, -100, 0}},
    };
    for (const Case& c : cases) {
        SubObject m = meshOf({c.in}, 0);
        rotateSubObject(m, c.a, c.b, c.c, c.pivot[0], c.pivot[1], c.pivot[2], sine.data());
        const Vertex& v = m.workVertices[0];
        SCOPED_TRACE(testing::Message() << "angles " << c.a << " " << c.b << " " << c.c);
        EXPECT_EQ(v.x, c.out[0]);
        EXPECT_EQ(v.y, c.out[1]);
        EXPECT_EQ(v.z, c.out[2]);
        EXPECT_EQ(m.vertices[0].x, c.in.x);  // the loaded pose stays
    }
}

TEST(EngineTransform, RepeatedRotationDrifts) {
    const std::vector<int32_t> sine = fixture::sineTable();
    SubObject m = meshOf({{512, 0, 0, 0, 0, 0, 0, 0}, {-512, 0, 0, 0, 0, 0, 0, 0}}, 0);
    for (int i = 0; i < 3; ++i) rotateSubObject(m, 0, 0, 0, 0, 0, 0, sine.data());
    EXPECT_EQ(m.workVertices[0].x, 509);
    EXPECT_EQ(m.workVertices[1].x, -512);
}

TEST(EngineTransform, NormalsTurnOnlyWhenEnvMappedIsOne) {
    const std::vector<int32_t> sine = fixture::sineTable();
    const Vertex start{100, 0, 0, 32768, 0, 0, 3, 4};
    for (uint8_t flag : {uint8_t{0}, uint8_t{1}, uint8_t{2}}) {
        SubObject m = meshOf({start}, flag);
        rotateSubObject(m, 256, 0, 0, 0, 0, 0, sine.data());
        const Vertex& v = m.workVertices[0];
        EXPECT_EQ(v.y, -100) << int(flag);
        if (flag == 1) {
            EXPECT_EQ(v.nx, 0);
            EXPECT_EQ(v.ny, -32766);  // mul15(32768, -32766): not renormalised
        } else {
            EXPECT_EQ(v.nx, 32768) << int(flag);
            EXPECT_EQ(v.ny, 0) << int(flag);
        }
        EXPECT_EQ(v.u, 3);
        EXPECT_EQ(v.v, 4);
    }
}

TEST(EngineTransform, TranslateAndEmptyMeshes) {
    const std::vector<int32_t> sine = fixture::sineTable();
    SubObject m = meshOf({{1, 2, 3, 9, 9, 9, 0, 0}, {-5, 0, 5, 0, 0, 0, 0, 0}}, 1);
    translateSubObject(m, 10, -20, 511);
    EXPECT_EQ(m.workVertices[0].x, 11);
    EXPECT_EQ(m.workVertices[0].y, -18);
    EXPECT_EQ(m.workVertices[1].z, 516);
    EXPECT_EQ(m.workVertices[0].nx, 9);

    // vertexCount bounds the work even when the arrays are longer; 0 touches nothing.
    m.vertexCount = 0;
    const std::vector<Vertex> before = m.workVertices;
    rotateSubObject(m, 100, 200, 300, 0, 0, 0, sine.data());
    translateSubObject(m, 1, 1, 1);
    EXPECT_EQ(std::memcmp(before.data(), m.workVertices.data(), before.size() * sizeof(Vertex)), 0);
}
