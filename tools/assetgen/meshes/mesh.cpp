// Triangle meshes built by code, smooth vertex normals, and the writer of the .3dr chunk format.
#include "meshes/mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <stdexcept>
#include <tuple>

#include "base/arith.h"

// Builds meshes as three parallel stores: positions, one normal per position, and faces holding
// position indices. A grid sampler makes the points and faces, other builders map or join such
// grids, and normals stay placeholders until they are computed from the finished faces. Winding
// has to be settled before that step, because a normal takes its direction from the corner order.
// The encoder then scales positions and writes each mesh as chunks, while the distance helper
// repeats the loader's integer truncation so that viewpoints match what will be loaded.
double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double length(V3 a) { return std::sqrt(dot(a, a)); }
// A zero vector has no direction, so it becomes +z instead of dividing by zero; vertices whose
// face normals cancel end up with this too.
V3 normalise(V3 a) {
    double l = length(a);
    return l > 0 ? a * (1.0 / l) : V3{0, 0, 1};
}

Mesh gridSurface(int cols, int rows, bool wrapS, bool wrapT, const std::function<V3(double, double)>& f) {
    Mesh m;
    // A wrapped direction stores no closing column or row: cols = 56 gives 56 points per row when
    // wrapped and 57 when not.
    int ns = wrapS ? cols : cols + 1, nt = wrapT ? rows : rows + 1;
    for (int j = 0; j < nt; ++j)
        for (int i = 0; i < ns; ++i)
            m.positions.push_back(f(static_cast<double>(i) / cols, static_cast<double>(j) / rows));
    // The modulo sends column cols back to column 0, and j * ns + i relies on the row-by-row order
    // in which the points were pushed.
    auto index = [&](int i, int j) {
        if (wrapS) i %= cols;
        if (wrapT) j %= rows;
        return static_cast<uint32_t>(j * ns + i);
    };
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < cols; ++i) {
            // Triangles are dropped only when indices coincide, as with a single wrapped column.
            // Distinct points at one place, as at a pole, keep their zero-area triangle, whose
            // cross product adds nothing to the normals.
            uint32_t a = index(i, j), b = index(i + 1, j), c = index(i + 1, j + 1), d = index(i, j + 1);
            // (b - a) runs along s, (d - a) along t: a, b, c and a, c, d follow ds x dt.
            if (a != b && b != c && a != c) m.faces.push_back({a, b, c});
            if (a != c && c != d && a != d) m.faces.push_back({a, c, d});
        }
    // Placeholders that keep normals as long as positions until computeNormals replaces them.
    m.normals.assign(m.positions.size(), V3{0, 0, 1});
    return m;
}

Mesh cubeSurface(int n, const std::function<V3(V3)>& f) {
    Mesh all;
    // Each face: origin corner and two edge directions whose cross product points outward.
    const V3 faces[6][3] = {
        {{1, -1, -1}, {0, 2, 0}, {0, 0, 2}},   {{-1, 1, -1}, {0, -2, 0}, {0, 0, 2}},
        {{1, 1, -1}, {-2, 0, 0}, {0, 0, 2}},   {{-1, -1, -1}, {2, 0, 0}, {0, 0, 2}},
        {{-1, -1, 1}, {2, 0, 0}, {0, 2, 0}},   {{-1, 1, -1}, {2, 0, 0}, {0, -2, 0}},
    };
    for (const auto& face : faces) {
        V3 o = face[0], ds = face[1], dt = face[2];
        // Each face gets its own (n + 1) x (n + 1) points, so cube edges hold duplicates that
        // computeNormals later smooths together by position.
        Mesh m = gridSurface(n, n, false, false, [&](double s, double t) { return f(o + ds * s + dt * t); });
        append(all, m);
    }
    return all;
}

void append(Mesh& a, const Mesh& b) {
    // Taken before the insert, since b's indices shift by a's old vertex count: with 10 vertices
    // in a, face {0, 1, 2} becomes {10, 11, 12}.
    uint32_t base = static_cast<uint32_t>(a.positions.size());
    a.positions.insert(a.positions.end(), b.positions.begin(), b.positions.end());
    a.normals.insert(a.normals.end(), b.normals.begin(), b.normals.end());
    for (auto f : b.faces) a.faces.push_back({f[0] + base, f[1] + base, f[2] + base});
}

// Faces keep their corner order, so f must not mirror the mesh, or the recomputed normals would
// point inward.
void transform(Mesh& m, const std::function<V3(V3)>& f) {
    for (V3& p : m.positions) p = f(p);
    computeNormals(m);
}

void computeNormals(Mesh& m) {
    std::vector<V3> acc(m.positions.size());
    for (auto f : m.faces) {
        // The cross product is left unnormalised: its length is twice the triangle's area, which
        // gives larger faces more weight in the sum.
        V3 n = cross(m.positions[f[1]] - m.positions[f[0]], m.positions[f[2]] - m.positions[f[0]]);
        for (uint32_t k : f) acc[k] = acc[k] + n;
    }
    // Vertices at the same place (seams, poles, cube edges) share one averaged normal.
    std::map<std::tuple<long long, long long, long long>, V3> shared;
    // Positions are compared in steps of a millionth, because the two sides of a seam come from
    // different angles and may differ in their last bits.
    auto key = [](V3 p) {
        return std::make_tuple(truncToInt32(std::round(p.x * 1e6)), truncToInt32(std::round(p.y * 1e6)), truncToInt32(std::round(p.z * 1e6)));
    };
    for (size_t i = 0; i < m.positions.size(); ++i) {
        V3& s = shared[key(m.positions[i])];
        s = s + acc[i];
    }
    m.normals.resize(m.positions.size());
    // Needs a second pass, as a shared sum is complete only after every vertex has been added.
    for (size_t i = 0; i < m.positions.size(); ++i) m.normals[i] = normalise(shared[key(m.positions[i])]);
}

