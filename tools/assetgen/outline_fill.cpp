// Exact area-coverage filling of outlines (lines and Bézier curves) in integer arithmetic.
#include "outline_fill.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int64_t one = outlineOne;
// Doubled area units of a whole pixel: a piece of edge dy high at x positions fx0, fx1 inside
// its pixel leaves dy * (2 * one - fx0 - fx1) of them to its right.
constexpr int64_t fullArea = 2 * one * one;
// Largest distance of a flattened curve from the true one: 1/32 pixel.
constexpr int64_t flatness = one / 32;
constexpr int64_t maxSteps = 1024;

int64_t floorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

void addPoint(Outline& outline, OutlinePoint p) {
    if (outline.contours.empty()) outline.contours.emplace_back();
    outline.contours.back().push_back(p);
}

OutlinePoint lastPoint(const Outline& outline) {
    return outline.contours.empty() || outline.contours.back().empty() ? OutlinePoint{} : outline.contours.back().back();
}

// Steps a curve is cut into so that each chord stays within flatness of it, given the largest
// second difference of its control points and the bound's factor for the curve's degree.
int64_t curveSteps(int64_t secondDifference, int64_t factor) {
    int64_t n = 1;
    while (n < maxSteps && 4 * flatness * n * n < factor * secondDifference) ++n;
    return n;
}

int64_t largest(int64_t a, int64_t b) { return std::max<int64_t>(std::llabs(a), std::llabs(b)); }

// Accumulates the coverage of one outline into a row-by-row buffer of doubled areas: a cell
// holds what its pixel gains plus what the pixels to its right gain from the edges in it, so a
// running sum along a row gives each pixel's signed coverage.
struct Coverage {
    int width = 0, height = 0;
    std::vector<int64_t> cells;  // (width + 1) a row; the last cell takes what lies beyond

    void add(int64_t row, int64_t cell, int64_t area, int64_t rest) {
        int64_t c0 = std::clamp<int64_t>(cell, 0, width), c1 = std::clamp<int64_t>(cell + 1, 0, width);
        size_t base = static_cast<size_t>(row) * static_cast<size_t>(width + 1);
        cells[base + static_cast<size_t>(c0)] += area;
        cells[base + static_cast<size_t>(c1)] += rest;
    }

    // An edge from (xa, ya) to (xb, yb) inside one row, ya and yb in [0, one] from its top.
    void addInRow(int64_t row, int64_t xa, int64_t ya, int64_t xb, int64_t yb) {
        if (ya == yb) return;
        auto yAt = [&](int64_t x) { return ya + roundDiv((x - xa) * (yb - ya), xb - xa); };
        int64_t first = floorDiv(std::min(xa, xb), one);
        int64_t last = xa == xb ? first : floorDiv(std::max(xa, xb) - 1, one);
        for (int64_t c = first; c <= last; ++c) {
            int64_t left = c * one, right = left + one;
            int64_t xs = std::clamp(xa, left, right), xe = std::clamp(xb, left, right);
            int64_t dy = (xe == xb ? yb : yAt(xe)) - (xs == xa ? ya : yAt(xs));
            int64_t area = dy * (2 * one - (xs - left) - (xe - left));
            add(row, c, area, 2 * one * dy - area);
        }
    }

    void addEdge(OutlinePoint a, OutlinePoint b) {
        if (a.y == b.y) return;
        auto xAt = [&](int64_t y) { return y == a.y ? a.x : y == b.y ? b.x : a.x + roundDiv((y - a.y) * (b.x - a.x), b.y - a.y); };
        int64_t top = std::max<int64_t>(floorDiv(std::min(a.y, b.y), one), 0);
        int64_t bottom = std::min<int64_t>(floorDiv(std::max(a.y, b.y) - 1, one), height - 1);
        for (int64_t r = top; r <= bottom; ++r) {
            int64_t y0 = r * one;
            int64_t ya = std::clamp(a.y, y0, y0 + one), yb = std::clamp(b.y, y0, y0 + one);
            addInRow(r, xAt(ya), ya - y0, xAt(yb), yb - y0);
        }
    }
};

}  // namespace

