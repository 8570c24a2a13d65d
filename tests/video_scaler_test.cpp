// The recording's scaler against a model that integrates the enlarged screen exactly, and its workers' order.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>

#include "base/sha256.h"
#include "captures/video_scaler.h"

namespace {

ScreenImage randomPicture(int width, int height, uint32_t seed) {
    std::mt19937 random(seed);
    ScreenImage image;
    image.width = width;
    image.height = height;
    image.rgb.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    // Mostly a few palette-like colours in runs, some pixels anything: edges of every contrast.
    const uint8_t palette[4][3] = {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {20, 200, 90}};
    for (size_t i = 0; i < image.rgb.size() / 3; ++i) {
        const auto pick = static_cast<uint32_t>(random() % 6);
        for (size_t c = 0; c < 3; ++c)
            image.rgb[3 * i + c] = pick < 4 ? palette[pick][c] : static_cast<uint8_t>(random());
    }
    return image;
}

// The model: every screen pixel repeated k times on each axis (k the smallest whole number that
// reaches the size), each video pixel the exact mean of the enlarged pixels it covers, in BT.709
// limited-range levels computed in double precision; chroma the mean over 2x2 video pixels.
std::vector<double> modelPlane(const ScreenImage& in, int outWidth, int outHeight, int component) {
    auto level = [&](size_t pixel) {
        const double r = in.rgb[3 * pixel], g = in.rgb[3 * pixel + 1], b = in.rgb[3 * pixel + 2];
        const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
        if (component == 0) return 16 + 219.0 / 255 * y;
        if (component == 1) return 128 + 224.0 / 255 * (b - y) / 1.8556;
        return 128 + 224.0 / 255 * (r - y) / 1.5748;
    };
    // Shares of source coordinates in output coordinate o along an axis of `count` -> `out`.
    auto shares = [](int count, int out, int o) {
        const int64_t k = std::max<int64_t>(1, (out + count - 1) / count);
        const double enlarged = static_cast<double>(count * k);
        const double begin = o * enlarged / out, end = (o + 1) * enlarged / out;  // in enlarged pixels
        std::vector<std::pair<int, double>> result;
        for (int i = 0; i < count; ++i) {
            const double overlap = std::min(end, static_cast<double>((i + 1) * k)) - std::max(begin, static_cast<double>(i * k));
            if (overlap > 0) result.emplace_back(i, overlap / (end - begin));
        }
        return result;
    };
    std::vector<double> plane;
    for (int y = 0; y < outHeight; ++y)
        for (int x = 0; x < outWidth; ++x) {
            double sum = 0;
            for (auto [row, rowShare] : shares(in.height, outHeight, y))
                for (auto [column, columnShare] : shares(in.width, outWidth, x))
                    sum += rowShare * columnShare * level(static_cast<size_t>(row) * static_cast<size_t>(in.width) + static_cast<size_t>(column));
            plane.push_back(sum);
        }
    return plane;
}

}  // namespace

