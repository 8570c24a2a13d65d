// samplepack DIR: writes the repository's sample content pack, every source made here by code: a
// cube picture with see-through windows, a JPEG reflection map, a ray-traced still, a corner
// sprite, a ring as an OBJ file, a second module from the project's module writer, and pack.toml.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "lettering.h"
#include "meshes/mesh.h"
#include "meshes/shapes.h"
#include "music/s3m_writer.h"
#include "music/synth.h"
#include "picture_io.h"
#include "pictures/kit.h"

namespace fs = std::filesystem;

namespace {

void write(const fs::path& path, const std::vector<uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error(path.string() + ": cannot write");
}

uint8_t byteOf(float v) { return static_cast<uint8_t>(std::lround(clamp01(v) * 255.0f)); }

std::vector<uint8_t> rgbaOf(const Image& img, const Gray* alpha) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < img.pixels.size(); ++i) {
        const Colour c = img.pixels[i];
        out.insert(out.end(), {byteOf(c.r), byteOf(c.g), byteOf(c.b), alpha ? byteOf(alpha->values[i]) : uint8_t{255}});
    }
    return out;
}

// A garden of spheres under a green dawn: another scene for the same small ray tracer.
TraceScene dawnScene() {
    TraceScene s;
    s.sky = {{0.0f, rgb8(220, 255, 230)}, {0.45f, rgb8(120, 220, 180)}, {0.7f, rgb8(30, 90, 120)}, {1.0f, rgb8(5, 15, 40)}};
    s.floorA = rgb8(20, 60, 40);
    s.floorB = rgb8(200, 230, 210);
    s.floorReflect = 0.45f;
    s.checker = 0.7f;
    s.sunX = 0.5f, s.sunY = 0.3f, s.sunZ = 0.8f;
    s.sunColour = rgb8(230, 255, 220);
    s.camX = 0.5f, s.camY = 0.8f, s.camZ = -7.0f, s.lookY = -0.2f, s.fov = 0.6f;
    s.spheres = {{-1.5f, 0.0f, 0.5f, 1.0f, rgb8(250, 250, 250), 0.9f}, {1.4f, -0.3f, -0.4f, 0.7f, rgb8(250, 180, 40), 0.3f},
                 {0.0f, -0.7f, -2.0f, 0.3f, rgb8(240, 60, 120), 0.5f}, {3.0f, 0.4f, 3.0f, 1.4f, rgb8(80, 200, 240), 0.6f}};
    return s;
}

// The cube picture: a gradient with lettering and three round windows, transparent pixels.
void writeCubePicture(const fs::path& dir) {
    const int w = 640, h = 400;
    Image img = verticalGradient(w, h, {{0.0f, rgb8(20, 30, 70)}, {0.6f, rgb8(60, 140, 160)}, {1.0f, rgb8(240, 220, 160)}});
    Gray text = renderTextForScreen("pack", Font::sansBold, 560, 90, true);
    paintMask(img, placeCentred(text, w, h, w / 2, 52), 0, 0, rgb8(250, 250, 240));
    Gray windows(w, h);
    for (int k = 0; k < 3; ++k) windows = unite(windows, discMask(w, h, 150.0f + 170.0f * static_cast<float>(k), 215.0f, 84.0f, 1.2f));
    Gray alpha(w, h);
    for (size_t i = 0; i < alpha.values.size(); ++i) alpha.values[i] = 1.0f - windows.values[i];
    write(dir / "pictures" / "windows.png", encodeRgbaPng(w, h, rgbaOf(img, &alpha)));
}

// The reflection map, centred on the corners (the cube samples it around texel 0, 0), as JPEG.
void writeReflectionMap(const fs::path& dir) {
    const int n = 512;
    Image img(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float dx = static_cast<float>(std::min(x, n - x)) / static_cast<float>(n / 2),
                        dy = static_cast<float>(std::min(y, n - y)) / static_cast<float>(n / 2);
            const float r = std::sqrt(dx * dx + dy * dy);
            img.at(x, y) = mix(rgb8(255, 240, 200), mix(rgb8(200, 60, 40), rgb8(10, 10, 30), clamp01(r - 0.3f)), clamp01(r * 1.6f));
        }
    std::vector<uint8_t> rgb;
    for (Colour c : img.pixels) rgb.insert(rgb.end(), {byteOf(c.r), byteOf(c.g), byteOf(c.b)});
    write(dir / "pictures" / "reflection.jpg", encodeJpeg(n, n, rgb, 90));
}

void writeStill(const fs::path& dir) {
    const int w = 480, h = 300;
    Image img = traceScene(dawnScene(), w, h, 2);
    write(dir / "pictures" / "dawn.png", encodeRgbaPng(w, h, rgbaOf(img, nullptr)));
}

