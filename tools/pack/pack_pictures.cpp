// Fits and quantises a pack's pictures for each file's role, keeping the indices the scenes rely on.
#include "pack_pictures.h"

#include <algorithm>
#include <cmath>

#include "fit.h"
#include "pictures/kit.h"
#include "quantise.h"
#include "show_palettes.h"

namespace {

// Turns a decoded picture into the bytes of one data file, and such bytes back into indices and an
// 8-bit palette. buildPictureFile has three ways: palette files take their 256 pixels as entries,
// exact pictures keep their own indices, and the rest are fitted to size and go through
// quantiseForRole. There the file's role decides the palette, the indices a pixel may take and the
// one that stands for transparent. Files without a palette of their own depend on the shared ones
// passed in, and pictureOfFile must pick the same one for a role as the build did.
constexpr size_t paletteSize = 768;

// Repeats the top two bits at the bottom, so that 0 stays 0 and 63 becomes 255. Shifting right by
// 2 gives the 6-bit value back.
uint8_t to8(uint8_t v6) { return static_cast<uint8_t>((v6 << 2) | (v6 >> 4)); }

float luminance(Colour c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

Palette6 paletteFrom(const std::vector<uint8_t>& bytes) {
    Palette6 p;
    for (size_t i = 0; i < 256; ++i) p[i] = {bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]};
    return p;
}

// Both ends are included: 1 to 255 gives 255 indices.
std::vector<int> indexRange(int lo, int hi, std::initializer_list<int> without = {}) {
    std::vector<int> out;
    for (int i = lo; i <= hi; ++i)
        if (std::find(without.begin(), without.end(), i) == without.end()) out.push_back(i);
    return out;
}

// Transparent pixels (opacity below one half) take `clear`; pixels of `key` colour, when given, `keyIndex`.
std::vector<int> fixedIndices(const Gray& alpha, int clear) {
    // -1 leaves a pixel free for the ditherer to choose; any other value is the index it must get.
    std::vector<int> fixed(alpha.values.size(), -1);
    for (size_t i = 0; i < fixed.size(); ++i)
        if (alpha.values[i] < 0.5f) fixed[i] = clear;
    return fixed;
}

// Grey values lo..hi from brightness, transparent pixels `clear` (or -1 for none).
std::vector<uint8_t> greyValues(const Image& img, const Gray& alpha, int lo, int hi, int clear, bool dither) {
    Gray g(img.width, img.height);
    for (size_t i = 0; i < g.values.size(); ++i) g.values[i] = luminance(img.pixels[i]);
    std::vector<uint8_t> out;
    if (dither) {
        out = ditherLevels(g, lo, hi);
    } else {
        // Without dithering each pixel is rounded on its own: half brightness in the range 0 to 50
        // gives 25.
        out.resize(g.values.size());
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = static_cast<uint8_t>(lo + std::lround(clamp01(g.values[i]) * static_cast<float>(hi - lo)));
    }
    // Done last, so the clear index replaces whatever grey the pixel had been given.
    if (clear >= 0)
        for (size_t i = 0; i < out.size(); ++i)
            if (alpha.values[i] < 0.5f) out[i] = static_cast<uint8_t>(clear);
    return out;
}

std::vector<uint8_t> greyRamp6() {
    std::vector<uint8_t> p(paletteSize);
    // Palette entries are 6 bits, so four neighbouring greys share one value: 252 to 255 all give
    // 63.
    for (int i = 0; i < 256; ++i) p[3 * i] = p[3 * i + 1] = p[3 * i + 2] = static_cast<uint8_t>(i >> 2);
    return p;
}

std::vector<uint8_t> withPalette(const Palette6& pal, const std::vector<uint8_t>& pixels) { return rawWithPalette(pal, pixels); }

// The file from a fitted picture and its opacity, quantised for its role.
std::vector<uint8_t> quantiseForRole(const DataFile& file, const Image& img, const Gray& alpha, bool dither,
                                     const SharedPalettes& palettes) {
    const float strength = dither ? 0.85f : 0.0f;
    switch (file.role) {
        case DataRole::cubePicture: {
            Gray windows(img.width, img.height);
            // Opacity turned round: a fully transparent pixel counts as 1, a full window.
            for (size_t i = 0; i < windows.values.size(); ++i) windows.values[i] = 1.0f - alpha.values[i];
            Quantised q = quantiseWithWindows(img, windows, 255);
            return withPalette(q.palette, q.pixels);
        }
        case DataRole::hiColorTexture:
        case DataRole::indexedPicture: {
            Quantised q = quantiseFull(img, 256, strength);
            return withPalette(q.palette, q.pixels);
        }
        case DataRole::emblem: {
            // Entry 0 is the transparent black; no other entry may convert to 0x0000.
            std::vector<uint8_t> use(alpha.values.size());
            for (size_t i = 0; i < use.size(); ++i) use[i] = alpha.values[i] >= 0.5f;
            // Only 255 colours are asked for, since entry 0 is taken. They move up by one place in
            // the palette: chosen[0] becomes entry 1.
            std::vector<Rgb6> chosen = chooseColours(img, 255, &use);
            Palette6 pal;
            for (size_t i = 1; i < 256; ++i) {
                Rgb6 e = chosen[i - 1];
                if (convertsToBlack(e)) e.g = 1;
                pal[i] = e;
            }
            // Transparent pixels are pinned to 0 and the others may use only 1 to 255, so an
            // opaque pixel can't turn transparent.
            const std::vector<int> fixed = fixedIndices(alpha, 0);
            return withPalette(pal, ditherDiffuse(img, pal, indexRange(1, 255), &fixed, strength));
        }
        case DataRole::brightnessTexture: {
            std::vector<uint8_t> ramp = greyRamp6();
            // The -1 means that opacity is ignored, leaving all 256 levels for brightness.
            std::vector<uint8_t> out = greyValues(img, alpha, 0, 255, -1, dither);
            out.insert(out.begin(), ramp.begin(), ramp.end());
            return out;
        }
        case DataRole::cornerSprite: {
            const std::vector<uint8_t> bytes = cornerSpritePalette();
            const std::vector<int> fixed = fixedIndices(alpha, 0);
            return ditherDiffuse(img, paletteFrom(bytes), indexRange(1, 255), &fixed, strength);
        }
        // Greys stop at 254 because 255 marks the transparent pixels.
        case DataRole::creditPanels: return greyValues(img, alpha, 0, 254, 255, false);
        // Here transparent pixels share index 0 with the darkest grey, so no level has to be kept
        // free.
        case DataRole::glow: return greyValues(img, alpha, 0, 255, 0, false);
        case DataRole::bubble: return greyValues(img, alpha, 0, 50, 0, false);
        case DataRole::stellaPicture:
        case DataRole::greetingFrames: {
            // The rays' colours and the object's ramp stay for their own use.
            std::vector<int> allowed = indexRange(1, 191);
            // Together with 1 to 191 this leaves out 0, 192 to 226, and 255, which the transparent
            // pixels take.
            for (int i = 227; i <= 254; ++i) allowed.push_back(i);
            const std::vector<int> fixed = fixedIndices(alpha, 255);
            return ditherDiffuse(img, paletteFrom(palettes.greets), allowed, &fixed, strength);
        }
        case DataRole::tunnelPicture: {
            // Pure magenta marks where the bubbles may shine (index 127).
            std::vector<int> fixed = fixedIndices(alpha, 255);
            for (size_t i = 0; i < fixed.size(); ++i) {
                const Colour c = img.pixels[i];
                // Only pixels still free are tested, so transparency wins over magenta. Index 127
                // is also kept out of the range below, or ordinary colours could land on it.
                if (fixed[i] < 0 && c.r > 0.9f && c.g < 0.1f && c.b > 0.9f) fixed[i] = 127;
            }
            return ditherDiffuse(img, paletteFrom(palettes.tunnel), indexRange(0, 253, {127}), &fixed, strength);
        }
        default: return {};
    }
}

}  // namespace

