// Frame steps of the 8-bit scenes (bouncing object, bar, floor and ceiling, tube) for loops, tests and benchmarks.
#pragma once
#include <cstdint>

struct GridPoint;
struct MusicStatus;
struct PlanesScene;
struct RimbScene;
struct Show;

// Bouncing object over its mosaic.
void buildRimbPalette(uint8_t* palette);
// Frame steps 1 to 4: clears, working vertices, squash and centre row, the render into objectLayer.
void renderRimbLayer(Show& show);
// Frame steps 5 to 7: the magnified mosaic, the object overlay and the two corner sprites.
void composeRimbFrame(uint8_t* frame, const uint8_t* objectLayer, const uint8_t* sprite);
// The viewpoint angles from the tick count (heading 4 t, pitch 2 t, roll 4 t).
void turnRimbViewpoint(Show& show, uint32_t ticks);
// One frame of the bounce: gravity or the turn at the bottom, then the new height.
void advanceBounce(RimbScene& scene);

// Sweeping grey bar.
void buildBarPalette(uint8_t* palette);
void buildBarProfile(uint8_t* profile, const int32_t* sineTable);
// Clears the frame and draws the bar at column ticks x 8 - 64.
void drawBarFrame(uint8_t* frame, const uint8_t* profile, uint32_t ticks);

// Floor and ceiling.
void buildPlanesPalette(uint8_t* palette, const int32_t* sineTable, uint32_t ticks);
// The credit image for the music status; other positions keep `current`.
int32_t chooseCreditImage(int32_t current, const MusicStatus& status);
// Traces the 40x25 rays of the rolling planes into the grid.
void tracePlanesGrid(GridPoint* grid, const int32_t* sineTable, uint32_t ticks, float depthOffset,
                     float sideOffset);
// Adds a 320x100 credit image (255 transparent) to rows 50..149 of the frame, saturating at 255.
void addCredits(uint8_t* frame, const uint8_t* image);
// The planes and the chosen credit image in the indexed frame for tick `ticks` (the palette
// and the credit choice are made before it).
void drawPlanesFrame(Show& show, uint32_t ticks);
// The texture offsets of the next frame.
void advancePlanesOffsets(PlanesScene& scene, const int32_t* sineTable, uint32_t ticks);

// Elliptic tube.
void buildTubePalette(uint8_t* palette, const int32_t* sineTable, uint32_t ticks);
// One ray across the tube with direction (x, y) from the eye: 16.16 u and v, light 65536 / T.
GridPoint traceTubeRay(float x, float y, float eyeX, float eyeY, float halfAxis, float slide);
// Traces the 40x25 rays of the tube into the grid.
void traceTubeGrid(GridPoint* grid, const int32_t* sineTable, const int32_t* cubeTable, uint32_t ticks);
