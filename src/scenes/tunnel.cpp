// The tunnel and its bubbles: the last scene.
#include "scenes/tunnel.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/arith.h"
#include "driver/assets.h"
#include "driver/show.h"
#include "machine/display.h"
#include "procedural/noise.h"
#include "scenes/scenes.h"

namespace {

// 1024 angle units per turn, in extended precision.
constexpr long double unitsPerRadian = 512.0L / 3.141592653589793238462643383279502884L;
constexpr double unitsPerRadianDouble = static_cast<double>(unitsPerRadian);

// Rows follow one another at 2000 bytes, 4 for each column. The fourth byte of an entry is left as
// it was.
void storeEntry(uint8_t* table, int column, int row, uint8_t along, uint8_t around, uint8_t light) {
    uint8_t* e = table + 4 * (row * tunnelTableWidth + column);
    e[0] = along;
    e[1] = around;
    e[2] = light;
}

}  // namespace

void buildTunnelTable(uint8_t* table) {
    for (int y = 0; y < tunnelTableHeight / 2; ++y) {
        // dy stops at 1 (y = 149 gives 180 - 178.8 = 1.2), so d2 is at least 2 and the division
        // below never meets zero.
        int32_t dy = truncToInt32(180.0L - static_cast<long double>(1.2) * y);  // 180 down to 1
        for (int x = 0; x < tunnelTableWidth / 2; ++x) {
            int32_t dx = x - 250;  // -250..-1
            int32_t d2 = dx * dx + dy * dy;
            // Each value from its double-precision estimate (off by less than 1e-11: correctly
            // rounded square roots and quotients, atan2 within an ulp or two), see truncViaEstimate.
            auto along = static_cast<uint8_t>(truncViaEstimate(30000.0 / std::sqrt(static_cast<double>(d2)), [&] {
                return 30000.0L / std::sqrt(static_cast<long double>(d2));
            }));
            // dy is positive and dx negative, so the angle lies between 256 and 512 units and the
            // cast keeps its distance past 256: 300 units are stored as 44.
            auto around = static_cast<uint8_t>(truncViaEstimate(
                std::atan2(static_cast<double>(dy), static_cast<double>(dx)) * unitsPerRadianDouble,
                [&] { return std::atan2(static_cast<long double>(dy), static_cast<long double>(dx)) * unitsPerRadian; }));
            uint8_t light = 0;
            // Keeps the root's argument positive; entries within about 31 units of the centre stay
            // black.
            if (d2 > 1000)
                light = static_cast<uint8_t>(truncViaEstimate(std::sqrt(static_cast<double>(d2 - 1000)), [&] {
                    return std::sqrt(static_cast<long double>(d2 - 1000));
                }));
            // A mirrored angle is the negative one, modulo 256: 100 becomes 156 and 0 stays 0. The
            // opposite quadrant is half a turn away, 512 units, which vanishes in a byte, so it
            // stores around unchanged.
            auto negated = static_cast<uint8_t>(256 - around);
            storeEntry(table, x, y, along, around, light);
            storeEntry(table, 499 - x, y, along, negated, light);
            storeEntry(table, 499 - x, 299 - y, along, around, light);
            storeEntry(table, x, 299 - y, along, negated, light);
        }
    }
}

void buildBubbleSmall(const uint8_t* large, uint8_t* small) {
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // p[32] and p[33] lie one row below p[0] and p[1]. The sum is at most 1020 and the
            // shift rounds down: 10, 11, 11, 11 give 10.
            const uint8_t* p = large + 2 * y * 32 + 2 * x;
            small[y * 16 + x] = static_cast<uint8_t>((p[0] + p[1] + p[32] + p[33]) >> 2);
        }
}

void initBubbles(Bubble* bubbles) {
    for (int32_t i = 0; i < bubbleCount; ++i) {
        Bubble& b = bubbles[i];
        b = Bubble{};
        // Spreads the starting angles unevenly round the 1024-unit turn: 0, 434, 910, then 1428 &
        // 1023 = 404.
        b.phase = ((21 * i + 413) * i) & 1023;
        // The size is the width of the sideways swing in moveBubbles; drawBubbles takes the
        // picture's side from image instead.
        b.size = i < 8 ? 16 : 32;
        // moveBubbles reorders the array, so a bubble's place in its cycle hangs on this number
        // and not on its index.
        b.serial = i;
        b.image = i < 8 ? 0 : 1;
    }
}

