// Picture work of the viewer on monitor images: sharp 4:3 scaling, flash softening, overlay text.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "machine/display.h"

// Scales an RGB picture to outWidth x outHeight (3 bytes per pixel into `out`), sharply: each
// source pixel is first repeated a whole number of times (the smallest that reaches the output
// size), and that enlarged picture is then averaged down to the output, so whole-number scales
// stay exact and other scales never make rows or columns of uneven width.
void scalePicture(const ScreenImage& in, int outWidth, int outHeight, std::vector<uint8_t>& out);
// That scaling along one axis: for each output coordinate the source coordinates it covers and
// their shares, in 1/256, summing to 256. The source is repeated k times (k the smallest whole
// number with in x k >= out, at least 1) and each output averages the part of that enlarged line
// it covers; when enlarging, no output covers more than two source coordinates.
struct ScaleTap {
    int index;
    uint32_t weight;
};
std::vector<std::vector<ScaleTap>> sharpScaleTaps(int in, int out);

// --gentle: limits how fast the mean brightness of the shown picture may change, so that a
// full-screen palette flash becomes a soft pulse. Pictures whose brightness changes less than
// the limit pass unchanged.
struct FlashSoftener {
    std::vector<uint8_t> lastShown;  // the previous output picture
    int width = 0, height = 0;
    double lastBrightness = 0;       // its mean brightness, 0..255
};
// Mean brightness (0..255) of an RGB picture, with the luma weights of BT.601.
double meanBrightness(const ScreenImage& image);
// Softens `image` in place; `seconds` is the time since the previous picture.
void softenFlashes(FlashSoftener& softener, ScreenImage& image, double seconds);
// The largest change of mean brightness allowed per second (a black-to-white change takes
// about a second).
constexpr double gentleBrightnessPerSecond = 255.0;

// The 5x7 glyph of a character: 35 cells ('#' lit), rows top to bottom; nullptr when blank.
const char* overlayGlyphCells(char c);
// Draws lines of text (5x7 glyphs: letters in capitals, digits, a little punctuation) on a dark box at
// the top left corner of the picture, each glyph pixel `scale` picture pixels wide.
void drawTextBox(ScreenImage& image, const std::vector<std::string>& lines, int scale);

// Where the picture goes in a window of outWidth x outHeight: 4:3, or with square pixels the
// mode's own shape; `scale` N > 0 asks for N x 320 pixels of width (N x 320x240 at 4:3) when that
// fits, otherwise (and for 0) the largest picture that fits. Centred.
struct PictureRect {
    int x, y, width, height;
};
PictureRect pictureRect(int outWidth, int outHeight, int imageWidth, int imageHeight, bool squarePixels, int scale);
