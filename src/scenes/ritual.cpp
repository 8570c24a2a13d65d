// The emblem and the jump rule that the fettu and scena scenes share.
#include "scenes/ritual.h"

#include "scenes/scene_states.h"

void drawRitualEmblem(Rgb565* frame, const Rgb565* emblem) {
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 40; ++x) {
            Rgb565 p = emblem[y * 40 + x];
            if (p != 0) frame[(174 + y) * frameWidth + 280 + x] = p;  // 0 is transparent
        }
}

void updateJumps(FettuScene& j, int32_t row, bool allowed) {
    bool atJumpRow = (row & 31) == 0;
    if (atJumpRow && j.jumpLatch == 0 && allowed) {
        j.jumpLatch = 1;
        j.jumpHeading = (j.jumpHeading + 419) % 731;
        j.jumpPitch = (j.jumpPitch + 563) % 837;
        j.jumpRoll = (j.jumpRoll + 135) % 699;
    } else if (j.jumpLatch == 1 && !atJumpRow) {
        j.jumpLatch = 0;
    }
}
