// The recording's scaling: screen RGB to BT.709 4:2:0 at the video's size, rows widened once and then blended, on worker threads.
#include "captures/video_scaler.h"

#include <sched.h>

#include <algorithm>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "machine/picture.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Levels in the scaler's passes carry 6 fraction bits ("x64"): Y from 16 x 64 to 235 x 64, Cb
// and Cr from 16 x 64 to 240 x 64, so a level and its weighted pair fit 16-bit lanes.
constexpr int levelShift = 6;

// BT.709 limited range from full-range RGB in x64 levels, with weights in 1/256:
// Y = 16 + 219/255 (0.2126 R + 0.7152 G + 0.0722 B), Cb and Cr 128 plus 224/255 of the scaled
// differences B - Y and R - Y (their weights sum to 0, so every grey has both at 128 exactly).
// Each level is (wR R + wG G + wB B + 128 wK) >> 8, wK holding the offset and the rounding, so
// that two multiply-adds of (R, G) and (B, 128) in 16-bit lanes make it.
struct LevelWeights {
    int32_t r, g, b, k;
};
constexpr LevelWeights levelWeights[3] = {
    {2991, 10064, 1016, 2049},    // Y: (16 x 64 x 256 + 128) / 128
    {-1649, -5547, 7196, 16385},  // Cb: (128 x 64 x 256 + 128) / 128
    {7196, -6536, -660, 16385},   // Cr
};

// One axis of the scaling, flattened: output o takes taps[start[o]] .. taps[start[o + 1] - 1].
// When every output takes at most two (always so when enlarging), `pairs` holds them as
// (first, second, their weights) with a lone tap paired with itself at weight 0.
struct Pair {
    int32_t first, second;
    int32_t firstWeight, secondWeight;
};
// When every output takes two neighbouring coordinates or one (always so when enlarging, and
// in reductions to more than half), `neighbours` holds each output's first coordinate and
// `weights` the two weights as 16-bit halves (the second 0 for a lone tap), so that one 32-bit
// load finds both levels and pmaddwd weighs them.
struct Axis {
    std::vector<uint32_t> start;
    std::vector<ScaleTap> taps;
    std::vector<Pair> pairs;  // empty when some output takes more than two
    std::vector<int32_t> neighbours;
    std::vector<uint32_t> weights;  // empty when some output's two are not neighbours
};

Axis makeAxis(int in, int out) {
    Axis axis;
    axis.start.push_back(0);
    bool pairs = true;
    for (const std::vector<ScaleTap>& t : sharpScaleTaps(in, out)) {
        axis.taps.insert(axis.taps.end(), t.begin(), t.end());
        axis.start.push_back(static_cast<uint32_t>(axis.taps.size()));
        if (t.empty() || t.size() > 2) {
            pairs = false;
            continue;
        }
        const ScaleTap second = t.size() == 2 ? t[1] : ScaleTap{t[0].index, 0};
        axis.pairs.push_back({t[0].index, second.index, static_cast<int32_t>(t[0].weight), static_cast<int32_t>(second.weight)});
    }
    if (!pairs) axis.pairs.clear();
    for (const Pair& p : axis.pairs) {
        if (p.secondWeight != 0 && p.second != p.first + 1) {
            axis.neighbours.clear();
            axis.weights.clear();
            break;
        }
        axis.neighbours.push_back(p.first);
        axis.weights.push_back(static_cast<uint32_t>(p.secondWeight) << 16 | static_cast<uint32_t>(p.firstWeight));
    }
    return axis;
}

// What one worker keeps between pictures: the axes of the last screen size, the screen in x64
// levels, and every screen row widened to the video's width (still x64).
struct Scratch {
    int inWidth = -1, inHeight = -1, width = -1, height = -1;
    Axis lumaColumns, lumaRows, chromaColumns, chromaRows;
    std::vector<uint16_t> levels[3];
    std::vector<uint16_t> widened[3];
};

