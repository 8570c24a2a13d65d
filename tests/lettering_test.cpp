// The generator's own outline filler gives each pixel the area the outline covers of it, its
// elementary functions agree with the C library's, and the lettering does not depend on
// FreeType's hinting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "../tools/assetgen/outline_fill.h"
#include "../tools/assetgen/steady_math.h"
#include "program_run.h"

namespace {

using Polygon = std::vector<std::pair<double, double>>;  // pixels, y downward

// Area of a polygon clipped to the pixel square (x, y) .. (x + 1, y + 1), signed by its turn
// (Sutherland-Hodgman, then the shoelace formula): the reference the filler must meet.
double clippedArea(const Polygon& polygon, int x, int y) {
    Polygon poly = polygon;
    auto clip = [&](auto inside, auto cross) {
        Polygon out;
        for (size_t i = 0; i < poly.size(); ++i) {
            auto a = poly[i], b = poly[(i + 1) % poly.size()];
            bool ina = inside(a), inb = inside(b);
            if (ina) out.push_back(a);
            if (ina != inb) out.push_back(cross(a, b));
        }
        poly = out;
    };
    auto atX = [](double edge) {
        return [edge](std::pair<double, double> a, std::pair<double, double> b) {
            double t = (edge - a.first) / (b.first - a.first);
            return std::pair{edge, a.second + t * (b.second - a.second)};
        };
    };
    auto atY = [](double edge) {
        return [edge](std::pair<double, double> a, std::pair<double, double> b) {
            double t = (edge - a.second) / (b.second - a.second);
            return std::pair{a.first + t * (b.first - a.first), edge};
        };
    };
    clip([&](auto p) { return p.first >= x; }, atX(x));
    clip([&](auto p) { return p.first <= x + 1; }, atX(x + 1));
    clip([&](auto p) { return p.second >= y; }, atY(y));
    clip([&](auto p) { return p.second <= y + 1; }, atY(y + 1));
    double area = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        auto a = poly[i], b = poly[(i + 1) % poly.size()];
        area += a.first * b.second - b.first * a.second;
    }
    return area / 2;
}

OutlinePoint onGrid(std::pair<double, double> p) {
    return {std::llround(p.first * outlineOne), std::llround(p.second * outlineOne)};
}

Outline polygons(const std::vector<Polygon>& contours) {
    Outline outline;
    for (const Polygon& c : contours) {
        outlineMoveTo(outline, onGrid(c[0]));
        for (size_t i = 1; i < c.size(); ++i) outlineLineTo(outline, onGrid(c[i]));
    }
    return outline;
}

Polygon regular(double cx, double cy, double r, int corners) {
    Polygon p;
    for (int i = 0; i < corners; ++i) {
        double a = 2 * M_PI * i / corners;
        // Corners on the 24.8 grid, so that the reference measures the same polygon.
        p.push_back({std::round((cx + r * std::cos(a)) * outlineOne) / outlineOne,
                     std::round((cy + r * std::sin(a)) * outlineOne) / outlineOne});
    }
    return p;
}

Polygon reversed(Polygon p) {
    std::reverse(p.begin(), p.end());
    return p;
}

}  // namespace

TEST(OutlineFill, EachPixelGetsTheAreaTheOutlineCoversOfIt) {
    const Polygon square{{1.25, 0.5}, {6.75, 0.5}, {6.75, 4.125}, {1.25, 4.125}};
    const Polygon hole{{3, 1}, {5, 1}, {5, 3}, {3, 3}};
    struct Case {
        const char* name;
        std::vector<Polygon> contours;
        double tolerance;  // per pixel: 0 where every edge meets the pixels' borders on the grid
    };
    const std::vector<Case> cases = {
        {"square at quarter pixels", {square}, 0.0},
        {"the same square turning the other way", {reversed(square)}, 0.0},
        {"diagonal triangle", {{{0, 0}, {8, 8}, {0, 8}}}, 0.0},
        {"square with a hole (non-zero: the reversed inner contour cuts it out)", {square, reversed(hole)}, 0.0},
        {"square over a square turning the same way (non-zero: covered once)", {square, hole}, 0.0},
        {"thin slanted triangle", {{{0.3, 0.2}, {9.7, 3.1}, {2.1, 6.9}}}, 1.0 / 128},
        {"polygon of 64 corners (a circle)", {regular(6.2, 5.7, 4.9, 64)}, 1.0 / 128},
        {"polygon cut off by the mask's borders", {regular(1.5, 8.5, 4.0, 9)}, 1.0 / 128},
    };
    const int w = 12, h = 11;
    for (const Case& c : cases) {
        std::vector<float> mask = fillOutline(polygons(c.contours), 0, 0, w, h);
        ASSERT_EQ(mask.size(), static_cast<size_t>(w * h));
        double total = 0, expectedTotal = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                double expected = 0;
                for (const Polygon& p : c.contours) expected += clippedArea(p, x, y);
                expected = std::min(std::fabs(expected), 1.0);
                // The same-way overlap: the reference sums two layers where one is meant.
                if (c.contours.size() == 2 && c.contours[1] == hole) expected = clippedArea(square, x, y);
                float got = mask[static_cast<size_t>(y * w + x)];
                EXPECT_NEAR(got, expected, c.tolerance + 1e-7) << c.name << " at pixel " << x << ", " << y;
                total += got, expectedTotal += expected;
            }
        EXPECT_NEAR(total, expectedTotal, 0.01) << c.name;
    }
}

