// The five objects of the data folder: cubi, rimb, fettu, scena and stella (.3dr).
#include <cmath>
#include <numbers>

#include "assetgen.h"
#include "meshes/mesh.h"
#include "meshes/shapes.h"
#include "raster.h"

namespace {

constexpr double pi = std::numbers::pi;
// File units per model unit: positions are truncated to integers by the loader.
constexpr double unitScale = 10000.0;

// One viewpoint straight above the target (the loader then starts with heading and pitch 0),
// at the model distance that loads as `loadedDistance` with size 512.
ViewSpec viewFor(const std::vector<Mesh>& meshes, V3 target, double loadedDistance) {
    double d = modelDistanceFor(meshes, unitScale, loadedDistance);
    return {target + V3{0, 0, d}, target, 0.0f};
}

void writeObject(const std::string& dir, const char* name, const std::vector<Mesh>& meshes, ViewSpec view) {
    writeDataFile(dir, name, encode3dr(meshes, {view}, unitScale));
}

// A (p, q) torus knot on a torus of radii R, r.
V3 torusKnot(double s, int p, int q, double R, double r) {
    double a = s * 2 * pi;
    double rr = R + r * std::cos(q * a);
    return {rr * std::cos(p * a), rr * std::sin(p * a), r * std::sin(q * a)};
}

// cubi: four shiny solids, one per quarter of the picture cube, all around the same middle.
void writeCubi(const std::string& dir) {
    std::vector<Mesh> meshes;
    meshes.push_back(roundedBox(0.8, 0.8, 0.8, 0.28, 14));
    Mesh ring = torus(0.68, 0.3, 48, 24);
    transform(ring, [](V3 p) { return rotateX(p, pi / 5); });
    meshes.push_back(ring);
    meshes.push_back(superEllipsoid(1.25, 0.95, 0.95, 0.95, 14));
    meshes.push_back(closedTube([](double s) { return torusKnot(s, 2, 3, 0.55, 0.27); },
                                [](double) { return 0.17; }, 160, 14));
    writeObject(dir, "cubi.3dr", meshes, viewFor(meshes, {0, 0, 0}, 820));
}

// rimb: a ribbed ball with a ring round its waist, one mesh.
void writeRimb(const std::string& dir) {
    Mesh ball = revolve(
        [](double t) {
            double a = (t - 0.5) * pi;
            double rib = 1.0 + 0.06 * std::cos(a * 14.0);
            return std::array<double, 2>{0.72 * std::cos(a) * rib, 0.72 * std::sin(a) * rib};
        },
        40, 48);
    Mesh ring = torus(0.98, 0.1, 64, 12);
    append(ball, ring);
    std::vector<Mesh> meshes{ball};
    writeObject(dir, "rimb.3dr", meshes, viewFor(meshes, {0, 0, 0}, 1300));
}

// fettu: three linked rings around a core.
void writeFettu(const std::string& dir) {
    std::vector<Mesh> meshes;
    meshes.push_back(superEllipsoid(2.6, 0.42, 0.42, 0.42, 12));
    for (int k = 0; k < 3; ++k) {
        Mesh ring = torus(0.78, 0.14, 56, 14);
        transform(ring, [k](V3 p) {
            p = rotateX(p, pi / 2);
            return rotateZ(rotateX(p, 0.35), k * 2 * pi / 3);
        });
        meshes.push_back(ring);
    }
    writeObject(dir, "fettu.3dr", meshes, viewFor(meshes, {0, 0, 0}, 2340));
}

// scena: a rippled mound (0), two columns (1, 2), a hovering ring (3) and a hoop on the
// columns (4). The scene looks at it from the side, so the parts stand tall.
void writeScena(const std::string& dir) {
    std::vector<Mesh> meshes;
    // Sub-object 0: a low mound whose top carries concentric ripples (their normals carry the
    // repeated tile texture).
    Mesh mound = revolve(
        [](double t) {
            if (t < 0.08) return std::array<double, 2>{t / 0.08 * 0.95, -0.62};  // flat bottom
            double u = (t - 0.08) / 0.92;  // 0 at the rim, 1 at the top
            double r = 0.95 * std::cos(u * pi / 2);
            double h = -0.62 + 0.3 * std::sin(u * pi / 2) + 0.035 * std::sin(u * 7 * pi) * std::sin(u * pi);
            return std::array<double, 2>{u >= 1.0 ? 0.0 : r, h};
        },
        72, 80);
    meshes.push_back(mound);
    // Sub-objects 1 and 2: turned columns standing on the mound.
    for (int k = 0; k < 2; ++k) {
        Mesh column = revolve(
            [](double t) {
                double h = -0.5 + t * 1.3;
                double r = 0.11 + 0.025 * std::cos(t * 8 * pi) + (t < 0.06 || t > 0.94 ? 0.05 : 0.0);
                if (t <= 0.0 || t >= 1.0) r = 0.0;
                return std::array<double, 2>{r, h};
            },
            24, 48);
        double x = k == 0 ? -0.5 : 0.5;
        transform(column, [x](V3 p) { return p + V3{x, -0.1, 0}; });
        meshes.push_back(column);
    }
    // Sub-object 3: a ring floating high above the rest, free to sway.
    Mesh hover = torus(0.2, 0.075, 36, 12);
    transform(hover, [](V3 p) { return rotateX(p, pi / 2.4) + V3{0, 0.0, 1.38}; });
    meshes.push_back(hover);
    // Sub-object 4: an upright hoop resting on the two columns.
    Mesh hoop = closedTube([](double s) { return V3{0.5 * std::cos(s * 2 * pi), -0.1, 0.8 + 0.2 * std::sin(s * 2 * pi)}; },
                           [](double) { return 0.05; }, 72, 10);
    meshes.push_back(hoop);
    writeObject(dir, "scena.3dr", meshes, viewFor(meshes, {0, 0, 0}, 1150));
}

// stella: a plump five-pointed star.
void writeStella(const std::string& dir) {
    Mesh star = gridSurface(200, 28, true, false, [](double s, double t) {
        double a = s * 2 * pi;
        double lat = (t - 0.5) * pi;
        double tip = std::pow(std::abs(std::cos(2.5 * a)), 6.0);
        double r = 0.42 + 0.58 * tip;
        double c = std::cos(lat);
        return V3{r * c * std::cos(a), r * c * std::sin(a), 0.3 * std::sin(lat) * (1.0 - 0.45 * tip)};
    });
    finishClosed(star);
    std::vector<Mesh> meshes{star};
    writeObject(dir, "stella.3dr", meshes, viewFor(meshes, {0, 0, 0}, 1500));
}

}  // namespace

void writeObjects(const std::string& dir) {
    writeCubi(dir);
    writeRimb(dir);
    writeFettu(dir);
    writeScena(dir);
    writeStella(dir);
}
