// The generated pictures, textures and palettes: sizes and the index roles the scenes rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

#include "assets_files.h"

using namespace assetfiles;

namespace {

// Mean absolute difference across the wrap (last column/row to the first) divided by the
// largest such difference across the lines through 64, 128 and 192: about 1 or less for a
// seamless texture (whose patterns repeat every 64 texels or are random), large for a seam.
double seamRatio(const std::vector<uint8_t>& pix, int w, int h, const std::vector<uint8_t>* palette = nullptr) {
    auto value = [&](int x, int y) {
        int p = pix[static_cast<size_t>(y & (h - 1)) * w + (x & (w - 1))];
        return palette ? brightness(entry(*palette, p)) : p;
    };
    auto across = [&](int k) {
        double d = 0;
        for (int i = 0; i < w; ++i) d += std::abs(value(k - 1, i) - value(k, i)) + std::abs(value(i, k - 1) - value(i, k));
        return d;
    };
    double inside = std::max({across(64), across(128), across(192)});
    return across(0) / std::max(inside, 1.0);
}

}  // namespace

TEST(AssetsPictures, EveryFileHasItsSize) {
    const struct {
        const char* name;
        size_t size;
    } files[] = {
        {"head.raw", 768 + 640 * 480}, {"lick.raw", 64768},    {"shot.raw", 64768},     {"bite.raw", 64768},
        {"title.raw", 64768},          {"text1.raw", 66304},   {"text2.raw", 66304},    {"text3.raw", 66304},
        {"text4.raw", 66304},          {"zampa.raw", 1024},    {"text.raw", 66304},     {"creds.raw", 128000},
        {"croc.raw", 66304},           {"ritual.raw", 1768},   {"blob.raw", 1024},      {"textfet.raw", 66304},
        {"sdru.raw", 64768},           {"sctext1.raw", 66304}, {"sctext2.raw", 66304},  {"sctext3.raw", 66304},
        {"maid.raw", 64000},           {"greets.raw", 28800},  {"greets.pal", 768},     {"tunna.raw", 64000},
        {"tunna.pal", 768},            {"bolla.raw", 1024},
    };
    for (const auto& f : files) {
        std::vector<uint8_t> bytes = read(f.name);
        EXPECT_EQ(bytes.size(), f.size) << f.name;
        if (bytes.size() < 768) continue;
        // Every palette component is a 6-bit DAC value.
        bool hasPalette = f.size == 768 || f.size == 64768 || f.size == 66304 || f.size == 1768 || f.size == 307968;
        if (hasPalette) {
            for (size_t i = 0; i < 768; ++i) ASSERT_LE(bytes[i], 63) << f.name << " palette byte " << i;
        }
    }
}

TEST(AssetsPictures, CubePicturesHaveWindowsAndNoOtherKeyColour) {
    for (const char* name : {"lick.raw", "shot.raw", "bite.raw", "title.raw"}) {
        std::vector<uint8_t> bytes = read(name);
        ASSERT_EQ(bytes.size(), 64768u) << name;
        std::vector<uint8_t> pal(bytes.begin(), bytes.begin() + 768);
        std::set<int> keyEntries;
        for (int i = 0; i < 256; ++i) {
            Entry e = entry(pal, i);
            if (toRgb565(e) != 0xF800) continue;
            EXPECT_TRUE(e.r == 63 && e.g == 0 && e.b == 0)
                << name << ": entry " << i << " (" << e.r << ", " << e.g << ", " << e.b << ") converts to the key";
            keyEntries.insert(i);
        }
        ASSERT_FALSE(keyEntries.empty()) << name;
        int inPath = 0, total = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                if (keyEntries.count(bytes[768 + static_cast<size_t>(y) * 320 + x])) {
                    ++total;
                    if (x >= 32 && x <= 287 && y >= 36 && y <= 163) ++inPath;
                }
        // The cube moves over columns 32..287 and rows 36..163: windows cover 25..50 % of it.
        double share = inPath / (256.0 * 128.0);
        EXPECT_GE(share, 0.25) << name;
        EXPECT_LE(share, 0.50) << name;
        EXPECT_GT(total, 0) << name;
    }
}

