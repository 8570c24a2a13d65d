// Recorded videos keep the show's clock: every picture at k/70 s and the sound aligned with them,
// in both kinds of file (MP4's AAC encoder primes 1024 samples that the file must place before 0).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "program_run.h"

using namespace programrun;

namespace {

// Presentation times of a video's pictures, in order (the first number of each line: ffprobe 7
// can add empty lines and trailing fields).
std::vector<double> pictureTimes(const std::filesystem::path& file) {
    RunResult run = runCommand("ffprobe -v error -select_streams v:0 -show_entries frame=pts_time -of csv=p=0 " +
                               quoted(file));
    std::vector<double> times;
    std::istringstream lines(run.out);
    std::string line;
    while (std::getline(lines, line))
        if (!line.empty() && (std::isdigit(static_cast<unsigned char>(line[0])) || line[0] == '-'))
            times.push_back(std::strtod(line.c_str(), nullptr));
    return times;
}

std::vector<double> mono16(const std::vector<uint8_t>& bytes, size_t channels) {
    std::vector<double> out;
    for (size_t i = 0; i + 2 * channels <= bytes.size(); i += 2 * channels) {
        double sum = 0;
        for (size_t c = 0; c < channels; ++c) {
            int16_t v;
            std::memcpy(&v, &bytes[i + 2 * c], 2);
            sum += v;
        }
        out.push_back(sum / static_cast<double>(channels));
    }
    return out;
}

// The lag (in samples) at which `late` best matches `reference`: positive when it comes later.
int bestLag(const std::vector<double>& reference, const std::vector<double>& late, int from, int length, int reach) {
    int best = 0;
    double bestScore = -1e300;
    for (int lag = -reach; lag <= reach; ++lag) {
        double score = 0;
        for (int i = from; i < from + length; ++i) score += reference[static_cast<size_t>(i)] * late[static_cast<size_t>(i + lag)];
        if (score > bestScore) bestScore = score, best = lag;
    }
    return best;
}

}  // namespace

TEST(RecordTiming, PicturesAtTheirTicksAndTheSoundAlignedInMp4AndMkv) {
    if (!haveProgram("ffmpeg") || !haveProgram("ffprobe")) GTEST_SKIP() << "ffmpeg or ffprobe is not installed";
    const std::filesystem::path dir = freshFolder("seventy_timing");
    // The sound the recordings must carry, from a headless run of the same two seconds.
    const std::filesystem::path wav = dir / "sound.wav";
    ASSERT_EQ(runSeventy("--headless --stop-after=2 --record-audio=" + quoted(wav)).status, 0);
    std::vector<uint8_t> wavBytes = readFile(wav);
    ASSERT_GT(wavBytes.size(), 44u);
    const std::vector<double> reference = mono16({wavBytes.begin() + 44, wavBytes.end()}, 2);
    for (const char* kind : {"mp4", "mkv"}) {
        const std::filesystem::path video = dir / (std::string("show.") + kind);
        RunResult run = runSeventy("--stop-after=2 --record-size=320x240 --record=" + quoted(video));
        ASSERT_EQ(run.status, 0) << kind << ": " << run.out;
        const std::vector<double> times = pictureTimes(video);
        ASSERT_GE(times.size(), 130u) << kind;
        for (size_t k = 0; k < times.size(); ++k)
            ASSERT_NEAR(times[k], static_cast<double>(k) / 70, 0.0005) << kind << ": picture " << k;
        // The sound from the file's time 0 on, as a player places it against the pictures.
        const std::filesystem::path raw = dir / (std::string("sound-") + kind + ".raw");
        runCommand("ffmpeg -v error -y -copyts -i " + quoted(video) +
                   " -map 0:a -af atrim=start=0 -f s16le -ac 1 -ar 48000 " + quoted(raw));
        const std::vector<double> recorded = mono16(readFile(raw), 1);
        ASSERT_GT(recorded.size(), 60000u) << kind;
        const int lag = bestLag(reference, recorded, 4800, 24000, 2048);
        EXPECT_LE(std::abs(lag), 48) << kind << ": the sound is " << lag << " samples (" << lag / 48.0
                                     << " ms) off the pictures";
    }
}

TEST(RecordTiming, WithoutATerminalTheProgressIsALineAtEveryTenth) {
    if (!haveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    const std::filesystem::path video = freshFolder("seventy_progress") / "show.mkv";
    // Standard error goes to a pipe here, as into a log.
    RunResult run = runSeventy("--stop-after=2 --record-size=320x240 --record=" + quoted(video));
    ASSERT_EQ(run.status, 0) << run.out;
    std::vector<std::string> lines;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 12u) << run.out;
    EXPECT_EQ(lines[0], "recording 0:02 of the show to " + video.string());
    for (int tenth = 1; tenth <= 9; ++tenth)
        EXPECT_EQ(lines[static_cast<size_t>(tenth)].rfind("recording: " + std::to_string(tenth * 10) + "%, ", 0), 0u)
            << lines[static_cast<size_t>(tenth)];
    EXPECT_EQ(lines[10].rfind("recorded 0:02 (140 frames, ", 0), 0u) << lines[10];
    EXPECT_NE(lines[10].find(") to " + video.string()), std::string::npos) << lines[10];
}
