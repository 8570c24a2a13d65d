// Sound controls in a window run through SDL's disk driver: M mutes, --av-offset delays, --volume (Xvfb).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "music/player.h"
#include "program_run.h"

using namespace programrun;

namespace {

// 16-bit stereo samples the disk driver wrote (SDL's default rate of the show's device is 48000).
std::vector<int16_t> heard(const std::filesystem::path& dir, const std::string& name, const std::string& arguments) {
    std::filesystem::path file = dir / (name + ".raw");
    RunResult run = runSeventy(arguments, "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + quoted(file) + " xvfb-run -a");
    EXPECT_EQ(run.status, 0) << run.out;
    std::vector<uint8_t> bytes = readFile(file);
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

size_t firstSound(const std::vector<int16_t>& samples) {
    auto at = std::find_if(samples.begin(), samples.end(), [](int16_t v) { return v != 0; });
    return static_cast<size_t>(at - samples.begin()) / 2;
}

}  // namespace

TEST(ViewerSound, MuteSilencesAndANegativeOffsetDelaysTheSound) {
    if (!haveProgram("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
    std::filesystem::path dir = freshFolder("window-sound");
    std::vector<int16_t> plain = heard(dir, "plain", "--press=Escape@1.5");
    std::vector<int16_t> late = heard(dir, "late", "--av-offset=-250 --press=Escape@1.5");
    std::vector<int16_t> muted = heard(dir, "muted", "--press=M@0.3,Escape@1.5");
    ASSERT_GT(plain.size(), size_t{2 * 48000});
    const size_t start = firstSound(plain);
    ASSERT_LT(start, size_t{24000}) << "the title's music should be heard at once";
    // The same sound, 250 ms (12000 frames) later than the device would have played it (the
    // device's silence before the music starts varies a little from run to run).
    const size_t lateStart = firstSound(late);
    EXPECT_GE(lateStart, size_t{12000});
    EXPECT_LT(lateStart, size_t{12000 + 24000});
    ASSERT_GT(late.size(), 2 * (lateStart + 4800));
    EXPECT_TRUE(std::equal(plain.begin() + 2 * static_cast<std::ptrdiff_t>(start),
                           plain.begin() + 2 * static_cast<std::ptrdiff_t>(start + 4800),
                           late.begin() + 2 * static_cast<std::ptrdiff_t>(lateStart)));
    // Heard until M (0.3 s in), silent from a little after it to the end.
    ASSERT_GT(muted.size(), size_t{2 * 48000});
    EXPECT_LT(firstSound(muted), size_t{24000});
    EXPECT_TRUE(std::all_of(muted.begin() + 2 * 36000, muted.end(), [](int16_t v) { return v == 0; }))
        << "sound after M";
}

// The volume's gain is the square of its share: half the volume is a quarter of the level.
TEST(ViewerSound, VolumeScalesTheDevicesSamples) {
    std::vector<int16_t> samples = {32767, -32768, 1000, -1000, 0};
    std::vector<int16_t> full = samples;
    applyVolume(full.data(), full.size(), 100);
    EXPECT_EQ(full, samples);
    applyVolume(samples.data(), samples.size(), 50);
    EXPECT_EQ(samples, (std::vector<int16_t>{8191, -8192, 250, -250, 0}));
    applyVolume(samples.data(), samples.size(), 0);
    EXPECT_EQ(samples, (std::vector<int16_t>{0, 0, 0, 0, 0}));
    // In a window: --volume=50 plays the title's music at a quarter of its level.
    if (!haveProgram("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
    std::filesystem::path dir = freshFolder("window-volume");
    std::vector<int16_t> plain = heard(dir, "plain", "--no-config --press=Escape@1");
    std::vector<int16_t> half = heard(dir, "half", "--no-config --volume=50 --press=Escape@1");
    const size_t a = firstSound(plain), b = firstSound(half);
    ASSERT_LT(a, size_t{24000});
    ASSERT_GT(plain.size(), 2 * (a + 9600));
    ASSERT_GT(half.size(), 2 * (b + 9600));
    int64_t loud = 0, quiet = 0;
    for (size_t i = 0; i < 2 * 9600; ++i) {
        loud += std::abs(int{plain[2 * a + i]});
        quiet += std::abs(int{half[2 * b + i]});
    }
    ASSERT_GT(loud, 0);
    EXPECT_NEAR(static_cast<double>(quiet) / static_cast<double>(loud), 0.25, 0.02);
}