TEST(AssetsPictures, StellaPaletteRolesAndRayBackdrop) {
    std::vector<uint8_t> pal = read("greets.pal"), maid = read("maid.raw"), greets = read("greets.raw");
    ASSERT_EQ(pal.size(), 768u);
    ASSERT_EQ(maid.size(), 64000u);
    ASSERT_EQ(greets.size(), 28800u);
    Entry outline = entry(pal, 0);
    EXPECT_LE(outline.r + outline.g + outline.b, 12) << "entry 0 is the near-black outline";
    // 195..226: a 32-step ramp for the object's texture, rising in brightness.
    for (int i = 196; i <= 226; ++i)
        EXPECT_GT(brightness(entry(pal, i)), brightness(entry(pal, i - 1))) << "ramp entry " << i;
    // The three ray colours differ from the backdrop and from each other.
    std::set<int> rays;
    for (int i = 192; i <= 194; ++i) {
        rays.insert(toRgb565(entry(pal, i)));
        EXPECT_NE(toRgb565(entry(pal, i)), toRgb565(entry(pal, 255)));
    }
    EXPECT_EQ(rays.size(), 3u);
    // The rays' centre (column 240, row 50) lies in the backdrop, and the backdrop is large
    // in both the picture and the picture turned by 180 degrees (rays keep their centre).
    EXPECT_EQ(maid[50 * 320 + 240], 255);
    EXPECT_EQ(maid[150 * 320 + 80], 255);
    int backdrop = 0, nearCentre = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            if (maid[static_cast<size_t>(y) * 320 + x] != 255) continue;
            ++backdrop;
            if (std::abs(x - 240) < 80 && std::abs(y - 50) < 50) ++nearCentre;
        }
    EXPECT_GT(backdrop, 64000 / 4);
    EXPECT_GT(nearCentre, 160 * 100 / 2);
    int turnedNearCentre = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 160; x < 320; ++x)
            turnedNearCentre += maid[63999 - (static_cast<size_t>(y) * 320 + x)] == 255;
    EXPECT_GT(turnedNearCentre, 160 * 100 / 2);
    // Picture pixels never use the fixed roles of the object (195..226) or the rays.
    for (uint8_t p : maid) ASSERT_FALSE(p >= 192 && p <= 226) << "maid uses index " << int(p);
    // Each greeting frame: mostly transparent, with lettering, and all eight differ.
    std::set<std::vector<uint8_t>> distinct;
    for (int f = 0; f < 8; ++f) {
        std::vector<uint8_t> frame(greets.begin() + f * 3600, greets.begin() + (f + 1) * 3600);
        long clear = std::count(frame.begin(), frame.end(), uint8_t{255});
        EXPECT_GT(clear, 1200) << "frame " << f;
        EXPECT_LT(clear, 3400) << "frame " << f;
        distinct.insert(frame);
    }
    EXPECT_EQ(distinct.size(), 8u);
}

TEST(AssetsPictures, TunnelMasksAndRamp) {
    std::vector<uint8_t> pal = read("tunna.pal"), pic = read("tunna.raw");
    ASSERT_EQ(pal.size(), 768u);
    ASSERT_EQ(pic.size(), 64000u);
    EXPECT_EQ(brightness(entry(pal, 0)), 0);
    for (int i = 1; i <= 254; ++i) EXPECT_GE(brightness(entry(pal, i)), brightness(entry(pal, i - 1))) << i;
    EXPECT_GT(brightness(entry(pal, 254)), 8 * 55);
    long tunnel = std::count(pic.begin(), pic.end(), uint8_t{255});
    EXPECT_GE(tunnel, 64000 * 6 / 10);
    EXPECT_EQ(pic[100 * 320 + 160], 255) << "the tunnel shows at the screen centre";
    // Bubbles rise around column 260: a full-height strip of 127 there, and 127 nowhere far off.
    for (int y = 20; y < 180; ++y) EXPECT_EQ(pic[static_cast<size_t>(y) * 320 + 260], 127) << "row " << y;
    for (int i = 0; i < 64000; ++i)
        ASSERT_TRUE(pic[static_cast<size_t>(i)] != 127 || std::abs(i % 320 - 260) <= 40) << "pixel " << i;
}

