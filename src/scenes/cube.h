// The picture cube's frame steps, shared with its tests.
#pragma once
#include <cstdint>

#include "base/pixels.h"

struct Show;

constexpr Rgb565 cubeWindowKey = 0xF800;  // pure red marks the windows of the pictures

// The phase of a frame: 2 x position + (row >> 5); 0..3 while the scene runs.
inline int32_t cubePhase(int32_t position, int32_t row) { return 2 * position + (row >> 5); }

// The window pass over 64000 pixels: window pixels take the phase's colour (phase 3 keeps the
// key colour), every other pixel's depth entry becomes 0xFFFFFFFF so the object stays behind it.
// Does nothing outside phases 0..3.
void markCubeWindows(Rgb565* frame, uint32_t* depthBuffer, int32_t phase);

// Draws one frame of the scene for `phase` into the back buffer (steps 2 to 10 of a frame: mesh
// choice, picture, depth clear, window pass, pose, screen centre, render), reading tickCounter.
void drawCubeFrame(Show& show, int32_t phase);
