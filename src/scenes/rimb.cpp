// The bouncing object over its magnified mosaic, in mode 13h.
#include "driver/show.h"
#include "platform/display.h"
#include "scenes/scenes.h"

void prepareRimbScene(Show&) {}

bool runRimbScene(Show& show) {
    pollShowStatus(show);
    tickCounter.store(0);
    while (static_cast<uint32_t>(show.status.position) <= 2 && static_cast<uint32_t>(show.status.row) < 60) {
        presentIndexedFrame(show.memory.indexedFrame());
        pollShowStatus(show);
        if (escapePressed()) return true;
    }
    return false;
}
