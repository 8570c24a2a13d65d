// The five triangle fillers: one edge-walking skeleton over what each carries and how it paints.
#include "engine3d/fillers.h"

#include <algorithm>
#include <array>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/arith.h"
#include "engine3d/exact_divide.h"

namespace {

constexpr int32_t rowLength = frameWidth;

inline int32_t shiftLeft(int32_t value, int bits) {
    return static_cast<int32_t>(static_cast<uint32_t>(value) << bits);
}

// Signed division truncating toward zero; a divisor of -1 negates with wrap-around, so that
// -2147483648 / -1 gives -2147483648 instead of a fault. The divisor is never 0.
inline int32_t divide(int32_t dividend, int32_t divisor) {
    if (divisor == -1) return static_cast<int32_t>(0u - static_cast<uint32_t>(dividend));
    return dividend / divisor;
}

// The filler's quantities of a corner or an edge in the first N of four lanes; the other lanes
// stay 0.
template <int N>
Lanes toLanes(const std::array<int32_t, N>& q) {
    static_assert(N <= 4, "at most four quantities");
    // Built in one go from the N values (the index stays in range for every N).
    auto at = [&](int i) { return i < N ? static_cast<uint32_t>(q[static_cast<size_t>(i) % std::max<size_t>(N, 1)]) : 0u; };
    return Lanes{at(0), at(1), at(2), at(3)};
}

template <int N>
std::array<int32_t, N> fromLanes(Lanes v) {
    std::array<int32_t, N> q;
    for (int i = 0; i < N; ++i) q[i] = static_cast<int32_t>(v[i]);
    return q;
}

// One edge: x in 16.16 and the filler's quantities, each with its per-row step.
struct Edge {
    int32_t x, dx;
    Lanes q, dq;
};

struct Corner {
    int32_t px, py;
    Lanes q;
};

// An edge from `from` toward `to`. Its steps carry it from a row to the next, so they matter only
// when a row below `from` is drawn (up to `lastRow`); else they stay 0 and no division is spent.
template <int N>
[[gnu::always_inline]] inline Edge makeEdge(const Corner& from, const Corner& to, int32_t lastRow) {
    Edge e{shiftLeft(from.px, 16), 0, from.q, Lanes{0, 0, 0, 0}};
    if (lastRow <= from.py) return e;
    const int32_t rowCount = wrapAdd(to.py, -from.py);
    const int32_t xDifference = shiftLeft(wrapAdd(to.px, -from.px), 16);
    if constexpr (N > 0 && N < 4) {
        // The first free lane carries the x step along with the quantities' steps.
        Lanes differences = to.q - from.q;
        differences[N] = static_cast<uint32_t>(xDifference);
        const Lanes steps = divideLanes<N + 1>(differences, rowCount);
        e.dx = static_cast<int32_t>(steps[N]);
        e.dq = steps & Lanes{~0u, N > 1 ? ~0u : 0u, N > 2 ? ~0u : 0u, 0u};
    } else if constexpr (N == 0) {
        e.dx = divide(xDifference, rowCount);  // one quotient alone: the division is as quick
    } else {
        e.dx = exactDivide(xDifference, rowCount);
        e.dq = divideLanes<N>(to.q - from.q, rowCount);
    }
    return e;
}

template <int N>
void advance(Edge& e, int32_t rows) {
    e.x = wrapAdd(e.x, wrapMul(e.dx, rows));
    if constexpr (N > 0) e.q += e.dq * static_cast<uint32_t>(rows);
}

template <int N>
void stepRow(Edge& e) {
    e.x = wrapAdd(e.x, e.dx);
    if constexpr (N > 0) e.q += e.dq;
}

// The shared skeleton: back-face test, sort by row, edges, top clipping, rows and spans. The
// painter supplies the carried quantities of a corner (`corner`) and draws one clipped span
// (`span`, given the frame offset of its first pixel, its pixel count and its quantities).
template <typename Painter>
void walkTriangle(const ScreenVertex* corners, int32_t viewWidth, int32_t viewHeight,
                  Painter& painter) {
    constexpr int N = Painter::count;
    // The frame and depth buffer hold 320 x 200 entries; wider or taller bounds stop there.
    viewWidth = std::min(viewWidth, frameWidth);
    viewHeight = std::min(viewHeight, frameHeight);

    const ScreenVertex* c = corners;
    const int32_t area = wrapAdd(wrapMul(wrapAdd(c[1].px, -c[0].px), wrapAdd(c[2].py, -c[1].py)),
                                 -wrapMul(wrapAdd(c[2].px, -c[1].px), wrapAdd(c[1].py, -c[0].py)));
    if (area <= 0) return;

    // Sorted by row through pointers, so that no corner is fetched through an index.
    const bool firstTwo = c[1].py < c[0].py;
    const ScreenVertex* low = firstTwo ? c + 1 : c;
    const ScreenVertex* other = firstTwo ? c : c + 1;
    const bool third = c[2].py < low->py;
    const ScreenVertex* top = third ? c + 2 : low;
    const ScreenVertex* bottom = third ? low : c + 2;
    if (bottom->py < other->py) std::swap(bottom, other);
    if (top->py > viewHeight || bottom->py <= 0 || bottom->py == top->py) return;
    // Below a pointed top both edges start at T, so T's own row is empty: unless the top is
    // clipped (the edges then start lower), a triangle whose only row that could be drawn is
    // T's draws nothing, and the others begin one row lower.
    const bool pointedTop = other->py > top->py && top->py >= 0;
    if (pointedTop && std::min(bottom->py, viewHeight) <= top->py + 1) return;

    const Corner t{top->px, top->py, toLanes<N>(painter.corner(*top))};
    const Corner m{other->px, other->py, toLanes<N>(painter.corner(*other))};
    const Corner b{bottom->px, bottom->py, toLanes<N>(painter.corner(*bottom))};

    const int32_t side = wrapAdd(wrapMul(wrapAdd(b.py, -m.py), wrapAdd(m.px, -t.px)),
                                 -wrapMul(wrapAdd(b.px, -m.px), wrapAdd(m.py, -t.py)));
    const int32_t end = std::min(b.py, viewHeight);
    const int32_t lastRow = end - 1;
    Edge left, right;
    bool shortIsLeft = false;
    // The row where the short side turns at M, if it turns on a drawn row before the last (on
    // the last row nothing would change); rows never reach INT32_MIN.
    int32_t switchRow = INT32_MIN;
    if (m.py > t.py) {
        shortIsLeft = side < 0;
        left = makeEdge<N>(t, shortIsLeft ? m : b, lastRow);
        right = makeEdge<N>(t, shortIsLeft ? b : m, lastRow);
        if (m.py < lastRow) switchRow = m.py;
    } else if (t.px < m.px) {  // flat top
        left = makeEdge<N>(t, b, lastRow);
        right = makeEdge<N>(m, b, lastRow);
    } else {
        left = makeEdge<N>(m, b, lastRow);
        right = makeEdge<N>(t, b, lastRow);
    }

    int32_t row = t.py;
    if (m.py <= 0 && t.py < m.py) {
        // The short side's steps switch from T-to-M to M-to-B above the frame; its accumulators
        // carry on.
        advance<N>(left, wrapAdd(m.py, -t.py));
        advance<N>(right, wrapAdd(m.py, -t.py));
        const Edge lower = makeEdge<N>(m, b, lastRow);
        Edge& shortSide = shortIsLeft ? left : right;
        shortSide.dx = lower.dx;
        shortSide.dq = lower.dq;
        switchRow = INT32_MIN;
        row = m.py;
    }
    if (row < 0) {
        advance<N>(left, static_cast<int32_t>(0u - static_cast<uint32_t>(row)));
        advance<N>(right, static_cast<int32_t>(0u - static_cast<uint32_t>(row)));
        row = 0;
    }

    if (pointedTop) {
        stepRow<N>(left);
        stepRow<N>(right);
        ++row;
    }

    constexpr std::array<int32_t, N> noSteps{};
    for (int32_t offset = row * rowLength; row < end; ++row, offset += rowLength) {
        if (row == switchRow) {
            // The short side takes the M-to-B quantity steps; the x steps become the smaller and
            // the larger of the long edge's T-to-B step and the M-to-B step. They would carry the
            // edges past the last row only, so on the last row nothing changes.
            const Edge lower = makeEdge<N>(m, b, lastRow);
            const int32_t longStep = shortIsLeft ? right.dx : left.dx;
            (shortIsLeft ? left : right).dq = lower.dq;
            right.dx = std::min(longStep, lower.dx);
            left.dx = std::max(longStep, lower.dx);
        }
        int32_t spanRight = wrapAdd(right.x, 128) >> 16;
        int32_t spanLeft = left.x >> 16;
        const int32_t visibleRight = std::min(spanRight, viewWidth);
        if (spanLeft >= 0 && visibleRight - spanLeft == 1) {
            // One unclipped pixel is drawn from the left edge's quantities; no gradient reaches it.
            painter.span(offset + spanLeft, 1, fromLanes<N>(left.q), noSteps);
        } else if (spanRight > 0 && spanLeft < spanRight && std::max(spanLeft, 0) < visibleRight) {
            // The unclipped width (at least 1) sets the gradients.
            const int32_t width = spanRight - spanLeft;
            Lanes q = left.q, dq{0, 0, 0, 0};
            if constexpr (N > 0) dq = divideLanes<N>(right.q - left.q, width);
            if (spanLeft < 0) {
                q -= dq * static_cast<uint32_t>(spanLeft);
                spanLeft = 0;
            }
            painter.span(offset + spanLeft, visibleRight - spanLeft, fromLanes<N>(q), fromLanes<N>(dq));
        }
        stepRow<N>(left);
        stepRow<N>(right);
    }
}

// Quantities: invDepth first, then U = u x invDepth and V = v x invDepth, then intensity 16.16.
struct DepthTexture {
    static std::array<int32_t, 3> carried(const ScreenVertex& v) {
        return {v.invDepth, wrapMul(v.u, v.invDepth), wrapMul(v.v, v.invDepth)};
    }
};

inline uint32_t texelIndex(int32_t u, int32_t v, int s) {
    return (static_cast<uint32_t>((v >> s) & 255) << 8) | static_cast<uint32_t>((u >> s) & 255);
}

#if defined(__SSE2__) && defined(__x86_64__)
// The pixels of a run side by side, W = 8 or 4 of them: a quantity's value plus 0..W-1 steps in
// 32-bit lanes, pixels 0-3 in `low` and 4-7 in `high` (0 when W is 4). Additions wrap as wrapAdd
// does.
struct Lanes8 {
    __m128i low, high;
};

template <int W>
inline Lanes8 lanesOf(int32_t value, int32_t step) {
    const __m128i low = _mm_add_epi32(_mm_set1_epi32(value),
                                      _mm_setr_epi32(0, step, wrapMul(step, 2), wrapMul(step, 3)));
    if constexpr (W == 4) return {low, _mm_setzero_si128()};
    return {low, _mm_add_epi32(low, _mm_set1_epi32(wrapMul(step, 4)))};
}

// The texel indices of the pixels as 16-bit lanes: ((v >> s) & 255) << 8 | ((u >> s) & 255), the
// row part taken as (v << (8 - s)) & 0xFF00. Each index is moved down by 32768 so that the signed
// saturating pack keeps it whole, then moved back.
template <int S>
inline __m128i texelIndices(const Lanes8& u, const Lanes8& v) {
    const __m128i column = _mm_set1_epi32(0xFF), row = _mm_set1_epi32(0xFF00), bias = _mm_set1_epi32(32768);
    const __m128i low = _mm_or_si128(_mm_and_si128(_mm_srli_epi32(u.low, S), column),
                                     _mm_and_si128(_mm_slli_epi32(v.low, 8 - S), row));
    const __m128i high = _mm_or_si128(_mm_and_si128(_mm_srli_epi32(u.high, S), column),
                                      _mm_and_si128(_mm_slli_epi32(v.high, 8 - S), row));
    return _mm_xor_si128(_mm_packs_epi32(_mm_sub_epi32(low, bias), _mm_sub_epi32(high, bias)),
                         _mm_set1_epi16(-32768));
}

// The texels of W pixels fetched one by one (SSE2 has no gather), as 16-bit lanes: the indices
// come out four at a time through a 64-bit register, the texels go back four at a time.
template <int W, typename Texel>
inline __m128i fetchTexels(const Texel* texels, __m128i index) {
    auto four = [&](uint64_t i) {
        return static_cast<uint64_t>(texels[i & 0xFFFF]) | static_cast<uint64_t>(texels[(i >> 16) & 0xFFFF]) << 16 |
               static_cast<uint64_t>(texels[(i >> 32) & 0xFFFF]) << 32 | static_cast<uint64_t>(texels[i >> 48]) << 48;
    };
    const uint64_t low = four(static_cast<uint64_t>(_mm_cvtsi128_si64(index)));
    if constexpr (W == 4) return _mm_cvtsi64_si128(static_cast<long long>(low));
    const uint64_t high = four(static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(index, index))));
    return _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
}