TEST(AssetsPictures, TransparentValuesAndSprites) {
    std::vector<uint8_t> creds = read("creds.raw"), blob = read("blob.raw"), bolla = read("bolla.raw"),
                         zampa = read("zampa.raw"), ritual = read("ritual.raw");
    ASSERT_EQ(creds.size(), 128000u);
    for (int p = 0; p < 4; ++p) {
        int letters = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 320; ++x) {
                uint8_t v = creds[static_cast<size_t>(p) * 32000 + static_cast<size_t>(y) * 320 + x];
                if (v == 255) continue;
                EXPECT_LE(v, 200) << "panel " << p;
                // The mapper never writes the four border columns, where added values pile up.
                ASSERT_TRUE(x >= 4 && x <= 315) << "panel " << p << " column " << x;
                letters += v >= 60;
            }
        EXPECT_GT(letters, 1500) << "panel " << p << " has lettering";
        EXPECT_LT(letters, 16000) << "panel " << p;
    }
    ASSERT_EQ(blob.size(), 1024u);
    ASSERT_EQ(bolla.size(), 1024u);
    for (int i = 0; i < 32; ++i) {
        for (int edge : {i, 31 * 32 + i, i * 32, i * 32 + 31}) {
            EXPECT_EQ(blob[static_cast<size_t>(edge)], 0) << "blob edge " << edge;
            EXPECT_EQ(bolla[static_cast<size_t>(edge)], 0) << "bubble edge " << edge;
        }
    }
    EXPECT_GT(blob[16 * 32 + 16], 150);
    EXPECT_LE(*std::max_element(bolla.begin(), bolla.end()), 50);
    // The bubble's rim is brighter than its middle.
    EXPECT_GT(bolla[16 * 32 + 2], bolla[16 * 32 + 16] + 10);
    ASSERT_EQ(zampa.size(), 1024u);
    EXPECT_EQ(zampa[0], 0);
    EXPECT_EQ(zampa[1023], 0);
    EXPECT_GT(std::count_if(zampa.begin(), zampa.end(), [](uint8_t v) { return v != 0; }), 200);
    // ritual.raw: transparent where the entry converts to 0x0000, at the corners at least; the
    // badge itself is opaque.
    ASSERT_EQ(ritual.size(), 1768u);
    std::vector<uint8_t> pal(ritual.begin(), ritual.begin() + 768);
    auto transparent = [&](int x, int y) { return toRgb565(entry(pal, ritual[768 + y * 40 + x])) == 0; };
    EXPECT_TRUE(transparent(0, 0) && transparent(39, 0) && transparent(0, 24) && transparent(39, 24));
    EXPECT_FALSE(transparent(20, 12));
    int opaque = 0;
    for (int i = 0; i < 1000; ++i) opaque += !transparent(i % 40, i / 40);
    EXPECT_GT(opaque, 400);
}

TEST(AssetsPictures, TexturesTileAndCentreOnTexelZero) {
    // Brightness textures and the repeated scena tiling are seamless across the wrap.
    for (const char* name : {"text.raw", "croc.raw", "sctext1.raw"}) {
        std::vector<uint8_t> bytes = read(name);
        ASSERT_EQ(bytes.size(), 66304u) << name;
        std::vector<uint8_t> pal(bytes.begin(), bytes.begin() + 768), pix(bytes.begin() + 768, bytes.end());
        EXPECT_LT(seamRatio(pix, 256, 256, &pal), 2.0) << name;
    }
    // Brightness textures use a wide range of values so that the scenes' ramps show structure.
    for (const char* name : {"text.raw", "croc.raw"}) {
        std::vector<uint8_t> bytes = read(name);
        auto [lo, hi] = std::minmax_element(bytes.begin() + 768, bytes.end());
        EXPECT_GT(*hi - *lo, 100) << name;
    }
    // Maps sampled around texel (0, 0) (the cube's reflections, fettu, scena's third texture):
    // continuous across the wrap there and brightest near it.
    for (const char* name : {"text1.raw", "text2.raw", "text3.raw", "text4.raw", "textfet.raw", "sctext3.raw"}) {
        std::vector<uint8_t> bytes = read(name);
        ASSERT_EQ(bytes.size(), 66304u) << name;
        std::vector<uint8_t> pal(bytes.begin(), bytes.begin() + 768);
        auto value = [&](int u, int v) { return brightness(entry(pal, bytes[768 + ((v & 255) << 8) + (u & 255)])); };
        double seam = 0, inside = 0;
        for (int k = -40; k < 40; ++k) {
            seam += std::abs(value(255, k) - value(0, k)) + std::abs(value(k, 255) - value(k, 0));
            inside += std::abs(value(k + 1, k) - value(k, k)) + std::abs(value(k, k + 1) - value(k, k));
        }
        EXPECT_LT(seam, 3.0 * inside + 80.0 * 8) << name << " has a seam at texel 0";
        if (std::string(name).rfind("text", 0) == 0 && std::string(name) != "textfet.raw") {
            double centre = 0, ring = 0;
            for (int k = -4; k <= 4; ++k) centre += value(k, 0) + value(0, k);
            for (int k = -4; k <= 4; ++k) ring += value(k, 60) + value(60, k);
            EXPECT_GT(centre, ring) << name << ": the highlight sits at texel 0";
        }
    }
}

TEST(AssetsPictures, TitleAndStillUseRichPalettes) {
    for (const char* name : {"head.raw", "sdru.raw"}) {
        std::vector<uint8_t> bytes = read(name);
        ASSERT_GT(bytes.size(), 768u) << name;
        std::set<uint8_t> used(bytes.begin() + 768, bytes.end());
        EXPECT_GT(used.size(), 200u) << name;
    }
}
