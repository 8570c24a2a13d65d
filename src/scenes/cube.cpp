// The picture cube: four pictures whose red windows show a turning environment-mapped mesh.
#include "driver/show.h"
#include "platform/display.h"
#include "scenes/scenes.h"

void prepareCubeScene(Show&) {}

bool runCubeScene(Show& show) {
    pollShowStatus(show);
    while (static_cast<uint32_t>(show.status.position) <= 1) {
        pollShowStatus(show);
        presentHiColorFrame(show.memory.hiColorFrame(), show.eightBitOnly);
        if (escapePressed()) return true;
    }
    return false;
}
