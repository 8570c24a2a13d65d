// A pack's pictures into the show's .raw and .pal files, and those files back out as pictures.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "driver/datacheck.h"
#include "manifest.h"
#include "picture_io.h"

// The palettes the pictures without one of their own are shown through (greets.pal, tunna.pal).
struct SharedPalettes {
    std::vector<uint8_t> greets, tunnel;  // 768 bytes each
};

// The picture's layout in a pack: the file's width, and its height with every frame stacked
// (creds.raw is 320 x 400, greets.raw 120 x 240); a palette file is 16 x 16, one pixel an entry.
void packPictureSize(const DataFile& file, int& width, int& height);

// Makes the file's bytes from the picture as the entry asks: fitted with its filter and
// quantised for the file's role, or with `exact` its indices and palette as they are. False
// with `fault` when the picture cannot make the file (an exact picture of another size or not
// indexed).
bool buildPictureFile(const DataFile& file, const PackEntry& entry, const DecodedPicture& picture,
                      const SharedPalettes& palettes, std::vector<uint8_t>& out, std::string& fault);

// The file's bytes as an indexed picture of packPictureSize, with the 8-bit palette (768 bytes)
// it is seen through: its own, the one of its scene, or a grey ramp for grey values.
void pictureOfFile(const DataFile& file, const std::vector<uint8_t>& bytes, const SharedPalettes& palettes,
                   std::vector<uint8_t>& indices, std::vector<uint8_t>& palette8);
