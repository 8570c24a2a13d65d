// The five triangle fillers: one edge-walking skeleton over what each carries and how it paints.
#include "engine3d/fillers.h"

#include <algorithm>
#include <array>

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

    int top = 0, other = 1, bottom = 2;
    if (c[1].py < c[0].py) {
        top = 1;
        other = 0;
    }
    if (c[2].py < c[top].py) {
        bottom = top;
        top = 2;
    }
    if (c[bottom].py < c[other].py) std::swap(bottom, other);
    if (c[top].py > viewHeight || c[bottom].py <= 0 || c[bottom].py == c[top].py) return;
    // Below a pointed top both edges start at T, so T's own row is empty: unless the top is
    // clipped (the edges then start lower), a triangle whose only row that could be drawn is
    // T's draws nothing, and the others begin one row lower.
    const bool pointedTop = c[other].py > c[top].py && c[top].py >= 0;
    if (pointedTop && std::min(c[bottom].py, viewHeight) <= c[top].py + 1) return;

    const Corner t{c[top].px, c[top].py, toLanes<N>(painter.corner(c[top]))};
    const Corner m{c[other].px, c[other].py, toLanes<N>(painter.corner(c[other]))};
    const Corner b{c[bottom].px, c[bottom].py, toLanes<N>(painter.corner(c[bottom]))};

    const int32_t side = wrapAdd(wrapMul(wrapAdd(b.py, -m.py), wrapAdd(m.px, -t.px)),
                                 -wrapMul(wrapAdd(b.px, -m.px), wrapAdd(m.py, -t.py)));
    const int32_t end = std::min(b.py, viewHeight);
    const int32_t lastRow = end - 1;
    Edge left, right;
    bool shortIsLeft = false;
    bool switched = true;
    if (m.py > t.py) {
        shortIsLeft = side < 0;
        left = makeEdge<N>(t, shortIsLeft ? m : b, lastRow);
        right = makeEdge<N>(t, shortIsLeft ? b : m, lastRow);
        switched = false;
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
        switched = true;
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
        if (row == m.py && !switched && row < lastRow) {
            // The short side takes the M-to-B quantity steps; the x steps become the smaller and
            // the larger of the long edge's T-to-B step and the M-to-B step. They would carry the
            // edges past the last row only, so on the last row nothing changes.
            const Edge lower = makeEdge<N>(m, b, lastRow);
            const int32_t longStep = shortIsLeft ? right.dx : left.dx;
            (shortIsLeft ? left : right).dq = lower.dq;
            right.dx = std::min(longStep, lower.dx);
            left.dx = std::max(longStep, lower.dx);
            switched = true;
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

// A perspective-correct span with s fraction bits: exact u and v every 8 pixels, linear between.
// `pixel(offset, texelIndex, intensity)` paints a pixel that passed the depth test.
template <int S, int N, typename Pixel>
void perspectiveSpan(uint32_t* depthBuffer, int32_t offset, int32_t count,
                     const std::array<int32_t, N>& q, const std::array<int32_t, N>& dq, Pixel pixel) {
    // The steps live in locals: a depth-buffer store may alias any 32-bit integer the compiler
    // cannot see into, so reading them through `dq` would reload them after every pixel.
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
            pixel(offset, texelIndex(divide(shiftLeft(bigU, S), start), divide(shiftLeft(bigV, S), start), S),
                  intensity);
        }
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
        for (; x < runEnd; ++x, ++offset) {
            if (static_cast<uint32_t>(invDepth) > depthBuffer[offset]) {
                depthBuffer[offset] = static_cast<uint32_t>(invDepth);
                pixel(offset, texelIndex(uF, vF, S), intensity);
            }
            invDepth = wrapAdd(invDepth, depthStep);
            uF = wrapAdd(uF, uStep);
            vF = wrapAdd(vF, vStep);
            if constexpr (N > 3) intensity = wrapAdd(intensity, intensityStep);
        }
        uF = uE;
        vF = vE;
    }
}

