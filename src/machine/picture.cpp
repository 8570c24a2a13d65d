// Picture work of the viewer: sharp scaling to 4:3, the --gentle flash softener, overlay text.
#include "machine/picture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "base/arith.h"

namespace {

// An output coordinate made of at most two source coordinates (always so when enlarging).
struct TwoTaps {
    // Source coordinates, equal when one source pixel covers the whole output; both must be valid
    // indexes, since both are read even at weight 0.
    int first, second;
    // Shares in 1/256 that add up to 256.
    uint32_t firstWeight, secondWeight;
};

// The taps as pairs; false when some output needs more than two (a reduction).
bool asPairs(const std::vector<std::vector<ScaleTap>>& taps, std::vector<TwoTaps>& pairs) {
    // On a false return the list is left partly filled, so the caller may use it only after true.
    pairs.clear();
    for (const std::vector<ScaleTap>& t : taps) {
        if (t.empty() || t.size() > 2) return false;
        // A lone tap is paired with itself at weight 0, so the scaling loops can mix two pixels
        // every time without a branch and without reading outside the source.
        const ScaleTap& second = t.size() == 2 ? t[1] : ScaleTap{t[0].index, 0};
        pairs.push_back({t[0].index, second.index, t[0].weight, second.weight});
    }
    return true;
}

// Keeps the weights of the last pair of sizes, since frame after frame usually has the same ones,
// and the work buffer, whose allocation is reused.
struct ScaleCache {
    // The sizes the tables were built for; -1 matches no real size, so the first call builds both.
    int inWidth = -1, inHeight = -1, outWidth = -1, outHeight = -1;
    std::vector<std::vector<ScaleTap>> columns, rows;
    std::vector<TwoTaps> columnPairs, rowPairs;
    bool pairs = false;             // both axes have at most two taps per output
    // 16 bits suffice: weights sum to 256, so the largest value is 255 x 256 = 65280.
    std::vector<uint16_t> widened;  // every source row scaled horizontally, values x 256
};

// One cache serves all calls, so alternating between two sizes rebuilds the tables each time.
ScaleCache& scaleCache() {
    static ScaleCache cache;
    return cache;
}

// 5x7 glyphs, one string of 35 cells per character ('#' lit), rows top to bottom.
struct Glyph {
    char c;
    const char* cells;
};
// drawTextBox reads cells 0 to 34 of an entry unchecked, so a new glyph needs its full 35 cells.
constexpr Glyph glyphs[] = {
    {'A', ".###.#...##...#######...##...##...#"}, {'B', "####.#...##...#####.#...##...#####."},
    {'C', ".###.#...##....#....#....#...#.###."}, {'D', "####.#...##...##...##...##...#####."},
    {'E', "######....#....####.#....#....#####"}, {'F', "######....#....####.#....#....#...."},
    {'G', ".###.#...##....#.####...##...#.####"}, {'H', "#...##...##...#######...##...##...#"},
    {'I', ".###...#....#....#....#....#...###."}, {'J', "..###...#....#....#....#.#..#..##.."},
    {'K', "#...##..#.#.#..##...#.#..#..#.#...#"}, {'L', "#....#....#....#....#....#....#####"},
    {'M', "#...###.###.#.##.#.##...##...##...#"}, {'N', "#...##...###..##.#.##..###...##...#"},
    {'O', ".###.#...##...##...##...##...#.###."}, {'P', "####.#...##...#####.#....#....#...."},
    {'Q', ".###.#...##...##...##.#.##..#..##.#"}, {'R', "####.#...##...#####.#.#..#..#.#...#"},
    {'S', ".####.....#.....###.....#....#####."}, {'T', "#####..#....#....#....#....#....#.."},
    {'U', "#...##...##...##...##...##...#.###."}, {'V', "#...##...##...##...##...#.#.#...#.."},
    {'W', "#...##...##...##.#.##.#.##.#.#.#.#."}, {'X', "#...##...#.#.#...#...#.#.#...##...#"},
    {'Y', "#...##...#.#.#...#....#....#....#.."}, {'Z', "#####....#...#...#...#...#....#####"},
    {'0', ".###.#...##..###.#.###..##...#.###."}, {'1', "..#...##....#....#....#....#...###."},
    {'2', ".###.#...#....#...#...#...#...#####"}, {'3', "#####...#...#.....#.....##...#.###."},
    {'4', "...#...##..#.#.#..#.#####...#....#."}, {'5', "######....####.....#....##...#.###."},
    {'6', "..##..#...#....####.#...##...#.###."}, {'7', "#####....#...#...#...#....#....#..."},
    {'8', ".###.#...##...#.###.#...##...#.###."}, {'9', ".###.#...##...#.####....#...#..##.."},
    {':', "......##...##........##...##......."}, {'.', "..........................##...##.."},
    {'-', "...............#####..............."}, {'/', ".........#...#...#...#...#........."},
    {'%', "##...##..#...#...#...#...#..##...##"}, {'(', "...#...#...#....#....#.....#.....#."},
    {')', ".#.....#.....#....#....#...#...#..."}, {'=', "..........#####.....#####.........."},
    {'+', ".......#....#..#####..#....#......."}, {',', ".....................##....#...#..."},
};

const char* glyphCells(char c) {
    // Only plain a to z are folded to capitals; other characters must match an entry exactly.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (const Glyph& g : glyphs)
        if (g.c == c) return g.cells;
    return nullptr;  // a space, or a character without a glyph: left blank
}

}  // namespace

