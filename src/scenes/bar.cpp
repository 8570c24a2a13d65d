// The sweeping grey bar, in mode 13h, moved by the tick counter.
#include <cstring>

#include "driver/show.h"
#include "platform/display.h"
#include "scenes/scenes.h"

bool runBarScene(Show& show) {
    std::memset(show.memory.indexedFrame(), 0, framePixels);
    copyToVgaMemory(show.memory.indexedFrame());
    tickCounter.store(0);
    while (static_cast<uint32_t>(show.status.position) <= 2) {
        waitForRetrace();
        presentIndexedFrame(show.memory.indexedFrame());
        pollShowStatus(show);
        if (escapePressed()) return true;
    }
    return false;
}
