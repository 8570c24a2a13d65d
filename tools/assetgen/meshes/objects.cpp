// The five objects of the data folder: cubi, rimb, fettu, scena and stella (.3dr).
#include <algorithm>
#include <cmath>
#include <numbers>

#include "assetgen.h"
#include "meshes/mesh.h"
#include "meshes/shapes.h"
#include "raster.h"
#include "steady_math.h"

namespace {

constexpr double pi = std::numbers::pi;
// File units per model unit: positions are truncated to integers by the loader.
constexpr double unitScale = 10000.0;
// The loaded view distance of cubi (the picture cube multiplies it by 1.2).
constexpr double cubiDistance = 580;
// The loaded view distance of scena (the lit scena scene divides it by 1.3).
constexpr double scenaDistance = 1000;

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
    double rr = R + r * steadyCos(q * a);
    return {rr * steadyCos(p * a), rr * steadySin(p * a), r * steadySin(q * a)};
}

// cubi: four shiny solids, one per quarter of the picture cube, all around the same middle and
// all of about the same outer size, so that each fills the view the loaded distance gives: the
// scene shows them only through the windows of its pictures, which they must keep crossing.
// Rounded forms show much of their reflection map.
void writeCubi(const std::string& dir) {
    std::vector<Mesh> meshes;
    // A cube with softly domed faces: a flat face would reflect a single texel.
    meshes.push_back(superEllipsoid(3.6, 0.76, 0.76, 0.76, 18));
    Mesh ring = torus(0.56, 0.44, 56, 28);
    transform(ring, [](V3 p) { return rotateX(p, pi / 5); });
    meshes.push_back(ring);
    meshes.push_back(superEllipsoid(1.35, 1.0, 1.0, 1.0, 16));
    meshes.push_back(closedTube([](double s) { return torusKnot(s, 2, 3, 0.56, 0.24); },
                                [](double) { return 0.24; }, 128, 12));
    writeObject(dir, "cubi.3dr", meshes, viewFor(meshes, {0, 0, 0}, cubiDistance));
}

