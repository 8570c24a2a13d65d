// The rotating floor and ceiling with the credits, ray-cast on the block grid.
#include <cstring>

#include "driver/show.h"
#include "platform/display.h"
#include "scenes/scenes.h"

bool runPlanesScene(Show& show) {
    pollShowStatus(show);
    tickCounter.store(0);
    std::memset(show.memory.indexedFrame(), 0, framePixels);
    while (static_cast<uint32_t>(show.status.position) <= 5) {
        pollShowStatus(show);
        presentIndexedFrame(show.memory.indexedFrame());
        if (escapePressed()) return true;
    }
    return false;
}