inline __m128i blendLanes(__m128i mask, __m128i chosen, __m128i otherwise) {
    return _mm_or_si128(_mm_and_si128(mask, chosen), _mm_andnot_si128(mask, otherwise));
}

// The depth test of the first `lanes` of W pixels, compared unsigned: the passing ones take
// their inverse depth, the rest of the W entries are stored back as they were. Returns the
// passing lanes as a 16-bit mask.
template <int W>
inline __m128i depthTest(uint32_t* depth, const Lanes8& invDepth, int32_t lanes) {
    __m128i* const at = reinterpret_cast<__m128i*>(depth);
    const __m128i sign = _mm_set1_epi32(INT32_MIN), count = _mm_set1_epi32(lanes);
    const __m128i storedLow = _mm_loadu_si128(at);
    const __m128i low = _mm_and_si128(_mm_cmpgt_epi32(_mm_xor_si128(invDepth.low, sign), _mm_xor_si128(storedLow, sign)),
                                      _mm_cmpgt_epi32(count, _mm_setr_epi32(0, 1, 2, 3)));
    _mm_storeu_si128(at, blendLanes(low, invDepth.low, storedLow));
    if constexpr (W == 4) return _mm_packs_epi32(low, _mm_setzero_si128());
    const __m128i storedHigh = _mm_loadu_si128(at + 1);
    const __m128i high = _mm_and_si128(_mm_cmpgt_epi32(_mm_xor_si128(invDepth.high, sign), _mm_xor_si128(storedHigh, sign)),
                                       _mm_cmpgt_epi32(count, _mm_setr_epi32(4, 5, 6, 7)));
    _mm_storeu_si128(at + 1, blendLanes(high, invDepth.high, storedHigh));
    return _mm_packs_epi32(low, high);
}

