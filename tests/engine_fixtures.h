// Small .3dr files and records built in memory for the 3D engine's tests.
#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "driver/tables.h"
#include "show_fixture.h"

namespace fixture {

struct MeshData {
    std::vector<std::array<float, 3>> positions;
    std::vector<std::array<float, 3>> normals;  // one per position
    std::vector<std::array<uint32_t, 3>> faces;
};

using ViewpointData = std::array<float, 8>;  // eye x y z, target x y z, roll, unused

inline void putU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void putF32(std::vector<uint8_t>& out, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    putU32(out, v);
}
inline void putChunk(std::vector<uint8_t>& out, uint32_t id, const std::vector<uint8_t>& data) {
    putU32(out, id);
    putU32(out, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
}

// The header chunk: id 1, eight data bytes; file bytes 13 and 14 hold the counts.
inline std::vector<uint8_t> headerChunk(uint8_t meshes, uint8_t viewpoints) {
    std::vector<uint8_t> out, data(8, 0);
    data[5] = meshes;
    data[6] = viewpoints;
    putChunk(out, 1, data);
    return out;
}

inline std::vector<uint8_t> vertexChunkData(const MeshData& m) {
    std::vector<uint8_t> d;
    putU32(d, static_cast<uint32_t>(m.positions.size()));
    for (auto& p : m.positions)
        for (float f : p) putF32(d, f);
    return d;
}
inline std::vector<uint8_t> faceChunkData(const MeshData& m) {
    std::vector<uint8_t> d;
    putU32(d, static_cast<uint32_t>(m.faces.size()));
    for (auto& f : m.faces)
        for (uint32_t i : f) putU32(d, i);
    return d;
}
inline std::vector<uint8_t> normalChunkData(const MeshData& m) {
    std::vector<uint8_t> d;
    for (auto& n : m.normals)
        for (float f : n) putF32(d, f);
    return d;
}
inline std::vector<uint8_t> viewpointChunkData(const ViewpointData& v) {
    std::vector<uint8_t> d;
    for (float f : v) putF32(d, f);
    return d;
}

// A well-formed file: header, then per mesh chunks 17, 19, 20, then the viewpoints.
inline std::vector<uint8_t> objectFile(const std::vector<MeshData>& meshes,
                                       const std::vector<ViewpointData>& viewpoints) {
    std::vector<uint8_t> out = headerChunk(static_cast<uint8_t>(meshes.size()),
                                           static_cast<uint8_t>(viewpoints.size()));
    for (const MeshData& m : meshes) {
        putChunk(out, 17, vertexChunkData(m));
        putChunk(out, 19, faceChunkData(m));
        putChunk(out, 20, normalChunkData(m));
    }
    for (const ViewpointData& v : viewpoints) putChunk(out, 32, viewpointChunkData(v));
    return out;
}

// An axis-aligned box from `low` to `high` with normals pointing out of its corners and the 12
// faces of its sides, wound alike.
inline MeshData boxMesh(std::array<float, 3> low, std::array<float, 3> high) {
    MeshData m;
    const float k = 0.57735026f;
    for (int i = 0; i < 8; ++i) {
        m.positions.push_back({(i & 1) ? high[0] : low[0], (i & 2) ? high[1] : low[1], (i & 4) ? high[2] : low[2]});
        m.normals.push_back({(i & 1) ? k : -k, (i & 2) ? k : -k, (i & 4) ? k : -k});
    }
    const uint32_t quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (auto& q : quads) {
        m.faces.push_back({q[0], q[1], q[2]});
        m.faces.push_back({q[0], q[2], q[3]});
    }
    return m;
}

}  // namespace fixture
