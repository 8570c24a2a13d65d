// The flash check: cell luminance and red, their transitions, and the area flashing too often.
#include "looks/flash_check.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// sRGB components (0..255) as linear light, 0..1.
const std::array<double, 256>& linearLevels() {
    // Filled on the first call and kept, so the per-pixel loop reads a table instead of calling
    // std::pow.
    static const std::array<double, 256> table = [] {
        std::array<double, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const double c = i / 255.0;
            // Level 128 comes out near 0.216: mid-grey gives about a fifth of white's light.
            t[static_cast<size_t>(i)] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        }
        return t;
    }();
    return table;
}

// The recent transitions of one cell: those within the window that ends at `frame`.
int recentCount(std::deque<int64_t>& times, int64_t frame) {
    while (!times.empty() && times.front() <= frame - flashWindowFrames) times.pop_front();
    // Times are pushed in rising order, so the expired ones are all at the front. At frame 100 a
    // transition at frame 30 is dropped and one at 31 still counts.
    return static_cast<int>(times.size());
}

}  // namespace

int trackTransition(TransitionTracker& t, double value, double step, double darkerBelow) {
    if (!t.started) {
        t.started = true;
        t.extreme = t.highest = value;
        return 0;
    }
    // Before the first transition either direction is open, so both extremes are kept. With a step
    // of 0.1, the values 0.50, 0.45, 0.56 give +1 at the third, measured from 0.45.
    if (t.direction == 0) {
        if (value - t.extreme >= step && t.extreme < darkerBelow) {
            t.direction = 1;
            t.extreme = value;
            return 1;
        }
        if (t.highest - value >= step && value < darkerBelow) {
            t.direction = -1;
            t.extreme = value;
            return -1;
        }
        t.extreme = std::min(t.extreme, value);
        t.highest = std::max(t.highest, value);
        return 0;
    }
    // The peak follows the value up, so a slow fade adds up: after a peak of 0.60, 0.55 gives
    // nothing and 0.49 gives -1. With a limit of 0.8, a fall from 0.95 to 0.82 counts only once
    // the value goes below 0.8.
    if (t.direction > 0) {
        if (value > t.extreme) {
            t.extreme = value;
        } else if (t.extreme - value >= step && value < darkerBelow) {
            t.direction = -1;
            t.extreme = value;
            return -1;
        }
        return 0;
    }
    if (value < t.extreme) {
        t.extreme = value;
    } else if (value - t.extreme >= step && t.extreme < darkerBelow) {
        t.direction = 1;
        t.extreme = value;
        return 1;
    }
    return 0;
}

FlashFrame checkFlashFrame(FlashChecker& c, const ScreenImage& image) {
    constexpr size_t cells = static_cast<size_t>(flashGridColumns) * flashGridRows;
    if (c.general.size() != cells) {
        c.general.assign(cells, {});
        c.red.assign(cells, {});
        c.generalTimes.assign(cells, {});
        c.redTimes.assign(cells, {});
    }
    FlashFrame result;
    // An empty picture still takes a frame number but leaves the cells' state as it was.
    result.frame = c.frames++;
    if (image.width <= 0 || image.height <= 0) return result;
    // The cells keep their place on the screen when the mode changes size.
    std::array<double, cells * 3> sums{};
    std::array<int, cells> counts{};
    const std::array<double, 256>& linear = linearLevels();
    // Kept until the width changes, which saves a division per pixel. At 640 pixels, columns 0 to
    // 19 fall in cell 0.
    if (c.columnCell.size() != static_cast<size_t>(image.width)) {
        c.columnCell.resize(static_cast<size_t>(image.width));
        for (int x = 0; x < image.width; ++x) c.columnCell[static_cast<size_t>(x)] = x * flashGridColumns / image.width;
    }
    for (int y = 0; y < image.height; ++y) {
        const int row = y * flashGridRows / image.height;
        const uint8_t* p = image.rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(image.width) * 3;
        for (int x = 0; x < image.width; ++x, p += 3) {
            const auto cell = static_cast<size_t>(row * flashGridColumns + c.columnCell[static_cast<size_t>(x)]);
            sums[3 * cell] += linear[p[0]];
            sums[3 * cell + 1] += linear[p[1]];
            sums[3 * cell + 2] += linear[p[2]];
            ++counts[cell];
        }
    }
    const double pixels = static_cast<double>(image.width) * static_cast<double>(image.height);
    for (size_t cell = 0; cell < cells; ++cell) {
        // A picture smaller than the grid leaves some cells without pixels, and their mean would
        // divide by zero.
        if (counts[cell] == 0) continue;
        const double r = sums[3 * cell] / counts[cell], g = sums[3 * cell + 1] / counts[cell], b = sums[3 * cell + 2] / counts[cell];
        const double luminance = 0.2126 * r + 0.7152 * g + 0.0722 * b;
        const double total = r + g + b;
        const double redValue = total > 0 && r / total >= redSaturation ? std::max(0.0, (r - g - b) * 320) : 0;
        if (trackTransition(c.general[cell], luminance, flashLuminanceStep, flashDarkerBelow) != 0)
            c.generalTimes[cell].push_back(result.frame);
        // The red value is at most 320, so a limit of 1e9 lets every darker state pass.
        if (trackTransition(c.red[cell], redValue, redStep, 1e9) != 0) c.redTimes[cell].push_back(result.frame);
        const double share = counts[cell] / pixels;
        // recentCount also drops the expired times; softenGently reads the queues' sizes directly
        // and relies on that.
        if (recentCount(c.generalTimes[cell], result.frame) >= flashTransitionsToFail) result.generalArea += share;
        if (recentCount(c.redTimes[cell], result.frame) >= flashTransitionsToFail) result.redArea += share;
    }
    // With equal cells, each 1/768 of the screen, 86 reach the limit of about 0.111 and 85 do not.
    // The two areas are never added together.
    result.fails = result.generalArea >= flashAreaLimit || result.redArea >= flashAreaLimit;
    return result;
}

std::vector<int64_t> failingSeconds(const std::vector<FlashFrame>& frames) {
    std::vector<int64_t> seconds;
    for (const FlashFrame& f : frames) {
        // Frames come in rising order, so comparing with the last second is enough. Frame 139
        // belongs to second 1, frame 140 to second 2.
        const int64_t second = f.frame / flashWindowFrames;
        if (f.fails && (seconds.empty() || seconds.back() != second)) seconds.push_back(second);
    }
    return seconds;
}