// Widens one row of x64 levels along `axis` (the weights sum to 256, so the result stays x64).
// Reads up to `widenSlack` levels past the row's last (with weight 0).
constexpr size_t widenSlack = 1;
#ifdef __SSE2__
// Two neighbouring levels, the first in the low half (x86 is little-endian).
uint32_t levelPair(const uint16_t* at) {
    uint32_t both;
    std::memcpy(&both, at, sizeof both);
    return both;
}
#endif
void widenRow(const uint16_t* in, const Axis& axis, uint16_t* out, size_t count) {
    if (!axis.weights.empty()) {
        const int32_t* first = axis.neighbours.data();
        const uint32_t* weights = axis.weights.data();
        size_t x = 0;
#ifdef __SSE2__
        const __m128i rounding = _mm_set1_epi32(128);
        auto four = [&](size_t at) {
            const __m128i levels = _mm_set_epi32(static_cast<int32_t>(levelPair(in + first[at + 3])), static_cast<int32_t>(levelPair(in + first[at + 2])),
                                                 static_cast<int32_t>(levelPair(in + first[at + 1])), static_cast<int32_t>(levelPair(in + first[at])));
            const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + at));
            return _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(levels, w), rounding), 8);
        };
        for (; x + 8 <= count; x += 8)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packs_epi32(four(x), four(x + 4)));
#endif
        for (; x < count; ++x) {
            const uint16_t* at = in + first[x];
            out[x] = static_cast<uint16_t>(((weights[x] & 0xFFFF) * at[0] + (weights[x] >> 16) * at[1] + 128) >> 8);
        }
        return;
    }
    if (!axis.pairs.empty()) {
        const Pair* p = axis.pairs.data();
        for (size_t x = 0; x < count; ++x)
            out[x] = static_cast<uint16_t>((p[x].firstWeight * in[p[x].first] + p[x].secondWeight * in[p[x].second] + 128) >> 8);
        return;
    }
    for (size_t x = 0; x < count; ++x) {
        int32_t sum = 128;
        for (uint32_t t = axis.start[x]; t < axis.start[x + 1]; ++t)
            sum += static_cast<int32_t>(axis.taps[t].weight) * in[axis.taps[t].index];
        out[x] = static_cast<uint16_t>(sum >> 8);
    }
}

// One output row from two widened rows: (wa a + wb b) / 256 in x64 levels, rounded to 8 bits.
void blendRows(const uint16_t* a, const uint16_t* b, int32_t wa, int32_t wb, uint8_t* out, size_t count) {
    constexpr int32_t shift = 8 + levelShift, round = 1 << (shift - 1);
    size_t i = 0;
#ifdef __SSE2__
    // pmaddwd on interleaved (a, b) lanes gives wa a + wb b in 32 bits (levels under 2^14,
    // weights at most 256).
    const __m128i weights = _mm_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(wb) << 16 | static_cast<uint32_t>(wa)));
    const __m128i rounding = _mm_set1_epi32(round);
    auto eight = [&](size_t at) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + at));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at));
        const __m128i low = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(va, vb), weights), rounding), shift);
        const __m128i high = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(va, vb), weights), rounding), shift);
        return _mm_packs_epi32(low, high);
    };
    for (; i + 16 <= count; i += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(eight(i), eight(i + 8)));
#endif
    for (; i < count; ++i) out[i] = static_cast<uint8_t>((wa * a[i] + wb * b[i] + round) >> shift);
}

// The rows of one plane: each output row from its widened screen rows.
// An output row that is one widened row unblended repeats the row above when that is the same.
void blendPlane(const std::vector<uint16_t>& widened, size_t rowValues, const Axis& rows, uint8_t* out) {
    const size_t count = rows.start.size() - 1;
    for (size_t y = 0; y < count; ++y, out += rowValues) {
        if (!rows.pairs.empty()) {
            const Pair& p = rows.pairs[y];
            if (y > 0 && p.secondWeight == 0 && rows.pairs[y - 1].secondWeight == 0 && rows.pairs[y - 1].first == p.first) {
                std::memcpy(out, out - rowValues, rowValues);
                continue;
            }
            blendRows(widened.data() + rowValues * static_cast<size_t>(p.first), widened.data() + rowValues * static_cast<size_t>(p.second),
                      p.firstWeight, p.secondWeight, out, rowValues);
            continue;
        }
        constexpr int32_t shift = 8 + levelShift;
        for (size_t i = 0; i < rowValues; ++i) {
            int32_t sum = 1 << (shift - 1);
            for (uint32_t t = rows.start[y]; t < rows.start[y + 1]; ++t)
                sum += static_cast<int32_t>(rows.taps[t].weight) * widened[rowValues * static_cast<size_t>(rows.taps[t].index) + i];
            out[i] = static_cast<uint8_t>(sum >> shift);
        }
    }
}