void packPictureSize(const DataFile& file, int& width, int& height) {
    if (file.role == DataRole::greetsPalette || file.role == DataRole::tunnelPalette) {
        width = height = 16;
        return;
    }
    width = file.width;
    // Frames are stacked from top to bottom in one tall picture: 4 frames of 50 rows need 200.
    height = file.height * file.frames;
}

bool buildPictureFile(const DataFile& file, const PackEntry& entry, const DecodedPicture& picture,
                      const SharedPalettes& palettes, std::vector<uint8_t>& out, std::string& fault) {
    int width = 0, height = 0;
    packPictureSize(file, width, height);
    const bool paletteFile = file.role == DataRole::greetsPalette || file.role == DataRole::tunnelPalette;
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (paletteFile) {
        // One pixel an entry, in rows: 16 x 16 (or 256 x 1) pixels.
        if (static_cast<uint64_t>(picture.width) * picture.height != 256) {
            fault = "a palette is a picture of 256 pixels, one an entry (16 x 16), not " + std::to_string(picture.width) +
                    " x " + std::to_string(picture.height);
            return false;
        }
        out.resize(paletteSize);
        // Reads red, green and blue of each four-byte pixel and skips its opacity; 8 bits become
        // 6, so 255 is stored as 63.
        for (size_t i = 0; i < 256; ++i)
            for (size_t c = 0; c < 3; ++c) out[3 * i + c] = static_cast<uint8_t>(picture.rgba[4 * i + c] >> 2);
        return true;
    }
    if (entry.exact) {
        if (!picture.indexed || picture.width != static_cast<uint32_t>(width) || picture.height != static_cast<uint32_t>(height)) {
            fault = "exact = true takes an indexed (palette) PNG of exactly " + size + " pixels; this one is " +
                    std::to_string(picture.width) + " x " + std::to_string(picture.height) +
                    (picture.indexed ? "" : " and not indexed") + " (remove exact to fit and quantise it)";
            return false;
        }
        out.clear();
        if (file.palette) {
            // A PNG palette may have fewer than 256 entries; those it lacks stay black.
            out.assign(paletteSize, 0);
            for (size_t i = 0; i < std::min<size_t>(picture.palette.size(), paletteSize); ++i)
                out[i] = static_cast<uint8_t>(picture.palette[i] >> 2);
        }
        // The indices go in unchanged, which is the point of exact: neither fitting nor quantising
        // touches them.
        out.insert(out.end(), picture.indices.begin(), picture.indices.end());
        return true;
    }
    Gray alpha;
    // Also fills alpha at the fitted size, which quantiseForRole reads pixel for pixel beside the
    // picture.
    const Image fitted = fitPicture(picture, width, height, entry.filter, alpha);
    out = quantiseForRole(file, fitted, alpha, entry.dither, palettes);
    return true;
}

