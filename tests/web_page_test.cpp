// The web page (build-web/site, written by `make web`) in headless Chromium: the frames of
// ?at=T hash as the native headless snapshots at the same moments, in normal and 8-bit mode, and
// ten seconds of the show played in real time make at least 60 frames a second with a clean console;
// a zipped pack played in the page gives the frames of the same pack played natively.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/sha256.h"
#include "driver/datacheck.h"
#include "looks/looks.h"
#include "music_builder.h"
#include "picture_files.h"
#include "program_run.h"
#include "zip_builder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace programrun;

const fs::path siteDir = fs::path(SEVENTY_SOURCE_DIR) / "build-web" / "site";

// Moments (virtual seconds) spread over every scene: the title plays orders 16 and 17 (up to
// 15.36 s), then each order position lasts 7.68 s.
const std::vector<double> showMoments = {1.0,  8.0,  14.0, 17.0,  20.0, 28.0,  31.0, 33.0,  36.0,
                                         38.2, 41.0, 46.0, 50.0,  56.0, 60.0,  62.5, 65.0,  68.0,
                                         74.0, 78.0, 82.0, 88.0,  92.0, 97.0,  104.0, 108.0, 110.0,
                                         115.0, 118.0, 122.0, 126.0, 130.0, 134.0, 136.0, 138.0};

std::string timeList(const std::vector<double>& times) {
    std::ostringstream out;
    for (size_t i = 0; i < times.size(); ++i) out << (i ? "," : "") << times[i];
    return out.str();
}

// SHA-256 of the native headless snapshots at `times` (in that order).
std::vector<std::string> nativeFrameHashes(const std::vector<double>& times, const std::string& mode) {
    std::string folderName = "web-native";
    for (char c : mode)
        if (std::isalnum(static_cast<unsigned char>(c))) folderName += c;  // a mode may name a folder
    fs::path dir = freshFolder(folderName);
    // The page packs the first console font of the system's folder: a font chosen by
    // SEVENTY_CONSOLE_FONT would give the native text screen other pixels.
    RunResult run = runSeventy("--headless --snapshot=" + timeList(times) + " --stop-after=" +
                                   std::to_string(times.back() + 0.1) + " --snapshot-prefix=" + quoted(dir / "s") + " " + mode,
                               "env -u SEVENTY_CONSOLE_FONT");
    EXPECT_EQ(run.status, 0) << run.out;
    std::vector<std::string> hashes;
    for (double t : times) {
        char name[32];
        std::snprintf(name, sizeof name, "s-%06.2f.png", t);
        std::vector<uint8_t> rgb = readPng(dir / name).rgb;
        EXPECT_FALSE(rgb.empty()) << "no native snapshot " << (dir / name);
        hashes.push_back(rgb.empty() ? "" : sha256Hex(rgb));
    }
    fs::remove_all(dir);
    return hashes;
}

// A port no one listens on now (the server binds it a moment later).
int freePort() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(s);
    return port;
}

bool portAnswers(int port) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    bool ok = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(s);
    return ok;
}

// Python's static file server on 127.0.0.1, ended (and waited for) when the record goes.
struct SiteServer {
    pid_t pid = -1;
    int port = 0;
    ~SiteServer() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
};

bool startServer(SiteServer& server) {
    server.port = freePort();
    std::string port = std::to_string(server.port), dir = siteDir.string();
    std::vector<std::string> words = {"python3", "-m", "http.server", port, "--bind", "127.0.0.1", "--directory", dir};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    int error = posix_spawnp(&server.pid, "python3", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        server.pid = -1;
        return false;
    }
    for (int i = 0; i < 100 && !portAnswers(server.port); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return portAnswers(server.port);
}

// Chromium's headless flags on this machine (no sandbox for root only).
std::string chromiumCommand() {
    std::string command = "timeout -k 5 300 chromium --headless --disable-gpu --no-first-run --mute-audio";
    if (geteuid() == 0) command += " --no-sandbox";
    return command;
}

// The page's document after the run of `query` (dumped once it has nothing left to do).
std::string pageDom(const SiteServer& server, const std::string& query, const std::string& flags = "") {
    std::string url = "http://127.0.0.1:" + std::to_string(server.port) + "/index.html?" + query;
    return runCommand(chromiumCommand() + flags + " --virtual-time-budget=600000 --dump-dom '" + url + "' 2>/dev/null").out;
}

// The page's title after the run of `query`.
std::string pageTitle(const SiteServer& server, const std::string& query, const std::string& flags = "") {
    RunResult run{pageDom(server, query, flags), 0};
    size_t open = run.out.find("<title>"), close = run.out.find("</title>");
    if (open == std::string::npos || close == std::string::npos || close < open) return "";
    return run.out.substr(open + 7, close - open - 7);
}

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

class WebPage : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(siteDir / "index.html") || !fs::exists(siteDir / "seventy.wasm"))
            GTEST_SKIP() << "no web page in " << siteDir << " (make web builds it)";
        if (!haveProgram("chromium")) GTEST_SKIP() << "chromium is not installed (scripts/install-deps.sh --web)";
        if (!haveProgram("python3")) GTEST_SKIP() << "python3 is not installed (scripts/install-deps.sh --web)";
        ASSERT_TRUE(startServer(server)) << "python3 -m http.server did not answer on 127.0.0.1";
    }
    SiteServer server;
};

