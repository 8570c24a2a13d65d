// Separable resampling (Lanczos-3, box, bilinear, nearest) of premultiplied RGBA pictures.
#include "fit.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

// One output sample's view of the source along one axis: weights[k] belongs to source sample first
// + k. taps() divides the weights by their sum, so a flat area keeps its value, and holds first +
// k within the source, which lets fitPicture index without a bounds check.
struct Tap {
    int first = 0;
    std::vector<float> weights;
};

// The windowed sinc, sinc(x) * sinc(x / 3): 1 at the centre, 0 from 3 outwards and negative
// between 1 and 2, so results near hard edges can overshoot the input's range.
float lanczos(float x) {
    x = std::fabs(x);
    // The formula below divides by px squared, which is 0 at the centre; the limit there is 1.
    if (x < 1e-6f) return 1.0f;
    if (x >= 3.0f) return 0.0f;
    const float px = std::numbers::pi_v<float> * x;
    return 3.0f * std::sin(px) * std::sin(px / 3.0f) / (px * px);
}

// The source samples and weights of each output sample along one axis.
std::vector<Tap> taps(int from, int to, FitFilter filter) {
    std::vector<Tap> out(static_cast<size_t>(to));
    const float scale = static_cast<float>(from) / static_cast<float>(to);
    const float stretch = std::max(1.0f, scale);  // widen the kernel when shrinking
    for (int i = 0; i < to; ++i) {
        Tap& t = out[static_cast<size_t>(i)];
        // Pixel centres lie on halves: 4 samples shrunk to 2 give a scale of 2 and centres 1 and
        // 3.
        const float centre = (static_cast<float>(i) + 0.5f) * scale;  // in source pixels
        if (filter == FitFilter::nearest) {
            t.first = std::clamp(static_cast<int>(centre), 0, from - 1);
            t.weights = {1.0f};
            continue;
        }
        const float support = filter == FitFilter::lanczos ? 3.0f * stretch : filter == FitFilter::box ? 0.5f * stretch : stretch;
        // Rounding outwards may take in samples beyond the kernel, which then weigh 0. Samples
        // past the border are dropped, and the division by the sum makes up for them.
        const int lo = std::max(0, static_cast<int>(std::floor(centre - support)));
        const int hi = std::min(from - 1, static_cast<int>(std::ceil(centre + support)));
        t.first = lo;
        float sum = 0;
        for (int s = lo; s <= hi; ++s) {
            const float d = (static_cast<float>(s) + 0.5f - centre) / stretch;
            float w = 0;
            if (filter == FitFilter::lanczos) w = lanczos(d);
            else if (filter == FitFilter::box) w = std::fabs(d) <= 0.5f ? 1.0f : 0.0f;
            else w = std::max(0.0f, 1.0f - std::fabs(d));
            t.weights.push_back(w);
            sum += w;
        }
        // No sample carried weight, so take the nearest one rather than divide by 0.
        if (sum <= 0) {
            t.first = std::clamp(static_cast<int>(centre), 0, from - 1);
            t.weights = {1.0f};
        } else {
            // Box, 4 samples to 2, first output: samples 0 to 2 weigh 1, 1, 0 and become 0.5, 0.5,
            // 0.
            for (float& w : t.weights) w /= sum;
        }
    }
    return out;
}

}  // namespace

// Names match exactly, case included; an unknown one leaves `filter` as it was.
bool parseFitFilter(const std::string& name, FitFilter& filter) {
    if (name == "lanczos") filter = FitFilter::lanczos;
    else if (name == "box") filter = FitFilter::box;
    else if (name == "bilinear") filter = FitFilter::bilinear;
    else if (name == "nearest") filter = FitFilter::nearest;
    else return false;
    return true;
}

const char* fitFilterNames() { return "lanczos, box, bilinear or nearest"; }

Image fitPicture(const DecodedPicture& picture, int width, int height, FitFilter filter, Gray& alpha) {
    const int sw = static_cast<int>(picture.width), sh = static_cast<int>(picture.height);
    const std::vector<Tap> across = taps(sw, width, filter), down = taps(sh, height, filter);
    // Rows first: each source row to the output width (premultiplied red, green, blue, opacity).
    std::vector<float> wide(static_cast<size_t>(width) * sh * 4);
    for (int y = 0; y < sh; ++y) {
        const uint8_t* row = picture.rgba.data() + static_cast<size_t>(y) * sw * 4;
        for (int x = 0; x < width; ++x) {
            const Tap& t = across[static_cast<size_t>(x)];
            float acc[4] = {};
            for (size_t k = 0; k < t.weights.size(); ++k) {
                const uint8_t* p = row + static_cast<size_t>(t.first + static_cast<int>(k)) * 4;
                // Colours gather as 0..255 times opacity, opacity as 0..1; the column pass undoes
                // both scales.
                const float a = p[3] / 255.0f, w = t.weights[k];
                acc[0] += w * a * p[0];
                acc[1] += w * a * p[1];
                acc[2] += w * a * p[2];
                acc[3] += w * a;
            }
            std::copy(acc, acc + 4, &wide[(static_cast<size_t>(y) * width + x) * 4]);
        }
    }
    Image out(width, height);
    alpha = Gray(width, height);
    for (int y = 0; y < height; ++y) {
        const Tap& t = down[static_cast<size_t>(y)];
        for (int x = 0; x < width; ++x) {
            float acc[4] = {};
            for (size_t k = 0; k < t.weights.size(); ++k) {
                const float* p = &wide[(static_cast<size_t>(t.first + static_cast<int>(k)) * width + x) * 4];
                for (int c = 0; c < 4; ++c) acc[c] += t.weights[k] * p[c];
            }
            const float a = std::clamp(acc[3], 0.0f, 1.0f);
            alpha.at(x, y) = a;
            // Divides by the unclamped opacity, since the colour sums carry the same weights. Red
            // 255 at opacity 0.5 arrives as 127.5 and 0.5, and comes out as 1. Almost clear pixels
            // turn black instead of dividing by nearly 0.
            const float un = acc[3] > 1e-4f ? 1.0f / (255.0f * acc[3]) : 0.0f;
            out.at(x, y) = clampColour({acc[0] * un, acc[1] * un, acc[2] * un});
        }
    }
    return out;
}
