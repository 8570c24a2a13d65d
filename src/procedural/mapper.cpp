// The block mapper: interpolates u, v and light over 8x8 blocks and draws filtered, shaded texels.
#include "procedural/mapper.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// 32-bit wrap-around difference and sum of signed values.
inline int32_t minus(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
inline int32_t plus(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
inline int32_t timesPow2(int32_t a, int shift) { return static_cast<int32_t>(static_cast<uint32_t>(a) << shift); }

[[maybe_unused]] inline uint8_t shadedTexel(const uint8_t* texture, int32_t u, int32_t v, int32_t light) {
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


#if defined(__SSE2__)
// floor(d * f / 65536) for 16-bit lanes of a signed d and an unsigned f: the signed high product
// reads f of 32768 and above as f - 65536, which takes d too little; that d is added back.
inline __m128i mulHighSignedUnsigned(__m128i d, __m128i f) {
    return _mm_add_epi16(_mm_mulhi_epi16(d, f), _mm_and_si128(d, _mm_srai_epi16(f, 15)));
}

// Eight 32-bit lanes (two vectors) to eight 16-bit lanes: the low halves, or the high halves.
inline __m128i lowHalves(__m128i a, __m128i b) {
    return _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(a, 16), 16), _mm_srai_epi32(_mm_slli_epi32(b, 16), 16));
}
inline __m128i highHalves(__m128i a, __m128i b) { return _mm_packs_epi32(_mm_srai_epi32(a, 16), _mm_srai_epi32(b, 16)); }

// start + m * step for m = 0..3 and 4..7, wrapping at 32 bits.
inline void eightSteps(int32_t start, int32_t step, __m128i& first, __m128i& second) {
    const __m128i s = _mm_set1_epi32(step);
    const __m128i odd = _mm_and_si128(s, _mm_set_epi32(-1, 0, -1, 0));
    const __m128i twice = _mm_and_si128(_mm_add_epi32(s, s), _mm_set_epi32(-1, -1, 0, 0));
    first = _mm_add_epi32(_mm_set1_epi32(start), _mm_add_epi32(odd, twice));
    second = _mm_add_epi32(first, _mm_slli_epi32(s, 2));
}

// The four texels that filter together at each texel position (row r, column c): (c, r), (c + 1, r),
// (c, r + 1), (c + 1, r + 1) in the bytes from the lowest, columns and rows wrapping at 256. Made
// again by a mapBlocks call whose texture differs from the copy they were made from; one caller
// at a time.
alignas(16) uint32_t quads[65536];
alignas(16) uint8_t quadsTexture[65536];
bool quadsMade = false;

void makeQuads(const uint8_t* texture) {
    // Comparing the texture costs a quarter of writing the quads.
    if (quadsMade && std::memcmp(quadsTexture, texture, sizeof quadsTexture) == 0) return;
    std::memcpy(quadsTexture, texture, sizeof quadsTexture);
    quadsMade = true;
    alignas(16) uint8_t shifted[256];
    alignas(16) uint16_t pairs[2][256];  // each texel with its right neighbour, two rows
    auto makePairs = [&](int r, uint16_t* out) {
        const uint8_t* row = texture + 256 * r;
        for (int c = 0; c < 255; ++c) shifted[c] = row[c + 1];
        shifted[255] = row[0];
        for (int c = 0; c < 256; c += 16) {
            const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + c));
            const __m128i right = _mm_load_si128(reinterpret_cast<const __m128i*>(shifted + c));
            _mm_store_si128(reinterpret_cast<__m128i*>(out + c), _mm_unpacklo_epi8(here, right));
            _mm_store_si128(reinterpret_cast<__m128i*>(out + c + 8), _mm_unpackhi_epi8(here, right));
        }
    };
    uint16_t first[256];
    makePairs(0, pairs[0]);
    std::memcpy(first, pairs[0], sizeof first);
    for (int r = 0; r < 256; ++r) {
        const uint16_t* top = pairs[r & 1];
        uint16_t* bottom = pairs[(r + 1) & 1];
        if (r < 255)
            makePairs(r + 1, bottom);
        else
            std::memcpy(bottom, first, sizeof first);
        for (int c = 0; c < 256; c += 8) {
            const __m128i t = _mm_load_si128(reinterpret_cast<const __m128i*>(top + c));
            const __m128i d = _mm_load_si128(reinterpret_cast<const __m128i*>(bottom + c));
            _mm_store_si128(reinterpret_cast<__m128i*>(quads + 256 * r + c), _mm_unpacklo_epi16(t, d));
            _mm_store_si128(reinterpret_cast<__m128i*>(quads + 256 * r + c + 4), _mm_unpackhi_epi16(t, d));
        }
    }
}

