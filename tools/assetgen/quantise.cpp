// Palettes of 6-bit entries, colour choice for a picture and dithering into a palette.
#include "quantise.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/arith.h"

namespace {

// Perceptual weights of the channel differences (green counts most).
constexpr float weightR = 2.0f, weightG = 4.0f, weightB = 3.0f;

// Components are in 6-bit palette units (0..63) but kept as floats, so averages, sums and diffused
// errors keep their fractions; errors may be negative.
struct Vec3 {
    float r, g, b;
};

// The squared distance is enough because results are only compared. One step of green costs 4, one
// of blue 3, one of red 2.
float distance2(Vec3 a, Vec3 b) {
    float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return weightR * dr * dr + weightG * dg * dg + weightB * db * db;
}

Vec3 toVec(Colour c) { return {clamp01(c.r) * 63.0f, clamp01(c.g) * 63.0f, clamp01(c.b) * 63.0f}; }
Vec3 toVec(Rgb6 e) { return {e.r * 1.0f, e.g * 1.0f, e.b * 1.0f}; }

// Rounding comes before the clamp, so 31.5 becomes 32 and anything above 63 ends at 63.
uint8_t to6(float v) { return static_cast<uint8_t>(std::clamp(truncToInt32(std::round(v)), 0, 63)); }

// Nearest allowed entry, cached on a 6-bit grid of the query colour.
struct NearestCache {
    // Both references must outlive the cache, and neither target may change once find has run, or
    // remembered answers go stale.
    const Palette6& pal;
    const std::vector<int>& allowed;
    // One slot per 6-bit colour; -1 means not searched yet, which is why the type is signed and
    // wider than a palette index.
    std::vector<int16_t> cache = std::vector<int16_t>(64 * 64 * 64, -1);

    // Searches from the rounded grid colour, not from c itself, so the answer for a cell does not
    // depend on which colour reached it first. The allowed list must not be empty, and among equal
    // distances its earliest entry wins.
    int find(Vec3 c) {
        int r = to6(c.r), g = to6(c.g), b = to6(c.b);
        int16_t& slot = cache[static_cast<size_t>((r * 64 + g) * 64 + b)];
        if (slot >= 0) return slot;
        Vec3 q{static_cast<float>(r), static_cast<float>(g), static_cast<float>(b)};
        float best = std::numeric_limits<float>::max();
        int bestIndex = allowed.front();
        for (int i : allowed) {
            float d = distance2(q, toVec(pal[static_cast<size_t>(i)]));
            if (d < best) {
                best = d;
                bestIndex = i;
            }
        }
        slot = static_cast<int16_t>(bestIndex);
        return bestIndex;
    }
};

}  // namespace

Rgb6 toRgb6(Colour c) {
    Vec3 v = toVec(c);
    return {to6(v.r), to6(v.g), to6(v.b)};
}

