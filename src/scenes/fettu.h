// The fettu scene's building blocks, shared with the scena scene: the emblem, the blobs and the jumps.
#pragma once
#include <cstdint>

#include "driver/pixels.h"

struct FettuScene;
struct Show;

// Puts the non-zero pixels of the 40x25 emblem at column 280, row 174 of the hi-colour frame.
void drawRitualEmblem(Rgb565* frame, const Rgb565* ritualEmblem);
// Adds the sixteen blobs to the frame with per-channel saturation for tick t and the music's
// row and position; pixels outside the frame are skipped.
void drawBlobs(Rgb565* frame, const Rgb565* blobImage, uint32_t t, int32_t row, int32_t position,
               const int32_t* sineTable);
// Top-left corner of blob b (column, row) for tick t and the music's row and position.
struct BlobPlace {
    int32_t column, row;
};
BlobPlace blobPlace(int32_t b, uint32_t t, int32_t row, int32_t position, const int32_t* sineTable);
// One step of the jump rule: on arriving at row 0 or 32 (with the latch open and `allowed`), the
// three offsets move once and the latch closes; a row with other low bits re-opens it.
void updateJumps(FettuScene& jumps, int32_t row, bool allowed);
// One frame without its presentation: the object, the emblem and the blobs for tick t and the
// last poll's row and position.
void drawFettuFrame(Show& show, uint32_t t);
