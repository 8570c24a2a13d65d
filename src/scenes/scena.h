// The scena scene's building blocks: the moving coloured light.
#pragma once
#include <cstdint>

#include "engine3d/object3d.h"

// The light for tick t: azimuth t, elevation SineTable[t] >> 8, full red, drifting green and blue.
LightSource scenaLightAt(uint32_t t, const int32_t* sineTable);

struct Show;
// One frame without its presentation: sub-object 3's sway for tick t, the lit object, the emblem.
void drawScenaFrame(Show& show, uint32_t t);