// W 16-bit pixels: the masked lanes take `colours`, the others stay.
template <int W>
inline void store16(uint16_t* pixels, __m128i mask, __m128i colours) {
    __m128i* const at = reinterpret_cast<__m128i*>(pixels);
    if constexpr (W == 4)
        _mm_storel_epi64(at, blendLanes(mask, colours, _mm_loadl_epi64(at)));
    else
        _mm_storeu_si128(at, blendLanes(mask, colours, _mm_loadu_si128(at)));
}

// Paints the W pixels from `offset` that `mask` (the depth test's) lets through, in vector lanes.
template <int W, int S, int N, typename Painter>
inline void paintMasked(const Painter& painter, int32_t offset, __m128i mask, int32_t uF, int32_t uStep, int32_t vF,
                        int32_t vStep, int32_t intensity, int32_t intensityStep) {
    __m128i levels = _mm_setzero_si128();
    if constexpr (N > 3) {
        const Lanes8 i = lanesOf<W>(intensity, intensityStep);
        levels = _mm_packs_epi32(_mm_srai_epi32(i.low, 16), _mm_srai_epi32(i.high, 16));
    }
    painter.template run<W>(offset, mask, texelIndices<S>(lanesOf<W>(uF, uStep), lanesOf<W>(vF, vStep)), levels);
}

