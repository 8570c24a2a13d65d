// The ray-cast elliptic tube, in mode 13h.
#include "driver/show.h"
#include "platform/display.h"
#include "scenes/scenes.h"

bool runTubeScene(Show& show) {
    pollShowStatus(show);
    tickCounter.store(0);
    while (static_cast<uint32_t>(show.status.position) <= 7) {
        presentIndexedFrame(show.memory.indexedFrame());
        pollShowStatus(show);
        if (escapePressed()) return true;
    }
    return false;
}
