// The stella object before rotating rays, with the greetings, in mode 13h.
#include "driver/show.h"
#include "platform/display.h"
#include "scenes/scenes.h"

void prepareStellaScene(Show&) {}

bool runStellaScene(Show& show) {
    setPalette(show.memory.greetsPalette, 256);
    pollShowStatus(show);
    tickCounter.store(0);
    while (static_cast<uint32_t>(show.status.position) <= 13) {
        pollShowStatus(show);
        presentIndexedFrame(show.memory.indexedFrame());
        if (escapePressed()) return true;
    }
    return false;
}