// Paints the first `lanes` (up to W) pixels of a run of a perspective span in vector lanes.
template <int W, int S, int N, typename Painter>
inline void paintLanes(const Painter& painter, uint32_t* depthBuffer, int32_t offset, int32_t lanes,
                       int32_t invDepth, int32_t depthStep, int32_t uF, int32_t uStep, int32_t vF,
                       int32_t vStep, int32_t intensity, int32_t intensityStep) {
    const __m128i mask = depthTest<W>(depthBuffer + offset, lanesOf<W>(invDepth, depthStep), lanes);
    if (_mm_movemask_epi8(mask) == 0) return;
    paintMasked<W, S, N>(painter, offset, mask, uF, uStep, vF, vStep, intensity, intensityStep);
}

// A whole short span (its `count` pixels, up to W) as one run in lanes, its depth test first: a
// span wholly hidden costs no quotient. `start` and `ahead` are the depths its exact texture
// coordinates divide by, at its first pixel and 8 pixels on.
template <int W, int S, int N, typename Painter>
inline void shortSpanInLanes(const Painter& painter, uint32_t* depthBuffer, int32_t offset, int32_t count,
                             int32_t invDepth, int32_t depthStep, int32_t bigU, int32_t stepU, int32_t bigV,
                             int32_t stepV, int32_t start, int32_t ahead, int32_t intensity, int32_t intensityStep) {
    const __m128i mask = depthTest<W>(depthBuffer + offset, lanesOf<W>(invDepth, depthStep), count);
    if (_mm_movemask_epi8(mask) == 0) return;
    const int32_t uF = divide(shiftLeft(bigU, S), start);
    const int32_t vF = divide(shiftLeft(bigV, S), start);
    const int32_t uStep = wrapAdd(divide(shiftLeft(wrapAdd(bigU, wrapMul(stepU, 8)), S), ahead), -uF) >> 3;
    const int32_t vStep = wrapAdd(divide(shiftLeft(wrapAdd(bigV, wrapMul(stepV, 8)), S), ahead), -vF) >> 3;
    paintMasked<W, S, N>(painter, offset, mask, uF, uStep, vF, vStep, intensity, intensityStep);
}
#endif

// Paints `count` pixels one by one from `offset`, each that passes the depth test, and carries the
// span's quantities past them. Inlined, so its references stay in the caller's registers.
template <int S, int N, typename Painter>
[[gnu::always_inline]] inline void paintPixels(const Painter& painter, uint32_t* depthBuffer, int32_t& offset,
                                               int32_t count, int32_t& invDepth, int32_t depthStep, int32_t& uF,
                                               int32_t uStep, int32_t& vF, int32_t vStep, int32_t& intensity,
                                               int32_t intensityStep) {
    for (const int32_t stop = offset + count; offset < stop; ++offset) {
        if (static_cast<uint32_t>(invDepth) > depthBuffer[offset]) {
            depthBuffer[offset] = static_cast<uint32_t>(invDepth);
            painter.pixel(offset, texelIndex(uF, vF, S), intensity);
        }
        invDepth = wrapAdd(invDepth, depthStep);
        uF = wrapAdd(uF, uStep);
        vF = wrapAdd(vF, vStep);
        if constexpr (N > 3) intensity = wrapAdd(intensity, intensityStep);
    }
}

