// The fettu object with its drifting blobs and the emblem, in hi-colour.
#include "driver/show.h"
#include "platform/display.h"
#include "scenes/scenes.h"

void prepareFettuScene(Show&) {}

bool runFettuScene(Show& show) {
    pollShowStatus(show);
    tickCounter.store(0);
    show.fettu.jumpLatch = 0;
    while (static_cast<uint32_t>(show.status.position) <= 9) {
        presentHiColorFrame(show.memory.hiColorFrame(), show.eightBitOnly);
        pollShowStatus(show);
        if (escapePressed()) return true;
    }
    return false;
}