TEST(OutlineFill, CurvesAreFlattenedCloseToTheirTrueArea) {
    // Closed by their chords: a parabola whose control point is `lift` above the chord rises
    // lift / 2 and covers 2/3 of base * lift / 2; the cubic with both controls `lift` above the
    // ends covers 3/5 of base * lift.
    const double base = 20, lift = 18;
    Outline conic;
    outlineMoveTo(conic, onGrid({1, 20}));
    outlineConicTo(conic, onGrid({1 + base / 2, 20 - lift}), onGrid({1 + base, 20}));
    Outline cubic;
    outlineMoveTo(cubic, onGrid({1, 20}));
    outlineCubicTo(cubic, onGrid({1, 20 - lift}), onGrid({1 + base, 20 - lift}), onGrid({1 + base, 20}));
    struct Case {
        const char* name;
        const Outline* outline;
        double area;
    } cases[] = {{"conic", &conic, 2.0 / 3.0 * base * lift / 2}, {"cubic", &cubic, 0.6 * base * lift}};
    for (const Case& c : cases) {
        std::vector<float> mask = fillOutline(*c.outline, 0, 0, 24, 24);
        double total = 0;
        for (float v : mask) total += v;
        // The chords lie within 1/32 pixel of the curve, which is base + 2 * lift long at most.
        EXPECT_NEAR(total, c.area, (base + 2 * lift) / 32) << c.name;
        EXPECT_LT(total, c.area) << c.name << ": chords lie inside a convex curve";
    }
}

TEST(SteadyMath, AgreesWithTheCLibraryWithinAFewRoundings) {
    struct Case {
        const char* name;
        double (*steady)(double, double);
        double (*library)(double, double);
        double x0, x1, y0, y1;
    };
    const Case cases[] = {
        {"sin", [](double x, double) { return steadySin(x); }, [](double x, double) { return std::sin(x); }, -60, 60, 0, 0},
        {"cos", [](double x, double) { return steadyCos(x); }, [](double x, double) { return std::cos(x); }, -60, 60, 0, 0},
        {"exp", [](double x, double) { return steadyExp(x); }, [](double x, double) { return std::exp(x); }, -700, 700, 0, 0},
        {"log", [](double x, double) { return steadyLog(x); }, [](double x, double) { return std::log(x); }, 1e-6, 1e6, 0, 0},
        {"pow", [](double x, double y) { return steadyPow(x, y); }, [](double x, double y) { return std::pow(x, y); }, 0.001, 4, -12, 60},
        {"atan2", [](double y, double x) { return steadyAtan2(y, x); }, [](double y, double x) { return std::atan2(y, x); }, -3, 3, -3, 3},
        {"tanh", [](double x, double) { return steadyTanh(x); }, [](double x, double) { return std::tanh(x); }, -25, 25, 0, 0},
        {"hypot", [](double x, double y) { return steadyHypot(x, y); }, [](double x, double y) { return std::hypot(x, y); }, -9, 9, -9, 9},
    };
    for (const Case& c : cases)
        for (int i = 0; i <= 4000; ++i) {
            double x = c.x0 + (c.x1 - c.x0) * i / 4000.0, y = c.y0 + (c.y1 - c.y0) * ((i * 37) % 4001) / 4000.0;
            double want = c.library(x, y), got = c.steady(x, y);
            // pow's error grows with the size of y log x; the others stay within a few roundings.
            double scale = std::fabs(want) * (c.steady == cases[4].steady ? 1e-13 : 8e-16) + 1e-16;
            ASSERT_NEAR(got, want, scale) << c.name << "(" << x << ", " << y << ")";
        }
    EXPECT_NEAR(steadyPow(-2.0, 3.0), -8.0, 1e-14);
    EXPECT_TRUE(std::isnan(steadyPow(-2.0, 0.5)));
    EXPECT_EQ(steadyPow(0.0, 2.0), 0.0);
    EXPECT_EQ(steadyAtan2(0.0, -1.0), M_PI);
}

TEST(Lettering, DoesNotDependOnFreeTypesHinting) {
    // FreeType reads FREETYPE_PROPERTIES when it starts: the older TrueType interpreter hints
    // glyphs differently. The lettering reads unhinted outlines only, so every file stays the same.
    namespace fs = std::filesystem;
    const fs::path dir = programrun::freshFolder("seventy_hinting");
    const std::string generator = std::string(SEVENTY_DATA_DIR) + "/assetgen";
    for (const char* version : {"35", "40"}) {
        const fs::path out = dir / version;
        programrun::RunResult run = programrun::runCommand("FREETYPE_PROPERTIES=truetype:interpreter-version=" +
                                                           std::string(version) + " '" + generator + "' '" +
                                                           out.string() + "' 2>&1");
        ASSERT_EQ(run.status, 0) << run.out;
    }
    for (const char* name : {"head.raw", "creds.raw", "greets.raw", "title.raw", "sdru.raw", "tunna.raw", "ritual.raw"}) {
        std::vector<uint8_t> a = programrun::readFile(dir / "35" / name), b = programrun::readFile(dir / "40" / name);
        ASSERT_FALSE(a.empty()) << name;
        EXPECT_EQ(a, b) << name << " depends on FreeType's TrueType interpreter";
    }
}