// A perspective-correct span with s fraction bits: exact u and v every 8 pixels, linear between.
// The painter's `pixel(offset, texelIndex, intensity)` paints a pixel that passed the depth test.
// With SSE2, a run of at least the painter's `fewestLanes` pixels (0: never) goes through its
// `run<W>(offset, mask, texelIndices, levels)` instead, which paints the pixels of the mask among W
// = 4 or 8 at once (16-bit lanes; levels are intensity >> 16); the depth test and the stores then
// cover all W entries, those outside the run or the mask stored back unchanged, so this is done
// only where eight entries fit in the frame. Fetching texels one lane at a time costs more than
// it saves for a plain copy (measured: a third slower on long spans), so only the painters with
// arithmetic per pixel take this path.
// Spans too short for a run of lanes take a copy of the loop without them (`Lanes` false), which
// keeps the few pixels of the smallest faces in registers.
template <int S, int N, typename Painter, bool Lanes = (Painter::fewestLanes > 0)>
void perspectiveSpan(uint32_t* depthBuffer, int32_t offset, int32_t count,
                     const std::array<int32_t, N>& q, const std::array<int32_t, N>& dq, Painter painter) {
    if constexpr (Lanes) {
        if (count < Painter::fewestLanes) {
            perspectiveSpan<S, N, Painter, false>(depthBuffer, offset, count, q, dq, painter);
            return;
        }
    }
    // The steps live in locals (and the painter is a copy): a depth-buffer store may alias any
    // 32-bit integer the compiler cannot see into, so reading them through `dq` would reload
    // them after every pixel.
    const int32_t depthStep = dq[0], stepU = dq[1], stepV = dq[2];
    int32_t invDepth = q[0], bigU = q[1], bigV = q[2];
    int32_t intensity = 0, intensityStep = 0;
    if constexpr (N > 3) {
        intensity = q[3];
        intensityStep = dq[3];
    }
    const int32_t start = invDepth != 0 ? invDepth : 1;  // never 0 for a clipped corner
    if (count == 1) {
        // A single pixel needs only the exact coordinates at its start, and only when it is seen.
        if (static_cast<uint32_t>(invDepth) > depthBuffer[offset]) {
            depthBuffer[offset] = static_cast<uint32_t>(invDepth);
            painter.pixel(offset, texelIndex(divide(shiftLeft(bigU, S), start), divide(shiftLeft(bigV, S), start), S),
                          intensity);
        }
        return;
    }
    if (count <= 8) {
        int32_t ahead = wrapAdd(invDepth, wrapMul(depthStep, 8));
        if (ahead == 0) ahead = 1;
#if defined(__SSE2__) && defined(__x86_64__)
        if constexpr (Lanes) {
            if (count >= Painter::fewestLanes && offset <= framePixels - 8) {
                // One run in lanes, which test the depth of all its pixels at once.
                if (count <= 4)
                    shortSpanInLanes<4, S, N>(painter, depthBuffer, offset, count, invDepth, depthStep, bigU, stepU,
                                              bigV, stepV, start, ahead, intensity, intensityStep);
                else
                    shortSpanInLanes<8, S, N>(painter, depthBuffer, offset, count, invDepth, depthStep, bigU, stepU,
                                              bigV, stepV, start, ahead, intensity, intensityStep);
                return;
            }
        }
#endif
        // Pixel by pixel. For the plain copies the quotients wait for the first pixel that passes
        // the depth test: a span wholly hidden (a quarter of them in the detailed scenes) costs
        // its comparisons only, and a span whose first pixel is seen one comparison more. The
        // painters with lanes meet this loop only with spans of two pixels (or at the frame's
        // last pixels), mostly seen, where the extra comparison cost more than it saved (measured).
        int32_t skipped = 0;
        if constexpr (Painter::fewestLanes == 0) {
            while (static_cast<uint32_t>(wrapAdd(invDepth, wrapMul(depthStep, skipped))) <= depthBuffer[offset + skipped])
                if (++skipped == count) return;
        }
        int32_t uF = divide(shiftLeft(bigU, S), start);
        int32_t vF = divide(shiftLeft(bigV, S), start);
        const int32_t uStep = wrapAdd(divide(shiftLeft(wrapAdd(bigU, wrapMul(stepU, 8)), S), ahead), -uF) >> 3;
        const int32_t vStep = wrapAdd(divide(shiftLeft(wrapAdd(bigV, wrapMul(stepV, 8)), S), ahead), -vF) >> 3;
        // From the first pixel seen on, with the quantities the stepping would have carried there
        // (the sums wrap alike).
        if (skipped != 0) {
            invDepth = wrapAdd(invDepth, wrapMul(depthStep, skipped));
            uF = wrapAdd(uF, wrapMul(uStep, skipped));
            vF = wrapAdd(vF, wrapMul(vStep, skipped));
            intensity = wrapAdd(intensity, wrapMul(intensityStep, skipped));
            offset += skipped;
        }
        paintPixels<S, N>(painter, depthBuffer, offset, count - skipped, invDepth, depthStep, uF, uStep, vF, vStep,
                          intensity, intensityStep);
        return;
    }
    int32_t uF = divide(shiftLeft(bigU, S), start);
    int32_t vF = divide(shiftLeft(bigV, S), start);
    int32_t x = 0;
    while (x < count) {
        bigU = wrapAdd(bigU, wrapMul(stepU, 8));
        bigV = wrapAdd(bigV, wrapMul(stepV, 8));
        int32_t ahead = wrapAdd(invDepth, wrapMul(depthStep, 8));
        if (ahead == 0) ahead = 1;
        const int32_t uE = divide(shiftLeft(bigU, S), ahead);
        const int32_t vE = divide(shiftLeft(bigV, S), ahead);
        const int32_t uStep = wrapAdd(uE, -uF) >> 3;
        const int32_t vStep = wrapAdd(vE, -vF) >> 3;
        const int32_t runEnd = std::min(x + 8, count);
#if defined(__SSE2__) && defined(__x86_64__)
        if constexpr (Lanes) {
            const int32_t lanes = runEnd - x;
            if (lanes >= Painter::fewestLanes && offset <= framePixels - 8) {
                if (lanes <= 4)
                    paintLanes<4, S, N>(painter, depthBuffer, offset, lanes, invDepth, depthStep, uF, uStep, vF,
                                        vStep, intensity, intensityStep);
                else
                    paintLanes<8, S, N>(painter, depthBuffer, offset, lanes, invDepth, depthStep, uF, uStep, vF,
                                        vStep, intensity, intensityStep);
                invDepth = wrapAdd(invDepth, wrapMul(depthStep, lanes));
                intensity = wrapAdd(intensity, wrapMul(intensityStep, lanes));
                offset += lanes;
                x = runEnd;
            }
        }
#endif
        paintPixels<S, N>(painter, depthBuffer, offset, runEnd - x, invDepth, depthStep, uF, uStep, vF, vStep,
                          intensity, intensityStep);
        x = runEnd;
        uF = uE;
        vF = vE;
    }
}

