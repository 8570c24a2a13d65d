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

// The near-plane interpolation fraction: |after - before| / |before - far| in the sum of the
// absolute differences of viewX, viewY and viewZ, each sum truncated to an integer first.
float edgeFraction(const ProjectedVertex& far, const ProjectedVertex& before,
                   const ProjectedVertex& after);
