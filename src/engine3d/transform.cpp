// Rotates a mesh's working vertices (and, when environment-mapped, its normals) and moves them.
#include "engine3d/transform.h"

#include <algorithm>

#include "base/arith.h"
#include "driver/tables.h"

// Turns and shifts a mesh in place by rewriting its working vertices. The rotation builds one 3x3
// matrix from three sine and cosine pairs, then applies it to each position relative to the pivot
// and, for environment-mapped meshes, to the normals. Results accumulate from call to call,
// rounding included, so swapping a rotation and a translation generally changes where the mesh
// ends up.
void rotateSubObject(SubObject& mesh, int32_t a, int32_t b, int32_t c, int32_t pivotX,
                     int32_t pivotY, int32_t pivotZ, const int32_t* sineTable) {
    const int32_t sa = sineOf(sineTable, a), ca = cosineOf(sineTable, a);
    const int32_t sb = sineOf(sineTable, b), cb = cosineOf(sineTable, b);
    const int32_t sc = sineOf(sineTable, c), cc = cosineOf(sineTable, c);
    // Rz(a) x Ry(b) x Rx(c) in Q15, each product nested exactly as below.
    const int32_t m00 = mul15(ca, cb);
    const int32_t m01 = mul15(cc, sa) - mul15(sb, mul15(ca, sc));
    const int32_t m02 = mul15(sb, mul15(ca, cc)) + mul15(sa, sc);
    // With a = 256 (a quarter turn) and b = c = 0, m01 is about +1 and m10 about -1 in Q15, so an
    // offset (x, y) becomes roughly (y, -x).
    const int32_t m10 = -mul15(sa, cb);
    const int32_t m11 = mul15(sb, mul15(sa, sc)) + mul15(ca, cc);
    const int32_t m12 = mul15(ca, sc) - mul15(sb, mul15(sa, cc));
    const int32_t m20 = -sb;
    const int32_t m21 = -mul15(cb, sc);
    const int32_t m22 = mul15(cb, cc);

    // The smaller of the two counts keeps the loop inside the working copy, and an empty copy
    // makes the call a no-op.
    const size_t count = std::min<size_t>(mesh.vertexCount, mesh.workVertices.size());
    const bool turnNormals = mesh.envMapped == 1;
    for (size_t i = 0; i < count; ++i) {
        Vertex& v = mesh.workVertices[i];
        const int32_t dx = wrapAdd(v.x, -pivotX), dy = wrapAdd(v.y, -pivotY), dz = wrapAdd(v.z, -pivotZ);
        // Positions: plain 32-bit products, shifted back with an arithmetic shift.
        v.x = wrapAdd(wrapAdd(wrapAdd(wrapMul(m00, dx), wrapMul(m01, dy)), wrapMul(m02, dz)) >> 15, pivotX);
        // The three products are summed before the single shift, so a rotated offset must stay
        // within -65536..65535: 65536 * 32768 is already 2^31.
        v.y = wrapAdd(wrapAdd(wrapAdd(wrapMul(m10, dx), wrapMul(m11, dy)), wrapMul(m12, dz)) >> 15, pivotY);
        v.z = wrapAdd(wrapAdd(wrapAdd(wrapMul(m20, dx), wrapMul(m21, dy)), wrapMul(m22, dz)) >> 15, pivotZ);
        if (turnNormals) {
            // All three components are copied first because each output needs the old values.
            // Normals are directions, so the pivot plays no part.
            const int32_t nx = v.nx, ny = v.ny, nz = v.nz;
            v.nx = wrapAdd(wrapAdd(mul15(nx, m00), mul15(ny, m01)), mul15(nz, m02));
            v.ny = wrapAdd(wrapAdd(mul15(nx, m10), mul15(ny, m11)), mul15(nz, m12));
            v.nz = wrapAdd(wrapAdd(mul15(nx, m20), mul15(ny, m21)), mul15(nz, m22));
        }
    }
}

// Normals stay as they are, since moving a mesh does not change where its surfaces face.
void translateSubObject(SubObject& mesh, int32_t dx, int32_t dy, int32_t dz) {
    const size_t count = std::min<size_t>(mesh.vertexCount, mesh.workVertices.size());
    for (size_t i = 0; i < count; ++i) {
        Vertex& v = mesh.workVertices[i];
        v.x = wrapAdd(v.x, dx);
        v.y = wrapAdd(v.y, dy);
        v.z = wrapAdd(v.z, dz);
    }
}
