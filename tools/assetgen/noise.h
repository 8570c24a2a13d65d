// The generator's own random numbers and tileable noise fields (value noise, fBm, cells).
#pragma once
#include <cstdint>

// A small deterministic generator (splitmix64); never seeded from time.
struct Random {
    uint64_t state;
    explicit Random(uint64_t seed) : state(seed) {}
    uint64_t next();
    // Uniform in [0, 1).
    float unit();
    // Uniform in [lo, hi).
    float range(float lo, float hi);
};

// Value noise that repeats every `period` units in x and y (period a whole number of cells).
float tiledValueNoise(float x, float y, int period, uint32_t seed);
// Sum of `octaves` octaves of tileable value noise: cell size `period` at the base octave,
// halved per octave, amplitude times `gain`; result about 0..1.
float tiledFbm(float x, float y, int period, int octaves, float gain, uint32_t seed);
// Distances to the nearest and second nearest feature points of a tileable cell pattern
// with `cells` x `cells` cells over a square of side `size`.
struct CellDistance {
    float nearest, second;
    uint32_t id;
};
CellDistance tiledCells(float x, float y, float size, int cells, uint32_t seed);
// A hash of integers in 0..1.
float hash01(int x, int y, uint32_t seed);