void scaleWith(Scratch& s, const ScreenImage& in, int width, int height, VideoBytes& out) {
    const size_t lumaBytes = static_cast<size_t>(width) * static_cast<size_t>(height);
    out.resize(videoPictureBytes(width, height));
    if (in.width <= 0 || in.height <= 0 || width <= 0 || height <= 0 ||
        in.rgb.size() < static_cast<size_t>(in.width) * static_cast<size_t>(in.height) * 3) {
        // No picture: black.
        std::fill(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(lumaBytes), uint8_t{16});
        std::fill(out.begin() + static_cast<std::ptrdiff_t>(lumaBytes), out.end(), uint8_t{128});
        return;
    }
    const int chromaWidth = (width + 1) / 2, chromaHeight = (height + 1) / 2;
    if (s.inWidth != in.width || s.width != width) {
        s.lumaColumns = makeAxis(in.width, width);
        s.chromaColumns = makeAxis(in.width, chromaWidth);
    }
    if (s.inHeight != in.height || s.height != height) {
        s.lumaRows = makeAxis(in.height, height);
        s.chromaRows = makeAxis(in.height, chromaHeight);
    }
    s.inWidth = in.width;
    s.inHeight = in.height;
    s.width = width;
    s.height = height;

    // The screen in x64 levels.
    const size_t pixels = static_cast<size_t>(in.width) * static_cast<size_t>(in.height);
    for (std::vector<uint16_t>& plane : s.levels) plane.resize(pixels + widenSlack);
    const uint8_t* rgb = in.rgb.data();
    size_t i = 0;
#ifdef __SSE2__
    {
        __m128i lowWeights[3], highWeights[3];
        for (int p = 0; p < 3; ++p) {
            const LevelWeights& w = levelWeights[p];
            lowWeights[p] = _mm_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(w.g) << 16 | (static_cast<uint32_t>(w.r) & 0xFFFF)));
            highWeights[p] = _mm_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(w.k) << 16 | (static_cast<uint32_t>(w.b) & 0xFFFF)));
        }
        auto redGreen = [&](size_t k) { return static_cast<int32_t>(rgb[3 * k] | rgb[3 * k + 1] << 16); };
        auto blueConstant = [&](size_t k) { return static_cast<int32_t>(rgb[3 * k + 2] | 128 << 16); };
        for (; i + 8 <= pixels; i += 8) {
            const __m128i low0 = _mm_set_epi32(redGreen(i + 3), redGreen(i + 2), redGreen(i + 1), redGreen(i));
            const __m128i high0 = _mm_set_epi32(blueConstant(i + 3), blueConstant(i + 2), blueConstant(i + 1), blueConstant(i));
            const __m128i low1 = _mm_set_epi32(redGreen(i + 7), redGreen(i + 6), redGreen(i + 5), redGreen(i + 4));
            const __m128i high1 = _mm_set_epi32(blueConstant(i + 7), blueConstant(i + 6), blueConstant(i + 5), blueConstant(i + 4));
            for (int p = 0; p < 3; ++p) {
                const __m128i first = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(low0, lowWeights[p]), _mm_madd_epi16(high0, highWeights[p])), 8);
                const __m128i second = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(low1, lowWeights[p]), _mm_madd_epi16(high1, highWeights[p])), 8);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(s.levels[p].data() + i), _mm_packs_epi32(first, second));
            }
        }
    }
#endif
    for (; i < pixels; ++i) {
        const int32_t r = rgb[3 * i], g = rgb[3 * i + 1], b = rgb[3 * i + 2];
        for (int p = 0; p < 3; ++p) {
            const LevelWeights& w = levelWeights[p];
            s.levels[p][i] = static_cast<uint16_t>((w.r * r + w.g * g + w.b * b + 128 * w.k) >> 8);
        }
    }

    // Each plane: its screen rows widened, then blended row by row into the picture.
    uint8_t* plane = out.data();
    for (int p = 0; p < 3; ++p) {
        const bool luma = p == 0;
        const Axis& columns = luma ? s.lumaColumns : s.chromaColumns;
        const size_t rowValues = static_cast<size_t>(luma ? width : chromaWidth);
        s.widened[p].resize(rowValues * static_cast<size_t>(in.height));
        for (int y = 0; y < in.height; ++y)
            widenRow(s.levels[p].data() + static_cast<size_t>(y) * static_cast<size_t>(in.width), columns,
                     s.widened[p].data() + static_cast<size_t>(y) * rowValues, rowValues);
        blendPlane(s.widened[p], rowValues, luma ? s.lumaRows : s.chromaRows, plane);
        plane += rowValues * static_cast<size_t>(luma ? height : chromaHeight);
    }
}

}  // namespace

