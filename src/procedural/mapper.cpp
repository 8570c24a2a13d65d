// The block mapper: interpolates u, v and light over 8x8 blocks and draws filtered, shaded texels.
#include "procedural/mapper.h"

namespace {

// 32-bit wrap-around difference and sum of signed values.
inline int32_t minus(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
inline int32_t plus(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
inline int32_t timesPow2(int32_t a, int shift) { return static_cast<int32_t>(static_cast<uint32_t>(a) << shift); }

inline uint8_t shadedTexel(const uint8_t* texture, int32_t u, int32_t v, int32_t light) {
    uint32_t c0 = (static_cast<uint32_t>(u) >> 16) & 255u, c1 = (c0 + 1) & 255u;
    uint32_t r0 = (static_cast<uint32_t>(v) >> 16) & 255u, r1 = (r0 + 1) & 255u;
    uint32_t fu = static_cast<uint32_t>(u) & 0xFFFFu, fv = static_cast<uint32_t>(v) & 0xFFFFu;
    const uint8_t* row0 = texture + (r0 << 8);
    const uint8_t* row1 = texture + (r1 << 8);
    uint32_t top = (row0[c0] * (65536u - fu) + row0[c1] * fu) >> 16;
    uint32_t bottom = (row1[c0] * (65536u - fu) + row1[c1] * fu) >> 16;
    uint32_t value = (top * (65536u - fv) + bottom * fv) >> 16;
    // The upper half of the 16.16 light accumulator read as a signed number.
    int32_t shade = light >> 16;
    // A negative shade gives a huge unsigned product and so the clamp to 255, kept on purpose.
    uint32_t p = static_cast<uint32_t>(static_cast<int32_t>(value) * shade) >> 13;
    return static_cast<uint8_t>(p <= 255u ? p : 255u);
}

}  // namespace

void mapBlocks(uint8_t* frame, const GridPoint* grid, const uint8_t* texture) {
    for (int by = 0; by < mapGridRows - 1; ++by) {
        for (int bx = 0; bx < mapGridColumns - 1; ++bx) {
            const GridPoint& p00 = grid[by * mapGridColumns + bx];
            const GridPoint& p10 = grid[by * mapGridColumns + bx + 1];
            const GridPoint& p01 = grid[(by + 1) * mapGridColumns + bx];
            const GridPoint& p11 = grid[(by + 1) * mapGridColumns + bx + 1];
            // Left and right edges; the lights become 16.16 accumulators (the shift may wrap).
            int32_t uL = p00.u, vL = p00.v, lightL = timesPow2(p00.light, 16);
            int32_t uR = p10.u, vR = p10.v, lightR = timesPow2(p10.light, 16);
            // Steps per pixel row: differences divided by 8 as floor shifts.
            int32_t duL = minus(p01.u, p00.u) >> 3, dvL = minus(p01.v, p00.v) >> 3;
            int32_t dLightL = timesPow2(minus(p01.light, p00.light), 13);
            int32_t duR = minus(p11.u, p10.u) >> 3, dvR = minus(p11.v, p10.v) >> 3;
            int32_t dLightR = timesPow2(minus(p11.light, p10.light), 13);
            uint8_t* out = frame + (4 + 8 * by) * 320 + 4 + 8 * bx;
            for (int k = 0; k < 8; ++k, out += 320) {
                int32_t du = minus(uR, uL) >> 3, dv = minus(vR, vL) >> 3;
                int32_t dLight = minus(lightR, lightL) >> 3;
                int32_t u = uL, v = vL, light = lightL;
                for (int m = 0; m < 8; ++m) {
                    out[m] = shadedTexel(texture, u, v, light);
                    u = plus(u, du);
                    v = plus(v, dv);
                    light = plus(light, dLight);
                }
                uL = plus(uL, duL);
                uR = plus(uR, duR);
                vL = plus(vL, dvL);
                vR = plus(vR, dvR);
                lightL = plus(lightL, dLightL);
                lightR = plus(lightR, dLightR);
            }
        }
    }
}