// One page run for all the moments of a mode, then one with a single moment for the exact title.
// `mode` holds the program's options, `query` the page's parameters that stand for them.
void checkFrames(const SiteServer& server, const std::vector<double>& times, const std::string& mode,
                 const std::string& query) {
    std::vector<std::string> native = nativeFrameHashes(times, mode);
    std::string title = pageTitle(server, query + "at=" + timeList(times));
    std::vector<std::string> got = words(title);
    ASSERT_EQ(got.size(), times.size() + 2) << "title: " << title;
    EXPECT_EQ(got[0] + " " + got[1], "seventy frame");
    for (size_t i = 0; i < times.size(); ++i)
        EXPECT_EQ(got[i + 2], native[i]) << mode << " frame at " << times[i] << " s";

    const double single = times[times.size() / 2];
    EXPECT_EQ(pageTitle(server, query + "at=" + timeList({single})), "seventy frame " + native[times.size() / 2]);
}

TEST_F(WebPage, FramesHashAsNativeSnapshots) { checkFrames(server, showMoments, "", ""); }

// ?start=ORDER and ?gentle stand for --start and --gentle (the frames are the show's own: the
// softening of --gentle is for the window only). Order 8 begins at 76.8 s of the show; 96.81 s:
// the page's end of the run, 0.1 s after it, is no number of milliseconds in floating point,
// which the program refuses.
TEST_F(WebPage, StartOrderFramesHashAsNativeSnapshots) {
    checkFrames(server, {77.3, 79.8, 85.8, 96.81}, "--start=8", "start=8&gentle&");
}

// The 8-bit title shows its two lines on the text screen (the console font packed with the page)
// until 16 s: its moments are checked with the rest of the show.
TEST_F(WebPage, EightBitFramesHashAsNativeSnapshots) {
    std::vector<double> times = {0.1, 15.3};
    times.insert(times.end(), showMoments.begin(), showMoments.end());
    std::sort(times.begin(), times.end());
    checkFrames(server, times, "-m", "m&");
}

// ?look=L draws the picture as seen on the canvas at its size on the screen: the page's hash of it
// is that of the native snapshot drawn with the look at that size (the window's and the seen
// screenshot's pixels), for the scan lines and the CRT.
TEST_F(WebPage, SeenFramesAreTheNativeSnapshotWithItsLook) {
    fs::path dir = freshFolder("web-look");
    RunResult run = runSeventy("--no-config --headless --snapshot=40 --stop-after=40.1 --snapshot-prefix=" + quoted(dir / "s"));
    ASSERT_EQ(run.status, 0) << run.out;
    const ScreenImage native = readPng(dir / "s-040.00.png");
    ASSERT_EQ(native.rgb.size(), size_t{320 * 200 * 3});
    for (const char* look : {"scanlines", "crt"}) {
        // "seventy frame RAW seen WxH SEEN"
        // A 1280x960 view: the picture at 4 times its width, where the CRT look is drawn.
        const std::vector<std::string> got =
            words(pageTitle(server, std::string("look=") + look + "&at=40", " --window-size=1280,960"));
        ASSERT_EQ(got.size(), 6u) << look;
        EXPECT_EQ(got[2], sha256Hex(native.rgb)) << look;
        EXPECT_EQ(got[3], "seen");
        int width = 0, height = 0;
        ASSERT_EQ(std::sscanf(got[4].c_str(), "%dx%d", &width, &height), 2) << got[4];
        Look chosen = Look::sharp;
        ASSERT_TRUE(parseLook(look, chosen));
        LookCache cache;
        ScreenImage seen;
        drawLook(native, chosen, width, height, seen, cache);
        EXPECT_EQ(got[5], sha256Hex(seen.rgb)) << look << " at " << got[4];
        EXPECT_EQ(lookDrawn(chosen, 320, 200, width, height), chosen) << got[4];
    }
}