size_t videoPictureBytes(int width, int height) {
    const auto w = static_cast<size_t>(std::max(width, 0)), h = static_cast<size_t>(std::max(height, 0));
    return w * h + 2 * ((w + 1) / 2) * ((h + 1) / 2);
}

void scaleToVideo(const ScreenImage& in, int width, int height, VideoBytes& out) {
    Scratch scratch;
    scaleWith(scratch, in, width, height, out);
}

// A ring of slots, each a picture on its way: handed over, being scaled, or scaled and waiting
// to be taken. Pictures are numbered in the order handed over; picture n lives in slot n mod size.
struct VideoScaler {
    enum class Stage { free, handed, scaling, scaled };
    struct Slot {
        Stage stage = Stage::free;
        ScreenImage picture;
        VideoBytes scaled;
    };
    int width = 0, height = 0;
    std::mutex lock;
    std::condition_variable handed;    // workers wait here for a picture
    std::condition_variable scaled;    // the show waits here for a scaled picture
    std::vector<Slot> slots;
    uint64_t nextHanded = 0, nextScaled = 0, nextTaken = 0;  // only the show changes nextHanded and nextTaken
    bool stopping = false;
    std::vector<std::thread> workers;
};

namespace {

void scaleLoop(VideoScaler& v) {
    Scratch scratch;
    std::unique_lock<std::mutex> hold(v.lock);
    for (;;) {
        v.handed.wait(hold, [&] { return v.stopping || v.nextScaled < v.nextHanded; });
        if (v.nextScaled == v.nextHanded) return;  // stopping, nothing left
        VideoScaler::Slot& slot = v.slots[v.nextScaled++ % v.slots.size()];
        slot.stage = VideoScaler::Stage::scaling;
        hold.unlock();
        scaleWith(scratch, slot.picture, v.width, v.height, slot.scaled);
        hold.lock();
        slot.stage = VideoScaler::Stage::scaled;
        v.scaled.notify_all();
    }
}

}  // namespace

void VideoScalerEnd::operator()(VideoScaler* scaler) const {
    {
        std::lock_guard<std::mutex> hold(scaler->lock);
        scaler->stopping = true;
    }
    scaler->handed.notify_all();
    for (std::thread& t : scaler->workers) t.join();
    delete scaler;
}

VideoScalerHandle startVideoScaler(int width, int height, int workers) {
    VideoScalerHandle v(new VideoScaler);
    v->width = width;
    v->height = height;
    workers = std::max(workers, 1);
    // Enough slots that every worker has one while the show hands over the next ones.
    v->slots.resize(static_cast<size_t>(2 * workers + 2));
    for (int i = 0; i < workers; ++i) v->workers.emplace_back(scaleLoop, std::ref(*v));
    return v;
}

int videoScalerWorkers() {
    cpu_set_t set;
    CPU_ZERO(&set);
    const int processors = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 2;
    return std::clamp(processors, 1, 8);
}

bool takeScaledPicture(VideoScaler& v, VideoBytes& picture, bool wait) {
    std::unique_lock<std::mutex> hold(v.lock);
    if (v.nextTaken == v.nextHanded) return false;
    VideoScaler::Slot& slot = v.slots[v.nextTaken % v.slots.size()];
    if (slot.stage != VideoScaler::Stage::scaled) {
        if (!wait) return false;
        v.scaled.wait(hold, [&] { return slot.stage == VideoScaler::Stage::scaled; });
    }
    std::swap(picture, slot.scaled);
    slot.stage = VideoScaler::Stage::free;
    ++v.nextTaken;
    return true;
}

bool submitPicture(VideoScaler& v, ScreenImage& picture, VideoBytes& oldest) {
    const bool full = v.nextHanded - v.nextTaken == v.slots.size();
    if (full) takeScaledPicture(v, oldest, true);
    std::lock_guard<std::mutex> hold(v.lock);
    VideoScaler::Slot& slot = v.slots[v.nextHanded % v.slots.size()];
    std::swap(slot.picture, picture);
    slot.stage = VideoScaler::Stage::handed;
    ++v.nextHanded;
    v.handed.notify_one();
    return full;
}
