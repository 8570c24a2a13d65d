// The looks of the shown picture (sharp, scan lines, CRT), made on the CPU at the size it is seen.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "machine/display.h"

// sharp: whole pixels, evenly enlarged (the window's own picture); scanlines: the VGA's double
// scan of the 200- and 400-line modes, each line twice, the second darker; crt: an aperture
// mask, the scan lines and a slight glow (at whole-pixel scales of 3 or more, else scanlines).
enum class Look { sharp, scanlines, crt };

// "sharp", "scanlines", "crt"; false for any other name.
bool parseLook(const std::string& name, Look& look);
const char* lookName(Look look);
// The look after this one (V): sharp, scanlines, crt, sharp...
Look nextLook(Look look);

// The look actually drawn for a picture of imageWidth x imageHeight at outWidth x outHeight:
// crt becomes scanlines where the whole-pixel scale (the smaller of the two axes') is below 3.
Look lookDrawn(Look look, int imageWidth, int imageHeight, int outWidth, int outHeight);

// Scan lines a picture line becomes: 2 for the 200- and 400-line modes (double-scanned), else 1.
int scanLinesPerLine(int imageHeight);
// Brightness of the second, darker scan line of a pair, in 1/256 (the first is 256).
constexpr uint32_t darkScanLine = 150;
// The aperture mask: every third output column is a red, green or blue stripe; a channel
// keeps 256/256 on its own stripe and this much on the other two.
constexpr uint32_t maskOtherChannels = 184;
constexpr int maskPeriod = 3;
// The glow: this share (in 1/256) of a blurred copy of the picture is added to the masked
// picture before its scan lines are drawn.
constexpr uint32_t glowShare = 56;

// What drawLook keeps between calls of the same sizes (tap tables, row buffers); one per
// caller thread.
struct LookCache {
    int inWidth = -1, inHeight = -1, outWidth = -1, outHeight = -1;
    Look look = Look::sharp;
    struct Taps {
        std::vector<int32_t> index;      // source index of each tap
        std::vector<uint32_t> weight;    // its weight (columns: 1/256; rows: 1/65536)
        std::vector<uint32_t> start;     // first tap of each output coordinate (one more at the end)
    };
    Taps columns, rows;
    bool columnPairs = false;           // every column is two taps (enlarging)
    std::vector<uint32_t> columnFirst, columnSecond;  // per output column: its two source pixels
    std::vector<uint16_t> plainFirst, plainSecond, maskedFirst, maskedSecond;  // per value: their weights
    std::vector<uint16_t> widened;      // source rows scaled horizontally, x 256 (CRT: masked, with the glow)
    std::vector<int> ringRow;           // the source row each place of `widened` holds (-1: none)
    std::vector<uint16_t> glowing;      // the CRT's source picture with its glow, x 256
};

// The picture as seen: `image` scaled to outWidth x outHeight with the look drawn (as
// lookDrawn says). sharp gives the same bytes as scalePicture.
void drawLook(const ScreenImage& image, Look look, int outWidth, int outHeight, ScreenImage& out, LookCache& cache);

// Copies `picture` into the middle of a black canvas of width x height (pillarbox or letterbox).
void placeOnBlack(const ScreenImage& picture, int width, int height, ScreenImage& out);
