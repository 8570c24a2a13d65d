// Drawing pieces shared by the picture recipes: gradients, shapes, bevels, shadows, glows.
#include "pictures/kit.h"

#include <algorithm>
#include <cmath>

#include "base/arith.h"
#include "steady_math.h"

// Stops must be non-empty and in ascending order. The first stop at or beyond t ends the search,
// so t outside the range takes the nearest end colour. Two stops at one position make a hard step:
// t exactly there gets the earlier colour, anything above blends on from the later one.
Colour gradientAt(const std::vector<GradientStop>& stops, float t) {
    if (t <= stops.front().at) return stops.front().colour;
    for (size_t i = 1; i < stops.size(); ++i)
        if (t <= stops[i].at) {
            float f = (t - stops[i - 1].at) / std::max(1e-6f, stops[i].at - stops[i - 1].at);
            return mix(stops[i - 1].colour, stops[i].colour, f);
        }
    return stops.back().colour;
}

Image verticalGradient(int w, int h, const std::vector<GradientStop>& stops) {
    Image img(w, h);
    for (int y = 0; y < h; ++y) {
        // Sampled at the row's centre: with h = 200, row 0 uses t = 0.0025 and row 199 uses
        // 0.9975.
        Colour c = gradientAt(stops, (static_cast<float>(y) + 0.5f) / static_cast<float>(h));
        for (int x = 0; x < w; ++x) img.at(x, y) = c;
    }
    return img;
}

// yScale above 1 flattens the disc in rows so that it looks round where pixels are taller than
// wide: r = 76 with yScale 1.2 spans 152 columns but only about 127 rows.
Gray discMask(int w, int h, float cx, float cy, float r, float yScale) {
    Gray m(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float dx = static_cast<float>(x) + 0.5f - cx, dy = (static_cast<float>(y) + 0.5f - cy) * yScale;
            // Distance in column units, measured along the ellipse's normal approximately.
            float d = steadyHypot(dx, dy);
            // A one-unit ramp softens the edge: 1 up to r - 0.5, 0.5 at r itself, 0 from r + 0.5
            // outwards.
            m.at(x, y) = clamp01(r - d + 0.5f);
        }
    return m;
}

Gray roundedRectMask(int w, int h, float x0, float y0, float x1, float y1, float radius) {
    Gray m(w, h);
    float hx = (x1 - x0) / 2, hy = (y1 - y0) / 2, cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // qx and qy measure from an inner rectangle shrunk by radius on each side. Past both
            // of its sides the distance runs to its corner, which rounds the shape; a radius equal
            // to half the height, such as 6 for a slot 12 high, gives semicircular ends.
            float qx = std::abs(static_cast<float>(x) + 0.5f - cx) - (hx - radius);
            float qy = std::abs(static_cast<float>(y) + 0.5f - cy) - (hy - radius);
            float outside = steadyHypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - radius;
            m.at(x, y) = clamp01(0.5f - outside);
        }
    return m;
}

// The larger value wins rather than the sum, so overlapping soft edges stay within 0..1. b is read
// at a's indices and must be at least as large; subtract needs the same.
Gray unite(const Gray& a, const Gray& b) {
    Gray out = a;
    for (size_t i = 0; i < out.values.size(); ++i) out.values[i] = std::max(a.values[i], b.values[i]);
    return out;
}

Gray subtract(const Gray& a, const Gray& b) {
    Gray out = a;
    for (size_t i = 0; i < out.values.size(); ++i) out.values[i] = std::min(a.values[i], 1.0f - b.values[i]);
    return out;
}

// The result is signed and unclamped: 0 on flat ground, positive where lit, negative in shade.
// Coordinates are clamped at the border, so an edge pixel uses itself in place of the neighbour it
// lacks.
Gray emboss(const Gray& height, float strength) {
    Gray out(height.width, height.height);
    for (int y = 0; y < height.height; ++y)
        for (int x = 0; x < height.width; ++x) {
            auto h = [&](int xx, int yy) {
                xx = std::clamp(xx, 0, height.width - 1);
                yy = std::clamp(yy, 0, height.height - 1);
                return height.at(xx, yy);
            };
            float gx = h(x + 1, y) - h(x - 1, y), gy = h(x, y + 1) - h(x, y - 1);
            // Light from the upper left: a surface rising towards the upper left is lit.
            out.at(x, y) = (-gx - gy) * 0.7071f * strength;
        }
    return out;
}

// Multiplies what is already in the picture, so it has to run before the rim or lettering that
// casts the shadow is painted, or that would be darkened too. With strength 0.6, a fully covered
// spot keeps 0.4 of its brightness.
void dropShadow(Image& img, const Gray& mask, int dx, int dy, int radius, float strength) {
    Gray b = blur(mask, radius);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            int sx = x - dx, sy = y - dy;
            if (sx < 0 || sy < 0 || sx >= img.width || sy >= img.height) continue;
            img.at(x, y) = img.at(x, y) * (1.0f - strength * b.at(sx, sy));
        }
}