// Works in place, so a faded palette comes back only when prepareTunnelScene reads it again.
void fadeTunnelPalette(uint8_t* palette, int32_t position, int32_t row) {
    if (position != 15 || row <= 32) return;
    int32_t amount = (row >> 1) - 16;  // 0 at row 33, 15 at row 63
    for (int i = 0; i < paletteBytes; ++i) {
        // Without the floor, a dark value would wrap round to a bright byte.
        int32_t v = palette[i] - amount;
        palette[i] = static_cast<uint8_t>(v < 0 ? 0 : v);
    }
}

// Writes to a buffer of its own, so an inversion never enters the palette that fadeTunnelPalette
// keeps lowering. The subtraction expects values of 0 to 63.
void makeShownPalette(const uint8_t* palette, int32_t syncInfo, uint8_t* shown) {
    for (int i = 0; i < paletteBytes; ++i)
        shown[i] = syncInfo == 1 ? static_cast<uint8_t>(63 - palette[i]) : palette[i];
}

// Position, depth and gain are worked out afresh from t and the constant fields, so ticks may be
// skipped or repeated without drift.
void moveBubbles(Bubble* bubbles, uint32_t t, const int32_t* sine) {
    for (int i = 0; i < bubbleCount; ++i) {
        Bubble& b = bubbles[i];
        uint32_t angle = 2 * t + static_cast<uint32_t>(b.phase);
        b.swingX = wrapMul(b.size, sine[angle & 1023]) >> 6;
        // A quarter turn ahead of swingX, so each bubble circles in x and depth. With the sine
        // range that fillTunnel's comments imply, depth runs from 256 to 1279.
        b.depth = (sine[(angle + 256) & 1023] >> 6) + 768;
        if (b.depth == 0) b.depth = 1;
        // Each bubble climbs for 1957 ticks and starts again, 451 ticks apart by serial. riseY
        // runs from -128000 to 122368; at depth 768 the start gives screenY 166 + 60 = 226.
        uint32_t cycle = (static_cast<uint32_t>(b.serial) * 451u + t) % 1957u;
        b.riseY = wrapMul(static_cast<int32_t>(cycle) - 1000, 128);
        b.screenX = b.swingX / b.depth + 260;
        b.screenY = -b.riseY / b.depth + 60;
        // Nearer bubbles shine more: depth 256 gives 163840, a factor of 2.5, and depth 768 gives
        // 54613, about 0.83.
        b.gain = 83886080 / (2 * b.depth);  // 16.16: 5 * 2^24 / (2 depth)
    }
    // Exchange sort, nearest first; equal depths keep their order.
    for (int i = 0; i < bubbleCount - 1; ++i)
        for (int j = i + 1; j < bubbleCount; ++j)
            if (bubbles[j].depth < bubbles[i].depth) {
                Bubble swap = bubbles[i];
                bubbles[i] = bubbles[j];
                bubbles[j] = swap;
            }
}

// Relies on the order moveBubbles leaves: the first bubble to brighten a pixel keeps it.
void drawBubbles(const Bubble* bubbles, const uint8_t* small, const uint8_t* large, uint8_t* frame) {
    for (int i = 0; i < bubbleCount; ++i) {
        const Bubble& b = bubbles[i];
        const uint8_t* image = b.image == 0 ? small : large;
        int32_t size = b.image == 0 ? 16 : 32;  // the picture's own side bounds every read
        int32_t half = size >> 1;
        for (int32_t by = 0; by < size; ++by) {
            // 64-bit sums cannot overflow, however far off the screen the centre lies.
            int64_t row = static_cast<int64_t>(b.screenY) + by - half;
            if (row < 0 || row >= frameHeight) continue;
            for (int32_t bx = 0; bx < size; ++bx) {
                int64_t column = static_cast<int64_t>(b.screenX) + bx - half;
                if (column < 0 || column >= frameWidth) continue;
                uint8_t& pixel = frame[row * frameWidth + column];
                // 127 marks open background. A brightened pixel no longer matches, so a farther
                // bubble cannot cover it; where the added light is 0, the farther one still shows.
                if (pixel != 127) continue;
                // A picture value of 40 at gain 54613 adds 33, giving 160.
                int64_t value = 127 + ((static_cast<int64_t>(image[by * size + bx]) * b.gain) >> 16);
                // 255 marks the pixels fillTunnel textures, so a bubble must stop at 254.
                pixel = static_cast<uint8_t>(value > 254 ? 254 : value);
            }
        }
    }
}

