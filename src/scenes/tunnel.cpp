// The tunnel and its bubbles: the last scene.
#include "driver/show.h"
#include "platform/display.h"
#include "scenes/scenes.h"

void prepareTunnelScene(Show&) {}

bool runTunnelScene(Show& show) {
    pollShowStatus(show);
    tickCounter.store(0);
    show.tunnel.textureShift = 0;
    while (static_cast<uint32_t>(show.status.position) <= 15) {
        pollShowStatus(show);
        presentIndexedFrame(show.memory.indexedFrame());
        if (escapePressed()) return true;
    }
    return false;
}
