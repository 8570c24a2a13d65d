// Runs the title and the ten scenes in their fixed order, with the video mode of each hand-over.
#include "driver/sequence.h"

#include "driver/show.h"
#include "platform/display.h"
#include "scenes/scenes.h"

void setGreyRamp() {
    uint8_t ramp[64 * 3];
    for (int i = 0; i < 64; ++i) ramp[3 * i] = ramp[3 * i + 1] = ramp[3 * i + 2] = static_cast<uint8_t>(i);
    setPalette(ramp, 64);
}

void pollShowStatus(Show& show) { pollMusicStatus(show.playHandle, show.status); }

namespace {

// From a VBE mode to mode 13h (the 8-bit scenes); nothing changes with eightBitOnly.
void enterMode13h(const Show& show) {
    if (show.eightBitOnly) return;
    vbeReleaseFrameBuffer();
    setMode13h();
}

}  // namespace

bool runSceneChain(Show& show) {
    if (runTitleScene(show)) return true;
    // Picture cube: the hi-colour mode, or with eightBitOnly mode 13h and the grey ramp.
    if (show.eightBitOnly) {
        setMode13h();
        setGreyRamp();
    } else {
        vbeReleaseFrameBuffer();
        vbeSetMode(show.hiColorMode);
    }
    if (runCubeScene(show)) return true;
    enterMode13h(show);
    if (runRimbScene(show)) return true;
    if (runBarScene(show)) return true;
    if (runPlanesScene(show)) return true;
    if (runStillScene(show)) return true;
    if (runTubeScene(show)) return true;
    // fettu: back to hi-colour from mode 13h (no frame buffer is mapped there).
    if (show.eightBitOnly)
        setGreyRamp();
    else
        vbeSetMode(show.hiColorMode);
    if (runFettuScene(show)) return true;
    if (runScenaScene(show)) return true;
    enterMode13h(show);
    if (runStellaScene(show)) return true;
    return runTunnelScene(show);
}
