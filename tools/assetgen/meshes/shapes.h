// Solid shapes built as meshes: rounded boxes, superellipsoids, tori, tubes, solids of revolution.
#pragma once
#include <functional>

#include "meshes/mesh.h"

// A box of half sizes (hx, hy, hz) whose edges are rounded with radius r.
Mesh roundedBox(double hx, double hy, double hz, double r, int n);
// |x|^p + |y|^p + |z|^p = 1 scaled by (sx, sy, sz): p = 2 a sphere, p < 2 an octahedron-like form.
Mesh superEllipsoid(double p, double sx, double sy, double sz, int n);
// A torus around the z axis.
Mesh torus(double majorRadius, double minorRadius, int segments, int sides);
// A tube of radius `radius(s)` around the closed curve `curve(s)`, s in 0..1.
Mesh closedTube(const std::function<V3(double)>& curve, const std::function<double(double)>& radius, int segments,
                int sides);
// A solid of revolution about the z axis: profile(t) gives (radius, height) for t 0..1 from the
// bottom pole to the top pole (radius 0 at both ends closes the solid).
Mesh revolve(const std::function<std::array<double, 2>(double)>& profile, int segments, int steps);
// Rotation helpers (angles in radians).
V3 rotateX(V3 p, double a);
V3 rotateZ(V3 p, double a);
// Finishes a closed part: outward winding and smooth normals.
void finishClosed(Mesh& m);