namespace {

// One tunnel pixel: the texel where the two centres' angle and distance meet, in their light.
inline uint8_t tunnelTexel(const uint8_t* a, const uint8_t* b, const uint8_t* texture, uint8_t textureShift) {
    // The mask wraps a negative sum as well: 5 + 10 - 20 becomes 251. With v below 128, the
    // texture index is at most 32767.
    uint32_t u = (a[1] + b[0] - textureShift) & 255u;
    uint32_t v = ((a[0] + b[0] + textureShift) & 255u) >> 1;
    // The row step of 128 rather than 256 is the original's and kept on purpose.
    uint32_t texel = texture[u * 128 + v];
    // Even three values of 255 give only 253, so a finished pixel never looks like the 255 mark.
    return static_cast<uint8_t>((a[2] * b[2] * texel) >> 16);
}

#if defined(__SSE2__)
// Byte `field` of each of eight 4-byte table entries, in 16-bit lanes.
inline __m128i entryField(const uint8_t* entries, int field) {
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(entries));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(entries + 16));
    const __m128i byte = _mm_set1_epi32(255);
    // Bytes are at most 255, so the signed saturation of the pack changes nothing.
    return _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(first, 8 * field), byte),
                           _mm_and_si128(_mm_srli_epi32(second, 8 * field), byte));
}

// Eight pixels at once where some of them are 255; the others keep their bytes.
inline void tunnelEight(uint8_t* out, const uint8_t* a, const uint8_t* b, const uint8_t* texture, uint8_t textureShift,
                        __m128i wanted) {
    const __m128i byte = _mm_set1_epi16(255), shift = _mm_set1_epi16(textureShift);
    const __m128i alongB = entryField(b, 0);
    // The 16-bit lanes may wrap below zero; the mask keeps the right low byte, as in tunnelTexel.
    const __m128i u = _mm_and_si128(_mm_sub_epi16(_mm_add_epi16(entryField(a, 1), alongB), shift), byte);
    const __m128i v = _mm_srli_epi16(_mm_and_si128(_mm_add_epi16(_mm_add_epi16(entryField(a, 0), alongB), shift), byte), 1);
    alignas(16) uint16_t at[8];
    // v fills the low seven bits and u the ones above, so the OR equals u * 128 + v. The indices
    // go through memory because SSE2 has no table lookup.
    _mm_store_si128(reinterpret_cast<__m128i*>(at), _mm_or_si128(_mm_slli_epi16(u, 7), v));
    __m128i texels = _mm_cvtsi32_si128(texture[at[0]]);
    texels = _mm_insert_epi16(texels, texture[at[1]], 1);
    texels = _mm_insert_epi16(texels, texture[at[2]], 2);
    texels = _mm_insert_epi16(texels, texture[at[3]], 3);
    texels = _mm_insert_epi16(texels, texture[at[4]], 4);
    texels = _mm_insert_epi16(texels, texture[at[5]], 5);
    texels = _mm_insert_epi16(texels, texture[at[6]], 6);
    texels = _mm_insert_epi16(texels, texture[at[7]], 7);
    // Lights up to 255 each: their product fits 16 bits, and the high half of its product with
    // the texel is (light * light * texel) >> 16.
    const __m128i lights = _mm_mullo_epi16(entryField(a, 2), entryField(b, 2));
    // The unsigned form is needed: the product of two lights can reach 65025, which a signed lane
    // would read as negative.
    const __m128i shaded = _mm_mulhi_epu16(lights, texels);
    const __m128i old = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(out));
    const __m128i mixed = _mm_or_si128(_mm_and_si128(wanted, _mm_packus_epi16(shaded, shaded)), _mm_andnot_si128(wanted, old));
    // Stores just eight bytes, leaving the pixels to the right alone.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), mixed);
}
#endif

}  // namespace

