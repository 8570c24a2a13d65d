// The still picture: sdru.raw shown once, held until row 16 of position 6.
#include "driver/show.h"
#include "machine/display.h"
#include "scenes/scenes.h"

void enterStillScene(Show& show) {
    pollShowStatus(show);
    // Palette first, then the picture; the back buffer keeps the last frame of the planes.
    setPalette(show.pc, show.memory.stillPicture, 256);
    copyToVgaMemory(show.pc, show.memory.stillPicture + paletteBytes);
}

bool stillSceneHolds(const Show& show) { return static_cast<uint32_t>(show.status.position) <= 6 && static_cast<uint32_t>(show.status.row) < 16; }

void stepStillScene(Show& show) {
    pollShowStatus(show);
}
