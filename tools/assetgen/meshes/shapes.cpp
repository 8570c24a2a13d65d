// Solid shapes built as meshes: rounded boxes, superellipsoids, tori, tubes, solids of revolution.
#include "meshes/shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/arith.h"
#include "steady_math.h"

namespace {
// Builds closed solids by handing a point function to gridSurface or cubeSurface and passing the
// result to finishClosed. The point functions need not care which way their parameters run, since
// the winding is corrected afterwards from the signed volume. The rotation helpers work on single
// points, ready for use inside a function given to transform.
constexpr double twoPi = 2.0 * std::numbers::pi;
}  // namespace

// A positive angle turns +y towards +z.
V3 rotateX(V3 p, double a) {
    double c = steadyCos(a), s = steadySin(a);
    return {p.x, c * p.y - s * p.z, s * p.y + c * p.z};
}
V3 rotateZ(V3 p, double a) {
    double c = steadyCos(a), s = steadySin(a);
    return {c * p.x - s * p.y, s * p.x + c * p.y, p.z};
}

void finishClosed(Mesh& m) {
    // Must come before the normals, which would otherwise point inward on a mesh that gets
    // flipped.
    orientOutward(m);
    computeNormals(m);
}

Mesh roundedBox(double hx, double hy, double hz, double r, int n) {
    Mesh m = cubeSurface(n, [&](V3 q) {
        // Spread the grid so that more points fall on the rounded edges.
        auto spread = [](double v) { return steadySin(v * std::numbers::pi / 2); };
        V3 p{spread(q.x) * hx, spread(q.y) * hy, spread(q.z) * hz};
        // The nearest point of a box shrunk by r; the surface lies r away from it. The clamp needs
        // r no larger than any half size. With half sizes 1 and r = 0.2, corner (1, 1, 1) has
        // inner point 0.8 on each axis and lands at about 0.915.
        V3 inner{std::clamp(p.x, -(hx - r), hx - r), std::clamp(p.y, -(hy - r), hy - r),
                 std::clamp(p.z, -(hz - r), hz - r)};
        V3 d = p - inner;
        return length(d) > 1e-12 ? inner + normalise(d) * r : p;
    });
    finishClosed(m);
    return m;
}

Mesh superEllipsoid(double p, double sx, double sy, double sz, int n) {
    Mesh m = cubeSurface(n, [&](V3 q) {
        V3 d = normalise(q);
        // The p-norm of the direction; dividing by it puts the point on the surface. For p = 1,
        // direction (0.6, 0.8, 0) gives s = 1.4 and about (0.43, 0.57, 0), whose sum is 1.
        double s = steadyPow(steadyPow(std::abs(d.x), p) + steadyPow(std::abs(d.y), p) + steadyPow(std::abs(d.z), p),
                            1.0 / p);
        return V3{d.x / s * sx, d.y / s * sy, d.z / s * sz};
    });
    finishClosed(m);
    return m;
}

Mesh torus(double majorRadius, double minorRadius, int segments, int sides) {
    Mesh m = gridSurface(segments, sides, true, true, [&](double s, double t) {
        double a = s * twoPi, b = t * twoPi;
        double rr = majorRadius + minorRadius * steadyCos(b);
        return V3{rr * steadyCos(a), rr * steadySin(a), minorRadius * steadySin(b)};
    });
    finishClosed(m);
    return m;
}

Mesh closedTube(const std::function<V3(double)>& curve, const std::function<double(double)>& radius, int segments,
                int sides) {
    // Rotation-minimising frames along the curve; the closing twist is spread over the length.
    std::vector<V3> points(static_cast<size_t>(segments) + 1), tangents(points.size()), normals(points.size());
    for (int i = 0; i <= segments; ++i) {
        double s = static_cast<double>(i) / segments;
        points[static_cast<size_t>(i)] = curve(s);
        // The samples reach slightly outside 0..1 at both ends, so the curve must continue
        // periodically there.
        tangents[static_cast<size_t>(i)] = normalise(curve(s + 1e-4) - curve(s - 1e-4));
    }
    V3 t0 = tangents[0];
    // The seed must not be nearly parallel to the tangent, or the cross product below would
    // vanish.
    V3 seed = std::abs(t0.z) < 0.9 ? V3{0, 0, 1} : V3{1, 0, 0};
    normals[0] = normalise(cross(cross(t0, seed), t0));
    for (size_t i = 1; i < points.size(); ++i) {
        V3 n = normals[i - 1];
        V3 t = tangents[i];
        // Removing the part along the new tangent carries the normal on with little turning; it
        // relies on neighbouring tangents differing by well under a right angle.
        n = normalise(n - t * dot(n, t));
        normals[i] = n;
    }
    // Twist left at the end between the carried frame and the start frame.
    V3 endN = normals.back(), endT = tangents.back();
    V3 startN = normals[0];
    // The signed angle about the end tangent that turns the carried normal onto the starting one.
    double twist = steadyAtan2(dot(cross(endN, startN), endT), dot(endN, startN));
    Mesh m = gridSurface(segments, sides, true, true, [&](double s, double t) {
        // Recovers the sample number from s = i / segments; rounding keeps a product just below a
        // whole number from slipping to the previous ring.
        auto i = static_cast<size_t>(truncToInt32(std::round(s * segments)));
        if (i >= static_cast<size_t>(segments)) i = 0;
        V3 tt = tangents[i], n = normals[i];
        // With 128 segments, ring 64 takes half the twist, so the last ring meets ring 0 without a
        // jump.
        double extra = twist * static_cast<double>(i) / segments;
        V3 b = cross(tt, n);
        V3 nn = n * steadyCos(extra) + b * steadySin(extra);
        V3 bb = cross(tt, nn);
        double a = t * twoPi;
        return points[i] + (nn * steadyCos(a) + bb * steadySin(a)) * radius(s);
    });
    finishClosed(m);
    return m;
}

Mesh revolve(const std::function<std::array<double, 2>(double)>& profile, int segments, int steps) {
    // Only the turn wraps. At a pole of radius 0 a whole row of points coincides, and
    // computeNormals gives them one normal.
    Mesh m = gridSurface(segments, steps, true, false, [&](double s, double t) {
        auto [r, h] = profile(t);
        double a = s * twoPi;
        return V3{r * steadyCos(a), r * steadySin(a), h};
    });
    finishClosed(m);
    return m;
}