void addGlow(Image& img, const Gray& mask, int radius, Colour colour, float strength) {
    Gray b = blur(mask, radius);
    for (size_t i = 0; i < img.pixels.size(); ++i) img.pixels[i] = img.pixels[i] + colour * (b.values[i] * strength);
}

void bevelRim(Image& img, const Gray& mask, int width, Colour rimColour, float strength) {
    Gray grown = blur(dilate(mask, width), 2);
    Gray height = blur(mask, width);
    // A wider blur makes a gentler slope, so the strength is scaled by width to keep broad rims as
    // contrasted as narrow ones.
    Gray light = emboss(height, strength * static_cast<float>(width));
    for (size_t i = 0; i < img.pixels.size(); ++i) {
        // Grown mask minus mask leaves only the ring round the hole; pixels fully inside the mask
        // come out as 0 and are skipped.
        float rim = clamp01(grown.values[i] - mask.values[i]);
        if (rim <= 0) continue;
        // The height falls into the hole: the slope facing the light is on the far (lower right) side.
        float l = -light.values[i];
        // A flat part of the rim shows 0.75 of its colour. Light beyond 0.35 also adds white: l =
        // 0.85 gives 1.6 times the colour plus 0.5 white.
        Colour c = rimColour * (0.75f + l) + Colour{1, 1, 1} * std::max(0.0f, l - 0.35f);
        img.pixels[i] = mix(img.pixels[i], c, rim);
    }
}

// keyIndex must lie in 0..255: the palette loop then takes exactly 255 chosen colours, one for
// each other index. Window pixels are masked out of the colour choice, so whatever was painted
// beneath them uses up no palette entries.
Quantised quantiseWithWindows(const Image& img, const Gray& windows, int keyIndex) {
    std::vector<uint8_t> use(img.pixels.size());
    std::vector<int> fixed(img.pixels.size(), -1);
    for (size_t i = 0; i < use.size(); ++i) {
        bool window = windows.values[i] >= 0.5f;
        use[i] = window ? 0 : 1;
        if (window) fixed[i] = keyIndex;
    }
    Quantised q;
    std::vector<Rgb6> chosen = chooseColours(img, 255, &use);
    std::vector<int> allowed;
    size_t k = 0;
    for (int i = 0; i < 256; ++i) {
        if (i == keyIndex) {
            q.palette[static_cast<size_t>(i)] = {63, 0, 0};
            continue;
        }
        Rgb6 e = chosen[k++];
        if (convertsToKey(e)) e.g = 1;  // keep every other entry off the window key
        q.palette[static_cast<size_t>(i)] = e;
        // The key is left out of the allowed list, so it reaches the dithering only through the
        // fixed window pixels.
        allowed.push_back(i);
    }
    q.pixels = ditherDiffuse(img, q.palette, allowed, &fixed);
    return q;
}

