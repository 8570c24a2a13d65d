// The inspection record's switch, the mapper's notes and the sealing of each presented frame.
#include "study/frame_record.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// The host's inspection for the machine that runs on this thread: a machine on another thread
// never sees it. Not part of the emulated machine: a probe of the viewer's.
thread_local Inspection* active = nullptr;

constexpr size_t depthEntries = 64000;

void clearFrame(FrameInspection& frame) {
    frame.triangles.clear();
    frame.cuts.clear();
    frame.textures.clear();
    frame.viewWidth = frame.viewHeight = 0;
    frame.depthSource = nullptr;
    frame.mapped = false;
    frame.mapTexture = nullptr;
}

}  // namespace

Inspection* activeInspection() { return active; }
void setActiveInspection(Inspection* inspection) { active = inspection; }

void sealInspectedFrame(Inspection& inspection) {
    FrameInspection& drawing = inspection.drawing;
    if (drawing.depthSource) {
        drawing.depth.resize(depthEntries);
        std::memcpy(drawing.depth.data(), drawing.depthSource, depthEntries * sizeof(uint32_t));
    } else {
        drawing.depth.clear();
    }
    std::swap(inspection.shown, drawing);
    clearFrame(drawing);
    ++inspection.presented;
}

void noteMappedFrame(FrameInspection& frame, const GridPoint* grid, const uint8_t* texture) {
    frame.mapped = true;
    std::copy(grid, grid + mapGridPoints, frame.grid.begin());
    frame.mapTexture = texture;
}
