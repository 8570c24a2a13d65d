// The block mapper: interpolates u, v and light over 8x8 blocks and draws filtered, shaded texels.
#include "procedural/mapper.h"

#include <cstring>

#include "study/frame_record.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace {

// 32-bit wrap-around difference and sum of signed values.
inline int32_t minus(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
[[maybe_unused]] inline int32_t plus(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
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

// A 32-bit quantity of the eight pixel rows of a block, split into 16-bit lanes: the low halves
// plus 32768 (so that a signed comparison of them is an unsigned one) and the high halves.
struct Split {
    __m128i low;
    __m128i high;
};

inline __m128i signBit16() { return _mm_set1_epi16(-32768); }

// Rows 0..3 and 4..7 of 32-bit lanes as a Split; `bias` is signBit16 for a sum, zero for a step.
inline Split split(__m128i first, __m128i second, __m128i bias) {
    return {_mm_xor_si128(lowHalves(first, second), bias), highHalves(first, second)};
}

// sum += step, wrapping at 32 bits: the low halves add, and a low sum below its old value (as
// unsigned numbers) carries one into the high half.
inline void advance(Split& sum, const Split& step) {
    const __m128i low = _mm_add_epi16(sum.low, step.low);
    const __m128i carry = _mm_cmpgt_epi16(sum.low, low);  // -1 where it carried
    sum.low = low;
    sum.high = _mm_sub_epi16(_mm_add_epi16(sum.high, step.high), carry);
}

// The texels of the eight pixel rows of one block column; the same values as shadedTexel, lane
// by lane, as 16-bit numbers 0..263 (the store saturates them to bytes).
inline __m128i blockColumn(const Split& u, const Split& v, const Split& light) {
    const __m128i byte = _mm_set1_epi16(255);
    const __m128i fu = _mm_xor_si128(u.low, signBit16()), fv = _mm_xor_si128(v.low, signBit16());
    // Texel positions row * 256 + column, 16 bits each.
    alignas(16) uint16_t at[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(at), _mm_or_si128(_mm_slli_epi16(v.high, 8), _mm_and_si128(u.high, byte)));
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
    const __m128i shade = light.high;
    const __m128i high = _mm_mulhi_epi16(value, shade), low = _mm_mullo_epi16(value, shade);
    const __m128i limited =
        _mm_xor_si128(_mm_min_epi16(_mm_xor_si128(high, signBit16()), _mm_set1_epi16(32 - 32768)), signBit16());
    return _mm_or_si128(_mm_slli_epi16(limited, 3), _mm_srli_epi16(low, 13));
}

// Stores eight block columns (16-bit lanes 0..7 = pixel rows) as eight rows of eight bytes.
inline void storeBlock(uint8_t* out, const __m128i (&columns)[8]) {
    // Bytes: c0 rows 0..7, c1 rows 0..7; and so on.
    const __m128i p01 = _mm_packus_epi16(columns[0], columns[1]), p23 = _mm_packus_epi16(columns[2], columns[3]);
    const __m128i p45 = _mm_packus_epi16(columns[4], columns[5]), p67 = _mm_packus_epi16(columns[6], columns[7]);
    // c0 c2 interleaved by rows, c1 c3, c4 c6, c5 c7.
    const __m128i a = _mm_unpacklo_epi8(p01, p23), b = _mm_unpackhi_epi8(p01, p23);
    const __m128i c = _mm_unpacklo_epi8(p45, p67), d = _mm_unpackhi_epi8(p45, p67);
    // Columns 0..3 of rows 0..3 and of rows 4..7, columns 4..7 likewise.
    const __m128i e = _mm_unpacklo_epi8(a, b), f = _mm_unpackhi_epi8(a, b);
    const __m128i g = _mm_unpacklo_epi8(c, d), h = _mm_unpackhi_epi8(c, d);
    const __m128i rows[4] = {_mm_unpacklo_epi32(e, g), _mm_unpackhi_epi32(e, g), _mm_unpacklo_epi32(f, h),
                             _mm_unpackhi_epi32(f, h)};
    for (int k = 0; k < 4; ++k) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 640 * k), rows[k]);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 640 * k + 320), _mm_unpackhi_epi64(rows[k], rows[k]));
    }
}

// One grid column's left edge of the blocks of a block row: the value at each of the eight pixel
// rows, rows 0..3 and 4..7 in 32-bit lanes.
struct Edge {
    __m128i u[2], v[2], light[2];
};