std::vector<Rgb6> chooseColours(const Image& img, int count, const std::vector<uint8_t>* use) {
    std::vector<Vec3> samples;
    size_t total = img.pixels.size();
    // Caps the work at roughly 60000 to 120000 samples: 640 x 480 gives 307200 / 60000 = 5, so
    // every fifth pixel, 61440 in all. The use list is read with the same index and needs an entry
    // per pixel.
    size_t stride = std::max<size_t>(1, total / 60000);
    for (size_t i = 0; i < total; i += stride)
        if (!use || (*use)[i]) samples.push_back(toVec(img.pixels[i]));
    std::vector<Rgb6> result;
    // With nothing to sample the caller still gets count entries, all black; a negative count
    // gives an empty list.
    if (samples.empty() || count <= 0) return std::vector<Rgb6>(static_cast<size_t>(std::max(count, 0)));

    // Median cut: split the box with the largest weighted range until there are `count` boxes.
    struct Box {
        // A half-open range of samples. The boxes together always cover the whole vector, because
        // a split only reorders samples inside its own range.
        size_t begin, end;
    };
    std::vector<Box> boxes{{0, samples.size()}};
    // Returns the widest channel range and sets axis to that channel. The square roots of the
    // weights put the ranges on the same scale as distance2; ties prefer red, then green.
    auto rangeOf = [&](const Box& bx, int& axis) {
        Vec3 lo{99, 99, 99}, hi{-1, -1, -1};
        for (size_t i = bx.begin; i < bx.end; ++i) {
            lo = {std::min(lo.r, samples[i].r), std::min(lo.g, samples[i].g), std::min(lo.b, samples[i].b)};
            hi = {std::max(hi.r, samples[i].r), std::max(hi.g, samples[i].g), std::max(hi.b, samples[i].b)};
        }
        float rr = (hi.r - lo.r) * std::sqrt(weightR), rg = (hi.g - lo.g) * std::sqrt(weightG),
              rb = (hi.b - lo.b) * std::sqrt(weightB);
        axis = rr >= rg && rr >= rb ? 0 : (rg >= rb ? 1 : 2);
        return std::max({rr, rg, rb});
    };
    while (static_cast<int>(boxes.size()) < count) {
        int bestBox = -1, bestAxis = 0;
        float bestScore = 0;
        for (size_t k = 0; k < boxes.size(); ++k) {
            if (boxes[k].end - boxes[k].begin < 2) continue;
            int axis;
            float range = rangeOf(boxes[k], axis);
            // Population counts as well as spread: a range of 10 over 400 samples scores 200 and
            // beats a range of 30 over 25 samples, which scores 150.
            float score = range * std::sqrt(static_cast<float>(boxes[k].end - boxes[k].begin));
            if (score > bestScore) {
                bestScore = score;
                bestBox = static_cast<int>(k);
                bestAxis = axis;
            }
        }
        // No box has any spread left, so the samples hold fewer distinct colours than asked for;
        // the result is padded at the end.
        if (bestBox < 0 || bestScore <= 0) break;
        // A copy, because the slot is overwritten below while bx.end is still needed.
        Box bx = boxes[static_cast<size_t>(bestBox)];
        auto key = [bestAxis](const Vec3& v) { return bestAxis == 0 ? v.r : (bestAxis == 1 ? v.g : v.b); };
        // With at least two samples both halves are non-empty (3 splits into 1 and 2), so the
        // averages below never divide by zero.
        size_t mid = bx.begin + (bx.end - bx.begin) / 2;
        std::nth_element(samples.begin() + static_cast<std::ptrdiff_t>(bx.begin),
                         samples.begin() + static_cast<std::ptrdiff_t>(mid),
                         samples.begin() + static_cast<std::ptrdiff_t>(bx.end),
                         [&](const Vec3& a, const Vec3& b) { return key(a) < key(b); });
        boxes[static_cast<size_t>(bestBox)] = {bx.begin, mid};
        boxes.push_back({mid, bx.end});
    }
    std::vector<Vec3> centres;
    for (const Box& bx : boxes) {
        Vec3 sum{0, 0, 0};
        for (size_t i = bx.begin; i < bx.end; ++i) sum = {sum.r + samples[i].r, sum.g + samples[i].g, sum.b + samples[i].b};
        float n = static_cast<float>(bx.end - bx.begin);
        centres.push_back({sum.r / n, sum.g / n, sum.b / n});
    }
    // k-means refinement.
    std::vector<Vec3> sums(centres.size());
    std::vector<int> counts(centres.size());
    // Each sample goes to its nearest centre (the lowest index among equals). The centres are
    // searched in the order of their red from the sample's red outwards: the red term alone of
    // the distance only grows that way, and once it exceeds the best distance no centre further
    // out can be nearer or equal, so the choice is the one a search of every centre makes.
    std::vector<size_t> byRed(centres.size());
    std::vector<float> reds(centres.size());
    for (int iteration = 0; iteration < 6; ++iteration) {
        std::fill(sums.begin(), sums.end(), Vec3{0, 0, 0});
        std::fill(counts.begin(), counts.end(), 0);
        // Starting again from index order lets the stable sort keep equal reds in index order on
        // every pass.
        for (size_t k = 0; k < byRed.size(); ++k) byRed[k] = k;
        std::stable_sort(byRed.begin(), byRed.end(), [&](size_t a, size_t b) { return centres[a].r < centres[b].r; });
        for (size_t k = 0; k < byRed.size(); ++k) reds[k] = centres[byRed[k]].r;
        for (const Vec3& s : samples) {
            size_t best = 0;
            float bestD = std::numeric_limits<float>::max();
            auto consider = [&](size_t k) {
                const float d = distance2(s, centres[k]);
                if (d < bestD || (d == bestD && k < best)) {
                    bestD = d;
                    best = k;
                }
            };
            auto redTerm = [&](size_t k) {
                const float dr = s.r - centres[k].r;
                return weightR * dr * dr;
            };
            // The first centre whose red is not below the sample's; up walks on from here and down
            // walks back from just before it.
            const size_t start = static_cast<size_t>(std::lower_bound(reds.begin(), reds.end(), s.r) - reds.begin());
            for (size_t up = start, down = start; up < byRed.size() || down > 0;) {
                if (up < byRed.size()) {
                    // Strictly greater, since an equal red term can still tie and win by a lower
                    // index. With bestD at 8, a centre 2 away in red (term 8) is still considered,
                    // one 3 away (term 18) ends this side.
                    if (redTerm(byRed[up]) > bestD) up = byRed.size();
                    else consider(byRed[up++]);
                }
                if (down > 0) {
                    if (redTerm(byRed[down - 1]) > bestD) down = 0;
                    else consider(byRed[--down]);
                }
            }
            sums[best] = {sums[best].r + s.r, sums[best].g + s.g, sums[best].b + s.b};
            ++counts[best];
        }
        // A centre that drew no samples stays where it was.
        for (size_t k = 0; k < centres.size(); ++k)
            if (counts[k] > 0) {
                float n = static_cast<float>(counts[k]);
                centres[k] = {sums[k].r / n, sums[k].g / n, sums[k].b / n};
            }
    }
    for (const Vec3& c : centres) result.push_back({to6(c.r), to6(c.g), to6(c.b)});
    // Sort dark to bright so palettes read as ramps (and fades hit dark entries first).
    std::stable_sort(result.begin(), result.end(), [](Rgb6 a, Rgb6 b) {
        return 2 * a.r + 4 * a.g + 3 * a.b < 2 * b.r + 4 * b.g + 3 * b.b;
    });
    while (static_cast<int>(result.size()) < count) result.push_back(result.back());
    // Padding repeats the brightest colour, so the dark-to-bright order holds and the size is
    // exactly count.
    return result;
}

