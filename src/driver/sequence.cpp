// Runs the title and the ten scenes in their fixed order, with the video mode of each hand-over.
#include "driver/sequence.h"

#include "driver/show.h"
#include "machine/display.h"
#include "hosts/platform.h"
#include "hosts/viewer.h"
#include "scenes/scenes.h"

void setGreyRamp(Pc& pc) {
    uint8_t ramp[64 * 3];
    for (int i = 0; i < 64; ++i) ramp[3 * i] = ramp[3 * i + 1] = ramp[3 * i + 2] = static_cast<uint8_t>(i);
    setPalette(pc, ramp, 64);
}

void pollShowStatus(Show& show) {
    pollMusicStatus(show.pc, show.playHandle, show.status);
    show.pc.musicStatus = show.status;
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
};

constexpr ChainScene chain[] = {
    {"title", {enterTitleScene, titleSceneHolds, stepTitleScene}, nullptr},
    {"picture cube", {enterCubeScene, cubeSceneHolds, stepCubeScene}, enterCube},
    {"rimb", {enterRimbScene, rimbSceneHolds, stepRimbScene}, enterMode13h},
    {"bar", {enterBarScene, barSceneHolds, stepBarScene}, nullptr},
    {"floor and ceiling", {enterPlanesScene, planesSceneHolds, stepPlanesScene}, nullptr},
    {"still picture", {enterStillScene, stillSceneHolds, stepStillScene}, nullptr},
    {"tube", {enterTubeScene, tubeSceneHolds, stepTubeScene}, nullptr},
    {"fettu", {enterFettuScene, fettuSceneHolds, stepFettuScene}, enterFettu},
    {"scena", {enterScenaScene, scenaSceneHolds, stepScenaScene}, nullptr},
    {"stella", {enterStellaScene, stellaSceneHolds, stepStellaScene}, enterMode13h},
    {"tunnel", {enterTunnelScene, tunnelSceneHolds, stepTunnelScene}, nullptr},
};
constexpr int chainLength = static_cast<int>(sizeof chain / sizeof chain[0]);

}  // namespace

bool runScene(Show& show, const SceneSteps& scene) {
    scene.enter(show);
    while (scene.holds(show)) {
        scene.step(show);
        if (escapePressed(show.pc)) return true;
    }
    return false;
}

void startSceneChain(Show& show) { show.chain = ChainState{}; }

bool stepSceneChain(Show& show) {
    ChainState& c = show.chain;
    while (!c.ended) {
        const ChainScene& scene = chain[c.scene];
        if (!c.entered) {
            if (scene.handOver) scene.handOver(show);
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
    startSceneChain(show);
    while (stepSceneChain(show)) {
    }
    return show.chain.escaped;
}