// A pack as the page gets it when dropped (?pack= stands for the drop in the frame runs): a zip of the sample
// pack's data folder plays with the native frames of that folder; a damaged one shows the lines
// of --check-data and plays nothing.
TEST_F(WebPage, ADroppedPackPlaysOrShowsItsCheck) {
    const fs::path dir = freshFolder("web-pack");
    RunResult built = runCommand("'" SEVENTY_PACK_BINARY "' build '" SEVENTY_SAMPLE_PACK "/pack.toml' " + quoted(dir) + " 2>&1");
    ASSERT_EQ(built.status, 0) << built.out;
    std::vector<ZipFile> good, bad;
    for (const DataFile& f : dataFiles()) {
        const std::vector<uint8_t> bytes = readFile(dir / "dati" / f.name);
        good.push_back({"mine/dati/" + std::string(f.name), std::string(bytes.begin(), bytes.end())});
    }
    bad.push_back({"dati/lick.raw", std::string(100, 'x')});
    bad.push_back({"dati/tunna.pal", std::string(768, 'c')});
    struct Served {
        fs::path path;
        ~Served() { fs::remove(path); }
    } goodZip{siteDir / ("pack-good-" + std::to_string(getpid()) + ".zip")}, badZip{siteDir / ("pack-bad-" + std::to_string(getpid()) + ".zip")};
    ASSERT_TRUE(writeTestFile(goodZip.path.string(), makeZip(good)));
    ASSERT_TRUE(writeTestFile(badZip.path.string(), makeZip(bad)));

    const std::vector<double> times = {32.0, 62.0};  // the bouncing ring, the still picture
    const std::vector<std::string> native = nativeFrameHashes(times, "--data=" + quoted(dir));
    EXPECT_EQ(pageTitle(server, "pack=" + goodZip.path.filename().string() + "&at=" + timeList(times)),
              "seventy frame " + native[0] + " " + native[1]);

    fs::create_directories(dir / "bad" / "dati");
    for (const ZipFile& f : bad)
        ASSERT_TRUE(writeTestFile((dir / "bad" / f.name).string(), std::vector<uint8_t>(f.data.begin(), f.data.end())));
    for (const DataFile& f : dataFiles())
        if (!fs::exists(dir / "bad" / "dati" / f.name)) fs::copy_file(fs::path(SEVENTY_DATA_DIR) / "dati" / f.name, dir / "bad" / "dati" / f.name);
    RunResult check = runCommand("'" SEVENTY_BINARY "' --check-data=" + quoted(dir / "bad") + " 2>&1");
    ASSERT_EQ(check.status, 1);
    const std::string first = check.out.substr(0, check.out.find('\n'));
    const std::string folder = (dir / "bad").string();
    EXPECT_EQ(pageTitle(server, "pack=" + badZip.path.filename().string() + "&at=1"),
              "seventy pack error: /pack" + first.substr(folder.size())) << check.out;

    // Dragged from the file manager: the pack's folder is ready to play; the damaged zip shows
    // its check.
    const std::string page = "http://127.0.0.1:" + std::to_string(server.port) + "/index.html";
    auto drop = [&](const fs::path& what) {
        return runCommand("timeout -k 5 180 python3 '" SEVENTY_SOURCE_DIR "/tests/web/drop_check.py' '" + page + "' " +
                          quoted(what) + " 2>&1");
    };
    RunResult folderDrop = drop(dir / "dati");
    EXPECT_NE(folderDrop.out.find("status The pack is ready."), std::string::npos) << folderDrop.out;
    RunResult zipDrop = drop(badZip.path);
    EXPECT_NE(zipDrop.out.find("status /pack" + first.substr(folder.size())), std::string::npos) << zipDrop.out;
}

// Before the show: with ?m the page shows the 8-bit title's text screen (as the native -m run
// at 0.1 s), without it the colour title; the data's load fills a progress bar, and the page's
// icon is the generated one.
TEST_F(WebPage, LandingPictureProgressBarAndIcon) {
    const std::string eightBit = nativeFrameHashes({0.1}, "-m")[0];
    for (const char* query : {"?m", ""}) {
        std::string url = "http://127.0.0.1:" + std::to_string(server.port) + "/index.html" + query;
        RunResult run = runCommand("python3 '" SEVENTY_SOURCE_DIR "/tests/web/play_check.py' '" + url + "' landing 2>&1");
        ASSERT_EQ(run.status, 0) << run.out;
        if (*query)
            EXPECT_NE(run.out.find("landing " + eightBit + " 720x400"), std::string::npos) << run.out;
        else
            EXPECT_NE(run.out.find(" 640x480"), std::string::npos) << "the colour title: " << run.out;
        const size_t loaded = run.out.find("loaded ");
        ASSERT_NE(loaded, std::string::npos) << run.out;
        double value = 0, max = 0;
        std::istringstream(run.out.substr(loaded + 7)) >> value >> max;
        EXPECT_EQ(max, static_cast<double>(fs::file_size(siteDir / "seventy.data")))
            << "the progress bar's total is the data's size: " << run.out;
        EXPECT_EQ(value, max) << run.out;
        EXPECT_NE(run.out.find("icon 200 png"), std::string::npos) << run.out;
    }
}

