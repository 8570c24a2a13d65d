// Exact area-coverage filling of outlines (lines and Bézier curves) in integer arithmetic.
#pragma once
#include <cstdint>
#include <vector>

// Outline coordinates are 24.8 fixed-point pixels (outlineOne units to a pixel), y downward;
// the pixel (x, y) of a mask covers [x, x + 1) x [y, y + 1).
inline constexpr int64_t outlineOne = 256;

struct OutlinePoint {
    int64_t x = 0, y = 0;
};

// Closed contours as polygons; curves are flattened into them with integer arithmetic only.
struct Outline {
    std::vector<std::vector<OutlinePoint>> contours;
};

void outlineMoveTo(Outline& outline, OutlinePoint to);
void outlineLineTo(Outline& outline, OutlinePoint to);
void outlineConicTo(Outline& outline, OutlinePoint control, OutlinePoint to);
void outlineCubicTo(Outline& outline, OutlinePoint control1, OutlinePoint control2, OutlinePoint to);

// Smallest box of whole pixels holding every point of the outline (empty: width 0).
struct PixelBox {
    int x = 0, y = 0, width = 0, height = 0;
};
PixelBox outlineBounds(const Outline& outline);

// The share (0..1) of each pixel of a width x height mask (rows from the top), whose top-left
// pixel is the outline's pixel (originX, originY), covered by the outline under the non-zero winding rule. The area of
// each pixel is accumulated exactly in units of 1/(2 * outlineOne^2) pixel; only the points where
// an edge crosses a pixel's border are rounded to the 24.8 grid.
std::vector<float> fillOutline(const Outline& outline, int originX, int originY, int width, int height);

// a / b rounded to the nearest integer, halves upward, for b > 0.
int64_t roundDiv(int64_t a, int64_t b);
