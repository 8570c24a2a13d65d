// --gentle: the mean brightness's limit, then each part of the picture calmed where it flashes.
#include "looks/gentle.h"

#include <algorithm>

namespace {

// Where a coordinate lies between the centres of the cells: the two cells and the second's
// weight (Q8), for `count` cells over `size` pixels.
struct Between {
    int first, second;
    uint32_t weight;
};
Between between(int at, int size, int count) {
    // The pixel's centre in cell units (Q8), less half a cell, so that 0 is the first cell's
    // centre. For 640 pixels and 32 cells, pixel 30 gives 390 - 128 = 262: cell 1 with weight 6.
    const int64_t f = (static_cast<int64_t>(2 * at + 1) * count * 256) / (2 * static_cast<int64_t>(size)) - 128;
    const int first = static_cast<int>(std::clamp<int64_t>(f >> 8, 0, count - 1));
    // Outside the outermost centres there is no second cell to blend with, so the edge cell's
    // share holds unchanged.
    const auto weight = static_cast<uint32_t>(f < 0 || f >= static_cast<int64_t>(count - 1) * 256 ? 0 : f & 255);
    return {first, std::min(first + 1, count - 1), weight};
}

// The shares of a row of pixels: the cells' shares blended between their centres (Q8).
void blendedShares(const GentleSoftener& s, const std::vector<Between>& columns, int y, std::vector<uint32_t>& row) {
    row.resize(columns.size());
    const Between r = between(y, s.height, flashGridRows);
    const uint32_t* top = s.share.data() + static_cast<size_t>(r.first) * flashGridColumns;
    const uint32_t* bottom = s.share.data() + static_cast<size_t>(r.second) * flashGridColumns;
    for (size_t x = 0; x < columns.size(); ++x) {
        const Between& c = columns[x];
        const uint32_t upper = top[c.first] * (256 - c.weight) + top[c.second] * c.weight;
        const uint32_t lower = bottom[c.first] * (256 - c.weight) + bottom[c.second] * c.weight;
        // Two Q8 weights make 16 extra bits, at most 2^24 in all, which fits 32 bits. Four shares
        // of 256 give exactly 256, so uncalmed areas stay untouched.
        row[x] = (upper * (256 - r.weight) + lower * r.weight + 32768) >> 16;
    }
}

}  // namespace

void softenGently(GentleSoftener& s, ScreenImage& image, double seconds) {
    softenFlashes(s.whole, image, seconds);
    constexpr size_t cells = static_cast<size_t>(flashGridColumns) * flashGridRows;
    if (s.share.size() != cells) s.share.assign(cells, 256);
    // After a change of size, or on the first picture, the last one does not match pixel for
    // pixel, so no blending is done.
    const bool sameSize = s.width == image.width && s.height == image.height && s.last.size() == image.rgb.size();
    const bool calming = std::any_of(s.share.begin(), s.share.end(), [](uint32_t share) { return share < 256; });
    if (sameSize && calming) {
        std::vector<Between> columns;
        for (int x = 0; x < image.width; ++x) columns.push_back(between(x, image.width, flashGridColumns));
        std::vector<uint32_t> row;
        for (int y = 0; y < image.height; ++y) {
            blendedShares(s, columns, y, row);
            uint8_t* p = image.rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(image.width) * 3;
            const uint8_t* before = s.last.data() + static_cast<size_t>(y) * static_cast<size_t>(image.width) * 3;
            for (int x = 0; x < image.width; ++x) {
                const uint32_t share = row[static_cast<size_t>(x)];
                if (share >= 256) continue;
                for (int c = 0; c < 3; ++c) {
                    const size_t i = 3 * static_cast<size_t>(x) + static_cast<size_t>(c);
                    // With a share of 64, a last value of 200 and a new one of 40 give 160, a
                    // quarter of the way.
                    p[i] = static_cast<uint8_t>((before[i] * (256 - share) + p[i] * share + 128) >> 8);
                }
            }
        }
    }
    // Kept after blending, so the next picture moves on from what was shown, not from the raw
    // input.
    s.last = image.rgb;
    s.width = image.width;
    s.height = image.height;
    // The shown picture's own transitions set the next shares.
    checkFlashFrame(s.shown, image);
    for (size_t cell = 0; cell < cells; ++cell) {
        // checkFlashFrame has just dropped the expired times, so the sizes are the counts of the
        // last second.
        const size_t recent = std::max(s.shown.generalTimes[cell].size(), s.shown.redTimes[cell].size());
        uint32_t& share = s.share[cell];
        // Halving takes a share from 256 to 16 in four pictures; growing back takes twelve (16,
        // 21, 27, 34...). At exactly two transitions the share holds, which keeps it from swinging
        // between the two.
        if (recent >= 3)
            share = std::max(gentleLeastShare, share / 2);
        else if (recent <= 1)
            share = std::min<uint32_t>(256, share + share / 4 + 1);
    }
}
