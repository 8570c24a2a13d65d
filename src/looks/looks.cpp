// The looks of the shown picture: whole-pixel scaling with scan lines, an aperture mask and a glow.
#include "looks/looks.h"

#include <algorithm>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "machine/picture.h"

namespace {

constexpr const char* lookNames[] = {"sharp", "scanlines", "crt"};

// Brightness of a row of the picture's scan lines, in 1/256: double-scanned lines come in pairs
// whose second is the darker one.
uint32_t scanLineBrightness(int scanLine, int perLine) { return perLine == 2 && scanLine % 2 == 1 ? darkScanLine : 256; }

// Output rows as taps of source rows: the picture's scan lines (perLine of them to a source
// line, each with its brightness) enlarged by whole rows and averaged to the output, as the
// sharp scaling does; taps of one source row are merged. Weights in 1/256 x 1/256.
void rowTaps(int inHeight, int outHeight, int perLine, bool withScanLines, LookCache::Taps& taps) {
    const std::vector<std::vector<ScaleTap>> scan = sharpScaleTaps(inHeight * perLine, outHeight);
    taps.index.clear();
    taps.weight.clear();
    taps.start.assign(1, 0);
    for (const std::vector<ScaleTap>& row : scan) {
        for (const ScaleTap& t : row) {
            const int source = t.index / perLine;
            const uint32_t weight = t.weight * (withScanLines ? scanLineBrightness(t.index, perLine) : 256);
            if (taps.index.size() > taps.start.back() && taps.index.back() == source) {
                taps.weight.back() += weight;
            } else {
                taps.index.push_back(source);
                taps.weight.push_back(weight);
            }
        }
        taps.start.push_back(static_cast<uint32_t>(taps.index.size()));
    }
}

void columnTaps(int inWidth, int outWidth, LookCache::Taps& taps, bool& pairs) {
    taps.index.clear();
    taps.weight.clear();
    taps.start.assign(1, 0);
    const std::vector<std::vector<ScaleTap>> columns = sharpScaleTaps(inWidth, outWidth);
    pairs = std::all_of(columns.begin(), columns.end(), [](const std::vector<ScaleTap>& t) { return t.size() == 1 || t.size() == 2; });
    for (const std::vector<ScaleTap>& column : columns) {
        for (const ScaleTap& t : column) {
            taps.index.push_back(t.index);
            taps.weight.push_back(t.weight);
        }
        if (pairs && column.size() == 1) {
            taps.index.push_back(column[0].index);
            taps.weight.push_back(0);
        }
        taps.start.push_back(static_cast<uint32_t>(taps.index.size()));
    }
}

// Whether output row y has the same taps as the row above it (then it is a copy of that row).
bool sameTaps(const LookCache::Taps& t, size_t y) {
    if (y == 0) return false;
    const uint32_t a = t.start[y - 1], b = t.start[y], n = t.start[y + 1] - b;
    if (b - a != n) return false;
    for (uint32_t k = 0; k < n; ++k)
        if (t.index[a + k] != t.index[b + k] || t.weight[a + k] != t.weight[b + k]) return false;
    return true;
}

// The picture with its glow, values x 256: each value plus glowShare of a 3x3 blur (weights
// 1 2 1 on each axis, the edges repeated).
void addGlow(const ScreenImage& in, std::vector<uint16_t>& out) {
    const int w = in.width, h = in.height;
    std::vector<uint16_t> across(in.rgb.size());
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = in.rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(w) * 3;
        uint16_t* to = across.data() + static_cast<size_t>(y) * static_cast<size_t>(w) * 3;
        for (int x = 0; x < w; ++x) {
            const int left = std::max(x - 1, 0), right = std::min(x + 1, w - 1);
            for (int c = 0; c < 3; ++c)
                to[3 * x + c] = static_cast<uint16_t>(row[3 * left + c] + 2 * row[3 * x + c] + row[3 * right + c]);
        }
    }
    out.resize(in.rgb.size());
    const size_t rowValues = static_cast<size_t>(w) * 3;
    for (int y = 0; y < h; ++y) {
        const uint16_t* up = across.data() + static_cast<size_t>(std::max(y - 1, 0)) * rowValues;
        const uint16_t* mid = across.data() + static_cast<size_t>(y) * rowValues;
        const uint16_t* down = across.data() + static_cast<size_t>(std::min(y + 1, h - 1)) * rowValues;
        uint16_t* to = out.data() + static_cast<size_t>(y) * rowValues;
        const uint8_t* own = in.rgb.data() + static_cast<size_t>(y) * rowValues;
        for (size_t i = 0; i < rowValues; ++i) {
            const uint32_t blurred = (up[i] + 2u * mid[i] + down[i]) * glowShare >> 4;  // x 256
            to[i] = static_cast<uint16_t>(std::min<uint32_t>(own[i] * 256u + blurred, 65535));
        }
    }
}

