// Triangle meshes built by code, smooth vertex normals, and the writer of the .3dr chunk format.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct V3 {
    double x = 0, y = 0, z = 0;
};
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(V3 a, V3 b);
V3 cross(V3 a, V3 b);
double length(V3 a);
V3 normalise(V3 a);

struct Mesh {
    std::vector<V3> positions;
    std::vector<V3> normals;
    std::vector<std::array<uint32_t, 3>> faces;
};

// A grid surface: f(s, t) with s, t in 0..1 sampled at (cols + 1) x (rows + 1) points; a wrapped
// direction shares its first and last column (or row). Faces are wound so that the cross product
// (b - a) x (c - a) follows the surface's ds x dt orientation.
Mesh gridSurface(int cols, int rows, bool wrapS, bool wrapT, const std::function<V3(double, double)>& f);
// The six faces of the cube [-1, 1]^3 as grids of n x n, each point mapped by f (outward facing).
Mesh cubeSurface(int n, const std::function<V3(V3)>& f);
// Adds b's vertices and faces to a.
void append(Mesh& a, const Mesh& b);
// Moves every position (a rotation, shift or uniform scale) and recomputes the normals.
void transform(Mesh& m, const std::function<V3(V3)>& f);
// Area-weighted vertex normals, averaged over vertices that share a position (seams, poles).
void computeNormals(Mesh& m);
// Flips every face when the closed mesh's signed volume is negative, so faces show their outside.
void orientOutward(Mesh& m);

// One viewpoint: the eye, the point looked at, the roll (1024 per turn).
struct ViewSpec {
    V3 eye, target;
    float roll = 0;
};

// Appends a little-endian 32-bit word, or a 32-bit float's bits, as the .3dr format stores them.
void put32(std::vector<uint8_t>& out, uint32_t v);
void putFloat(std::vector<uint8_t>& out, float f);

// Encodes meshes and viewpoints as a .3dr file: a header chunk (mesh count at file byte 13,
// viewpoint count at byte 14), chunks 17, 19, 20 per mesh and one chunk 32 per viewpoint.
// Positions are written multiplied by `unitScale` (the loader truncates them to integers).
std::vector<uint8_t> encode3dr(const std::vector<Mesh>& meshes, const std::vector<ViewSpec>& views, double unitScale);

// The view distance the loader derives (size 512) for an eye at `distance` model units from the
// target, and the inverse: the model distance that loads as `loaded`.
double modelDistanceFor(const std::vector<Mesh>& meshes, double unitScale, double loaded);
