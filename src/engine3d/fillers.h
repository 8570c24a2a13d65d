// The five triangle fillers over a 320-pixel-wide frame, with the depth buffer of inverse depths.
#pragma once
#include <cstdint>

#include "base/pixels.h"
#include "engine3d/object3d.h"

// Each filler draws the triangle `corners` (three records, in the renderer's slot order) when its
// corners run clockwise on the screen, rows 0..viewHeight-1 and columns 0..viewWidth-1 (viewWidth
// must be 320, the frame's row length). Textures are 256x256, row = v, column = u, wrapped.

// Render mode 0: texels, or their saturating sum with the frame when `additive` is non-zero.
void fillTextured(const Rgb565* texture, Rgb565* frame, uint32_t* depthBuffer,
                  const ScreenVertex* corners, uint8_t additive, int32_t viewWidth,
                  int32_t viewHeight);

// Render mode 1: texels times the interpolated intensity times the light colour.
void fillTexturedLit(const Rgb565* texture, Rgb565* frame, uint32_t* depthBuffer,
                     const ScreenVertex* corners, const LightSource& light, int32_t viewWidth,
                     int32_t viewHeight);

// Render mode 2: palette-index texels into an 8-bit frame.
void fillTexturedIndexed(const uint8_t* texture, uint8_t* frame, uint32_t* depthBuffer,
                         const ScreenVertex* corners, int32_t viewWidth, int32_t viewHeight);

// Render mode 3: the light colour times the interpolated intensity.
void fillGouraud(Rgb565* frame, uint32_t* depthBuffer, const ScreenVertex* corners,
                 const LightSource& light, int32_t viewWidth, int32_t viewHeight);

// Render mode 4 and the outline pass: palette index 0, no depth test.
void fillSilhouette(uint8_t* frame, const ScreenVertex* corners, int32_t viewWidth,
                    int32_t viewHeight);
