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
    SceneSteps steps;
    void (*handOver)(Show&);  // the mode change on the way in from the scene before
    bool hiColor;             // shown in the hi-colour mode (grey in mode 13h with -m)
};

constexpr ChainScene chain[] = {
    {"title", {enterTitleScene, titleSceneHolds, stepTitleScene}, nullptr, false},
    {"picture cube", {enterCubeScene, cubeSceneHolds, stepCubeScene}, enterCube, true},
    {"rimb", {enterRimbScene, rimbSceneHolds, stepRimbScene}, enterMode13h, false},
    {"bar", {enterBarScene, barSceneHolds, stepBarScene}, nullptr, false},
    {"floor and ceiling", {enterPlanesScene, planesSceneHolds, stepPlanesScene}, nullptr, false},
    {"still picture", {enterStillScene, stillSceneHolds, stepStillScene}, nullptr, false},
    {"tube", {enterTubeScene, tubeSceneHolds, stepTubeScene}, nullptr, false},
    {"fettu", {enterFettuScene, fettuSceneHolds, stepFettuScene}, enterFettu, true},
    {"scena", {enterScenaScene, scenaSceneHolds, stepScenaScene}, nullptr, true},
    {"stella", {enterStellaScene, stellaSceneHolds, stepStellaScene}, enterMode13h, false},
    {"tunnel", {enterTunnelScene, tunnelSceneHolds, stepTunnelScene}, nullptr, false},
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

bool runScene(Show& show, const SceneSteps& scene) {
    scene.enter(show);
    while (scene.holds(show)) {
        scene.step(show);
        if (escapePressed(show.pc)) return true;
    }
    return false;
}

void startSceneChain(Show& show, int firstScene) {
    show.chain = ChainState{};
    show.chain.first = show.chain.scene = firstScene >= 0 && firstScene < chainLength ? firstScene : 0;
}

bool stepSceneChain(Show& show) {
    ChainState& c = show.chain;
    while (!c.ended) {
        const ChainScene& scene = chain[c.scene];
        if (!c.entered) {
            if (c.scene == c.first && c.scene > 0)
                enterDirectly(show, scene);
            else if (scene.handOver)
                scene.handOver(show);
            viewerNoteScene(scene.name);
            scene.steps.enter(show);
            c.entered = true;
        }
        if (scene.steps.holds(show)) {
            scene.steps.step(show);
            if (escapePressed(show.pc)) c.ended = c.escaped = true;
            return !c.ended;
        }
        // A scene whose condition fails gives way to the next one within the same step.
        c.entered = false;
        if (++c.scene >= chainLength) c.ended = true;
    }
    return false;
}

bool runSceneChain(Show& show) {
    startSceneChain(show, firstSceneForOrder(platformOptions(show.pc).startOrder));
    while (stepSceneChain(show)) {
    }
    return show.chain.escaped;
}