// Works in whole units so that nothing drifts along the line: a source pixel is k x out units
// long, an output pixel in x k. For in 2 and out 3, k is 2, a source pixel spans 6 units and an
// output 4: output 0 takes source 0 alone, output 1 covers units 4 to 8 and takes 128 of each,
// output 2 takes source 1 alone. `in` must be above zero, as it is a divisor.
std::vector<std::vector<ScaleTap>> sharpScaleTaps(int in, int out) {
    std::vector<std::vector<ScaleTap>> taps(static_cast<size_t>(out));
    const int64_t k = std::max<int64_t>(1, (out + in - 1) / in);
    const int64_t enlarged = in * k;  // an output pixel spans `enlarged` units of 1/out
    for (int64_t o = 0; o < out; ++o) {
        const int64_t begin = o * enlarged, end = (o + 1) * enlarged;
        // The source pixel that holds the output's first unit, so the scan need not start from 0.
        int64_t first = begin / (k * out);
        int64_t done = 0;  // units of [begin, end) already given out
        for (int64_t i = first; i < in; ++i) {
            const int64_t sourceBegin = i * k * out, sourceEnd = (i + 1) * k * out;
            if (sourceBegin >= end) break;
            const int64_t overlap = std::min(end, sourceEnd) - std::max(begin, sourceBegin);
            if (overlap <= 0) continue;
            // Cumulative rounding: the weights of one output always add up to exactly 256.
            const auto weight = static_cast<uint32_t>((done + overlap) * 256 / enlarged - done * 256 / enlarged);
            done += overlap;
            // A sliver that rounds to 0 is left out; the sum stays 256 and the list may still fit
            // in a pair.
            if (weight > 0) taps[static_cast<size_t>(o)].push_back({static_cast<int>(i), weight});
        }
    }
    return taps;
}

const char* overlayGlyphCells(char c) { return glyphCells(c); }

