// Many pseudo-random triangles through each filler, folded into a digest of frame and depth buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine3d/fillers.h"

namespace {

// splitmix64: the same sequence on every platform and compiler.
struct Random {
    uint64_t state;
    uint64_t next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int32_t any() { return static_cast<int32_t>(static_cast<uint32_t>(next())); }
    int32_t between(int32_t low, int32_t high) {  // inclusive
        return low + static_cast<int32_t>(next() % static_cast<uint64_t>(static_cast<int64_t>(high) - low + 1));
    }
};

enum class Kind { textured, additive, texturedLit, texturedIndexed, gouraud, silhouette };

// Where the corners of a family's triangles lie; `reach` is the largest offset of a corner from
// the triangle's first one.
struct Family {
    const char* name;
    int32_t count;
    int32_t low, high;  // the first corner's column and row
    int32_t reach;
    bool wildQuantities;  // depths, texture coordinates and intensities over the whole 32-bit range
};

const Family families[] = {
    {"tiny", 3000, -4, 324, 3, false},         // the size of most faces of the detailed objects
    {"small", 1500, -40, 360, 40, false},       // rows of a few dozen pixels, some clipped
    {"frame", 300, -400, 700, 700, false},      // spans and edges longer than 1023 rows or columns
    {"huge", 400, -300000, 300000, 600000, false},
    {"wild", 200, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2, true},  // differences that wrap
    {"wildTiny", 2000, -4, 324, 3, true},
};

ScreenVertex randomCorner(Random& r, const Family& f, int32_t baseX, int32_t baseY) {
    ScreenVertex v{};
    v.px = static_cast<int32_t>(static_cast<uint32_t>(baseX) + static_cast<uint32_t>(r.between(-f.reach, f.reach)));
    v.py = static_cast<int32_t>(static_cast<uint32_t>(baseY) + static_cast<uint32_t>(r.between(-f.reach, f.reach)));
    if (f.wildQuantities) {
        v.invDepth = r.any();
        v.u = r.any();
        v.v = r.any();
        v.intensity = r.any();
    } else {
        v.invDepth = r.between(1000, 400000);
        v.u = r.between(-600, 600);
        v.v = r.between(-600, 600);
        v.intensity = r.between(0, 255);
    }
    return v;
}

// FNV-1a over 64-bit words (every row here is a whole number of words).
uint64_t fold(uint64_t h, const void* data, size_t bytes) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < bytes; i += 8) {
        uint64_t word;
        std::memcpy(&word, p + i, 8);
        h = (h ^ word) * 0x100000001B3ull;
    }
    return h;
}

// After each triangle the rows it may reach are folded in and the frame there is cleared, so that
// every drawn pixel counts, also one drawn over later; the depth buffer is cleared there after
// every second triangle, so that the depth test meets both cleared and nearer or farther depths.
struct Digest {
    uint64_t hash;
    int64_t drawn;  // pixels changed, summed over the triangles
};