std::vector<uint8_t> ditherDiffuse(const Image& img, const Palette6& pal, const std::vector<int>& allowed,
                                   const std::vector<int>* fixed, float strength) {
    int w = img.width, h = img.height;
    std::vector<uint8_t> out(static_cast<size_t>(w) * h);
    // Slot x + 1 belongs to column x. The spare slot at each end takes error pushed past the row's
    // edges, so no bounds tests are needed.
    std::vector<Vec3> err0(static_cast<size_t>(w) + 2, {0, 0, 0}), err1 = err0;
    NearestCache nearest{pal, allowed};
    for (int y = 0; y < h; ++y) {
        bool leftToRight = (y & 1) == 0;
        std::fill(err1.begin(), err1.end(), Vec3{0, 0, 0});
        for (int k = 0; k < w; ++k) {
            int x = leftToRight ? k : w - 1 - k;
            size_t i = static_cast<size_t>(y) * w + x;
            // A negative entry leaves the pixel free. Error already pushed onto a fixed pixel is
            // dropped, as its slot is not read.
            if (fixed && (*fixed)[i] >= 0) {
                out[i] = static_cast<uint8_t>((*fixed)[i]);
                continue;
            }
            Vec3 want = toVec(img.pixels[i]);
            Vec3 e = err0[static_cast<size_t>(x) + 1];
            // The clamp keeps accumulated error from growing beyond what the palette range can
            // express; the new error is measured from the clamped colour.
            Vec3 c{std::clamp(want.r + e.r, 0.0f, 63.0f), std::clamp(want.g + e.g, 0.0f, 63.0f),
                   std::clamp(want.b + e.b, 0.0f, 63.0f)};
            int idx = nearest.find(c);
            out[i] = static_cast<uint8_t>(idx);
            Vec3 got = toVec(pal[static_cast<size_t>(idx)]);
            // Only part of the error travels on: wanting 10 and getting 8 at strength 0.85 leaves
            // 1.7, of which the next pixel receives 7/16, about 0.74.
            Vec3 q{(c.r - got.r) * strength, (c.g - got.g) * strength, (c.b - got.b) * strength};
            int dir = leftToRight ? 1 : -1;
            auto add = [](Vec3& t, Vec3 v, float f) { t = {t.r + v.r * f, t.g + v.g * f, t.b + v.b * f}; };
            size_t xi = static_cast<size_t>(x) + 1;
            // The shares add up to 16/16 and are mirrored by dir on odd rows. For dir = -1 the
            // unsigned sum wraps round to xi - 1.
            add(err0[xi + static_cast<size_t>(dir)], q, 7.0f / 16);
            add(err1[xi - static_cast<size_t>(dir)], q, 3.0f / 16);
            add(err1[xi], q, 5.0f / 16);
            add(err1[xi + static_cast<size_t>(dir)], q, 1.0f / 16);
        }
        // The row below becomes the current one; the used row is cleared at the top of the next
        // pass.
        err0.swap(err1);
    }
    return out;
}