struct TexturedPainter {
    static constexpr int count = 3;
    const Rgb565* texture;
    Rgb565* frame;
    uint32_t* depthBuffer;
    bool additive;
    static std::array<int32_t, 3> corner(const ScreenVertex& v) { return DepthTexture::carried(v); }
    void span(int32_t offset, int32_t n, const std::array<int32_t, 3>& q,
              const std::array<int32_t, 3>& dq) const {
        const Rgb565* const texels = texture;
        Rgb565* const pixels = frame;
        if (additive)
            perspectiveSpan<5, 3>(depthBuffer, offset, n, q, dq, [=](int32_t o, uint32_t t, int32_t) {
                pixels[o] = rgb565AddSaturate(pixels[o], texels[t]);
            });
        else
            perspectiveSpan<5, 3>(depthBuffer, offset, n, q, dq,
                                  [=](int32_t o, uint32_t t, int32_t) { pixels[o] = texels[t]; });
    }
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
        const Rgb565* const texels = texture;
        Rgb565* const pixels = frame;
        const int32_t lightRed = red, lightGreen = green, lightBlue = blue;
        perspectiveSpan<2, 4>(depthBuffer, offset, n, q, dq, [=](int32_t o, uint32_t t, int32_t intensity) {
            const int32_t level = intensity >> 16;
            const Rgb565 texel = texels[t];
            const int32_t r = ((texel >> 11) * level * lightRed >> 16) & 255;
            const int32_t g = (((texel >> 5) & 63) * level * lightGreen >> 16) & 255;
            const int32_t b = ((texel & 31) * level * lightBlue >> 16) & 255;
            pixels[o] = static_cast<Rgb565>((r << 11) + (g << 5) + b);  // overflow bits dropped, kept on purpose
        });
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
        const uint8_t* const texels = texture;
        uint8_t* const pixels = frame;
        perspectiveSpan<5, 3>(depthBuffer, offset, n, q, dq,
                              [=](int32_t o, uint32_t t, int32_t) { pixels[o] = texels[t]; });
    }
};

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
        // Locals, as in perspectiveSpan: depth-buffer stores would force reloads of the fields.
        uint32_t* const depth = depthBuffer;
        Rgb565* const pixels = frame;
        const int32_t lightRed = red, lightGreen = green, lightBlue = blue;
        const int32_t depthStep = dq[0], intensityStep = dq[1];
        int32_t invDepth = q[0], intensity = q[1];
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
};

struct SilhouettePainter {
    static constexpr int count = 0;
    uint8_t* frame;
    static std::array<int32_t, 0> corner(const ScreenVertex&) { return {}; }
    void span(int32_t offset, int32_t n, const std::array<int32_t, 0>&,
              const std::array<int32_t, 0>&) const {
        std::fill(frame + offset, frame + offset + n, uint8_t{0});
    }
};

}  // namespace

void fillTextured(const Rgb565* texture, Rgb565* frame, uint32_t* depthBuffer,
                  const ScreenVertex* corners, uint8_t additive, int32_t viewWidth,
                  int32_t viewHeight) {
    TexturedPainter painter{texture, frame, depthBuffer, additive != 0};
    walkTriangle(corners, viewWidth, viewHeight, painter);
}

void fillTexturedLit(const Rgb565* texture, Rgb565* frame, uint32_t* depthBuffer,
                     const ScreenVertex* corners, const LightSource& light, int32_t viewWidth,
                     int32_t viewHeight) {
    TexturedLitPainter painter{texture, frame, depthBuffer, light.red, light.green, light.blue};
    walkTriangle(corners, viewWidth, viewHeight, painter);
}

void fillTexturedIndexed(const uint8_t* texture, uint8_t* frame, uint32_t* depthBuffer,
                         const ScreenVertex* corners, int32_t viewWidth, int32_t viewHeight) {
    TexturedIndexedPainter painter{texture, frame, depthBuffer};
    walkTriangle(corners, viewWidth, viewHeight, painter);
}

void fillGouraud(Rgb565* frame, uint32_t* depthBuffer, const ScreenVertex* corners,
                 const LightSource& light, int32_t viewWidth, int32_t viewHeight) {
    GouraudPainter painter{frame, depthBuffer, light.red, light.green, light.blue};
    walkTriangle(corners, viewWidth, viewHeight, painter);
}

void fillSilhouette(uint8_t* frame, const ScreenVertex* corners, int32_t viewWidth,
                    int32_t viewHeight) {
    SilhouettePainter painter{frame};
    walkTriangle(corners, viewWidth, viewHeight, painter);
}
