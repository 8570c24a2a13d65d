// The renderer's per-face decisions shared with its inspection: the view-side rejection, the
// back-face test and the split of a face at the near plane.
#pragma once
#include <cstdint>
#include <utility>

#include "base/arith.h"
#include "engine3d/object3d.h"
#include "engine3d/renderer.h"

constexpr int32_t nearPlaneDepth = 10;
constexpr int32_t nearPlaneViewZ = nearPlaneDepth << 15;  // 327680

// A triangle wholly beyond one side of the view.
inline bool rejectedCorners(const ScreenVertex* s, int32_t viewWidth, int32_t viewHeight) {
    auto all = [&](auto test) { return test(s[0]) && test(s[1]) && test(s[2]); };
    return all([](const ScreenVertex& v) { return v.px < 0; }) ||
           all([&](const ScreenVertex& v) { return v.px >= viewWidth; }) ||
           all([](const ScreenVertex& v) { return v.py < 0; }) ||
           all([&](const ScreenVertex& v) { return v.py >= viewHeight; });
}

// The fillers' back-face test: the corners run clockwise on the screen.
inline bool frontFacing(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return wrapAdd(wrapMul(wrapAdd(x1, -x0), wrapAdd(y2, -y1)), -wrapMul(wrapAdd(x2, -x1), wrapAdd(y1, -y0))) > 0;
}

// A face with a corner nearer than the near plane: nothing when its farthest corner is too, one
// triangle when only its farthest corner lies beyond, else two. `emit` receives each triangle's
// three slots (before projection); `slot` holds the face's corners and is changed.
template <typename Emit>
void splitAtNearPlane(ProjectedVertex (&slot)[3], int32_t extent, Emit&& emit) {
    // Order by depth: a the nearest, b the farthest, c the middle corner.
    int a = 0, b = 2, c = 1;
    if (slot[1].viewZ < slot[0].viewZ) {
        a = 1;
        c = 0;
    }
    if (slot[2].viewZ < slot[a].viewZ) {
        b = a;
        a = 2;
    }
    if (slot[b].viewZ < slot[c].viewZ) std::swap(b, c);

    if (slot[b].viewZ < nearPlaneViewZ) return;
    if (slot[c].viewZ < nearPlaneViewZ) {
        clipToNearPlane(slot[a], slot[b], extent);
        clipToNearPlane(slot[c], slot[b], extent);
        emit(slot);
    } else {  // only the nearest corner lies before the near plane
        const ProjectedVertex keptA = slot[a], keptC = slot[c];
        clipToNearPlane(slot[a], slot[b], extent);
        const ProjectedVertex keptA1 = slot[a];
        emit(slot);
        slot[a] = keptA1;
        slot[c] = keptA;
        slot[b] = keptC;
        clipToNearPlane(slot[c], slot[b], extent);
        emit(slot);
    }
}