Digest familyDigest(Kind kind, const Family& f, uint64_t seed) {
    std::vector<Rgb565> frame16(framePixels, 0x1234), texture16(65536);
    std::vector<uint8_t> frame8(framePixels, 200), texture8(65536);
    std::vector<uint32_t> depth(framePixels, 0);
    for (uint32_t i = 0; i < 65536; ++i) {
        texture16[i] = static_cast<Rgb565>((i * 2654435761u >> 13) ^ 0x5A5Au);
        texture8[i] = static_cast<uint8_t>(i * 40503u >> 9);
    }
    const LightSource light{0, 0, 32767, 255, 180, 90};
    Random r{seed};
    uint64_t h = seed;
    int64_t drawn = 0;
    for (int32_t n = 0; n < f.count; ++n) {
        const int32_t baseX = r.between(f.low, f.high), baseY = r.between(f.low, f.high);
        ScreenVertex c[3];
        for (ScreenVertex& v : c) v = randomCorner(r, f, baseX, baseY);
        const int32_t height = n % 7 == 0 ? 137 : 200;
        int32_t top = std::min({c[0].py, c[1].py, c[2].py}), bottom = std::max({c[0].py, c[1].py, c[2].py});
        top = std::clamp(top, 0, 200);
        bottom = std::clamp(bottom, -1, 199) + 1;
        // Both orders, so that every triangle is drawn once whichever way it turns.
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1) std::swap(c[1], c[2]);
            switch (kind) {
                case Kind::textured: fillTextured(texture16.data(), frame16.data(), depth.data(), c, 0, 320, height); break;
                case Kind::additive: fillTextured(texture16.data(), frame16.data(), depth.data(), c, 1, 320, height); break;
                case Kind::texturedLit: fillTexturedLit(texture16.data(), frame16.data(), depth.data(), c, light, 320, height); break;
                case Kind::texturedIndexed: fillTexturedIndexed(texture8.data(), frame8.data(), depth.data(), c, 320, height); break;
                case Kind::gouraud: fillGouraud(frame16.data(), depth.data(), c, light, 320, height); break;
                case Kind::silhouette: fillSilhouette(frame8.data(), c, 320, height); break;
            }
        }
        // Nothing is drawn outside the triangle's rows.
        if (top < bottom) {
            const size_t first = static_cast<size_t>(top) * 320, pixels = static_cast<size_t>(bottom - top) * 320;
            h = fold(h, frame16.data() + first, pixels * sizeof(Rgb565));
            h = fold(h, frame8.data() + first, pixels);
            h = fold(h, depth.data() + first, pixels * sizeof(uint32_t));
            for (size_t i = first; i < first + pixels; ++i) drawn += frame16[i] != 0x1234 || frame8[i] != 200;
            std::fill_n(frame16.begin() + static_cast<ptrdiff_t>(first), pixels, Rgb565{0x1234});
            std::fill_n(frame8.begin() + static_cast<ptrdiff_t>(first), pixels, uint8_t{200});
            if (n % 2 == 0) std::fill_n(depth.begin() + static_cast<ptrdiff_t>(first), pixels, 0u);
        }
    }
    h = fold(h, depth.data(), depth.size() * sizeof(uint32_t));
    return {h, drawn};
}

}  // namespace

// The digests are those of the fillers when every quotient came from the processor's division:
// a faster quotient, walk or span must give every pixel and every depth exactly as before, far
// off the frame and with differences that wrap around included.
TEST(EngineFillersDigest, RandomTrianglesDrawAsBefore) {
    const char* kindNames[] = {"textured", "additive", "texturedLit", "texturedIndexed", "gouraud", "silhouette"};
    const uint64_t expected[6][6] = {
        {0xa918082e31d9aff9ull, 0x23461309e1f52257ull, 0xdfae57cc7b814493ull, 0xc2e32f299d687f2bull, 0xb6b6a5e3a09d5124ull, 0x0e4fc713dd61cd1full},
        {0xef292f5f3a217979ull, 0xf79ad6fc130eecefull, 0x67dc2a367350fc6cull, 0x86806a096488205eull, 0xdca3beb3aa25b704ull, 0xef6a06c5c8d669beull},
        {0xac60dbf67b8e971bull, 0x7b8f59ad33bbe94eull, 0xae97e43275e8ebf9ull, 0xc729d571a3ba86fbull, 0xdd8609135aa3bf06ull, 0x12c27f2cbdbfbd91ull},
        {0x5baff68e3b2bae25ull, 0x64d8ac87c026d8c9ull, 0x8f46a08b9e771d7aull, 0x54a3288e20376f4eull, 0x81fc9335933743a4ull, 0x0c4b38fe7afcee34ull},
        {0xcc84ab4a46d4f6cbull, 0xa4b3a216c11fd446ull, 0xadc2a6043ae19484ull, 0x853895db586b84acull, 0x5653722691177ca4ull, 0x39fc3983d8ceb2bdull},
        {0x08af584a547571a0ull, 0x290dbdee02202869ull, 0x6e73bbe2ca393b2aull, 0x4e60bdf990abdb23ull, 0x58ee77c74bb3a684ull, 0x468c0ba8f92426c5ull},
    };
    for (int k = 0; k < 6; ++k) {
        for (int f = 0; f < 6; ++f) {
            const Digest got = familyDigest(static_cast<Kind>(k), families[f], 0x5EED0000u + 97u * static_cast<uint64_t>(f));
            EXPECT_EQ(got.hash, expected[k][f]) << kindNames[k] << " " << families[f].name;
            // Every family reaches the frame: a digest of untouched buffers would prove nothing.
            EXPECT_GT(got.drawn, families[f].count) << kindNames[k] << " " << families[f].name;
        }
    }
}
