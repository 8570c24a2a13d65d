// Builds the sine table (1024 entries, scale 32767) and the cube table (512 entries).
#include "driver/tables.h"

#include <cmath>
#include <numbers>

#include "base/arith.h"

void buildSineTable(int32_t* table) {
    for (int i = 0; i < sineTableSize; ++i)
        table[i] = truncToInt32(std::sin(i * 2.0 * std::numbers::pi / 1024.0) * 32767.0);
}

void buildCubeTable(int32_t* table) {
    for (int k = 0; k < cubeTableSize; ++k) {
        double r = (k + 256) % 512;
        double x = (r / 512.0 - 0.5) * 25.0;
        table[k] = truncToInt32(x * x * x);
    }
}