// Scales in two passes, rows sideways into `widened` and then those rows downwards, so the
// sideways work is done once per source row however tall the output is.
void scalePicture(const ScreenImage& in, int outWidth, int outHeight, std::vector<uint8_t>& out) {
    // Filled first, so a source without pixels gives a black picture of the requested size.
    out.assign(static_cast<size_t>(outWidth) * static_cast<size_t>(std::max(outHeight, 0)) * 3, 0);
    if (in.width <= 0 || in.height <= 0 || outWidth <= 0 || outHeight <= 0) return;
    ScaleCache& c = scaleCache();
    // Columns depend on the widths alone and rows on the heights alone, so a change of one axis
    // rebuilds just that table.
    if (c.inWidth != in.width || c.outWidth != outWidth) c.columns = sharpScaleTaps(in.width, outWidth);
    if (c.inHeight != in.height || c.outHeight != outHeight) c.rows = sharpScaleTaps(in.height, outHeight);
    // This test needs the old sizes too, so they are stored only after it.
    if (c.inWidth != in.width || c.outWidth != outWidth || c.inHeight != in.height || c.outHeight != outHeight)
        c.pairs = asPairs(c.columns, c.columnPairs) && asPairs(c.rows, c.rowPairs);
    c.inWidth = in.width;
    c.inHeight = in.height;
    c.outWidth = outWidth;
    c.outHeight = outHeight;
    const size_t rowValues = static_cast<size_t>(outWidth) * 3;
    c.widened.resize(rowValues * static_cast<size_t>(in.height));
    for (int y = 0; y < in.height; ++y) {
        const uint8_t* source = in.rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(in.width) * 3;
        uint16_t* row = c.widened.data() + rowValues * static_cast<size_t>(y);
        for (int x = 0; x < outWidth; ++x) {
            if (c.pairs) {
                const TwoTaps& t = c.columnPairs[static_cast<size_t>(x)];
                const uint8_t* a = source + 3 * t.first;
                const uint8_t* b = source + 3 * t.second;
                for (int ch = 0; ch < 3; ++ch)
                    row[3 * x + ch] = static_cast<uint16_t>(t.firstWeight * a[ch] + t.secondWeight * b[ch]);
                continue;
            }
            // The reduction path: any number of taps, with the same weight sum and therefore the
            // same 16-bit range.
            uint32_t sum[3] = {0, 0, 0};
            for (const ScaleTap& t : c.columns[static_cast<size_t>(x)])
                for (int ch = 0; ch < 3; ++ch) sum[ch] += t.weight * source[3 * t.index + ch];
            for (int ch = 0; ch < 3; ++ch) row[3 * x + ch] = static_cast<uint16_t>(sum[ch]);
        }
    }
    // Both passes multiply by 256, so the result is shifted down by 16 bits, with 32768 added to
    // round to nearest. White stays white: 65280 x 256 + 32768, shifted, is 255.
    for (int y = 0; y < outHeight; ++y) {
        uint8_t* target = out.data() + rowValues * static_cast<size_t>(y);
        if (c.pairs) {
            const TwoTaps& t = c.rowPairs[static_cast<size_t>(y)];
            const uint16_t* a = c.widened.data() + rowValues * static_cast<size_t>(t.first);
            const uint16_t* b = c.widened.data() + rowValues * static_cast<size_t>(t.second);
            for (size_t i = 0; i < rowValues; ++i)
                target[i] = static_cast<uint8_t>((t.firstWeight * a[i] + t.secondWeight * b[i] + 32768) >> 16);
            continue;
        }
        const std::vector<ScaleTap>& taps = c.rows[static_cast<size_t>(y)];
        for (size_t i = 0; i < rowValues; ++i) {
            uint32_t sum = 0;
            for (const ScaleTap& t : taps) sum += t.weight * c.widened[rowValues * static_cast<size_t>(t.index) + i];
            target[i] = static_cast<uint8_t>((sum + 32768) >> 16);
        }
    }
}

// Sums in whole numbers with weights that total 1000, dividing only at the end. A picture with no
// pixels, or with fewer bytes than its size needs, counts as 0.
double meanBrightness(const ScreenImage& image) {
    const size_t pixels = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    if (pixels == 0 || image.rgb.size() < pixels * 3) return 0;
    uint64_t sum = 0;
    for (size_t i = 0; i < pixels; ++i)
        sum += 299u * image.rgb[3 * i] + 587u * image.rgb[3 * i + 1] + 114u * image.rgb[3 * i + 2];
    return static_cast<double>(sum) / 1000.0 / static_cast<double>(pixels);
}

void softenFlashes(FlashSoftener& softener, ScreenImage& image, double seconds) {
    const double brightness = meanBrightness(image);
    // A first picture or a new size has nothing to blend with byte by byte, so it passes
    // unchanged.
    const bool sameSize = softener.width == image.width && softener.height == image.height &&
                          softener.lastShown.size() == image.rgb.size();
    // The step allowed since the last picture: at 1/70 s about 3.64 levels. Zero or negative time
    // allows none, which repeats the last picture.
    const double limit = gentleBrightnessPerSecond * std::max(seconds, 0.0);
    const double change = brightness - softener.lastBrightness;
    if (sameSize && std::fabs(change) > limit) {
        // Move only part of the way from the last shown picture towards this one (Q16 share).
        const auto share = static_cast<uint32_t>(truncToInt32(limit / std::fabs(change) * 65536.0));
        for (size_t i = 0; i < image.rgb.size(); ++i) {
            const uint32_t blended = softener.lastShown[i] * (65536u - share) + image.rgb[i] * share;
            image.rgb[i] = static_cast<uint8_t>((blended + 32768u) >> 16);
        }
        // Measured again because rounding moves the mean off the target; the next step must start
        // from what was really shown.
        softener.lastBrightness = meanBrightness(image);
    } else {
        softener.lastBrightness = brightness;
    }
    // Stores the softened picture, not the one passed in, so successive calls continue the same
    // gradual move.
    softener.lastShown = image.rgb;
    softener.width = image.width;
    softener.height = image.height;
}