// The eight pixels of one block row at once; the same values as shadedTexel, lane by lane.
inline void blockRow(uint8_t* out, const uint8_t* /* texture, read through quads */, int32_t u, int32_t v, int32_t light,
                     int32_t du, int32_t dv, int32_t dLight) {
    __m128i u0, u1, v0, v1, l0, l1;
    eightSteps(u, du, u0, u1);
    eightSteps(v, dv, v0, v1);
    eightSteps(light, dLight, l0, l1);
    const __m128i fu = lowHalves(u0, u1), fv = lowHalves(v0, v1);
    const __m128i shade = highHalves(l0, l1);
    // Texel positions row * 256 + column, 16 bits each.
    const __m128i byte = _mm_set1_epi16(255);
    const __m128i column = _mm_and_si128(highHalves(u0, u1), byte);
    const __m128i row = _mm_and_si128(highHalves(v0, v1), byte);
    alignas(16) uint16_t at[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(at), _mm_or_si128(_mm_slli_epi16(row, 8), column));
    auto quad = [&](int lane) { return _mm_cvtsi32_si128(static_cast<int>(quads[at[lane]])); };
    const __m128i q0 = _mm_unpacklo_epi64(_mm_unpacklo_epi32(quad(0), quad(1)), _mm_unpacklo_epi32(quad(2), quad(3)));
    const __m128i q1 = _mm_unpacklo_epi64(_mm_unpacklo_epi32(quad(4), quad(5)), _mm_unpacklo_epi32(quad(6), quad(7)));
    // Top pairs and bottom pairs in 16-bit lanes, then each texel in 16-bit lanes.
    const __m128i tops = lowHalves(q0, q1), bottoms = highHalves(q0, q1);
    const __m128i t00 = _mm_and_si128(tops, byte), t01 = _mm_srli_epi16(tops, 8);
    const __m128i t10 = _mm_and_si128(bottoms, byte), t11 = _mm_srli_epi16(bottoms, 8);
    // (a (65536 - f) + b f) >> 16 is a + floor((b - a) f / 65536).
    const __m128i top = _mm_add_epi16(t00, mulHighSignedUnsigned(_mm_sub_epi16(t01, t00), fu));
    const __m128i bottom = _mm_add_epi16(t10, mulHighSignedUnsigned(_mm_sub_epi16(t11, t10), fu));
    const __m128i value = _mm_add_epi16(top, mulHighSignedUnsigned(_mm_sub_epi16(bottom, top), fv));
    // value * shade >> 13 as an unsigned number, clamped at 255: a negative product (high half
    // read unsigned, 32768 and above) and any high half of 32 or more clamp, so the high half is
    // first limited to 32 as an unsigned number (signed minimum of sign-flipped values).
    const __m128i high = _mm_mulhi_epi16(value, shade), low = _mm_mullo_epi16(value, shade);
    const __m128i flip = _mm_set1_epi16(-32768);
    const __m128i limited = _mm_xor_si128(_mm_min_epi16(_mm_xor_si128(high, flip), _mm_set1_epi16(32 - 32768)), flip);
    const __m128i shifted = _mm_or_si128(_mm_slli_epi16(limited, 3), _mm_srli_epi16(low, 13));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(shifted, shifted));
}
#else
// The eight pixels of one block row, one after another.
inline void blockRow(uint8_t* out, const uint8_t* texture, int32_t u, int32_t v, int32_t light, int32_t du, int32_t dv,
                     int32_t dLight) {
    for (int m = 0; m < 8; ++m) {
        out[m] = shadedTexel(texture, u, v, light);
        u = plus(u, du);
        v = plus(v, dv);
        light = plus(light, dLight);
    }
}
#endif

}  // namespace

void mapBlocks(uint8_t* frame, const GridPoint* grid, const uint8_t* texture) {
#if defined(__SSE2__)
    makeQuads(texture);
#endif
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
                blockRow(out, texture, uL, vL, lightL, du, dv, dLight);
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