namespace {

struct Ray {
    float ox, oy, oz, dx, dy, dz;
};

// Finds the nearest hit, lights it, then calls itself for the mirrored ray; the depth limit allows
// at most three bounces. The direction must have unit length, because the sphere test leaves out
// the quadratic's leading coefficient.
Colour shade(const TraceScene& s, Ray ray, int depth) {
    float bestT = 1e30f;
    int hit = -1;
    for (size_t i = 0; i < s.spheres.size(); ++i) {
        const Sphere& sp = s.spheres[i];
        float px = ray.ox - sp.x, py = ray.oy - sp.y, pz = ray.oz - sp.z;
        float b = px * ray.dx + py * ray.dy + pz * ray.dz;
        float c = px * px + py * py + pz * pz - sp.r * sp.r;
        float disc = b * b - c;
        if (disc < 0) continue;
        // Only the nearer root is used. A sphere of radius 1 centred 5 ahead gives b = -5, c = 24,
        // disc = 1 and t = 4. The 1e-3 minimum below keeps a reflected ray from hitting the
        // surface it starts on.
        float t = -b - std::sqrt(disc);
        if (t > 1e-3f && t < bestT) {
            bestT = t;
            hit = static_cast<int>(i);
        }
    }
    bool floorHit = false;
    if (ray.dy < -1e-5f) {
        float t = (s.floorY - ray.oy) / ray.dy;
        if (t > 1e-3f && t < bestT) {
            bestT = t;
            floorHit = true;
            hit = -1;
        }
    }
    float sl = std::sqrt(s.sunX * s.sunX + s.sunY * s.sunY + s.sunZ * s.sunZ);
    float lx = s.sunX / sl, ly = s.sunY / sl, lz = s.sunZ / sl;
    if (hit < 0 && !floorHit) {
        // The horizon sits at 0.5 of the sky gradient, which the ambient light and floor haze
        // below also use. A ray rising by 0.3125 or more reaches 0, one falling as steeply reaches
        // 1.
        float t = clamp01(0.5f - ray.dy * 1.6f);
        Colour sky = gradientAt(s.sky, t);
        float sun = std::max(0.0f, ray.dx * lx + ray.dy * ly + ray.dz * lz);
        return sky + s.sunColour * (steadyPow(sun, 400.0f) * 2.0f + steadyPow(sun, 12.0f) * 0.25f);
    }
    float hx = ray.ox + ray.dx * bestT, hy = ray.oy + ray.dy * bestT, hz = ray.oz + ray.dz * bestT;
    float nx, ny, nz, reflect;
    Colour base;
    if (floorHit) {
        nx = 0, ny = 1, nz = 0;
        // floor comes before the conversion because truncation alone would map both -0.3 and 0.3
        // to cell 0, making the squares round the axes double width.
        int cx = truncToInt32(std::floor(hx / s.checker)), cz = truncToInt32(std::floor(hz / s.checker));
        base = ((cx + cz) & 1) ? s.floorA : s.floorB;
        reflect = s.floorReflect;
    } else {
        const Sphere& sp = s.spheres[static_cast<size_t>(hit)];
        nx = (hx - sp.x) / sp.r, ny = (hy - sp.y) / sp.r, nz = (hz - sp.z) / sp.r;
        base = sp.colour;
        reflect = sp.reflect;
    }
    // Shadow towards the sun.
    float lit = 1.0f;
    for (const Sphere& sp : s.spheres) {
        float px = hx - sp.x, py = hy - sp.y, pz = hz - sp.z;
        float b = px * lx + py * ly + pz * lz;
        float c = px * px + py * py + pz * pz - sp.r * sp.r;
        // b < 0 means the sphere's centre lies towards the sun. On its own sunlit side a sphere
        // gives b > 0 and so casts no shadow on itself. A quarter of the direct light remains in
        // shadow.
        if (b < 0 && b * b - c > 0) lit = 0.25f;
    }
    float diffuse = std::max(0.0f, nx * lx + ny * ly + nz * lz) * lit;
    float rdot = ray.dx * nx + ray.dy * ny + ray.dz * nz;
    // Mirroring about a unit normal preserves length, so the new ray meets shade's unit-length
    // requirement.
    Ray refl{hx, hy, hz, ray.dx - 2 * rdot * nx, ray.dy - 2 * rdot * ny, ray.dz - 2 * rdot * nz};
    float specular = steadyPow(std::max(0.0f, refl.dx * lx + refl.dy * ly + refl.dz * lz), 60.0f) * lit;
    Colour ambient = gradientAt(s.sky, 0.5f) * 0.25f;
    Colour c = base * (diffuse * 0.85f) + base * ambient + s.sunColour * (specular * 1.2f);
    if (depth < 3 && reflect > 0) {
        // Reflection grows towards grazing angles: with reflect = 0.2 it is 0.2 head-on and
        // approaches 0.2 + 0.8 * 0.6 = 0.68 edge-on.
        float fresnel = reflect + (1 - reflect) * steadyPow(1.0f - std::abs(rdot), 5.0f) * 0.6f;
        // Metal tints what it reflects with its own colour.
        c = mix(c, shade(s, refl, depth + 1) * (floorHit ? Colour{1, 1, 1} : base), clamp01(fresnel));
    }
    if (floorHit) {
        // The floor fades into the horizon haze.
        float fog = clamp01(bestT / 60.0f);
        // Squaring keeps the near floor clear: at distance 30 the haze is 0.25, from 60 on it is
        // complete.
        c = mix(c, gradientAt(s.sky, 0.5f), fog * fog);
    }
    return c;
}

}  // namespace

// Averages samples x samples evenly spaced rays per pixel, so samples must be at least 1. The
// camera looks along +z, tilted only up or down.
Image traceScene(const TraceScene& s, int w, int h, int samples) {
    Image img(w, h);
    // Every picture is shown on a 4:3 screen, whatever its pixel grid.
    float aspect = 4.0f / 3.0f;
    // lookY is the height aimed at 5 units in front of the camera.
    float pitch = steadyAtan2(s.lookY - s.camY, 5.0f);
    float cp = steadyCos(pitch), sp = steadySin(pitch);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Colour sum;
            for (int j = 0; j < samples; ++j)
                for (int i = 0; i < samples; ++i) {
                    // fov is half the view's height at distance 1, not an angle; u spans plus or
                    // minus aspect * fov.
                    float u = ((static_cast<float>(x) + (static_cast<float>(i) + 0.5f) / static_cast<float>(samples)) / static_cast<float>(w) * 2 - 1) * aspect * s.fov;
                    float v = (1 - (static_cast<float>(y) + (static_cast<float>(j) + 0.5f) / static_cast<float>(samples)) / static_cast<float>(h) * 2) * s.fov;
                    // Screen is 4:3 whatever the pixel grid: 320x200 pixels are shown tall.
                    float dy0 = v, dz0 = 1.0f;
                    float dy = dy0 * cp + dz0 * sp, dz = -dy0 * sp + dz0 * cp;
                    float len = std::sqrt(u * u + dy * dy + dz * dz);
                    sum = sum + shade(s, {s.camX, s.camY, s.camZ, u / len, dy / len, dz / len}, 0);
                }
            // Clamping follows the averaging, so samples brighter than white still count in full
            // at edges and highlights.
            img.at(x, y) = clampColour(sum * (1.0f / static_cast<float>(samples * samples)));
        }
    return img;
}