// rimb: a ribbed ball with a ring round its waist, one mesh.
void writeRimb(const std::string& dir) {
    Mesh ball = revolve(
        [](double t) {
            double a = (t - 0.5) * pi;
            double rib = 1.0 + 0.06 * steadyCos(a * 14.0);
            return std::array<double, 2>{0.72 * steadyCos(a) * rib, 0.72 * steadySin(a) * rib};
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

// A column standing on the z axis from z0 to z1, its shaft fluted with `flutes` rounded
// grooves, with a rounded base and capital: the flutes turn their faces every way, so some of
// them catch a light from any side.
Mesh flutedColumn(double radius, double z0, double z1, int flutes) {
    Mesh column = gridSurface(flutes * 2, 24, true, false, [&](double s, double t) {
        double a = s * 2 * pi;
        double end = std::min(t, 1.0 - t);  // 0 at the two ends
        double collar = steadyExp(-steadyPow((end - 0.07) / 0.035, 2.0));  // a torus-like ring near each end
        double shaft = smoothstep(0.05f, 0.11f, static_cast<float>(end));
        double flute = 0.16 * steadyPow(std::abs(steadyCos(a * flutes / 2.0)), 0.7) * shaft;
        double r = radius * (0.84 + flute + 0.3 * collar + 0.25 * (1.0 - shaft));
        // The first and last rows close the ends as flat discs.
        double z = z0 + (z1 - z0) * std::clamp(t, 0.02, 0.98);
        if (t <= 0.0 || t >= 1.0) r = 0.0, z = t <= 0.0 ? z0 : z1;
        return V3{r * steadyCos(a), r * steadySin(a), z};
    });
    finishClosed(column);
    return column;
}

// scena: a small pavilion. A broad dais whose top carries concentric ripples (0), two pairs
// of fluted columns (1, 2), a ring hovering above the roof (3) and the roof with a polished orb
// beneath it (4). The view stays near level and the light circles at up to 45 degrees above
// and below, so the parts are made to catch it: the dais top when the light is high, the
// roof's concave underside and the orb when it is low, the flutes and rounded edges from the
// side.
void writeScena(const std::string& dir) {
    std::vector<Mesh> meshes;
    // Sub-object 0: the dais. Its ripples carry the repeated tile texture (the normals choose
    // the texels, so a flat top would show a single one).
    Mesh dais = revolve(
        [](double t) {
            if (t < 0.1) return std::array<double, 2>{t / 0.1 * 0.9, -0.72};  // flat bottom
            if (t < 0.3) {  // the rounded rim, from the bottom round to the top
                double a = (t - 0.1) / 0.2 * pi;
                return std::array<double, 2>{0.9 + 0.09 * steadySin(a), -0.63 - 0.09 * steadyCos(a)};
            }
            double u = (t - 0.3) / 0.7;  // 0 at the rim, 1 at the middle
            double r = 0.9 * (1.0 - u);
            double h = -0.54 + 0.07 * u + 0.03 * steadySin(u * 5 * pi) * (1.0 - 0.4 * u);
            return std::array<double, 2>{u >= 1.0 ? 0.0 : r, h};
        },
        40, 28);
    meshes.push_back(dais);
    // Sub-objects 1 and 2: two pairs of fluted columns on the dais, across the middle.
    for (int k = 0; k < 2; ++k) {
        Mesh pair;
        for (int side : {-1, 1}) {
            Mesh column = flutedColumn(0.075, -0.52, 0.44, 8);
            double angle = pi / 4 + k * pi / 2;
            V3 at{side * 0.56 * steadyCos(angle), side * 0.56 * steadySin(angle), 0};
            transform(column, [at](V3 p) { return p + at; });
            append(pair, column);
        }
        meshes.push_back(pair);
    }
    // Sub-object 3: a ring floating high above the roof, free to sway.
    Mesh hover = torus(0.16, 0.065, 24, 10);
    transform(hover, [](V3 p) { return rotateX(p, pi / 2.6) + V3{0, 0, 0.93}; });
    meshes.push_back(hover);
    // Sub-object 4: the roof, a ribbed shallow dome with a concave underside, resting on the
    // columns, and an orb under it in the middle of the dais.
    Mesh roof = gridSurface(48, 30, true, false, [](double s, double t) {
        double a = s * 2 * pi;
        double rib = steadyCos(a * 12.0);  // twelve radial ribs over the dome, scalloping the rim
        double r, h;
        if (t < 0.45) {  // underside, from the middle out to the rim
            double u = t / 0.45;
            r = 0.78 * u;
            h = 0.5 - 0.13 * u * u;
        } else if (t < 0.55) {  // the rounded rim
            double e = (t - 0.45) / 0.1 * pi;
            r = 0.78 + 0.05 * steadySin(e);
            h = 0.42 - 0.05 * steadyCos(e);
        } else {  // top, from the rim in to the middle
            double u = (t - 0.55) / 0.45;
            r = 0.78 * (1.0 - u);
            h = 0.47 + 0.2 * std::sqrt(std::max(0.0, 1.0 - r * r / 0.61)) + 0.03 * rib * steadySin(u * pi);
        }
        r *= 1.0 + 0.025 * rib * smoothstep(0.3f, 0.5f, static_cast<float>(t)) * smoothstep(1.0f, 0.7f, static_cast<float>(t));
        if (t <= 0.0 || t >= 1.0) r = 0.0;
        return V3{r * steadyCos(a), r * steadySin(a), h};
    });
    finishClosed(roof);
    Mesh orb = superEllipsoid(2.0, 0.24, 0.24, 0.24, 6);
    transform(orb, [](V3 p) { return p + V3{0, 0, -0.2}; });
    append(roof, orb);
    meshes.push_back(roof);
    writeObject(dir, "scena.3dr", meshes, viewFor(meshes, {0, 0, 0}, scenaDistance));
}

// stella: a plump five-pointed star.
void writeStella(const std::string& dir) {
    Mesh star = gridSurface(200, 28, true, false, [](double s, double t) {
        double a = s * 2 * pi;
        double lat = (t - 0.5) * pi;
        double tip = steadyPow(std::abs(steadyCos(2.5 * a)), 6.0);
        double r = 0.42 + 0.58 * tip;
        double c = steadyCos(lat);
        return V3{r * c * steadyCos(a), r * c * steadySin(a), 0.3 * steadySin(lat) * (1.0 - 0.45 * tip)};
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
