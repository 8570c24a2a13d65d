// The inspection record: what the show's renderer and block mapper used for the frame it draws,
// kept for the viewer's x-ray views only while one is on.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/pixels.h"
#include "engine3d/object3d.h"
#include "procedural/mapper.h"

// A triangle the renderer handed to a filler (or left out as a back face), with the corners it
// used: after the near-plane split, in the renderer's slot order.
struct InspectedTriangle {
    ScreenVertex corners[3];
    bool front = false;    // runs clockwise on the screen: the filler draws it
    bool split = false;    // one of the triangles a near-plane cut made
    uint8_t texture = 0;   // index into FrameInspection::textures (noTexture: none)
};
constexpr uint8_t noTexture = 255;

// Where a face crosses the near plane, on the screen: the cut edge of a split face.
struct InspectedCut {
    int32_t x0, y0, x1, y1;
};

// A texture a filler or the mapper read: 256x256, one of the two pointers set.
struct InspectedTexture {
    const Rgb565* hiColor = nullptr;
    const uint8_t* indexed = nullptr;  // palette indices, shown through the DAC
};

struct FrameInspection {
    // The 3D objects drawn this frame (every renderObject call).
    std::vector<InspectedTriangle> triangles;
    std::vector<InspectedCut> cuts;
    std::vector<InspectedTexture> textures;
    int32_t viewWidth = 0, viewHeight = 0;
    const uint32_t* depthSource = nullptr;  // the depth buffer the renderer tested
    std::vector<uint32_t> depth;            // its 64000 entries when the frame was presented
    // The block mapper's last grid of the frame and the texture it sampled.
    bool mapped = false;
    std::array<GridPoint, mapGridPoints> grid{};
    const uint8_t* mapTexture = nullptr;
};

// The frame being drawn and the last one presented.
struct Inspection {
    FrameInspection drawing, shown;
    uint64_t presented = 0;  // frames sealed so far
};

// The inspection the show fills on this thread; nullptr (the default) while no view is on, and
// then the renderer and the mapper note nothing.
Inspection* activeInspection();
void setActiveInspection(Inspection* inspection);
// At each presented frame: the drawing record becomes the shown one (the depth buffer copied)
// and a new one begins.
void sealInspectedFrame(Inspection& inspection);

// The renderer's hooks after drawing a mesh of `object` (its first `vertexCount` projected
// vertices are valid): its triangles as the fillers received them and its texture; then the
// depth buffer it tested, in a view of viewWidth x viewHeight.
void noteRenderedMesh(FrameInspection& frame, const Object3D& object, const SubObject& mesh, size_t vertexCount,
                      int32_t viewWidth, int32_t viewHeight);
void noteDepthBuffer(FrameInspection& frame, const uint32_t* depthBuffer, int32_t viewWidth, int32_t viewHeight);
// The mapper's hook: the grid it interpolated and the texture it sampled.
void noteMappedFrame(FrameInspection& frame, const GridPoint* grid, const uint8_t* texture);
