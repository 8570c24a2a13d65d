// Runs the title and the ten scenes in their fixed order, with the video mode of each hand-over.
#include "driver/sequence.h"

#include "driver/show.h"
#include "platform/display.h"
#include "platform/platform.h"
#include "platform/viewer.h"
#include "scenes/scenes.h"

void setGreyRamp(Pc& pc) {
    uint8_t ramp[64 * 3];
    for (int i = 0; i < 64; ++i) ramp[3 * i] = ramp[3 * i + 1] = ramp[3 * i + 2] = static_cast<uint8_t>(i);
    setPalette(pc, ramp, 64);
}

void pollShowStatus(Show& show) {
    pollMusicStatus(show.pc, show.playHandle, show.status);
    viewerNoteStatus(show.status);  // the window's overlay shows what the show saw last
}

namespace {

// From a VBE mode to mode 13h (the 8-bit scenes); nothing changes with eightBitOnly.
void enterMode13h(Show& show) {
    if (show.eightBitOnly) return;
    vbeReleaseFrameBuffer(show.pc);
    setMode13h(show.pc);
}

// Picture cube: the hi-colour mode, or with eightBitOnly mode 13h and the grey ramp.
void enterCube(Show& show) {
    if (show.eightBitOnly) {
        setMode13h(show.pc);
        setGreyRamp(show.pc);
    } else {
        vbeReleaseFrameBuffer(show.pc);
        vbeSetMode(show.pc, show.hiColorMode);
    }
}

// fettu: back to hi-colour from mode 13h (no frame buffer is mapped there).
void enterFettu(Show& show) {
    if (show.eightBitOnly)
        setGreyRamp(show.pc);
    else
        vbeSetMode(show.pc, show.hiColorMode);
}

struct ChainScene {
    const char* name;
    bool (*run)(Show&);
    void (*handOver)(Show&);  // the mode change on the way in from the scene before
    bool hiColor;                   // shown in the hi-colour mode (grey in mode 13h with -m)
};

constexpr ChainScene chain[] = {
    {"title", runTitleScene, nullptr, false},
    {"picture cube", runCubeScene, enterCube, true},
    {"rimb", runRimbScene, enterMode13h, false},
    {"bar", runBarScene, nullptr, false},
    {"floor and ceiling", runPlanesScene, nullptr, false},
    {"still picture", runStillScene, nullptr, false},
    {"tube", runTubeScene, nullptr, false},
    {"fettu", runFettuScene, enterFettu, true},
    {"scena", runScenaScene, nullptr, true},
    {"stella", runStellaScene, enterMode13h, false},
    {"tunnel", runTunnelScene, nullptr, false},
};
constexpr int chainLength = static_cast<int>(sizeof chain / sizeof chain[0]);

// --start: a scene entered first gets its display mode directly (no mode was set before).
void enterDirectly(Show& show, const ChainScene& scene) {
    if (show.eightBitOnly) {
        setMode13h(show.pc);
        if (scene.hiColor) setGreyRamp(show.pc);
    } else if (scene.hiColor) {
        vbeSetMode(show.pc, show.hiColorMode);
    } else {
        setMode13h(show.pc);
    }
}

}  // namespace

int firstSceneForOrder(int order) {
    // The scene that plays at each order position 0..15 (position 2 belongs to rimb, before the bar).
    static constexpr int byOrder[16] = {1, 1, 2, 4, 4, 4, 5, 6, 7, 7, 8, 8, 9, 9, 10, 10};
    return order >= 0 && order < 16 ? byOrder[order] : 0;
}

const char* chainSceneName(int index) { return index >= 0 && index < chainLength ? chain[index].name : ""; }

bool runSceneChain(Show& show) {
    const int first = firstSceneForOrder(platformOptions(show.pc).startOrder);
    for (int i = first; i < chainLength; ++i) {
        if (i == first && i > 0)
            enterDirectly(show, chain[i]);
        else if (chain[i].handOver)
            chain[i].handOver(show);
        viewerNoteScene(chain[i].name);
        if (chain[i].run(show)) return true;
    }
    return false;
}