// Per output column of an enlargement: the two source pixels it is made of (offsets in a source
// row); per output value (column and channel) their weights, plain and with the aperture mask.
void valueTaps(LookCache& c) {
    const auto columns = static_cast<size_t>(c.outWidth), values = 3 * columns;
    c.columnFirst.resize(columns);
    c.columnSecond.resize(columns);
    for (std::vector<uint16_t>* w : {&c.plainFirst, &c.plainSecond, &c.maskedFirst, &c.maskedSecond}) w->resize(values);
    for (size_t x = 0; x < columns; ++x) {
        const size_t k = 2 * x;
        c.columnFirst[x] = static_cast<uint32_t>(3 * c.columns.index[k]);
        c.columnSecond[x] = static_cast<uint32_t>(3 * c.columns.index[k + 1]);
        const uint32_t a = c.columns.weight[k], b = c.columns.weight[k + 1];
        for (size_t channel = 0; channel < 3; ++channel) {
            const size_t i = 3 * x + channel;
            const uint32_t mask = channel == x % maskPeriod ? 256 : maskOtherChannels;
            c.plainFirst[i] = static_cast<uint16_t>(a);
            c.plainSecond[i] = static_cast<uint16_t>(b);
            c.maskedFirst[i] = static_cast<uint16_t>((a * mask + 128) >> 8);
            c.maskedSecond[i] = static_cast<uint16_t>((b * mask + 128) >> 8);
        }
    }
}

// One source row to the output's width through the column pairs: values x 256.
void widenRow(const LookCache& c, const uint8_t* from, const uint16_t* wa, const uint16_t* wb, uint16_t* row) {
    const auto columns = static_cast<size_t>(c.outWidth);
    for (size_t x = 0; x < columns; ++x) {
        const uint8_t* p = from + c.columnFirst[x];
        const uint8_t* q = from + c.columnSecond[x];
        const size_t i = 3 * x;
        row[i] = static_cast<uint16_t>(wa[i] * p[0] + wb[i] * q[0]);
        row[i + 1] = static_cast<uint16_t>(wa[i + 1] * p[1] + wb[i + 1] * q[1]);
        row[i + 2] = static_cast<uint16_t>(wa[i + 2] * p[2] + wb[i + 2] * q[2]);
    }
}

// The CRT's row: the picture with its glow (values x 256) through the aperture mask, at most
// 65535 (the output is 255 there anyway).
void widenGlowRow(const LookCache& c, const uint16_t* from, uint16_t* row) {
    const auto columns = static_cast<size_t>(c.outWidth);
    const uint16_t *ma = c.maskedFirst.data(), *mb = c.maskedSecond.data();
    for (size_t x = 0; x < columns; ++x) {
        const uint16_t* p = from + c.columnFirst[x];
        const uint16_t* q = from + c.columnSecond[x];
        for (size_t ch = 0; ch < 3; ++ch) {
            const size_t i = 3 * x + ch;
            row[i] = static_cast<uint16_t>(std::min<uint32_t>((ma[i] * p[ch] + mb[i] * q[ch] + 128) >> 8, 65535));
        }
    }
}

// Source row y scaled to the output's width (values x 256); the CRT's with its glow and the
// aperture mask.
void widenRow(const ScreenImage& image, const LookCache& c, bool crt, int y, uint16_t* row) {
    const size_t inRow = static_cast<size_t>(image.width) * 3;
    const uint8_t* from = image.rgb.data() + static_cast<size_t>(y) * inRow;
    if (c.columnPairs) {
        if (crt)
            widenGlowRow(c, c.glowing.data() + static_cast<size_t>(y) * inRow, row);
        else
            widenRow(c, from, c.plainFirst.data(), c.plainSecond.data(), row);
        return;
    }
    // Reducing (a window smaller than the picture): any number of taps, never the CRT.
    const LookCache::Taps& t = c.columns;
    for (int x = 0; x < c.outWidth; ++x) {
        uint32_t sum[3] = {0, 0, 0};
        for (uint32_t k = t.start[static_cast<size_t>(x)]; k < t.start[static_cast<size_t>(x) + 1]; ++k) {
            const uint8_t* p = from + 3 * t.index[k];
            for (int ch = 0; ch < 3; ++ch) sum[ch] += t.weight[k] * p[ch];
        }
        for (int ch = 0; ch < 3; ++ch) row[3 * x + ch] = static_cast<uint16_t>(sum[ch]);
    }
}