int64_t roundDiv(int64_t a, int64_t b) { return floorDiv(2 * a + b, 2 * b); }

void outlineMoveTo(Outline& outline, OutlinePoint to) { outline.contours.push_back({to}); }

void outlineLineTo(Outline& outline, OutlinePoint to) { addPoint(outline, to); }

void outlineConicTo(Outline& outline, OutlinePoint control, OutlinePoint to) {
    OutlinePoint from = lastPoint(outline);
    int64_t n = curveSteps(largest(from.x - 2 * control.x + to.x, from.y - 2 * control.y + to.y), 1);
    for (int64_t i = 1; i < n; ++i) {
        int64_t u = n - i;
        auto at = [&](int64_t p0, int64_t p1, int64_t p2) { return roundDiv(p0 * u * u + 2 * p1 * i * u + p2 * i * i, n * n); };
        addPoint(outline, {at(from.x, control.x, to.x), at(from.y, control.y, to.y)});
    }
    addPoint(outline, to);
}

void outlineCubicTo(Outline& outline, OutlinePoint control1, OutlinePoint control2, OutlinePoint to) {
    OutlinePoint from = lastPoint(outline);
    int64_t d = std::max(largest(from.x - 2 * control1.x + control2.x, from.y - 2 * control1.y + control2.y),
                         largest(control1.x - 2 * control2.x + to.x, control1.y - 2 * control2.y + to.y));
    int64_t n = curveSteps(d, 3);
    for (int64_t i = 1; i < n; ++i) {
        int64_t u = n - i;
        auto at = [&](int64_t p0, int64_t p1, int64_t p2, int64_t p3) {
            return roundDiv(p0 * u * u * u + 3 * p1 * i * u * u + 3 * p2 * i * i * u + p3 * i * i * i, n * n * n);
        };
        addPoint(outline, {at(from.x, control1.x, control2.x, to.x), at(from.y, control1.y, control2.y, to.y)});
    }
    addPoint(outline, to);
}

PixelBox outlineBounds(const Outline& outline) {
    bool any = false;
    int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (const auto& contour : outline.contours)
        for (OutlinePoint p : contour) {
            x0 = any ? std::min(x0, p.x) : p.x, x1 = any ? std::max(x1, p.x) : p.x;
            y0 = any ? std::min(y0, p.y) : p.y, y1 = any ? std::max(y1, p.y) : p.y;
            any = true;
        }
    if (!any || x0 == x1 || y0 == y1) return {};
    int64_t left = floorDiv(x0, one), top = floorDiv(y0, one);
    int64_t right = floorDiv(x1 + one - 1, one), bottom = floorDiv(y1 + one - 1, one);
    return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left), static_cast<int>(bottom - top)};
}

std::vector<float> fillOutline(const Outline& outline, int originX, int originY, int width, int height) {
    if (width <= 0 || height <= 0) return {};
    std::vector<float> out(static_cast<size_t>(width) * static_cast<size_t>(height));
    Coverage coverage{width, height, std::vector<int64_t>(static_cast<size_t>(width + 1) * static_cast<size_t>(height))};
    OutlinePoint origin{originX * one, originY * one};
    for (const auto& contour : outline.contours)
        for (size_t i = 0; i < contour.size(); ++i) {
            OutlinePoint a = contour[i], b = contour[(i + 1) % contour.size()];
            coverage.addEdge({a.x - origin.x, a.y - origin.y}, {b.x - origin.x, b.y - origin.y});
        }
    for (int y = 0; y < height; ++y) {
        int64_t sum = 0;
        for (int x = 0; x < width; ++x) {
            sum += coverage.cells[static_cast<size_t>(y) * static_cast<size_t>(width + 1) + static_cast<size_t>(x)];
            // fullArea is a power of two: the quotient is exact in a float.
            out[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = static_cast<float>(std::min<int64_t>(std::llabs(sum), fullArea)) / static_cast<float>(fullArea);
        }
    }
    return out;
}