// Enlargements by whole and by uneven factors and reductions, on both axes, against the model:
// no sample more than 1.5 away from the exact level (the shares are whole 1/256ths, rounded
// twice), and the mean difference under 0.4 (rounding alone gives about 1/4, a bias of one level 1/2 or more).
TEST(VideoScaler, EachSampleIsTheExactAreaMeanOfTheEnlargedScreen) {
    struct Case {
        int inWidth, inHeight, width, height;
    };
    const Case cases[] = {
        {8, 5, 24, 18},   // the scenes' 320x200 to 960x720: x3 across, x4 then 10/9 down
        {8, 6, 12, 9},    // the title's 640x480 to 960x720: x2 then 3/4
        {8, 5, 48, 36},   // to 1920x1440: x6, x8 then 10/9
        {18, 10, 8, 6},   // 720x400 text to a small video: reductions with several taps
        {8, 5, 8, 6},     // the same width (copies across), 5 rows to 6 and chroma 8 to 4
        {3, 3, 20, 15},   // large whole factors with runs longer than eight
    };
    uint32_t seed = 1;
    for (const Case& c : cases) {
        const ScreenImage in = randomPicture(c.inWidth, c.inHeight, seed++);
        VideoBytes out;
        scaleToVideo(in, c.width, c.height, out);
        ASSERT_EQ(out.size(), videoPictureBytes(c.width, c.height));
        const int chromaWidth = (c.width + 1) / 2, chromaHeight = (c.height + 1) / 2;
        size_t at = 0;
        for (int component = 0; component < 3; ++component) {
            const int w = component == 0 ? c.width : chromaWidth, h = component == 0 ? c.height : chromaHeight;
            const std::vector<double> model = modelPlane(in, w, h, component);
            double total = 0;
            for (size_t i = 0; i < model.size(); ++i, ++at) {
                const double difference = out[at] - model[i];
                total += std::fabs(difference);
                ASSERT_LE(std::fabs(difference), 1.5) << c.inWidth << "x" << c.inHeight << " to " << c.width << "x" << c.height
                                                      << " plane " << component << " sample " << i << ": " << int{out[at]}
                                                      << " against " << model[i];
            }
            EXPECT_LT(total / static_cast<double>(model.size()), 0.4) << c.width << "x" << c.height << " plane " << component;
        }
        EXPECT_EQ(at, out.size());
    }
}

TEST(VideoScaler, BlackWhiteAndNoPictureAreTheLimitedRangeLevels) {
    for (uint8_t value : {uint8_t{0}, uint8_t{255}}) {
        ScreenImage in;
        in.width = 4;
        in.height = 2;
        in.rgb.assign(4 * 2 * 3, value);
        VideoBytes out;
        scaleToVideo(in, 12, 9, out);
        const size_t luma = 12 * 9;
        for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], i < luma ? (value ? 235 : 16) : 128) << i;
    }
    VideoBytes out;
    scaleToVideo(ScreenImage{}, 8, 6, out);
    ASSERT_EQ(out.size(), videoPictureBytes(8, 6));
    EXPECT_EQ(out.front(), 16);
    EXPECT_EQ(out.back(), 128);
}

// Pictures of changing sizes through several workers come back in order, each as scaleToVideo
// makes it, also when the show hands over more than the workers have slots for before taking.
TEST(VideoScaler, WorkersGiveThePicturesBackInOrder) {
    VideoScalerHandle scaler = startVideoScaler(48, 36, 3);
    VideoBytes stream, wanted, picture;
    auto append = [&] { stream.insert(stream.end(), picture.begin(), picture.end()); };
    for (int n = 0; n < 40; ++n) {
        ScreenImage screen = n % 7 < 3 ? randomPicture(16, 12, 100 + n) : randomPicture(8, 5, 100 + n);
        VideoBytes one;
        scaleToVideo(screen, 48, 36, one);
        wanted.insert(wanted.end(), one.begin(), one.end());
        if (submitPicture(*scaler, screen, picture)) append();
        if (n % 5 == 0)
            while (takeScaledPicture(*scaler, picture, false)) append();
    }
    while (takeScaledPicture(*scaler, picture, true)) append();
    EXPECT_FALSE(takeScaledPicture(*scaler, picture, true)) << "nothing is left on its way";
    EXPECT_TRUE(stream == wanted);
}

// The lanes and the plain loops compute the same sums: every build (with SSE2 or without) makes
// these bytes, so a recording's pictures do not depend on the build.
TEST(VideoScaler, EveryBuildMakesTheSamePictures) {
    std::vector<uint8_t> all;
    uint32_t seed = 7;
    for (auto [inWidth, inHeight, width, height] : {std::array{320, 200, 960, 720}, std::array{640, 480, 960, 720},
                                                   std::array{37, 23, 100, 75}, std::array{720, 400, 320, 240}}) {
        VideoBytes out;
        scaleToVideo(randomPicture(inWidth, inHeight, seed++), width, height, out);
        all.insert(all.end(), out.begin(), out.end());
    }
    EXPECT_EQ(sha256Hex(all), "ee76fe33a402b56808662876287ff62b7581e13a4f323f61541c7f822f92eb1e");
}
