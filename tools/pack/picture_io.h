// Pictures in and out of a pack: PNG and JPEG decoding with bounded sizes, indexed PNG writing.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The largest picture a pack may hold, on each side and in all: 16384 x 16384 would take 1 GiB
// as RGBA, so a picture is refused from its header before anything is allocated.
constexpr uint32_t packLargestSide = 16384;
constexpr uint64_t packLargestPixels = uint64_t{64} << 20;

struct DecodedPicture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;  // 4 bytes a pixel, rows top to bottom
    // An 8-bit indexed PNG also keeps its indices and its palette (8-bit red, green, blue).
    bool indexed = false;
    std::vector<uint8_t> indices;
    std::vector<uint8_t> palette;  // 3 bytes an entry, as many entries as the PNG has
};

// Decodes a PNG or a JPEG (told by its signature) from its bytes. False with `fault` ("not a
// PNG or JPEG picture", "damaged PNG: ...", "20000 x 20000 pixels, more than ...") when it
// cannot.
bool decodePicture(const std::vector<uint8_t>& bytes, DecodedPicture& picture, std::string& fault);

// An 8-bit indexed PNG: `indices` of width x height and a 256-entry palette of 8-bit values.
std::vector<uint8_t> encodeIndexedPng(uint32_t width, uint32_t height, const std::vector<uint8_t>& indices,
                                      const uint8_t* palette8);

// An 8-bit RGBA PNG of width x height pixels (4 bytes a pixel).
std::vector<uint8_t> encodeRgbaPng(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba);

// A baseline JPEG of width x height RGB pixels (3 bytes a pixel) at the quality 1..100.
std::vector<uint8_t> encodeJpeg(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb, int quality);
