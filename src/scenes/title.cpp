// The title picture: a 640x480 picture whose palette pulses with the rows until the song wraps.
#include <span>

#include "driver/assets.h"
#include "driver/show.h"
#include "machine/display.h"
#include "machine/host.h"
#include "scenes/scenes.h"
#include "scenes/title.h"

// Shows a full-screen picture and darkens its palette with the song's row until the song has
// looped once. Entry loads palette and picture; each step fades from the stored palette into the
// scratch buffer, so the fade never builds up. In 8-bit mode a text replaces all this.
void fadeTitlePalette(const uint8_t* palette, int32_t row, uint8_t* faded) {
    if (row < 32) {
        for (int i = 0; i < paletteBytes; ++i) faded[i] = palette[i];
        return;
    }
    // Row 40 gives 16: a component of 50 becomes 34, and one of 10 stops at 0 instead of wrapping
    // to 250.
    int32_t d = ((row - 32) * 64) >> 5;
    for (int i = 0; i < paletteBytes; ++i) {
        int32_t v = palette[i] - d;
        faded[i] = static_cast<uint8_t>(v < 0 ? 0 : v);
    }
}

const char eightBitTitleText[] =
    "Sorry, no image for you who haven't 640x480\n"
    "Use this time to think about buying some good videocard\n";

void enterTitleScene(Show& show) {
    MemoryBlocks& m = show.memory;
    if (show.eightBitOnly) {
        printText(show.pc, eightBitTitleText);
        return;
    }
    readAsset(show.dataDir, "dati\\head.raw",
              {std::span<uint8_t>(m.shownPalette, paletteBytes), std::span<uint8_t>(m.backBuffer, 307200)});
    // The mode comes first, since setting a VGA mode can reload the palette.
    vbeSetMode(show.pc, show.titleMode);
    setPalette(show.pc, m.shownPalette, 256);
    copyToFrameBuffer(show.pc, m.backBuffer, 307200);
    pollShowStatus(show);
    storeTickCounter(show.pc, 0);
}

bool titleSceneHolds(const Show& show) { return show.status.songLoopCount == 0; }

void stepTitleScene(Show& show) {
    MemoryBlocks& m = show.memory;
    if (!show.eightBitOnly) {
        fadeTitlePalette(m.shownPalette, show.status.row, m.scratchBuffer);
        setPalette(show.pc, m.scratchBuffer, 256);
    }
    pollShowStatus(show);
}
