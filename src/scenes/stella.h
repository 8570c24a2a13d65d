// The stella scene's building blocks: the turned picture, the ray angles, rays and greetings.
#pragma once
#include <cstdint>

// Byte k of the turned picture is byte 63999 - k of the picture (a turn by 180 degrees).
void buildMaidTurned(const uint8_t* picture, uint8_t* turned);
// The angle of every pixel seen from column 240, row 50, in 1024ths of a turn, low 8 bits.
void buildRayAngleTable(uint8_t* table);
// Paints the three ray families (192, 193, 194) over the frame's 255 pixels; first family wins.
void paintRays(uint8_t* frame, const uint8_t* rayAngleTable, uint32_t t);
// The inverse depth of a point at baseDistance - 150: the greetings show where the surface is at
// least that far. A distance of 150 or less puts that point at or behind the eye, so every
// surface lies farther and the limit is the largest value (the greetings cover the object).
uint32_t greetsDepthLimitFor(int32_t extent, int32_t baseDistance);
// Chooses the greetings frame for the sync value and position: the index syncInfo + 4 (position
// - 12) sets greetsOffset unless it is -1 (the previous frame stays). Returns whether greetings
// are drawn this frame: not while syncInfo is -1, and not for an index outside 0..7 (whose
// bytes would lie past the eight frames; greetsOffset is then left as it was).
bool selectGreetings(int32_t syncInfo, int32_t position, int32_t& greetsOffset);
// Stamps the 120x30 greetings frame centred on (centerX, centerY) where the depth buffer holds
// at most `limit` (unsigned); index 255 is transparent.
void drawGreetings(uint8_t* frame, const uint32_t* depthBuffer, const uint8_t* greetsFrame, int32_t centerX,
                   int32_t centerY, uint32_t limit);

struct Show;
// One frame without its presentation, from the last poll: the picture and centre of the
// position, the rays for tick t, the object and the greetings.
void drawStellaFrame(Show& show, uint32_t t);
