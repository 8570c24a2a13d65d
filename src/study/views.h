// The x-ray views: the palette, the mapper's grid, the wireframe, the depth buffer, the texture
// in use and the music, drawn over an enlarged copy of the monitor's picture (never into the
// emulated screen).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "machine/display.h"
#include "machine/host.h"
#include "study/frame_record.h"

// The views by number (keys 1 to 6); a set of them is a mask of 1 << (number - 1).
enum class View { palette = 1, grid, wireframe, depth, texture, music };
constexpr int viewCount = 6;
using ViewSet = uint8_t;
constexpr ViewSet viewBit(View v) { return static_cast<ViewSet>(1u << (static_cast<int>(v) - 1)); }
// "palette", "grid", "wireframe", "depth", "texture", "music".
const char* viewName(View v);
// A comma-separated list of view names; false (and `views` unchanged) when a name is unknown.
bool parseViewList(const std::string& text, ViewSet& views);

// One cell of a pattern: note (0-119 as octave * 12 + semitone, 254 note off, 255 none),
// instrument (0 none), volume (255 none), command (0 none, 1 = A) and its parameter.
struct PatternCell {
    uint8_t note = 255, instrument = 0, volume = 255, command = 0, info = 0;
};
constexpr int patternChannels = 32;
// The module's patterns as the music view shows them: 64 rows of 32 channels each.
struct ModuleRows {
    std::vector<std::vector<PatternCell>> patterns;  // 64 * 32 cells each, empty when not stored
    int channels = 0;                                 // channels that hold any cell
};
// Unpacks the patterns of a Scream Tracker 3 module; false with the fault in `error`. No byte
// outside `bytes` is read.
bool readModuleRows(const std::vector<uint8_t>& bytes, ModuleRows& rows, std::string& error);

// What the views read besides the picture.
struct ViewSources {
    const FrameInspection* frame = nullptr;  // the last presented frame's record (nullptr: none
                                             // yet, the views were switched on since)
    const DisplayState* display = nullptr;   // the emulated display (mode, DAC, memory)
    MusicStatus status;                      // what the show read at its last poll
    const ModuleRows* module = nullptr;      // nullptr: `moduleNote` says why
    std::string moduleNote;
    double pointerX = -1, pointerY = -1;     // the pointer in screen pixels (negative: none)
};

// The whole-number enlargement at which the views are drawn over a screen `width` pixels wide:
// the smallest that reaches `wanted` pixels.
int viewEnlargement(int width, int wanted);
// `screen` repeated `factor` times on each axis into `canvas`.
void enlargePicture(const ScreenImage& screen, int factor, ScreenImage& canvas);
// Draws the views over `canvas`, which shows a screen of screenWidth x screenHeight pixels
// stretched to its size. A view that does not apply to the picture says so in one line.
void drawViews(ScreenImage& canvas, int screenWidth, int screenHeight, ViewSet views, const ViewSources& sources);

// Lines of text in the PC font on a dark box with its top left corner at (x, y) of the canvas.
void drawFontBox(ScreenImage& canvas, int x, int y, const std::vector<std::string>& lines, int scale);
