// The fettu scene's building blocks: the blobs and one frame.
#pragma once
#include <cstdint>

#include "base/pixels.h"

struct Show;

// Adds the sixteen blobs to the frame with per-channel saturation for tick t and the music's
// row and position; pixels outside the frame are skipped.
void drawBlobs(Rgb565* frame, const Rgb565* blobImage, uint32_t t, int32_t row, int32_t position,
               const int32_t* sineTable);
// Top-left corner of blob b (column, row) for tick t and the music's row and position.
struct BlobPlace {
    int32_t column, row;
};
BlobPlace blobPlace(int32_t b, uint32_t t, int32_t row, int32_t position, const int32_t* sineTable);
// One frame without its presentation: the object, the emblem and the blobs for tick t and the
// last poll's row and position.
void drawFettuFrame(Show& show, uint32_t t);