// The corner sprite: an orange ring on a clear ground.
void writeSprite(const fs::path& dir) {
    const int n = 64;
    Gray ring = subtract(discMask(n, n, 32, 32, 28), discMask(n, n, 32, 32, 14));
    Image img(n, n, rgb8(255, 150, 40));
    write(dir / "pictures" / "ring.png", encodeRgbaPng(n, n, rgbaOf(img, &ring)));
}

// The bouncing object: a fat ring, written as Wavefront OBJ with y up, as most exporters do.
void writeRing(const fs::path& dir) {
    Mesh m = torus(0.7, 0.45, 40, 20);
    std::string text = "# A ring for seventy's bouncing-object scene.\no ring\n";
    char line[128];
    for (V3 p : m.positions) {
        std::snprintf(line, sizeof line, "v %.6f %.6f %.6f\n", p.x, p.z, -p.y);  // z up to y up
        text += line;
    }
    for (V3 n : m.normals) {
        const V3 u = normalise(n);
        std::snprintf(line, sizeof line, "vn %.6f %.6f %.6f\n", u.x, u.z, -u.y);
        text += line;
    }
    for (const auto& f : m.faces) {
        std::snprintf(line, sizeof line, "f %u//%u %u//%u %u//%u\n", f[0] + 1, f[0] + 1, f[1] + 1, f[1] + 1, f[2] + 1, f[2] + 1);
        text += line;
    }
    write(dir / "objects" / "ring.obj", std::vector<uint8_t>(text.begin(), text.end()));
}

// A second module: eighteen orders of 64 rows at the show's speed and tempo, a walking bass
// and a beat over other chords, with the sync marks the scenes wait for.
void writeModule(const fs::path& dir) {
    S3mSong song;
    song.title = "seventy sample pack";
    song.pans = {7, 8, 4, 11, 8};
    song.samples = {makeKick(), makeSnare(), makeBass(), makeLead()};
    const int chords[4] = {0, 5, 7, 3};  // semitones above C
    for (int order = 0; order < 18; ++order) {
        S3mPattern p = makePattern(5);
        for (int row = 0; row < kS3mRows; ++row) {
            const int root = chords[(order + row / 16) % 4];
            if (order < 16 && row % 8 == 0) p.at(row, 0) = {0x40, 1, 56, 0, 0};
            if (order < 16 && row % 8 == 4) p.at(row, 1) = {0x40, 2, 44, 0, 0};
            if (row % 2 == 0) p.at(row, 2) = {static_cast<uint8_t>(0x20 + root + (row % 4 == 2 ? 7 : 0)), 3, 40, 0, 0};
            if (row % 16 == 0) p.at(row, 3) = {static_cast<uint8_t>(0x50 + (root + 4 * (order % 3)) % 12), 4, static_cast<uint8_t>(order >= 16 ? 24 : 36), 0, 0};
        }
        auto sync = [&](int row, uint8_t value) { p.at(row, 4) = {kNoNote, 0, kNoVolume, kCmdSync, value}; };
        if (order == 12 || order == 13)
            for (uint8_t k = 0; k < 4; ++k) sync(16 * k, k);
        if (order == 14 || order == 15)
            for (int row : {8, 24})
                if (order == 14 || row < 32) {
                    sync(row, 1);
                    sync(row + 1, 0);
                }
        song.patterns.push_back(p);
    }
    for (int order = 0; order < 18; ++order) song.orders.push_back(static_cast<uint8_t>(order));
    song.orders.push_back(kOrderEnd);
    write(dir / "music" / "sample.s3m", buildS3m(song));
}

const char* manifest =
    "# The sample pack of seventy: every source here is made by tools/pack/sample/samplepack.cpp.\n"
    "[pack]\n"
    "name = \"sample\"\n"
    "\n"
    "[files]\n"
    "\"lick.raw\" = { source = \"pictures/windows.png\", filter = \"lanczos\" }\n"
    "\"text1.raw\" = { source = \"pictures/reflection.jpg\", filter = \"box\" }\n"
    "\"sdru.raw\" = { source = \"pictures/dawn.png\", filter = \"bilinear\" }\n"
    "\"zampa.raw\" = { source = \"pictures/ring.png\", filter = \"nearest\", dither = false }\n"
    "\"rimb.3dr\" = { source = \"objects/ring.obj\", up = \"y\" }\n"
    "\"demo.s3m\" = \"music/sample.s3m\"\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: samplepack DIR\n");
        return 2;
    }
    try {
        const fs::path dir = argv[1];
        writeCubePicture(dir);
        writeReflectionMap(dir);
        writeStill(dir);
        writeSprite(dir);
        writeRing(dir);
        writeModule(dir);
        const std::string text = manifest;
        write(dir / "pack.toml", std::vector<uint8_t>(text.begin(), text.end()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "samplepack: %s\n", e.what());
        return 1;
    }
    return 0;
}
