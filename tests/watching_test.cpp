// Watching the show: key taps under Xvfb, signals ending runs and recordings, the presenter's
// rate, the window's size and the text screen in snapshots.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <thread>
#include <utility>

#include "machine/text_screen.h"
#include "machine/display.h"
#include "captures/recorder.h"
#include "hosts/viewer.h"
#include "program_run.h"

extern char** environ;

using namespace programrun;

namespace {

bool haveXvfbAndXdotool() { return haveProgram("xvfb-run") && haveProgram("xdotool"); }

// Runs a shell script on a virtual X server of the given screen size; its output (stdout and
// stderr) comes back.
RunResult runUnderXvfb(const std::filesystem::path& dir, const std::string& script, const std::string& screen) {
    const std::filesystem::path file = dir / "session.sh";
    std::ofstream(file) << "bin='" SEVENTY_BINARY "'; data='" SEVENTY_DATA_DIR "'\n"
                           "export SDL_AUDIODRIVER=dummy\n"
                           // Waits (up to 20 s) for the show's window and gives it the keyboard.
                           "window() { w=$(timeout 20 xdotool search --sync --onlyvisible --name '^seventy$' | head -1);"
                           " timeout 10 xdotool windowfocus --sync \"$w\"; }\n"
                        << script;
    return runCommand("timeout 300 xvfb-run -a -s '-screen 0 " + screen + "' sh " + quoted(file) + " 2>&1");
}

// Starts seventy with these arguments (the generated data folder, output to files in `dir`).
pid_t startSeventy(const std::vector<std::string>& arguments, const std::filesystem::path& dir) {
    std::vector<std::string> args = {SEVENTY_BINARY, "--data=" SEVENTY_DATA_DIR};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, (dir / "stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (dir / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // A child of a test runner may start with SIGINT ignored (a background job of a script):
    // the default disposition, as in a terminal.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGHUP);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    if (posix_spawn(&pid, SEVENTY_BINARY, &actions, &attributes, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return pid;
}

// Waits up to `seconds` for the process; its exit status, or -1 (then it is killed).
int waitFor(pid_t pid, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int raw = 0;
    while (waitpid(pid, &raw, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &raw, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

std::string readText(const std::filesystem::path& file) {
    std::vector<uint8_t> bytes = readFile(file);
    return {bytes.begin(), bytes.end()};
}

// Whether any process still has `text` in its command line (an ffmpeg left behind).
bool processWith(const std::string& text) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string line = readText(entry.path() / "cmdline");
        for (char& c : line)
            if (c == '\0') c = ' ';
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

}  // namespace

TEST(Watching, EveryEscapeTapEndsTheShowAPTapPausesAndTheWindowFitsTheDesktop) {
    if (!haveXvfbAndXdotool()) GTEST_SKIP() << "xvfb-run or xdotool is not installed";
    std::filesystem::path dir = freshFolder("watching-taps");
    // Ten taps of Escape (press and release at once, shorter than a frame) at random moments
    // of the tunnel, whose frames are paced (the window's events are handled while a frame
    // waits for its time): each must end the show within a few seconds.
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> milliseconds(100, 2000);
    std::ostringstream delays;
    for (int i = 0; i < 10; ++i) delays << milliseconds(random) / 1000.0 << ' ';
    std::string script =
        "first=1\n"
        "for d in " + delays.str() + "; do\n"
        "  \"$bin\" --data=\"$data\" --start=14 >/dev/null 2>&1 & p=$!\n"
        "  window\n"
        "  if [ $first = 1 ]; then xdotool getwindowgeometry \"$w\"; first=0; fi\n"
        "  sleep $d; xdotool key Escape\n"
        "  i=0; while kill -0 $p 2>/dev/null && [ $i -lt 50 ]; do sleep 0.1; i=$((i+1)); done\n"
        "  if kill -0 $p 2>/dev/null; then echo \"missed at $d s\"; kill -KILL $p; fi\n"
        "  wait $p; echo \"status $?\"\n"
        "done\n"
        // P pauses the tunnel: two F12 screenshots a second apart are equal, and after a second
        // tap of P the show moves again.
        "\"$bin\" --data=\"$data\" --start=14 --screenshot-dir='" + dir.string() + "' >/dev/null 2>&1 & p=$!\n"
        "window; sleep 1; xdotool key p; sleep 0.5; xdotool key F12; sleep 1; xdotool key F12\n"
        "xdotool key p; sleep 0.5; xdotool key F12; xdotool key Escape\n"
        "wait $p; echo \"pause run status $?\"\n";
    RunResult run = runUnderXvfb(dir, script, "2560x1600x24");
    EXPECT_EQ(run.out.find("missed"), std::string::npos) << "taps at " << delays.str() << "\n" << run.out;
    size_t ended = 0;
    for (size_t at = run.out.find("status 0\n"); at != std::string::npos; at = run.out.find("status 0\n", at + 1)) ++ended;
    EXPECT_EQ(ended, 11u) << run.out;
    // The largest whole multiple of 320x240 within 80% of 2560x1600: 5 times, 1600x1200.
    EXPECT_NE(run.out.find("Geometry: 1600x1200"), std::string::npos) << run.out;

    std::vector<uint8_t> paused = readFile(dir / "seventy-0001.png");
    ASSERT_FALSE(paused.empty()) << run.out;
    EXPECT_TRUE(readFile(dir / "seventy-0002.png") == paused) << "the P tap did not pause the show";
    std::vector<uint8_t> resumed = readFile(dir / "seventy-0003.png");
    EXPECT_FALSE(resumed.empty()) << "an F12 tap was lost";
    EXPECT_FALSE(resumed == paused) << "the second P tap did not resume the show";
}

TEST(Watching, ThePresenterLetsTheShowMakeSeventyFramesASecond) {
    if (!haveProgram("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
    std::filesystem::path dir = freshFolder("watching-rate");
    // The tunnel presents a frame at every tick; the window presents with vsync (the default).
    RunResult run = runUnderXvfb(dir, "\"$bin\" --data=\"$data\" --start=14 --stop-after=126.88 --frame-rates\n", "1024x768x24");
    const size_t at = run.out.find("frames made ");
    ASSERT_NE(at, std::string::npos) << run.out;
    const double made = std::atof(run.out.c_str() + at + std::strlen("frames made "));
    const size_t shownAt = run.out.find("shown ", at);
    ASSERT_NE(shownAt, std::string::npos) << run.out;
    const double shown = std::atof(run.out.c_str() + shownAt + std::strlen("shown "));
    EXPECT_GE(made, 66.0) << run.out;
    EXPECT_LE(made, 71.0) << run.out;
    EXPECT_GT(shown, 20.0) << run.out;
    EXPECT_LE(shown, made + 1.0) << "more shown than made: " << run.out;
    // Xvfb's only OpenGL is Mesa's software one: SDL's software renderer is used instead.
    EXPECT_NE(run.out.find("renderer software"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("per second in the scenes ("), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("in the title"), std::string::npos) << "a run without the title: " << run.out;
}

TEST(Watching, WithoutASoundDeviceTheShowSaysSoOnceAndPlays) {
    if (!haveProgram("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
    std::filesystem::path dir = freshFolder("watching-no-sound");
    // ALSA is asked for a card it cannot find: its own lines stay off the terminal.
    RunResult run = runUnderXvfb(dir, "SDL_AUDIODRIVER=alsa AUDIODEV=seventy-no-such-card \"$bin\" --data=\"$data\""
                                      " --start=14 --stop-after=123.88; echo \"status $?\"\n", "1024x768x24");
    EXPECT_NE(run.out.find("status 0\n"), std::string::npos) << run.out;
    const size_t said = run.out.find("seventy: playing without sound: ");
    ASSERT_NE(said, std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("playing without sound", said + 32), std::string::npos) << "said more than once: " << run.out;
    EXPECT_EQ(run.out.find("ALSA lib"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(" -s for manual sound config"), std::string::npos) << "the show played to its end: " << run.out;
}

TEST(Watching, TheWindowIsOfClassSeventyWithTheGeneratedIcon) {
    if (!haveXvfbAndXdotool() || !haveProgram("xprop")) GTEST_SKIP() << "xvfb-run, xdotool or xprop is not installed";
    std::filesystem::path dir = freshFolder("watching-class");
    // The program under another name, with the build's icons beside it as in the build tree.
    std::filesystem::create_directories(dir / "bin");
    std::filesystem::copy_file(SEVENTY_BINARY, dir / "bin" / "other-name");
    std::filesystem::copy(std::filesystem::path(SEVENTY_DATA_DIR) / "icons", dir / "bin" / "icons",
                          std::filesystem::copy_options::recursive);
    RunResult run = runUnderXvfb(dir, quoted(dir / "bin" / "other-name") +
                                          " --data=\"$data\" --start=14 --stop-after=126.88 >/dev/null 2>&1 & p=$!\n"
                                          "window; xprop -id \"$w\" WM_CLASS _NET_WM_ICON | head -c 200; echo; wait $p\n",
                                 "1024x768x24");
    EXPECT_NE(run.out.find("WM_CLASS(STRING) = \"seventy\", \"seventy\""), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Icon (48 x 48)"), std::string::npos) << run.out;
}

TEST(Watching, AltEnterTwiceWithoutAWindowManagerGivesTheWholePictureBack) {
    if (!haveXvfbAndXdotool() || !haveProgram("import") || !haveProgram("compare"))
        GTEST_SKIP() << "xvfb-run, xdotool or imagemagick is not installed";
    std::filesystem::path dir = freshFolder("watching-alt-enter");
    // Paused, the window's picture stands still: after full screen and back it is the same.
    const std::string a = quoted(dir / "before.png"), b = quoted(dir / "after.png");
    RunResult run = runUnderXvfb(dir,
                                 "\"$bin\" --data=\"$data\" --start=14 --scale=2 >/dev/null 2>&1 & p=$!\n"
                                 "window; sleep 4; xdotool key p; sleep 0.5; import -window \"$w\" " + a + "\n"
                                 "xdotool key alt+Return; sleep 1; xdotool key alt+Return; sleep 1\n"
                                 "import -window \"$w\" " + b + "\n"
                                 "echo \"differ $(compare -metric AE " + a + " " + b + " null: 2>&1)\"\n"
                                 "xdotool key Escape; wait $p\n",
                                 "1024x768x24");
    const size_t at = run.out.find("differ ");
    ASSERT_NE(at, std::string::npos) << run.out;
    const double differing = std::atof(run.out.c_str() + at + 7);
    EXPECT_LT(differing, 640 * 480 / 100) << "pixels of the 640x480 window changed: " << run.out;
}

TEST(Watching, FrameRatesTellTheTitleApartFromTheScenes) {
    if (!haveProgram("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
    std::filesystem::path dir = freshFolder("watching-title-rate");
    // Three seconds of the title, which makes no frames while it fades its palette: it is not
    // reported as a slow run of the scenes.
    RunResult run = runUnderXvfb(dir, "\"$bin\" --data=\"$data\" --stop-after=3 --frame-rates\n", "1024x768x24");
    EXPECT_NE(run.out.find("seventy: frames made 0.0 per second, shown "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("in the title (it makes no frames"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("in the scenes"), std::string::npos) << run.out;
}

TEST(Watching, SigintFinishesARecordingThatPlaysToWhereItStopped) {
    if (!haveProgram("ffmpeg") || !haveProgram("ffprobe")) GTEST_SKIP() << "ffmpeg or ffprobe is not installed";
    std::filesystem::path dir = freshFolder("watching-sigint-record");
    const std::filesystem::path video = dir / "interrupted.mp4";
    pid_t pid = startSeventy({"--record=" + video.string()}, dir);
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    kill(pid, SIGINT);
    EXPECT_EQ(waitFor(pid, 60), 130) << readText(dir / "stderr.txt");
    EXPECT_FALSE(processWith(video.string())) << "an ffmpeg was left behind";
    const std::string errors = readText(dir / "stderr.txt");
    EXPECT_NE(errors.find("recording stopped at "), std::string::npos) << errors;
    EXPECT_NE(readText(dir / "stdout.txt").find(" -s for manual sound config"), std::string::npos);
    RunResult probe = runCommand("ffprobe -v error -show_entries format=duration -of csv=p=0 " + quoted(video));
    const double seconds = std::atof(probe.out.c_str());
    EXPECT_GT(seconds, 0.5) << probe.out;
    // The duration is what the message says was recorded.
    const size_t frames = errors.find(" frames)");
    ASSERT_NE(frames, std::string::npos) << errors;
    const size_t open = errors.rfind('(', frames);
    const double recorded = std::atof(errors.c_str() + open + 1) / 70.0;
    EXPECT_NEAR(seconds, recorded, 0.2) << errors << probe.out;
}

TEST(Watching, SigtermAndSighupFinishTheHeaderOfAHeadlessWav) {
    for (const auto& [signo, status] : {std::pair{SIGTERM, 143}, std::pair{SIGHUP, 129}}) {
        std::filesystem::path dir = freshFolder("watching-signal-wav");
        const std::filesystem::path wav = dir / "sound.wav";
        pid_t pid = startSeventy({"--headless", "--record-audio=" + wav.string()}, dir);
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        kill(pid, signo);
        EXPECT_EQ(waitFor(pid, 60), status) << readText(dir / "stderr.txt");
        std::vector<uint8_t> bytes = readFile(wav);
        ASSERT_GT(bytes.size(), 44u + 48000u * 4u) << "more than a second of sound was rendered";
        EXPECT_EQ(le32(bytes, 4), bytes.size() - 8) << "RIFF size";
        EXPECT_EQ(le32(bytes, 40), bytes.size() - 44) << "data size";
        EXPECT_NE(readText(dir / "stdout.txt").find(" -s for manual sound config"), std::string::npos)
            << "the shutdown's hint line";
    }
}

TEST(Watching, EightBitTitleLinesAreOnTheTextScreenOfASnapshot) {
    std::filesystem::path dir = freshFolder("watching-text");
    RunResult run = runSeventy("--headless -m --snapshot=3 --snapshot-prefix=" + quoted(dir / "title") + " --stop-after=3.5");
    ASSERT_EQ(run.status, 0) << run.out;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, (dir / "title-003.00.png").c_str())) << run.out;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    ASSERT_EQ(image.width, 720u);
    ASSERT_EQ(image.height, 400u);
    // Lit pixels in text rows 0 and 1 (16 pixel rows each), across the lines' width; none below.
    auto litIn = [&](int top, int bottom, int left, int right) {
        int lit = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) lit += rgb[3 * (static_cast<size_t>(y) * 720 + static_cast<size_t>(x))] > 100;
        return lit;
    };
    EXPECT_GT(litIn(0, 16, 0, 360), 200) << "the first line";
    EXPECT_GT(litIn(0, 16, 360, 720), 20) << "the first line's end";
    EXPECT_GT(litIn(16, 32, 0, 360), 200) << "the second line";
    EXPECT_EQ(litIn(32, 400, 0, 720), 0) << "nothing else on the screen";
}

TEST(Watching, ScreenshotsGoToThePicturesFolder) {
    std::filesystem::path dir = freshFolder("watching-pictures");
    const std::filesystem::path userDirs = dir / "user-dirs.dirs";
    std::ofstream(userDirs) << "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                               "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    struct Case {
        std::string environment;
        std::filesystem::path file;
        std::string home, expected;
    };
    const Case cases[] = {
        {"/data/pics", userDirs, "/home/ada", "/data/pics/seventy"},         // the environment first
        {"", userDirs, "/home/ada", "/home/ada/Bilder/seventy"},             // then user-dirs.dirs
        {"", dir / "missing.dirs", "/home/ada", "/home/ada/Pictures/seventy"},  // then ~/Pictures
        {"", "", "", ""},                                                     // nothing: the caller's fallback
    };
    for (const Case& c : cases)
        EXPECT_EQ(picturesFolder(c.environment, c.file, c.home), c.expected) << c.environment << " " << c.file;
}

TEST(Watching, ConsoleFontsAreReadAtTheirCodePagePlaces) {
    std::filesystem::path dir = freshFolder("watching-fonts");
    // A PSF1 font of 256 glyphs whose Unicode table puts 'A' (glyph 5) and U+2588, the full block
    // (glyph 6), where code page 437 has them (41h and DBh); glyph i is filled with i.
    std::vector<uint8_t> psf1 = {0x36, 0x04, 0x02, 16};
    for (int g = 0; g < 256; ++g) psf1.insert(psf1.end(), 16, static_cast<uint8_t>(g));
    for (int g = 0; g < 256; ++g) {
        uint32_t unicode = g == 5 ? 'A' : g == 6 ? 0x2588 : 0xE000 + static_cast<uint32_t>(g);
        psf1.insert(psf1.end(), {static_cast<uint8_t>(unicode), static_cast<uint8_t>(unicode >> 8), 0xFF, 0xFF});
    }
    // The same as a gzip file (as in /usr/share/consolefonts) and cut short.
    gzFile packed = gzopen((dir / "font.psf.gz").c_str(), "wb");
    ASSERT_NE(packed, nullptr);
    gzwrite(packed, psf1.data(), static_cast<unsigned>(psf1.size()));
    gzclose(packed);
    std::ofstream(dir / "short.psf", std::ios::binary).write(reinterpret_cast<const char*>(psf1.data()), 1000);
    std::vector<uint8_t> tall = psf1;
    tall[3] = 14;  // an 8x14 font
    std::ofstream(dir / "tall.psf", std::ios::binary).write(reinterpret_cast<const char*>(tall.data()), static_cast<std::streamsize>(tall.size()));

    TextFont font;
    std::string error;
    ASSERT_TRUE(readPsfFont((dir / "font.psf.gz").string(), font, error)) << error;
    EXPECT_EQ(font.glyphs[0x41 * 16], 5);
    EXPECT_EQ(font.glyphs[0xDB * 16 + 15], 6);
    EXPECT_EQ(font.glyphs[0x42 * 16], 0) << "a character the table does not name stays blank";
    EXPECT_FALSE(readPsfFont((dir / "short.psf").string(), font, error));
    EXPECT_EQ(error, "cut short");
    EXPECT_FALSE(readPsfFont((dir / "tall.psf").string(), font, error));
    EXPECT_EQ(error, "not an 8x16 font");
    EXPECT_FALSE(readPsfFont((dir / "missing.psf").string(), font, error));

    // Drawn at 720x400: a full block at row 1, column 2 lights its 9x16 cell (the ninth column
    // repeats the eighth for line graphics), 'A' lights 8 columns of its cell, the rest is black.
    TextScreen screen;
    clearTextScreen(screen);
    writeTextScreen(screen, "\n  \xDB" "A");
    std::array<uint8_t, 256 * 16> glyphs{};
    std::fill(glyphs.begin() + 0xDB * 16, glyphs.begin() + 0xDC * 16, 0xFF);
    std::fill(glyphs.begin() + 0x41 * 16, glyphs.begin() + 0x42 * 16, 0xFF);
    ScreenImage image;
    drawTextScreen(screen.cells.data(), glyphs.data(), image);
    ASSERT_EQ(image.width, 720);
    ASSERT_EQ(image.height, 400);
    int lit = 0;
    for (size_t i = 0; i < image.rgb.size(); i += 3) lit += image.rgb[i] == 170;
    EXPECT_EQ(lit, 9 * 16 + 8 * 16);
    auto at = [&](int x, int y) { return image.rgb[3 * (static_cast<size_t>(y) * 720 + static_cast<size_t>(x))]; };
    EXPECT_EQ(at(18, 16), 170);
    EXPECT_EQ(at(26, 31), 170) << "the block's ninth column";
    EXPECT_EQ(at(27 + 8, 16), 0) << "a letter's ninth column is the background";
}

TEST(Watching, TheTimeLeftFollowsTheRecentRate) {
    // 10 s at 20 frames a second (an expensive scene), then 6 s at 200: 1400 frames of 10000
    // made, so 8600 left; at the recent 200 a second that is 43 s (the average, 87.5 a second,
    // would say 98 s).
    RecentRate rate;
    int64_t frames = 0;
    double left = -1;
    for (int step = 1; step <= 32; ++step) {
        const double seconds = step * 0.5;
        frames += seconds <= 10 ? 10 : 100;
        left = secondsLeft(rate, seconds, frames, 10000);
    }
    EXPECT_EQ(frames, 1400);
    EXPECT_NEAR(left, 43.0, 0.5);
    EXPECT_LE(rate.points.size(), 12u) << "only the last few seconds are kept";
    // At the start: the rate so far; nothing made yet: no estimate; past the end: nothing left.
    RecentRate fresh;
    EXPECT_NEAR(secondsLeft(fresh, 0.2, 14, 714), 10.0, 1e-9);
    RecentRate none;
    EXPECT_EQ(secondsLeft(none, 0.2, 0, 714), -1);
    EXPECT_EQ(secondsLeft(fresh, 10, 800, 714), 0);
}