// Texels as they are: hi-colour ones, or palette indices into an 8-bit frame.
template <typename Texel>
struct CopyTexels {
    [[maybe_unused]] static constexpr int fewestLanes = 0;
    const Texel* texels;
    Texel* pixels;
    void pixel(int32_t o, uint32_t t, int32_t) const { pixels[o] = texels[t]; }
};

// The saturating sum of texel and pixel, channel by channel.
struct AddTexels {
    [[maybe_unused]] static constexpr int fewestLanes = 3;
    const Rgb565* texels;
    Rgb565* pixels;
    void pixel(int32_t o, uint32_t t, int32_t) const { pixels[o] = rgb565AddSaturate(pixels[o], texels[t]); }
#if defined(__SSE2__) && defined(__x86_64__)
    template <int W>
    void run(int32_t o, __m128i mask, __m128i index, __m128i) const {
        const __m128i* const at = reinterpret_cast<const __m128i*>(pixels + o);
        const __m128i a = W == 4 ? _mm_loadl_epi64(at) : _mm_loadu_si128(at);
        const __m128i b = fetchTexels<W>(texels, index);
        const __m128i five = _mm_set1_epi16(31), six = _mm_set1_epi16(63);
        const __m128i red = _mm_min_epi16(_mm_add_epi16(_mm_srli_epi16(a, 11), _mm_srli_epi16(b, 11)), five);
        const __m128i green = _mm_min_epi16(_mm_add_epi16(_mm_and_si128(_mm_srli_epi16(a, 5), six),
                                                          _mm_and_si128(_mm_srli_epi16(b, 5), six)), six);
        const __m128i blue = _mm_min_epi16(_mm_add_epi16(_mm_and_si128(a, five), _mm_and_si128(b, five)), five);
        const __m128i sum = _mm_or_si128(_mm_or_si128(_mm_slli_epi16(red, 11), _mm_slli_epi16(green, 5)), blue);
        store16<W>(pixels + o, mask, sum);
    }
#endif
};

// Plain or additive texels: two walks, so that neither span painter's loop shares the other's
// registers and no span asks which it is.
template <bool Additive>
struct TexturedPainter {
    static constexpr int count = 3;
    const Rgb565* texture;
    Rgb565* frame;
    uint32_t* depthBuffer;
    static std::array<int32_t, 3> corner(const ScreenVertex& v) { return DepthTexture::carried(v); }
    void span(int32_t offset, int32_t n, const std::array<int32_t, 3>& q,
              const std::array<int32_t, 3>& dq) const {
        if constexpr (Additive)
            perspectiveSpan<5, 3>(depthBuffer, offset, n, q, dq, AddTexels{texture, frame});
        else
            perspectiveSpan<5, 3>(depthBuffer, offset, n, q, dq, CopyTexels<Rgb565>{texture, frame});
    }
};

