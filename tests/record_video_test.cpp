// Recording to video through ffmpeg: frames, size, duration, sound, picture, and its faults.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "captures/video_scaler.h"
#include "machine/display.h"
#include "machine/picture.h"
#include "picture_files.h"
#include "program_run.h"

using namespace programrun;

namespace {

// Runs the show as a command with different recording options and judges it by its exit status,
// its printed text and the files it leaves. The helpers turn those files into comparable data:
// ffprobe output becomes a map, sound becomes raw sample bytes, and a picture becomes a
// ScreenImage. Headless runs of the same moments supply the expected sound and pictures, so a test
// fails when recording and headless output drift apart. Two tests put a small shell script named
// ffmpeg first in PATH, to capture what the show sends or to fail at once. The hint text below is
// the whole output of a good recording and must be absent from a failed one.
const std::string hint = " -s for manual sound config, -m to use just 8 bit videomode\n";

bool haveFfmpeg() { return haveProgram("ffmpeg") && haveProgram("ffprobe"); }

// key=value lines of ffprobe for one stream ("v:0" or "a:0").
std::map<std::string, std::string> probeStream(const std::filesystem::path& file, const std::string& stream) {
    // With -count_frames ffprobe decodes the stream and reports nb_read_frames as really read,
    // rather than trusting a count stored in the container.
    RunResult run = runCommand("ffprobe -v error -count_frames -select_streams " + stream +
                         " -show_entries stream=codec_name,width,height,nb_read_frames,sample_rate,channels"
                         " -of default=noprint_wrappers=1 " + quoted(file));
    std::map<std::string, std::string> values;
    std::istringstream lines(run.out);
    std::string line;
    while (std::getline(lines, line)) {
        size_t equals = line.find('=');
        // Splits at the first equals sign and drops lines without one. A key that ffprobe did not
        // print reads as an empty string through operator[], so the caller's comparison fails
        // instead of crashing.
        if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return values;
}

// The sound of a video file as 16-bit stereo samples at 48000 Hz.
std::vector<uint8_t> decodedSound(const std::filesystem::path& file, const std::filesystem::path& raw) {
    // Resampling and channel mixing change nothing when the track is already 48000 Hz stereo,
    // which is why the caller can compare the result byte for byte with a WAV file.
    runCommand("ffmpeg -v error -y -i " + quoted(file) + " -map 0:a -f s16le -ac 2 -ar 48000 " + quoted(raw));
    return readFile(raw);
}

// The sample bytes of a WAV file's data chunk.
std::vector<uint8_t> wavSamples(const std::filesystem::path& file) {
    std::vector<uint8_t> bytes = readFile(file);
    // Chunks start after the 12-byte RIFF header, each with a 4-byte name and a 4-byte
    // little-endian size. The loop condition keeps those 8 bytes inside the file.
    for (size_t at = 12; at + 8 <= bytes.size();) {
        // The top byte is widened to unsigned before the shift, since shifting it by 24 as an int
        // could reach the sign bit.
        uint32_t size = bytes[at + 4] | bytes[at + 5] << 8 | bytes[at + 6] << 16 | static_cast<uint32_t>(bytes[at + 7]) << 24;
        if (std::memcmp(bytes.data() + at, "data", 4) == 0) {
            // A data chunk that claims more bytes than the file holds is cut at the end of the
            // file.
            size_t end = std::min(bytes.size(), at + 8 + size);
            return {bytes.begin() + static_cast<std::ptrdiff_t>(at + 8), bytes.begin() + static_cast<std::ptrdiff_t>(end)};
        }
        // Chunks are padded to an even length: a chunk of 5 bytes moves the position by 8 + 5 + 1
        // = 14.
        at += 8 + size + (size & 1);
    }
    return {};
}

}  // namespace

TEST(RecordVideo, ShortRunHasItsFramesSizeDurationSoundAndPicture) {
    if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg or ffprobe is not installed";
    std::filesystem::path dir = freshFolder("record-mkv");
    std::filesystem::path video = dir / "show.mkv";
    RunResult recording = runSeventy("--record=" + quoted(video) + " --stop-after=2");
    ASSERT_EQ(recording.status, 0) << recording.out;
    EXPECT_NE(recording.out.find("recorded 0:02 (140 frames, "), std::string::npos) << recording.out;
    EXPECT_EQ(recording.out.substr(recording.out.size() - hint.size()), hint) << recording.out;

    // 70 frames per second of the emulated display, 320x200 and the title shown at 4:3.
    auto picture = probeStream(video, "v:0");
    EXPECT_EQ(picture["codec_name"], "h264");
    EXPECT_EQ(picture["width"], "960");
    EXPECT_EQ(picture["height"], "720");
    EXPECT_EQ(picture["nb_read_frames"], "140");
    auto sound = probeStream(video, "a:0");
    EXPECT_EQ(sound["codec_name"], "flac");
    EXPECT_EQ(sound["sample_rate"], "48000");
    EXPECT_EQ(sound["channels"], "2");

    // The sound is the headless run's, sample for sample, and exactly as long as the frames.
    RunResult headless = runSeventy("--headless --record-audio=" + quoted(dir / "show.wav") + " --stop-after=2");
    ASSERT_EQ(headless.status, 0) << headless.out;
    std::vector<uint8_t> expected = wavSamples(dir / "show.wav");
    std::vector<uint8_t> recorded = decodedSound(video, dir / "sound.raw");
    EXPECT_EQ(expected.size(), size_t{2 * 48000 * 4});
    ASSERT_EQ(recorded.size(), expected.size());
    EXPECT_TRUE(recorded == expected) << "the recorded sound differs from the headless sound";
    bool silent = std::all_of(expected.begin(), expected.end(), [](uint8_t b) { return b == 0; });
    EXPECT_FALSE(silent) << "the first two seconds of the show should be heard";

    // Frame 70 (one second in) is the title, as the headless snapshot shows it, scaled to 4:3.
    RunResult snapshot = runSeventy("--headless --snapshot=1 --snapshot-prefix=" + quoted(dir / "title") + " --stop-after=1.1");
    ASSERT_EQ(snapshot.status, 0) << snapshot.out;
    ScreenImage title = decodedPicture(quoted(dir / "title-001.00.png"), "", 640, 480, dir / "title.raw");
    ASSERT_EQ(title.rgb.size(), size_t{640 * 480 * 3});
    std::vector<uint8_t> scaled;
    scalePicture(title, 960, 720, scaled);
    ScreenImage frame = decodedPicture(quoted(video), "-vf 'select=eq(n\\,70)'", 960, 720, dir / "frame.raw");
    ASSERT_EQ(frame.rgb.size(), scaled.size());
    double difference = 0;
    for (size_t i = 0; i < scaled.size(); ++i) difference += std::abs(int{frame.rgb[i]} - int{scaled[i]});
    EXPECT_LT(difference / static_cast<double>(scaled.size()), 3.0) << "the frame does not look like the title";
}

// The screen goes to ffmpeg at its own size, which changes from the title's 640x480 to the
// scenes' 320x200: every frame on both sides of the change is in the video, each looks like
// the headless snapshot of its moment enlarged to the video's size.
TEST(RecordVideo, TheTitleAndTheScenesBothAtTheVideosSize) {
    if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg or ffprobe is not installed";
    std::filesystem::path dir = freshFolder("record-sizes");
    std::filesystem::path video = dir / "both.mkv";
    // From the song's last order (7.68 s) the title shows for under 8 seconds, then the first
    // scene. The snapshot at S seconds shows the screen of frame 70 (S - 7.68) - 1 (from 0).
    RunResult recording = runSeventy("--record=" + quoted(video) + " --start=17 --stop-after=16.18");
    ASSERT_EQ(recording.status, 0) << recording.out;
    auto stream = probeStream(video, "v:0");
    EXPECT_EQ(stream["width"], "960");
    EXPECT_EQ(stream["height"], "720");
    EXPECT_EQ(stream["nb_read_frames"], "595");
    RunResult snapshots = runSeventy("--headless --from=7.68 --snapshot=9.68,15.68 --snapshot-prefix=" + quoted(dir / "at") +
                                     " --stop-after=15.78");
    ASSERT_EQ(snapshots.status, 0) << snapshots.out;
    struct Moment {
        std::string png;
        int frame, width, height;
    };
    for (const Moment& m : {Moment{"at-009.68.png", 139, 640, 480}, Moment{"at-015.68.png", 559, 320, 200}}) {
        ScreenImage shown = decodedPicture(quoted(dir / m.png), "", m.width, m.height, dir / "shown.raw");
        ASSERT_EQ(shown.rgb.size(), static_cast<size_t>(m.width * m.height * 3)) << m.png;
        std::vector<uint8_t> scaled;
        scalePicture(shown, 960, 720, scaled);
        ScreenImage frame = decodedPicture(quoted(video), "-vf 'select=eq(n\\," + std::to_string(m.frame) + ")'", 960, 720,
                                           dir / "frame.raw");
        ASSERT_EQ(frame.rgb.size(), scaled.size()) << m.png;
        double difference = 0;
        for (size_t i = 0; i < scaled.size(); ++i) difference += std::abs(int{frame.rgb[i]} - int{scaled[i]});
        EXPECT_LT(difference / static_cast<double>(scaled.size()), 3.0) << "frame " << m.frame << " is not " << m.png;
    }
}

// The pictures handed to ffmpeg are already at the video's size in 4:2:0 video levels, in the
// format ffmpeg is told: a stand-in ffmpeg keeps the picture stream and its arguments, and its
// pictures on both sides of the title's 640x480 and the scenes' 320x200 are the headless
// snapshots of the same moments through the scaler.
TEST(RecordVideo, FfmpegIsHandedEachPictureAtTheVideosSize) {
    if (!haveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed (it decodes the snapshots)";
    std::filesystem::path dir = freshFolder("record-stream");
    std::filesystem::create_directories(dir / "bin");
    {
        std::ofstream fake(dir / "bin" / "ffmpeg");
        // It writes the start of a Matroska file where it is told, as ffmpeg would.
        fake << "#!/bin/sh\necho \"$@\" > " << quoted(dir / "arguments.txt")
             << "\nfor out; do :; done\nprintf '\\032\\105\\337\\243' > \"$out\"\ncat <&3 >/dev/null &\ncat > "
             << quoted(dir / "pictures.yuv") << "\nwait\n";
    }
    std::filesystem::permissions(dir / "bin" / "ffmpeg", std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    RunResult recording = runSeventy("--record=" + quoted(dir / "show.mkv") + " --start=17 --stop-after=16.18",
                                     "env PATH=" + quoted(dir / "bin") + ":" + (path ? path : "/usr/bin:/bin"));
    ASSERT_EQ(recording.status, 0) << recording.out;
    std::vector<uint8_t> arguments = readFile(dir / "arguments.txt");
    EXPECT_NE(std::string(arguments.begin(), arguments.end()).find("-f rawvideo -pix_fmt yuv420p -video_size 960x720"),
              std::string::npos);

    const std::vector<uint8_t> stream = readFile(dir / "pictures.yuv");
    const size_t pictureBytes = videoPictureBytes(960, 720);
    ASSERT_EQ(stream.size(), 595 * pictureBytes);
    RunResult snapshots = runSeventy("--headless --from=7.68 --snapshot=9.68,15.68 --snapshot-prefix=" + quoted(dir / "at") +
                                     " --stop-after=15.78");
    ASSERT_EQ(snapshots.status, 0) << snapshots.out;
    struct Moment {
        std::string png;
        size_t frame;
        int width, height;
    };
    for (const Moment& m : {Moment{"at-009.68.png", 139, 640, 480}, Moment{"at-015.68.png", 559, 320, 200}}) {
        ScreenImage shown = decodedPicture(quoted(dir / m.png), "", m.width, m.height, dir / "shown.raw");
        ASSERT_EQ(shown.rgb.size(), static_cast<size_t>(m.width * m.height * 3)) << m.png;
        VideoBytes scaled;
        scaleToVideo(shown, 960, 720, scaled);
        const auto at = static_cast<std::ptrdiff_t>(m.frame * pictureBytes);
        EXPECT_TRUE(std::equal(scaled.begin(), scaled.end(), stream.begin() + at)) << "picture " << m.frame << " is not " << m.png;
    }
}

// A chosen size, small and large, in MP4.
TEST(RecordVideo, Mp4WithAChosenSizeFromAStartOrder) {
    if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg or ffprobe is not installed";
    std::filesystem::path dir = freshFolder("record-mp4");
    for (const char* size : {"640x480", "1920x1440"}) {
        std::filesystem::path video = dir / (std::string("tube-") + size + ".MP4");
        RunResult recording = runSeventy("--record=" + quoted(video) + " --record-size=" + size + " --start=7 --stop-after=70.12");
        ASSERT_EQ(recording.status, 0) << size << "\n" << recording.out;
        auto picture = probeStream(video, "v:0");
        EXPECT_EQ(picture["codec_name"], "h264") << size;
        EXPECT_EQ(picture["width"] + "x" + picture["height"], size);
        EXPECT_EQ(picture["nb_read_frames"], "70") << size;
        EXPECT_EQ(probeStream(video, "a:0")["codec_name"], "aac") << size;
    }
}

TEST(RecordVideo, GentleSoftensTheTunnelsInversion) {
    if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg or ffprobe is not installed";
    std::filesystem::path dir = freshFolder("record-gentle");
    // The tunnel opens with its palette inverted for a moment: the mean brightness jumps.
    auto largestJump = [&](const std::string& name, const std::string& options) {
        std::filesystem::path video = dir / (name + ".mkv");
        RunResult run = runSeventy("--record=" + quoted(video) + " --record-size=320x240 --start=14 --stop-after=123.38 " + options);
        EXPECT_EQ(run.status, 0) << run.out;
        // key=value lines: ffprobe 7 puts other lines before the values in its CSV output.
        RunResult stats = runCommand("ffprobe -v error -f lavfi 'movie=" + video.string() +
                                     ",signalstats' -show_entries frame_tags=lavfi.signalstats.YAVG -of default=noprint_wrappers=1");
        std::istringstream lines(stats.out);
        std::vector<double> brightness;
        const std::string key = "lavfi.signalstats.YAVG=";
        for (std::string line; std::getline(lines, line);)
            if (size_t at = line.find(key); at != std::string::npos) brightness.push_back(std::stod(line.substr(at + key.size())));
        EXPECT_EQ(brightness.size(), 35u) << stats.out;
        double jump = 0;
        for (size_t i = 1; i < brightness.size(); ++i) jump = std::max(jump, std::abs(brightness[i] - brightness[i - 1]));
        return jump;
    };
    EXPECT_GT(largestJump("plain", ""), 60.0) << "the show's flash";
    // A change of 255 per second of full-range RGB is about 3.2 per frame in video levels.
    EXPECT_LT(largestJump("gentle", "--gentle"), 4.0);
}

TEST(RecordVideo, FaultsAreNamedBeforeTheShowStarts) {
    std::filesystem::path dir = freshFolder("record-faults");
    struct Case {
        std::string arguments, prefix, message;
    };
    const Case cases[] = {
        {"--record=" + quoted(dir / "show.avi"), "", "must end in .mp4 or .mkv"},
        {"--record=" + quoted(dir / "missing" / "show.mp4"), "", "does not exist"},
        {"--record=" + quoted(dir / "show.mp4") + " --record-size=1000x720", "", "must be 4:3"},
        {"--record=" + quoted(dir / "show.mp4") + " --record-size=1920x1000", "", "or 16:9"},
        {"--record=" + quoted(dir / "show.mp4") + " --record-size=48x27", "", "16:9 with an even height"},
        {"--record=" + quoted(dir / "show.mp4"), "env PATH=" + quoted(dir / "nowhere"), "install the package \"ffmpeg\""},
    };
    for (const Case& c : cases) {
        RunResult run = runSeventy(c.arguments, c.prefix);
        EXPECT_EQ(run.status, 1) << c.arguments;
        EXPECT_NE(run.out.find(c.message), std::string::npos) << c.arguments << "\n" << run.out;
        EXPECT_EQ(run.out.find(hint), std::string::npos) << "the show must not start: " << c.arguments;
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir));
}

TEST(RecordVideo, AnFfmpegThatFailsEndsTheShowWithAMessage) {
    std::filesystem::path dir = freshFolder("record-broken");
    std::filesystem::create_directories(dir / "bin");
    {
        std::ofstream fake(dir / "bin" / "ffmpeg");
        fake << "#!/bin/sh\nexit 3\n";
    }
    std::filesystem::permissions(dir / "bin" / "ffmpeg", std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    RunResult run = runSeventy("--record=" + quoted(dir / "show.mkv"),
                         "env PATH=" + quoted(dir / "bin") + ":" + (path ? path : "/usr/bin:/bin"));
    // The show reports its own status 1, not the 3 that the script returned.
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find("cannot record " + (dir / "show.mkv").string()), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("ffmpeg"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find(hint), std::string::npos) << "no hint after a failed recording";
}