// &view= stands for --view: the views drawn over the page's snapshots are the native ones (the
// floor's grid, the tube's texture, fettu's wireframe and depth, the palette and the music).
TEST_F(WebPage, ViewFramesHashAsNativeSnapshots) {
    checkFrames(server, {30.0, 45.0, 62.0, 90.0}, "--view=palette,grid,wireframe,depth,texture,music",
                "view=palette,grid,wireframe,depth,texture,music&");
}

// From order 0 (the cube): the title before it makes no frames, it only pulses its palette.
TEST_F(WebPage, PlaysTenSecondsInRealTime) {
    std::string url = "http://127.0.0.1:" + std::to_string(server.port) + "/index.html?autoplay&start=0";
    RunResult run = runCommand("python3 '" SEVENTY_SOURCE_DIR "/tests/web/play_check.py' '" + url + "' 10 2>&1");
    ASSERT_EQ(run.status, 0) << run.out;
    // Lines "fps N", "console-errors N" and the errors themselves.
    std::map<std::string, std::string> figures;
    for (std::istringstream in(run.out); in;) {
        std::string key, value;
        in >> key >> value;
        if (!key.empty()) figures[key] = value;
        in.ignore(1 << 20, '\n');
    }
    ASSERT_TRUE(figures.count("fps")) << run.out;
    EXPECT_GE(std::stod(figures["fps"]), 60.0) << run.out;
    EXPECT_EQ(figures["console-errors"], "0") << run.out;
    // After Escape the page says what it offers (not the DOS hint line); played again it makes
    // frames again.
    EXPECT_NE(run.out.find("closing-line The show has ended. Play it again, or open this page with ?m"),
              std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("manual sound config"), std::string::npos) << run.out;
    ASSERT_TRUE(figures.count("again-frames")) << run.out;
    EXPECT_GE(std::stoi(figures["again-frames"]), 60) << run.out;
    std::printf("%s", run.out.c_str());
}

// A touch-only visitor: the on-screen buttons, tapped with touch events, pause (no frames made)
// and resume, mute, switch views on and off, and stop the show; each is at least 44 pixels high.
TEST_F(WebPage, ButtonsWorkByTouch) {
    std::string url = "http://127.0.0.1:" + std::to_string(server.port) + "/index.html?autoplay&start=0";
    RunResult run = runCommand("python3 '" SEVENTY_SOURCE_DIR "/tests/web/buttons_check.py' '" + url + "' 2>&1");
    ASSERT_EQ(run.status, 0) << run.out;
    for (const char* line : {"paused 1 frames-while-paused 0\n", "pause-label Play\n", "muted 1\n", "views-after-wireframe 4\n",
                             "views-after-palette 5\n", "views-after-off 0\n", "ended 1\n", "console-errors 0\n"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << run.out;
    const size_t resumed = run.out.find("resumed 1 frames-after ");
    ASSERT_NE(resumed, std::string::npos) << run.out;
    EXPECT_GT(std::stoi(run.out.substr(resumed + 23)), 10) << run.out;
    const size_t size = run.out.find("button-size ");
    ASSERT_NE(size, std::string::npos) << run.out;
    EXPECT_GE(std::stoi(run.out.substr(run.out.find('x', size) + 1)), 44) << run.out;
}

}  // namespace

// The page's parameters are read by the program's own option parser, and its message is shown as
// soon as the page has loaded: in the title of a frame run, on the page before any Play.
TEST_F(WebPage, ParametersAreReadAsTheProgramReadsItsOptions) {
    const std::string times = "option --snapshot: must be a list of times in seconds from 0 to 1000000";
    const std::pair<std::string, std::string> frameRuns[] = {
        {"at=", "option --snapshot: needs a value"}, {"at=1,,2", times}, {"at=0x10", times}, {"start=999&at=1", "option --start"}};
    for (const auto& [query, message] : frameRuns)
        EXPECT_EQ(pageTitle(server, query).rfind("seventy frame error: " + message, 0), 0u) << query << ": " << pageTitle(server, query);
    for (const std::string query : {"start=999", "start=-5"}) {
        const std::string dom = pageDom(server, query);
        EXPECT_NE(dom.find("seventy: option --start: must be an order position from 0 to 255"), std::string::npos) << query;
    }
}