void pictureOfFile(const DataFile& file, const std::vector<uint8_t>& bytes, const SharedPalettes& palettes,
                   std::vector<uint8_t>& indices, std::vector<uint8_t>& palette8) {
    std::vector<uint8_t> palette6;
    // The size comes from the file's description and not from `bytes`, which must therefore hold
    // at least that many.
    const size_t pixels = dataFileBytes(file) - (file.palette ? paletteSize : 0);
    switch (file.role) {
        case DataRole::greetsPalette:
        case DataRole::tunnelPalette:
            palette6.assign(bytes.begin(), bytes.begin() + paletteSize);
            indices.resize(256);
            // A palette file has no pixels of its own, so it is shown as 256 pixels, each with its
            // own entry.
            for (size_t i = 0; i < 256; ++i) indices[i] = static_cast<uint8_t>(i);
            break;
        case DataRole::cornerSprite:
            palette6 = cornerSpritePalette();
            break;
        case DataRole::stellaPicture:
        case DataRole::greetingFrames: palette6 = palettes.greets; break;
        case DataRole::tunnelPicture: palette6 = palettes.tunnel; break;
        case DataRole::creditPanels:
        case DataRole::glow:
        case DataRole::bubble: palette6 = greyRamp6(); break;
        default: palette6.assign(bytes.begin(), bytes.begin() + paletteSize); break;
    }
    if (file.role != DataRole::greetsPalette && file.role != DataRole::tunnelPalette) {
        const size_t start = file.palette ? paletteSize : 0;
        indices.assign(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.begin() + static_cast<std::ptrdiff_t>(start + pixels));
    }
    palette8.resize(paletteSize);
    // Clamped because to8 expects 6 bits: a 64 shifted left by 2 would no longer fit a byte and
    // would turn dark.
    for (size_t i = 0; i < paletteSize; ++i) palette8[i] = to8(std::min<uint8_t>(palette6[i], 63));
}