// Texel times intensity level times light colour, channel by channel. No product leaves 32 bits
// (its size is at most 63 x 32768 x 255), so the order of the factors does not matter.
struct LitTexels {
    [[maybe_unused]] static constexpr int fewestLanes = 3;
    const Rgb565* texels;
    Rgb565* pixels;
    int32_t lightRed, lightGreen, lightBlue;
    void pixel(int32_t o, uint32_t t, int32_t intensity) const {
        const int32_t level = intensity >> 16;
        const Rgb565 texel = texels[t];
        const int32_t r = ((texel >> 11) * level * lightRed >> 16) & 255;
        const int32_t g = (((texel >> 5) & 63) * level * lightGreen >> 16) & 255;
        const int32_t b = ((texel & 31) * level * lightBlue >> 16) & 255;
        pixels[o] = static_cast<Rgb565>((r << 11) + (g << 5) + b);  // overflow bits dropped, kept on purpose
    }
#if defined(__SSE2__) && defined(__x86_64__)
    // Channel x light fits 16 signed bits (at most 63 x 255) and a level is 16 signed bits (a
    // 16.16 intensity shifted right by 16), so the high half of their 16 x 16 product is the whole
    // product shifted right by 16, as the scalar `>> 16` gives it.
    template <int W>
    void run(int32_t o, __m128i mask, __m128i index, __m128i levels) const {
        const __m128i texel = fetchTexels<W>(texels, index);
        const __m128i byte = _mm_set1_epi16(255);
        auto channel = [&](__m128i c, int32_t light) {
            return _mm_and_si128(_mm_mulhi_epi16(_mm_mullo_epi16(c, _mm_set1_epi16(static_cast<short>(light))), levels), byte);
        };
        const __m128i r = channel(_mm_srli_epi16(texel, 11), lightRed);
        const __m128i g = channel(_mm_and_si128(_mm_srli_epi16(texel, 5), _mm_set1_epi16(63)), lightGreen);
        const __m128i b = channel(_mm_and_si128(texel, _mm_set1_epi16(31)), lightBlue);
        // 16-bit lanes drop the overflow bits as the scalar store does.
        store16<W>(pixels + o, mask, _mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(r, 11), _mm_slli_epi16(g, 5)), b));
    }
#endif
};

struct TexturedLitPainter {
    static constexpr int count = 4;
    const Rgb565* texture;
    Rgb565* frame;
    uint32_t* depthBuffer;
    int32_t red, green, blue;
    static std::array<int32_t, 4> corner(const ScreenVertex& v) {
        auto t = DepthTexture::carried(v);
        return {t[0], t[1], t[2], shiftLeft(v.intensity, 16)};
    }
    void span(int32_t offset, int32_t n, const std::array<int32_t, 4>& q,
              const std::array<int32_t, 4>& dq) const {
        perspectiveSpan<2, 4>(depthBuffer, offset, n, q, dq, LitTexels{texture, frame, red, green, blue});
    }
};

struct TexturedIndexedPainter {
    static constexpr int count = 3;
    const uint8_t* texture;
    uint8_t* frame;
    uint32_t* depthBuffer;
    static std::array<int32_t, 3> corner(const ScreenVertex& v) { return DepthTexture::carried(v); }
    void span(int32_t offset, int32_t n, const std::array<int32_t, 3>& q,
              const std::array<int32_t, 3>& dq) const {
        perspectiveSpan<5, 3>(depthBuffer, offset, n, q, dq, CopyTexels<uint8_t>{texture, frame});
    }
};

#if defined(__SSE2__) && defined(__x86_64__)
// Bits 11..18 (or 10..17 for `shift` 10) of light x level for eight 16-bit levels: the product
// (at most 255 x 32768 in size) is whole as the 16 x 16 product's low and high halves.
inline __m128i gouraudChannel(__m128i levels, int32_t light, int shift) {
    const __m128i factor = _mm_set1_epi16(static_cast<short>(light));
    const __m128i low = _mm_mullo_epi16(levels, factor), high = _mm_mulhi_epi16(levels, factor);
    const __m128i bits = _mm_or_si128(_mm_srl_epi16(low, _mm_cvtsi32_si128(shift)),
                                      _mm_sll_epi16(high, _mm_cvtsi32_si128(16 - shift)));
    return _mm_and_si128(bits, _mm_set1_epi16(255));
}
#endif

struct GouraudPainter {
    static constexpr int count = 2;
    Rgb565* frame;
    uint32_t* depthBuffer;
    int32_t red, green, blue;
    static std::array<int32_t, 2> corner(const ScreenVertex& v) {
        return {v.invDepth, shiftLeft(v.intensity, 16)};
    }
    void span(int32_t offset, int32_t n, const std::array<int32_t, 2>& q,
              const std::array<int32_t, 2>& dq) const {
#if defined(__SSE2__) && defined(__x86_64__)
        if (n >= 12) {
            spanInLanes(offset, n, q[0], dq[0], q[1], dq[1]);
            return;
        }
#endif
        paintPixels(offset, n, q[0], dq[0], q[1], dq[1]);
    }

