// The flash check: frames measured against the general and red flash thresholds of WCAG 2.3.1.
#pragma once
#include <cstdint>
#include <deque>
#include <vector>

#include "machine/display.h"

// The screen is measured in a grid of cells (their mean colour): a cell makes a transition when
// its relative luminance has moved by at least a tenth of the largest (the darker state below
// 0.8) against its last turning point, or its red value (R - G - B) x 320 of a saturated red,
// R / (R + G + B) >= 0.8, by at least 20 (components linear, 0..1). Two opposing transitions
// are one flash. A frame fails when the cells that made more than three flashes (seven
// transitions or more) in the second that ends with it cover together at least a quarter of a
// 10-degree field: 341x256 pixels of a 1024x768 view, that is this share of the screen.
constexpr int flashGridColumns = 32, flashGridRows = 24;
constexpr double flashAreaLimit = 341.0 * 256.0 / (1024.0 * 768.0);
constexpr double flashLuminanceStep = 0.1, flashDarkerBelow = 0.8;
constexpr double redSaturation = 0.8, redStep = 20;
constexpr int flashWindowFrames = 70;  // one second at 70 frames a second
constexpr int flashTransitionsToFail = 7;

// A cell's turning points: the extreme reached in its present direction.
struct TransitionTracker {
    int direction = 0;       // +1 rising, -1 falling, 0 before the first transition
    double extreme = 0;      // with direction 0: the lowest value so far
    double highest = 0;      // with direction 0: the highest value so far
    bool started = false;
};
// Feeds a value; +1 or -1 when it completes a transition upwards or downwards, else 0.
// `step`: the least change of a transition; `darkerBelow`: the darker state must lie below it.
int trackTransition(TransitionTracker& t, double value, double step, double darkerBelow);

struct FlashFrame {
    int64_t frame = 0;
    double generalArea = 0;  // share of the screen flashing more than three times in the last second
    double redArea = 0;
    bool fails = false;
};

struct FlashChecker {
    int64_t frames = 0;
    std::vector<TransitionTracker> general, red;  // one a cell
    std::vector<std::deque<int64_t>> generalTimes, redTimes;  // frames of each cell's recent transitions
    std::vector<int> columnCell;  // the grid column of each picture column
};

// Measures the next frame (a picture of any size; the grid follows it).
FlashFrame checkFlashFrame(FlashChecker& checker, const ScreenImage& image);

// The seconds (whole seconds of the show's clock, frame / 70) in which some frame fails, in order,
// each once.
std::vector<int64_t> failingSeconds(const std::vector<FlashFrame>& frames);