void drawTextBox(ScreenImage& image, const std::vector<std::string>& lines, int scale) {
    if (lines.empty() || image.width <= 0 || image.height <= 0) return;
    scale = std::max(scale, 1);
    size_t longest = 0;
    for (const std::string& l : lines) longest = std::max(longest, l.size());
    // A cell is the 5x7 glyph plus one empty column and two empty rows.
    const int pad = 2 * scale, cellW = 6 * scale, cellH = 9 * scale;
    // The box is cut to the picture. Ten characters on one line at scale 2 make it 8 + 120 = 128
    // wide and 8 + 18 = 26 high.
    const int boxW = std::min(image.width, pad * 2 + static_cast<int>(longest) * cellW);
    const int boxH = std::min(image.height, pad * 2 + static_cast<int>(lines.size()) * cellH);
    auto at = [&](int x, int y) { return image.rgb.data() + 3 * (static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)); };
    // Dims the picture to a quarter instead of painting it over, and must come before the glyphs,
    // which it would dim too.
    for (int y = 0; y < boxH; ++y)
        for (int x = 0; x < boxW; ++x) {
            uint8_t* p = at(x, y);
            for (int ch = 0; ch < 3; ++ch) p[ch] = static_cast<uint8_t>(p[ch] / 4);
        }
    for (size_t line = 0; line < lines.size(); ++line) {
        for (size_t i = 0; i < lines[line].size(); ++i) {
            const char* cells = glyphCells(lines[line][i]);
            // A blank still takes up its cell, because positions come from the index.
            if (!cells) continue;
            const int left = pad + static_cast<int>(i) * cellW, top = pad + static_cast<int>(line) * cellH;
            for (int gy = 0; gy < 7; ++gy)
                for (int gx = 0; gx < 5; ++gx) {
                    if (cells[gy * 5 + gx] != '#') continue;
                    for (int sy = 0; sy < scale; ++sy)
                        for (int sx = 0; sx < scale; ++sx) {
                            const int x = left + gx * scale + sx, y = top + gy * scale + sy;
                            // The box never exceeds the picture, so this clipping also keeps the
                            // writes inside the pixel buffer.
                            if (x >= boxW || y >= boxH) continue;
                            std::memset(at(x, y), 255, 3);
                        }
                }
        }
    }
}

PictureRect pictureRect(int outWidth, int outHeight, int imageWidth, int imageHeight, bool squarePixels, int scale) {
    // Without a usable image size the shape falls back to 4:3, which also avoids dividing by zero
    // below.
    const int64_t shapeW = squarePixels && imageWidth > 0 && imageHeight > 0 ? imageWidth : 4;
    const int64_t shapeH = squarePixels && imageWidth > 0 && imageHeight > 0 ? imageHeight : 3;
    int64_t w = 0, h = 0;
    if (scale > 0) {
        w = 320 * static_cast<int64_t>(scale);
        h = w * shapeH / shapeW;
    }
    // Too large a request falls back to the best fit: scale 3 asks for 960x720, which a 1000x700
    // window cannot hold.
    if (scale <= 0 || w > outWidth || h > outHeight) {
        // Each side is limited by the window and by the other side's shape; in that 1000x700
        // window this gives 933x700.
        w = std::min<int64_t>(outWidth, outHeight * shapeW / shapeH);
        h = std::min<int64_t>(outHeight, outWidth * shapeH / shapeW);
    }
    // An odd remainder leaves the extra pixel on the right or at the bottom: 67 spare columns put
    // the picture at x 33.
    return {static_cast<int>((outWidth - w) / 2), static_cast<int>((outHeight - h) / 2), static_cast<int>(w),
            static_cast<int>(h)};
}