std::vector<uint8_t> ditherLevels(const Gray& g, int lo, int hi) {
    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    std::vector<uint8_t> out(g.values.size());
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) {
            float v = clamp01(g.at(x, y)) * static_cast<float>(hi - lo);
            // Thresholds run from 1/32 to 31/32. A value of 10.3 exceeds five of the sixteen, so 5
            // pixels in 16 become 11 and the rest 10. A whole value is never raised, so flat black
            // and full white stay flat.
            float threshold = (static_cast<float>(bayer[y & 3][x & 3]) + 0.5f) / 16.0f;
            int level = truncToInt32(std::floor(v));
            if (v - static_cast<float>(level) > threshold) ++level;
            out[static_cast<size_t>(y) * g.width + x] = static_cast<uint8_t>(std::clamp(lo + level, lo, hi));
        }
    return out;
}

// Red and blue lose their lowest bit in 5-6-5 while green keeps all six. Red 62 or 63 with blue 0
// or 1 therefore matches, but green must be exactly 0.
bool convertsToKey(Rgb6 e) { return (e.r >> 1) == 31 && e.g == 0 && (e.b >> 1) == 0; }

bool convertsToBlack(Rgb6 e) { return (e.r >> 1) == 0 && e.g == 0 && (e.b >> 1) == 0; }

std::vector<uint8_t> paletteBytes(const Palette6& pal) {
    std::vector<uint8_t> out;
    out.reserve(768);
    for (Rgb6 e : pal) {
        out.push_back(e.r);
        out.push_back(e.g);
        out.push_back(e.b);
    }
    return out;
}

std::vector<uint8_t> rawWithPalette(const Palette6& pal, const std::vector<uint8_t>& pixels) {
    std::vector<uint8_t> out = paletteBytes(pal);
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

// The count must lie in 1..256. Entries past it keep their default black and are not in the
// allowed list, so no pixel uses them.
Quantised quantiseFull(const Image& img, int colours, float strength) {
    Quantised q;
    std::vector<Rgb6> chosen = chooseColours(img, colours);
    std::vector<int> allowed;
    for (int i = 0; i < colours; ++i) {
        q.palette[static_cast<size_t>(i)] = chosen[static_cast<size_t>(i)];
        allowed.push_back(i);
    }
    q.pixels = ditherDiffuse(img, q.palette, allowed, nullptr, strength);
    return q;
}
