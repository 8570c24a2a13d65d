// Tests of the value-noise functions and the mirrored noise textures.
#include <gtest/gtest.h>

#include <vector>

#include "procedural/noise.h"

namespace {

constexpr float objectPersistence = 0.4f;  // 0x3ECCCCCD
constexpr float tunnelPersistence = 0.2f;  // 0x3E4CCCCD

// The noise byte of texel (column, row) of a texture built with these divisors.
uint8_t byteAt(int column, int row, double columnDivisor, double rowDivisor, float persistence) {
    return noiseByte(static_cast<float>(column / columnDivisor), static_cast<float>(row / rowDivisor), 2,
                     persistence);
}

}  // namespace

TEST(NoiseValues, LatticeAndSmoothedSamples) {
    EXPECT_EQ(latticeValue(0, 0), -65513);
    EXPECT_EQ(latticeValue(1, 0), -36253);
    EXPECT_EQ(latticeValue(0, 1), -71254);
    EXPECT_EQ(smoothedValue(0, 0), -50756);
    EXPECT_EQ(noiseAt(0, 0), smoothedValue(0, 0));
}

TEST(NoiseValues, LatticeIsNeverPositiveAndWraps) {
    // Coordinates near the ends of the 32-bit range exercise the wrap-around of every product.
    const int32_t coordinates[] = {0, 1, -1, 57, -57, 12345, -98765, INT32_MAX, INT32_MIN, 0x40000000};
    for (int32_t x : coordinates)
        for (int32_t y : coordinates) {
            int32_t v = latticeValue(x, y);
            EXPECT_LE(v, 0) << x << "," << y;
            EXPECT_GE(v, -102214) << x << "," << y;
        }
    // x + 57 y wraps: (57, 0) and (0, 1) hash the same word.
    EXPECT_EQ(latticeValue(57, 0), latticeValue(0, 1));
}

TEST(NoiseValues, BlendEndsAndNegativeCells) {
    EXPECT_EQ(cosineBlend(-1000, 5000, 0), -1000);
    // Halfway w is just below 0.5 (the cosine of the double nearest pi / 2 is 6e-17), so the
    // truncation lands one below the midpoint.
    EXPECT_EQ(cosineBlend(-1000, 3000, 32768), 999);
    EXPECT_EQ(cosineBlend(3000, -1000, 32768), 1000);
    EXPECT_EQ(cosineBlend(7, 7, 40000), 7);
    // X = -1 is cell -1 at fraction 65535: the blend then sits almost on the value of cell 0.
    int32_t a = smoothedValue(-1, 0), b = smoothedValue(0, 0);
    EXPECT_EQ(noiseAt(-1, 0), cosineBlend(a, b, 65535));
    EXPECT_EQ(noiseAt(-65536, 0), a);
    EXPECT_EQ(noiseAt(0, -65536), smoothedValue(0, -1));
}

TEST(NoiseValues, NoiseBytesOfTheShowTextures) {
    EXPECT_EQ(noiseByte(0.0f, 0.0f, 2, objectPersistence), 17);
    struct Case {
        int column, row;
        uint8_t expected;
    };
    const Case objectCases[] = {{1, 0, 26}, {2, 0, 31}, {0, 2, 81}, {0, 3, 130}};
    for (const Case& c : objectCases)
        EXPECT_EQ(byteAt(c.column, c.row, 3.2, 3.7, objectPersistence), c.expected) << c.column << "," << c.row;
    const Case tunnelCases[] = {{0, 0, 12}, {3, 0, 9}};
    for (const Case& c : tunnelCases)
        EXPECT_EQ(byteAt(c.column, c.row, 12.7, 12.2, tunnelPersistence), c.expected) << c.column << "," << c.row;
}

TEST(NoiseTextures, TexelRulesAndMirrorTiling) {
    std::vector<uint8_t> rimb(noiseTextureSize), stella(noiseTextureSize), tunnel(noiseTextureSize);
    buildNoiseTexture(rimb.data(), 3.2, 3.7, 2, objectPersistence, TexelRule::halved);
    buildNoiseTexture(stella.data(), 3.2, 3.7, 2, objectPersistence, TexelRule::stellaBand);
    buildNoiseTexture(tunnel.data(), 12.7, 12.2, 2, tunnelPersistence, TexelRule::unchanged);
    EXPECT_EQ(rimb[0], 8);
    EXPECT_EQ(rimb[1], 13);
    EXPECT_EQ(rimb[2 * 256], 40);
    EXPECT_EQ(stella[0], (17 >> 3) + 195);
    EXPECT_EQ(tunnel[0], 12);
    EXPECT_EQ(tunnel[3], 9);
    for (int j = 0; j < 64; ++j)
        for (int i = 0; i < 64; ++i) {
            int at = j * 256 + i;
            ASSERT_LE(rimb[at], 127);
            ASSERT_GE(stella[at], 195);
            ASSERT_LE(stella[at], 226);
            // The same noise byte b underlies both: b >> 3 is (b >> 1) >> 2.
            ASSERT_EQ(stella[at], (rimb[at] >> 2) + 195);
        }
    for (const std::vector<uint8_t>* t : {&rimb, &stella, &tunnel}) {
        const std::vector<uint8_t>& tex = *t;
        auto at = [&](int c, int r) { return tex[r * 256 + c]; };
        for (int k = 0; k < 256; ++k) {
            // Columns: 64 = 63, 127 = 0, 128..255 repeat 0..127, 255 = 0.
            ASSERT_EQ(at(64, k), at(63, k));
            ASSERT_EQ(at(127, k), at(0, k));
            ASSERT_EQ(at(255, k), at(0, k));
            for (int c = 0; c < 128; ++c) ASSERT_EQ(at(c + 128, k), at(c, k));
            // Rows, the same way.
            ASSERT_EQ(at(k, 64), at(k, 63));
            ASSERT_EQ(at(k, 127), at(k, 0));
            ASSERT_EQ(at(k, 255), at(k, 0));
            for (int r = 0; r < 128; ++r) ASSERT_EQ(at(k, r + 128), at(k, r));
        }
        // The mirrored tiles copy the corner exactly: tile (1, 1) is the corner turned by 180 degrees.
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) ASSERT_EQ(at(64 + x, 64 + y), at(63 - x, 63 - y));
    }
}
