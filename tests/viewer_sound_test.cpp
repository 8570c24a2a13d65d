// Sound controls in a window run through SDL's disk driver: M mutes, --av-offset delays (Xvfb).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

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