#ifdef __SSE2__
// The exact 32-bit products of 16-bit values and a 16-bit weight, eight at a time, as their low
// and high halves (pmullw, pmulhuw): (value x weight + 2^23) >> 24 is then the high half plus 128,
// shifted by 8, for any low half; two products' sum carries from the low halves into the high.
// (A whole weight, 65536, leaves the value itself as the high half.)
size_t oneTapSse2(const uint16_t* a, uint32_t wa, size_t count, uint8_t* target) {
    const __m128i w = _mm_set1_epi16(static_cast<short>(static_cast<uint16_t>(wa)));
    const __m128i round = _mm_set1_epi16(128);
    const bool whole = wa == 65536;
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i x0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i + 8));
        const __m128i h0 = _mm_srli_epi16(_mm_add_epi16(whole ? x0 : _mm_mulhi_epu16(x0, w), round), 8);
        const __m128i h1 = _mm_srli_epi16(_mm_add_epi16(whole ? x1 : _mm_mulhi_epu16(x1, w), round), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), _mm_packus_epi16(h0, h1));
    }
    return i;
}

__m128i twoTapsOf8(__m128i x, __m128i wx, __m128i y, __m128i wy) {
    const __m128i sign = _mm_set1_epi16(static_cast<short>(0x8000));
    const __m128i lowX = _mm_mullo_epi16(x, wx), lowY = _mm_mullo_epi16(y, wy);
    const __m128i low = _mm_add_epi16(lowX, lowY);
    // The carry of the low halves' sum: the sum below one of its terms (unsigned).
    const __m128i carry = _mm_cmpgt_epi16(_mm_xor_si128(lowX, sign), _mm_xor_si128(low, sign));
    const __m128i high = _mm_sub_epi16(_mm_add_epi16(_mm_mulhi_epu16(x, wx), _mm_mulhi_epu16(y, wy)), carry);
    return _mm_srli_epi16(_mm_add_epi16(high, _mm_set1_epi16(128)), 8);
}

size_t twoTapsSse2(const uint16_t* a, uint32_t wa, const uint16_t* b, uint32_t wb, size_t count, uint8_t* target) {
    const __m128i w0 = _mm_set1_epi16(static_cast<short>(static_cast<uint16_t>(wa)));
    const __m128i w1 = _mm_set1_epi16(static_cast<short>(static_cast<uint16_t>(wb)));
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        auto load = [](const uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
        const __m128i h0 = twoTapsOf8(load(a + i), w0, load(b + i), w1);
        const __m128i h1 = twoTapsOf8(load(a + i + 8), w0, load(b + i + 8), w1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), _mm_packus_epi16(h0, h1));
    }
    return i;
}
#else
size_t oneTapSse2(const uint16_t*, uint32_t, size_t, uint8_t*) { return 0; }
size_t twoTapsSse2(const uint16_t*, uint32_t, const uint16_t*, uint32_t, size_t, uint8_t*) { return 0; }
#endif

// One output row from the widened rows of its taps (`rows`, one for each): sum of weight x
// value, rounded. Two taps or fewer (nearly every row) take the short loops.
void combineRow(const LookCache::Taps& taps, size_t y, const uint16_t* const* rows, size_t rowValues, uint8_t* target) {
    const uint32_t first = taps.start[y], count = taps.start[y + 1] - first;
    const uint16_t* a = rows[0];
    const uint32_t wa = taps.weight[first];
    constexpr uint32_t half = 1u << 23;
    size_t done = 0;
    if (count == 1) {
        if (wa <= 65536) done = oneTapSse2(a, wa, rowValues, target);
        for (size_t i = done; i < rowValues; ++i) target[i] = static_cast<uint8_t>((wa * a[i] + half) >> 24);
        return;
    }
    if (count == 2) {
        const uint16_t* b = rows[1];
        const uint32_t wb = taps.weight[first + 1];
        if (wa < 65536 && wb < 65536) done = twoTapsSse2(a, wa, b, wb, rowValues, target);
        for (size_t i = done; i < rowValues; ++i) target[i] = static_cast<uint8_t>((wa * a[i] + wb * b[i] + half) >> 24);
        return;
    }
    for (size_t i = 0; i < rowValues; ++i) {
        uint32_t sum = half;
        for (uint32_t k = 0; k < count; ++k) sum += taps.weight[first + k] * rows[k][i];
        target[i] = static_cast<uint8_t>(sum >> 24);
    }
}

}  // namespace

