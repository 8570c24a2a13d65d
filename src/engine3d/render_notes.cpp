// The renderer's notes for the x-ray views: each mesh's triangles as the fillers received them.
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine3d/face_split.h"
#include "engine3d/renderer.h"
#include "study/frame_record.h"

namespace {

// Finds the mesh's texture in the frame's list, or appends it, so that triangles can refer to it
// by a one-byte index. Render modes 3 and 4 use no texture and get noTexture.
uint8_t textureIndex(FrameInspection& frame, const Object3D& object, const SubObject& mesh) {
    InspectedTexture wanted;
    if (object.renderMode == 0 || object.renderMode == 1) wanted.hiColor = mesh.texture16;
    if (object.renderMode == 2) wanted.indexed = mesh.texture8;
    if (!wanted.hiColor && !wanted.indexed) return noTexture;
    for (size_t i = 0; i < frame.textures.size(); ++i)
        if (frame.textures[i].hiColor == wanted.hiColor && frame.textures[i].indexed == wanted.indexed)
            return static_cast<uint8_t>(i);
    // Indices must stay below noTexture, which is reserved for "none". Once the list is full,
    // triangles with a further texture are noted without one.
    if (frame.textures.size() >= noTexture) return noTexture;
    frame.textures.push_back(wanted);
    return static_cast<uint8_t>(frame.textures.size() - 1);
}

bool faceFits(const Face& f, size_t vertices) { return f.a < vertices && f.b < vertices && f.c < vertices; }

}  // namespace

// Repeats the main pass's projection and near-plane split on projVertices, so it must run after
// the vertex pass and before that array changes.
void noteRenderedMesh(FrameInspection& frame, const Object3D& object, const SubObject& mesh, size_t vertexCount,
                      int32_t viewWidth, int32_t viewHeight) {
    const size_t count = std::min(vertexCount, mesh.projVertices.size());
    const size_t faces = std::min(static_cast<size_t>(mesh.faceCount), mesh.faces.size());
    const uint8_t texture = textureIndex(frame, object, mesh);
    const ProjectedVertex* projected = mesh.projVertices.data();
    // Returns whether the triangle was recorded. Back faces are kept and marked by `front`,
    // although the fillers do not draw them.
    auto note = [&](const ScreenVertex* s, bool split) {
        if (rejectedCorners(s, viewWidth, viewHeight)) return false;
        InspectedTriangle& t = frame.triangles.emplace_back();
        t.corners[0] = s[0];
        t.corners[1] = s[1];
        t.corners[2] = s[2];
        t.front = frontFacing(s[0].px, s[0].py, s[1].px, s[1].py, s[2].px, s[2].py);
        t.split = split;
        t.texture = texture;
        return true;
    };
    auto corner = [&](const ProjectedVertex& p) {
        return projectCorner(p, object.screenCenterX, object.screenCenterY, object.aspect);
    };
    // Each vertex at the near plane or beyond projected once, as the renderer does.
    thread_local std::vector<ScreenVertex> corners;
    corners.resize(count);
    // Entries of nearer vertices are left unset and may hold values from an earlier mesh. The
    // depth test on all three corners below keeps them from being read.
    for (size_t j = 0; j < count; ++j)
        if (projected[j].viewZ >= nearPlaneViewZ) corners[j] = corner(projected[j]);
    for (size_t i = 0; i < faces; ++i) {
        const Face f = mesh.faces[i];
        if (!faceFits(f, count)) continue;
        ProjectedVertex slot[3] = {projected[f.a], projected[f.b], projected[f.c]};
        if (slot[0].viewZ >= nearPlaneViewZ && slot[1].viewZ >= nearPlaneViewZ && slot[2].viewZ >= nearPlaneViewZ) {
            const ScreenVertex s[3] = {corners[f.a], corners[f.b], corners[f.c]};
            note(s, false);
            continue;
        }
        // The points the cut put on the near plane, in the order met (at most two differ).
        ScreenVertex onPlane[2];
        int found = 0;
        bool seen = false;  // a triangle of the cut lies in the view
        splitAtNearPlane(slot, object.extent, [&](const ProjectedVertex* slots) {
            ScreenVertex s[3];
            for (int k = 0; k < 3; ++k) {
                s[k] = corner(slots[k]);
                // Clipping sets viewZ to exactly this value, so equality finds the cut points.
                // Triangles from one split can share a cut point, so a repeat of the first pixel
                // position is ignored.
                if (slots[k].viewZ != nearPlaneViewZ || found == 2) continue;
                if (found == 1 && onPlane[0].px == s[k].px && onPlane[0].py == s[k].py) continue;
                onPlane[found++] = s[k];
            }
            // note() stands first because `seen || note(...)` would stop recording triangles after
            // the first one accepted.
            seen = note(s, true) || seen;
        });
        // A line needs two distinct ends; a cut that falls on one pixel adds none.
        if (found == 2 && seen) frame.cuts.push_back({onPlane[0].px, onPlane[0].py, onPlane[1].px, onPlane[1].py});
    }
}

void noteDepthBuffer(FrameInspection& frame, const uint32_t* depthBuffer, int32_t viewWidth, int32_t viewHeight) {
    // No depths are read here. The frame gets the pointer and the view's size, so the buffer must
    // still exist when the depths are looked up.
    frame.depthSource = depthBuffer;
    frame.viewWidth = viewWidth;
    frame.viewHeight = viewHeight;
}
