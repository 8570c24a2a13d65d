// Mesh transforms in model space: rotation about a pivot and translation of the working vertices.
#pragma once
#include <cstdint>

#include "engine3d/object3d.h"

// The Q15 product: the full 64-bit product shifted right arithmetically by 15, kept to 32 bits.
inline int32_t mul15(int32_t p, int32_t q) {
    return static_cast<int32_t>((static_cast<int64_t>(p) * static_cast<int64_t>(q)) >> 15);
}

// Rotates every working vertex of `mesh` about the pivot: first about x by c, then about y by b,
// then about z by a (angles in 1024ths of a turn). When envMapped is exactly 1 the normals turn
// too. `sineTable` is the show's 1024-entry sine table.
void rotateSubObject(SubObject& mesh, int32_t a, int32_t b, int32_t c, int32_t pivotX,
                     int32_t pivotY, int32_t pivotZ, const int32_t* sineTable);

// Adds the offset to the position of every working vertex of `mesh`.
void translateSubObject(SubObject& mesh, int32_t dx, int32_t dy, int32_t dz);