inline Edge edgeAt(const GridPoint& top, const GridPoint& bottom) {
    Edge e;
    // Steps per pixel row: differences divided by 8 as floor shifts; the lights become 16.16
    // accumulators (the shifts may wrap).
    eightSteps(top.u, minus(bottom.u, top.u) >> 3, e.u[0], e.u[1]);
    eightSteps(top.v, minus(bottom.v, top.v) >> 3, e.v[0], e.v[1]);
    eightSteps(timesPow2(top.light, 16), timesPow2(minus(bottom.light, top.light), 13), e.light[0], e.light[1]);
    return e;
}

// The pixel rows' steps from one pixel to the next: (right - left) >> 3, a floor shift.
inline Split stepsBetween(const __m128i (&left)[2], const __m128i (&right)[2]) {
    return split(_mm_srai_epi32(_mm_sub_epi32(right[0], left[0]), 3), _mm_srai_epi32(_mm_sub_epi32(right[1], left[1]), 3),
                 _mm_setzero_si128());
}

// One 8x8 block from its left and right edges, a column of eight pixel rows at a time.
inline void mapBlock(uint8_t* out, const Edge& left, const Edge& right) {
    Split u = split(left.u[0], left.u[1], signBit16()), v = split(left.v[0], left.v[1], signBit16());
    Split light = split(left.light[0], left.light[1], signBit16());
    const Split du = stepsBetween(left.u, right.u), dv = stepsBetween(left.v, right.v);
    const Split dLight = stepsBetween(left.light, right.light);
    __m128i columns[8];
    for (__m128i& column : columns) {
        column = blockColumn(u, v, light);
        advance(u, du);
        advance(v, dv);
        advance(light, dLight);
    }
    storeBlock(out, columns);
}

// The blocks of the frame, a block row at a time, each block through `block`.
template <typename Block>
inline void mapAllBlocks(uint8_t* frame, const GridPoint* grid, Block block) {
    for (int by = 0; by < mapGridRows - 1; ++by) {
        const GridPoint* top = grid + by * mapGridColumns;
        const GridPoint* bottom = top + mapGridColumns;
        uint8_t* out = frame + (4 + 8 * by) * 320 + 4;
        // Each block's right edge is the next block's left edge.
        Edge left = edgeAt(top[0], bottom[0]);
        for (int bx = 0; bx < mapGridColumns - 1; ++bx, out += 8) {
            const Edge right = edgeAt(top[bx + 1], bottom[bx + 1]);
            block(out, left, right);
            left = right;
        }
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
#define SEVENTY_MAPPER_AVX2 1
// With AVX2 (chosen at run time) two block columns go through at once: column m in the lower
// 128 bits, column m + 4 in the upper, the same operations on twice the lanes.
struct WideSplit {
    __m256i low;
    __m256i high;
};

[[gnu::target("avx2")]] inline __m256i both(__m128i lower, __m128i upper) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(lower), upper, 1);
}

[[gnu::target("avx2")]] inline WideSplit widen(const Split& lower, const Split& upper) {
    return {both(lower.low, upper.low), both(lower.high, upper.high)};
}

[[gnu::target("avx2")]] inline void advanceWide(WideSplit& sum, const WideSplit& step) {
    const __m256i low = _mm256_add_epi16(sum.low, step.low);
    const __m256i carry = _mm256_cmpgt_epi16(sum.low, low);  // -1 where it carried
    sum.low = low;
    sum.high = _mm256_sub_epi16(_mm256_add_epi16(sum.high, step.high), carry);
}

[[gnu::target("avx2")]] inline __m256i mulHighSignedUnsignedWide(__m256i d, __m256i f) {
    return _mm256_add_epi16(_mm256_mulhi_epi16(d, f), _mm256_and_si256(d, _mm256_srai_epi16(f, 15)));
}