// Overlays two views of one table whose centres move in opposite directions. The offsets reach 90
// ± 64 columns and 50 ± 32 rows, so the frame may be at most 346 wide and 218 high before reads
// leave the table.
void fillTunnel(uint8_t* frame, const uint8_t* table, const uint8_t* texture, uint32_t t, uint8_t textureShift,
                const int32_t* sine) {
    int32_t sx = sine[t & 1023] >> 9;              // -64..63
    int32_t sy = sine[(2 * t + 300) & 1023] >> 10;  // -32..31
    for (int row = 0; row < frameHeight; ++row) {
        const uint8_t* rowA = table + 4 * ((row + 50 + sy) * tunnelTableWidth + 90 + sx);
        const uint8_t* rowB = table + 4 * ((row + 50 - sy) * tunnelTableWidth + 90 - sx);
        uint8_t* out = frame + row * frameWidth;
        int column = 0;
#if defined(__SSE2__)
        // Eight pixels at a time; those that are not 255 are skipped or kept.
        for (; column + 8 <= frameWidth; column += 8) {
            const __m128i wanted = _mm_cmpeq_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(out + column)),
                                                  _mm_set1_epi8(-1));
            if ((_mm_movemask_epi8(wanted) & 0xFF) == 0) continue;
            tunnelEight(out + column, rowA + 4 * column, rowB + 4 * column, texture, textureShift, wanted);
        }
#endif
        // Finishes the columns left over from the groups of eight, or does the whole row without
        // SSE2. Both ways must give the same pixels.
        for (; column < frameWidth; ++column)
            if (out[column] == 255) out[column] = tunnelTexel(rowA + 4 * column, rowB + 4 * column, texture, textureShift);
    }
}

void buildTunnelTables(Show& show) {
    buildTunnelTable(show.memory.tunnelTable);
    buildNoiseTexture(show.memory.tunnelTexture, 12.7, 12.2, 2, 0.2f, TexelRule::unchanged);
}

void prepareTunnelScene(Show& show) {
    MemoryBlocks& m = show.memory;
    readAsset(show.dataDir, "dati\\tunna.raw", {{m.tunnelPicture, framePixels}});
    readAsset(show.dataDir, "dati\\tunna.pal", {{m.tunnelPalette, paletteBytes}});
    // The table and the noise do not change from run to run, so they are skipped once tablesBuilt
    // is set.
    if (!show.tablesBuilt) buildTunnelTables(show);
    readAsset(show.dataDir, "dati\\bolla.raw", {{m.bubbleLarge, 1024}});
    // Needs the large bubble already loaded.
    buildBubbleSmall(m.bubbleLarge, m.bubbleSmall);
    initBubbles(m.bubbles);
}

void drawTunnelFrame(Show& show, uint32_t t) {
    MemoryBlocks& m = show.memory;
    uint8_t* frame = m.indexedFrame();
    // A fresh copy each frame brings back the 127 and 255 marks that the two passes below use up.
    std::memcpy(frame, m.tunnelPicture, framePixels);
    moveBubbles(m.bubbles, t, m.sineTable);
    drawBubbles(m.bubbles, m.bubbleSmall, m.bubbleLarge, frame);
    // Comes after the bubbles, since a textured pixel may happen to be 127 and would then be
    // brightened.
    fillTunnel(frame, m.tunnelTable, m.tunnelTexture, t, show.tunnel.textureShift, m.sineTable);
}

void enterTunnelScene(Show& show) {
    pollShowStatus(show);
    storeTickCounter(show.pc, 0);
    show.tunnel.textureShift = 0;
}

// The unsigned comparison also ends the scene on a negative position.
bool tunnelSceneHolds(const Show& show) { return static_cast<uint32_t>(show.status.position) <= 15; }

void stepTunnelScene(Show& show) {
    MemoryBlocks& m = show.memory;
    pollShowStatus(show);
    fadeTunnelPalette(m.tunnelPalette, show.status.position, show.status.row);
    makeShownPalette(m.tunnelPalette, show.status.syncInfo, m.shownPalette);
    setPalette(show.pc, m.shownPalette, 256);
    drawTunnelFrame(show, loadTickCounter(show.pc));
    presentIndexedFrame(show.pc, m.indexedFrame());
    // Read after presenting, so the shift serves the next frame. It wraps every 128 ticks: tick
    // 200 gives 400 - 256 = 144.
    show.tunnel.textureShift = static_cast<uint8_t>(2 * loadTickCounter(show.pc));
}
