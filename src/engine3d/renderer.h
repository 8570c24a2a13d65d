// The object renderer: view transform, lighting, outline pass, near-plane clipping, projection.
#pragma once
#include <cstdint>

#include "engine3d/object3d.h"

// Draws every visible mesh of `object` from its first viewpoint into `frame` (Rgb565 pixels for
// render modes 0, 1 and 3, palette bytes for 2 and 4; 320 pixels a row), testing and writing the
// 64000-entry depth buffer of inverse depths. `sineTable` is the show's 1024-entry sine table.
// Neither the frame nor the depth buffer is cleared here. An object without a viewpoint draws
// nothing.
void renderObject(Object3D& object, void* frame, uint32_t* depthBuffer, const int32_t* sineTable);

// renderObject for an object whose meshes stay where they were loaded: each mesh's `vertices`
// are read in place of its working copy, which is neither read nor changed. The same frame as
// copying `vertices` into `workVertices` and calling renderObject, without the copy. The meshes
// whose bit is set in `movedMeshes` (mesh 0 the lowest bit; meshes from 32 on have none) are
// read from their working copy as renderObject reads them.
void renderObjectAtRest(Object3D& object, void* frame, uint32_t* depthBuffer, const int32_t* sineTable,
                        uint32_t movedMeshes = 0);

// The near-plane interpolation fraction: |after - before| / |before - far| in the sum of the
// absolute differences of viewX, viewY and viewZ, each sum truncated to an integer first.
float edgeFraction(const ProjectedVertex& far, const ProjectedVertex& before,
                   const ProjectedVertex& after);

// Moves corner `p`, nearer than depth 10, along the edge toward `q` (not nearer) onto the near
// plane: position and intensity by a Q15 fraction, u and v by edgeFraction, invDepth becomes
// (extent << 17) / 10.
void clipToNearPlane(ProjectedVertex& p, const ProjectedVertex& q, int32_t extent);

// The screen corner of a projected vertex: a focal length of 128 pixels, the vertical offset
// scaled by the Q15 `aspect` unless it is 0. `viewZ` must hold a depth of at least 1.
ScreenVertex projectCorner(const ProjectedVertex& p, int32_t screenCenterX, int32_t screenCenterY,
                           int32_t aspect);
