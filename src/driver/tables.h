// The two integer tables built at start-up: the sine table and the cube table.
#pragma once
#include <cstdint>

constexpr int sineTableSize = 1024;  // 1024 angle units per turn, amplitude 32767
constexpr int cubeTableSize = 512;

void buildSineTable(int32_t* table);
void buildCubeTable(int32_t* table);

// Sine and cosine of an angle in 1024ths of a turn, from a built sine table.
inline int32_t sineOf(const int32_t* sine, int32_t angle) { return sine[angle & 1023]; }
inline int32_t cosineOf(const int32_t* sine, int32_t angle) { return sine[(angle + 256) & 1023]; }
