// Pieces the fettu and scena scenes share: the emblem in the corner and the jump rule of the view.
#pragma once
#include <cstdint>

#include "base/pixels.h"

struct FettuScene;

// Puts the non-zero pixels of the 40x25 emblem at column 280, row 174 of the hi-colour frame.
void drawRitualEmblem(Rgb565* frame, const Rgb565* ritualEmblem);
// One step of the jump rule: on arriving at row 0 or 32 (with the latch open and `allowed`), the
// three offsets move once and the latch closes; a row with other low bits re-opens it.
void updateJumps(FettuScene& jumps, int32_t row, bool allowed);