// blockColumn for sixteen lanes.
[[gnu::target("avx2")]] inline __m256i blockColumns(const WideSplit& u, const WideSplit& v, const WideSplit& light) {
    const __m256i byte = _mm256_set1_epi16(255), sign = _mm256_set1_epi16(-32768);
    const __m256i fu = _mm256_xor_si256(u.low, sign), fv = _mm256_xor_si256(v.low, sign);
    const __m256i at = _mm256_or_si256(_mm256_slli_epi16(v.high, 8), _mm256_and_si256(u.high, byte));
    // Positions 0..3 with 8..11 and 4..7 with 12..15 (the unpacks work within each 128 bits), so
    // that the packs below, which also work within each 128 bits, give lanes 0..15 in order.
    const __m256i zero = _mm256_setzero_si256();
    const auto* table = reinterpret_cast<const int*>(quads);
    const __m256i qa = _mm256_i32gather_epi32(table, _mm256_unpacklo_epi16(at, zero), 4);
    const __m256i qb = _mm256_i32gather_epi32(table, _mm256_unpackhi_epi16(at, zero), 4);
    const __m256i tops = _mm256_packs_epi32(_mm256_srai_epi32(_mm256_slli_epi32(qa, 16), 16),
                                            _mm256_srai_epi32(_mm256_slli_epi32(qb, 16), 16));
    const __m256i bottoms = _mm256_packs_epi32(_mm256_srai_epi32(qa, 16), _mm256_srai_epi32(qb, 16));
    const __m256i t00 = _mm256_and_si256(tops, byte), t01 = _mm256_srli_epi16(tops, 8);
    const __m256i t10 = _mm256_and_si256(bottoms, byte), t11 = _mm256_srli_epi16(bottoms, 8);
    const __m256i top = _mm256_add_epi16(t00, mulHighSignedUnsignedWide(_mm256_sub_epi16(t01, t00), fu));
    const __m256i bottom = _mm256_add_epi16(t10, mulHighSignedUnsignedWide(_mm256_sub_epi16(t11, t10), fu));
    const __m256i value = _mm256_add_epi16(top, mulHighSignedUnsignedWide(_mm256_sub_epi16(bottom, top), fv));
    const __m256i high = _mm256_mulhi_epi16(value, light.high), low = _mm256_mullo_epi16(value, light.high);
    const __m256i limited =
        _mm256_xor_si256(_mm256_min_epi16(_mm256_xor_si256(high, sign), _mm256_set1_epi16(32 - 32768)), sign);
    return _mm256_or_si256(_mm256_slli_epi16(limited, 3), _mm256_srli_epi16(low, 13));
}

[[gnu::target("avx2")]] inline void mapBlockWide(uint8_t* out, const Edge& left, const Edge& right) {
    Split u = split(left.u[0], left.u[1], signBit16()), v = split(left.v[0], left.v[1], signBit16());
    Split light = split(left.light[0], left.light[1], signBit16());
    const Split du = stepsBetween(left.u, right.u), dv = stepsBetween(left.v, right.v);
    const Split dLight = stepsBetween(left.light, right.light);
    // The upper lanes start four pixels on.
    Split u4 = u, v4 = v, light4 = light;
    for (int m = 0; m < 4; ++m) {
        advance(u4, du);
        advance(v4, dv);
        advance(light4, dLight);
    }
    WideSplit wu = widen(u, u4), wv = widen(v, v4), wLight = widen(light, light4);
    const WideSplit wdu = widen(du, du), wdv = widen(dv, dv), wdLight = widen(dLight, dLight);
    __m128i columns[8];
    for (int m = 0; m < 4; ++m) {
        const __m256i pair = blockColumns(wu, wv, wLight);
        columns[m] = _mm256_castsi256_si128(pair);
        columns[m + 4] = _mm256_extracti128_si256(pair, 1);
        advanceWide(wu, wdu);
        advanceWide(wv, wdv);
        advanceWide(wLight, wdLight);
    }
    storeBlock(out, columns);
}

[[gnu::target("avx2")]] void mapAllBlocksAvx2(uint8_t* frame, const GridPoint* grid) {
    mapAllBlocks(frame, grid, [](uint8_t* out, const Edge& left, const Edge& right) { mapBlockWide(out, left, right); });
}

bool hasAvx2() {
    static const bool present = __builtin_cpu_supports("avx2");
    return present;
}
#endif

void mapAllBlocksBaseline(uint8_t* frame, const GridPoint* grid) {
    mapAllBlocks(frame, grid, [](uint8_t* out, const Edge& left, const Edge& right) { mapBlock(out, left, right); });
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
    if (Inspection* inspection = activeInspection()) noteMappedFrame(inspection->drawing, grid, texture);
#if defined(SEVENTY_MAPPER_AVX2)
    if (hasAvx2()) {
        makeQuads(texture);
        return mapAllBlocksAvx2(frame, grid);
    }
#endif
    mapBlocksBaseline(frame, grid, texture);
}

void mapBlocksBaseline(uint8_t* frame, const GridPoint* grid, const uint8_t* texture) {
#if defined(__SSE2__)
    makeQuads(texture);
    mapAllBlocksBaseline(frame, grid);
#else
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
#endif
}