void orientOutward(Mesh& m) {
    double volume = 0;
    // Sums six times the signed volume of the tetrahedra between the origin and each face. Only
    // the sign matters, and for a closed mesh it does not depend on where the origin lies.
    // Existing normals are left as they were.
    for (auto f : m.faces)
        volume += dot(m.positions[f[0]], cross(m.positions[f[1]], m.positions[f[2]]));
    if (volume < 0)
        for (auto& f : m.faces) std::swap(f[1], f[2]);
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void putFloat(std::vector<uint8_t>& out, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    put32(out, bits);
}

namespace {

// Half of the largest axis span after truncation, as the loader computes it.
double loaderHalfExtent(const std::vector<Mesh>& meshes, double unitScale) {
    double half = 0;
    for (int axis = 0; axis < 3; ++axis) {
        long long lo = 0, hi = 0;
        bool first = true;
        for (const Mesh& m : meshes)
            for (V3 p : m.positions) {
                double c = axis == 0 ? p.x : (axis == 1 ? p.y : p.z);
                // Goes through float first, as encode3dr does, so that truncation sees the same
                // value that is written to the file.
                long long v = truncToInt32(static_cast<float>(c * unitScale));
                if (first) lo = hi = v, first = false;
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        // The middle rounds down, so an odd span yields the larger half: lo = -3 and hi = 4 give
        // middle 0 and half 4.
        long long middle = lo + ((hi - lo) >> 1);
        half = std::max(half, static_cast<double>(hi - middle));
    }
    return half;
}

}  // namespace

double modelDistanceFor(const std::vector<Mesh>& meshes, double unitScale, double loaded) {
    double half = loaderHalfExtent(meshes, unitScale);
    // With a half extent of 10000 at unitScale 10000, a loaded distance of 1024 gives 2 model
    // units.
    return loaded * half / 512.0 / unitScale;
}

std::vector<uint8_t> encode3dr(const std::vector<Mesh>& meshes, const std::vector<ViewSpec>& views, double unitScale) {
    // Each count is stored in a single byte of the header.
    if (meshes.size() > 255 || views.size() > 255) throw std::runtime_error("too many meshes or viewpoints for a .3dr file");
    std::vector<uint8_t> out;
    // Header chunk, id 1: "S70", format 1, then (at file bytes 13 and 14) the two counts.
    put32(out, 1);
    // A chunk's length leaves out its own 8 bytes of id and length, so this payload starts at file
    // byte 8.
    put32(out, 8);
    for (char c : {'S', '7', '0'}) out.push_back(static_cast<uint8_t>(c));
    out.push_back(1);
    out.push_back(0);
    out.push_back(static_cast<uint8_t>(meshes.size()));
    out.push_back(static_cast<uint8_t>(views.size()));
    out.push_back(0);
    for (const Mesh& m : meshes) {
        auto n = static_cast<uint32_t>(m.positions.size());
        auto f = static_cast<uint32_t>(m.faces.size());
        put32(out, 17);
        // The count word plus three floats per vertex: 100 vertices give 1204 bytes.
        put32(out, 4 + 12 * n);
        put32(out, n);
        for (V3 p : m.positions) {
            putFloat(out, static_cast<float>(p.x * unitScale));
            putFloat(out, static_cast<float>(p.y * unitScale));
            putFloat(out, static_cast<float>(p.z * unitScale));
        }
        put32(out, 19);
        put32(out, 4 + 12 * f);
        put32(out, f);
        for (auto face : m.faces)
            for (uint32_t k : face) {
                if (k >= n) throw std::runtime_error("face refers to a missing vertex");
                put32(out, k);
            }
        put32(out, 20);
        // This chunk carries no count of its own, and its length comes from the positions, so
        // normals must hold exactly one entry per position.
        put32(out, 12 * n);
        for (V3 nv : m.normals) {
            V3 u = normalise(nv);
            putFloat(out, static_cast<float>(u.x));
            putFloat(out, static_cast<float>(u.y));
            putFloat(out, static_cast<float>(u.z));
        }
    }
    for (const ViewSpec& v : views) {
        put32(out, 32);
        // The length in bytes, equal to the id by coincidence: two points of three floats, the
        // roll and a closing zero make eight floats.
        put32(out, 32);
        for (V3 p : {v.eye, v.target}) {
            putFloat(out, static_cast<float>(p.x * unitScale));
            putFloat(out, static_cast<float>(p.y * unitScale));
            putFloat(out, static_cast<float>(p.z * unitScale));
        }
        putFloat(out, v.roll);
        putFloat(out, 0.0f);
    }
    return out;
}
