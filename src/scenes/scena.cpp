// The lit scena object with its moving coloured light, in hi-colour.
#include "driver/show.h"
#include "platform/display.h"
#include "scenes/scenes.h"

void prepareScenaScene(Show&) {}

bool runScenaScene(Show& show) {
    pollShowStatus(show);
    tickCounter.store(0);
    show.fettu.jumpLatch = 0;
    while (static_cast<uint32_t>(show.status.position) <= 11) {
        presentHiColorFrame(show.memory.hiColorFrame(), show.eightBitOnly);
        pollShowStatus(show);
        if (escapePressed()) return true;
    }
    return false;
}