    void paintPixels(int32_t offset, int32_t n, int32_t invDepth, int32_t depthStep, int32_t intensity,
                     int32_t intensityStep) const {
        // Locals, as in perspectiveSpan: depth-buffer stores would force reloads of the fields.
        uint32_t* const depth = depthBuffer;
        Rgb565* const pixels = frame;
        const int32_t lightRed = red, lightGreen = green, lightBlue = blue;
        for (int32_t x = 0; x < n; ++x, ++offset) {
            if (static_cast<uint32_t>(invDepth) > depth[offset]) {
                depth[offset] = static_cast<uint32_t>(invDepth);
                const int32_t level = intensity >> 16;
                const int32_t r = (lightRed * level >> 11) & 255;
                const int32_t g = (lightGreen * level >> 10) & 255;
                const int32_t b = (lightBlue * level >> 11) & 255;
                pixels[offset] = static_cast<Rgb565>((r << 11) + (g << 5) + b);  // overflow bits dropped, kept on purpose
            }
            invDepth = wrapAdd(invDepth, depthStep);
            intensity = wrapAdd(intensity, intensityStep);
        }
    }

#if defined(__SSE2__) && defined(__x86_64__)
    // Eight pixels at a time, as the texture runs are painted, while at least five remain; only
    // for spans of 12 pixels or more, as the pixel loop is as quick for shorter ones (measured).
    // Kept out of line so that the short spans' loop keeps its registers.
    [[gnu::noinline]] void spanInLanes(int32_t offset, int32_t n, int32_t invDepth, int32_t depthStep,
                                       int32_t intensity, int32_t intensityStep) const {
        uint32_t* const depth = depthBuffer;
        Rgb565* const pixels = frame;
        const int32_t lightRed = red, lightGreen = green, lightBlue = blue;
        int32_t x = 0;
        for (; n - x >= 5 && offset <= framePixels - 8; x += 8, offset += 8) {
            const int32_t lanes = std::min(n - x, 8);
            const Lanes8 i = lanesOf<8>(intensity, intensityStep);
            const __m128i mask = depthTest<8>(depth + offset, lanesOf<8>(invDepth, depthStep), lanes);
            const __m128i levels = _mm_packs_epi32(_mm_srai_epi32(i.low, 16), _mm_srai_epi32(i.high, 16));
            const __m128i r = gouraudChannel(levels, lightRed, 11), g = gouraudChannel(levels, lightGreen, 10),
                          b = gouraudChannel(levels, lightBlue, 11);
            // 16-bit lanes drop the overflow bits as the scalar store does.
            store16<8>(pixels + offset, mask,
                       _mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(r, 11), _mm_slli_epi16(g, 5)), b));
            invDepth = wrapAdd(invDepth, wrapMul(depthStep, lanes));
            intensity = wrapAdd(intensity, wrapMul(intensityStep, lanes));
        }
        if (x < n) paintPixels(offset, n - x, invDepth, depthStep, intensity, intensityStep);
    }
#endif
};

struct SilhouettePainter {
    static constexpr int count = 0;
    uint8_t* frame;
    static std::array<int32_t, 0> corner(const ScreenVertex&) { return {}; }
    void span(int32_t offset, int32_t n, const std::array<int32_t, 0>&,
              const std::array<int32_t, 0>&) const {
        uint8_t* at = frame + offset;
        if (n >= 8) {
            std::fill(at, at + n, uint8_t{0});
            return;
        }
        // The short spans of small faces in at most three stores instead of a call to memset.
        constexpr uint32_t zero = 0;
        if (n & 4) {
            std::memcpy(at, &zero, 4);
            at += 4;
        }
        if (n & 2) {
            std::memcpy(at, &zero, 2);
            at += 2;
        }
        if (n & 1) *at = 0;
    }
};

}  // namespace

// Each filler is flattened: the walk, its span painters and their pixel loops become one body, so
// the quantities pass from the edges to the pixels in registers instead of through arrays on the
// stack (measured: 2-13 % fewer instructions for triangles of 3 and 36 pixels). What is marked
// noinline (the Gouraud lanes) stays a call.
[[gnu::flatten]]
void fillTextured(const Rgb565* texture, Rgb565* frame, uint32_t* depthBuffer,
                  const ScreenVertex* corners, uint8_t additive, int32_t viewWidth,
                  int32_t viewHeight) {
    if (additive != 0) {
        TexturedPainter<true> painter{texture, frame, depthBuffer};
        walkTriangle(corners, viewWidth, viewHeight, painter);
    } else {
        TexturedPainter<false> painter{texture, frame, depthBuffer};
        walkTriangle(corners, viewWidth, viewHeight, painter);
    }
}

[[gnu::flatten]]
void fillTexturedLit(const Rgb565* texture, Rgb565* frame, uint32_t* depthBuffer,
                     const ScreenVertex* corners, const LightSource& light, int32_t viewWidth,
                     int32_t viewHeight) {
    TexturedLitPainter painter{texture, frame, depthBuffer, light.red, light.green, light.blue};
    walkTriangle(corners, viewWidth, viewHeight, painter);
}

[[gnu::flatten]]
void fillTexturedIndexed(const uint8_t* texture, uint8_t* frame, uint32_t* depthBuffer,
                         const ScreenVertex* corners, int32_t viewWidth, int32_t viewHeight) {
    TexturedIndexedPainter painter{texture, frame, depthBuffer};
    walkTriangle(corners, viewWidth, viewHeight, painter);
}

[[gnu::flatten]]
void fillGouraud(Rgb565* frame, uint32_t* depthBuffer, const ScreenVertex* corners,
                 const LightSource& light, int32_t viewWidth, int32_t viewHeight) {
    GouraudPainter painter{frame, depthBuffer, light.red, light.green, light.blue};
    walkTriangle(corners, viewWidth, viewHeight, painter);
}

[[gnu::flatten]]
void fillSilhouette(uint8_t* frame, const ScreenVertex* corners, int32_t viewWidth,
                    int32_t viewHeight) {
    SilhouettePainter painter{frame};
    walkTriangle(corners, viewWidth, viewHeight, painter);
}