bool parseLook(const std::string& name, Look& look) {
    for (int i = 0; i < 3; ++i)
        if (name == lookNames[i]) {
            look = static_cast<Look>(i);
            return true;
        }
    return false;
}

const char* lookName(Look look) { return lookNames[static_cast<int>(look)]; }

Look nextLook(Look look) { return static_cast<Look>((static_cast<int>(look) + 1) % 3); }

int scanLinesPerLine(int imageHeight) { return imageHeight == 200 || imageHeight == 400 ? 2 : 1; }

Look lookDrawn(Look look, int imageWidth, int imageHeight, int outWidth, int outHeight) {
    if (look != Look::crt || imageWidth <= 0 || imageHeight <= 0) return look;
    const int scale = std::min(outWidth / imageWidth, outHeight / imageHeight);
    return scale >= 3 ? Look::crt : Look::scanlines;
}

void drawLook(const ScreenImage& image, Look look, int outWidth, int outHeight, ScreenImage& out, LookCache& c) {
    out.width = std::max(outWidth, 0);
    out.height = std::max(outHeight, 0);
    out.rgb.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 3);
    if (image.width <= 0 || image.height <= 0 || out.width == 0 || out.height == 0) {
        std::fill(out.rgb.begin(), out.rgb.end(), uint8_t{0});
        return;
    }
    look = lookDrawn(look, image.width, image.height, outWidth, outHeight);
    if (c.inWidth != image.width || c.outWidth != outWidth) {
        c.outWidth = outWidth;
        columnTaps(image.width, outWidth, c.columns, c.columnPairs);
        if (c.columnPairs) valueTaps(c);
    }
    if (c.inHeight != image.height || c.outHeight != outHeight || c.look != look) {
        const int perLine = look == Look::sharp ? 1 : scanLinesPerLine(image.height);
        rowTaps(image.height, outHeight, perLine, look != Look::sharp, c.rows);
    }
    c.inWidth = image.width;
    c.inHeight = image.height;
    c.outWidth = outWidth;
    c.outHeight = outHeight;
    c.look = look;
    const size_t rowValues = static_cast<size_t>(outWidth) * 3;
    const bool crt = look == Look::crt;
    if (crt) addGlow(image, c.glowing);
    // Output rows are made top to bottom, each from a few neighbouring source rows: those are
    // widened when first needed into a ring of a few rows, which stays in the cache. A
    // reduction may need more at once: then every source row has a place of its own.
    uint32_t span = 1;
    for (size_t y = 0; y + 1 < c.rows.start.size(); ++y)
        if (c.rows.start[y + 1] > c.rows.start[y])
            span = std::max<uint32_t>(span, static_cast<uint32_t>(c.rows.index[c.rows.start[y + 1] - 1] - c.rows.index[c.rows.start[y]] + 1));
    const size_t ringRows = span <= 4 ? 4 : static_cast<size_t>(image.height);
    c.widened.resize(rowValues * ringRows);
    c.ringRow.assign(ringRows, -1);
    std::vector<const uint16_t*> rows;
    for (int y = 0; y < outHeight; ++y) {
        uint8_t* target = out.rgb.data() + rowValues * static_cast<size_t>(y);
        const auto row = static_cast<size_t>(y);
        if (sameTaps(c.rows, row)) {
            std::memcpy(target, target - rowValues, rowValues);
            continue;
        }
        rows.clear();
        for (uint32_t k = c.rows.start[row]; k < c.rows.start[row + 1]; ++k) {
            const int source = c.rows.index[k];
            const size_t slot = static_cast<size_t>(source) % ringRows;
            uint16_t* place = c.widened.data() + rowValues * slot;
            if (c.ringRow[slot] != source) {
                widenRow(image, c, crt, source, place);
                c.ringRow[slot] = source;
            }
            rows.push_back(place);
        }
        combineRow(c.rows, row, rows.data(), rowValues, target);
    }
}

void placeOnBlack(const ScreenImage& picture, int width, int height, ScreenImage& out) {
    out.width = width;
    out.height = height;
    out.rgb.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, 0);
    const int left = std::max(0, (width - picture.width) / 2), top = std::max(0, (height - picture.height) / 2);
    const int w = std::min(picture.width, width), h = std::min(picture.height, height);
    for (int y = 0; y < h; ++y)
        std::memcpy(out.rgb.data() + (static_cast<size_t>(y + top) * static_cast<size_t>(width) + static_cast<size_t>(left)) * 3,
                    picture.rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(picture.width) * 3,
                    static_cast<size_t>(w) * 3);
}
