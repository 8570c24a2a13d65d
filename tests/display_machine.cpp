// Tests of the emulated VGA and machine: DAC ports, presentation, the monitor picture, the
// keyboard port, the virtual clock and its timed events (stop, snapshots).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "machine/display.h"
#include "hosts/platform.h"
#include "captures/snapshot.h"

namespace {

class DisplayMachine : public ::testing::Test {
protected:
    Pc pc;
    Host host;
    void SetUp() override {
        PlatformOptions headless;
        headless.headless = true;
        platformStartup(pc, host, headless);
        installVbeBios(pc, standardVbeBios());
        resetKeyboard(pc);
    }
    void TearDown() override {
        setPresentHook(pc, nullptr);
        pc.timerCallback = nullptr;
        PlatformOptions headless;
        headless.headless = true;
        platformStartup(pc, host, headless);
        installVbeBios(pc, standardVbeBios());
        releaseKey(pc, 0x01);
    }
};

std::array<uint8_t, 3> dacEntry(const Pc& pc, int index) {
    const auto& dac = pc.display.dac;
    return {dac[static_cast<size_t>(3 * index)], dac[static_cast<size_t>(3 * index + 1)],
            dac[static_cast<size_t>(3 * index + 2)]};
}

TEST_F(DisplayMachine, DacTakesSixBitComponentsThroughItsPorts) {
    std::vector<uint8_t> palette(768);
    for (int i = 0; i < 768; ++i) palette[static_cast<size_t>(i)] = static_cast<uint8_t>(i % 61);
    setPalette(pc, palette.data(), 256);
    EXPECT_EQ(dacEntry(pc, 255), (std::array<uint8_t, 3>{palette[765], palette[766], palette[767]}));

    // A short write starts at entry 0 whatever the write index was, and leaves the rest alone.
    writePort(pc, 0x3C8, 100);
    const uint8_t grey[] = {1, 1, 1, 2, 2, 2};
    setPalette(pc, grey, 2);
    EXPECT_EQ(dacEntry(pc, 0), (std::array<uint8_t, 3>{1, 1, 1}));
    EXPECT_EQ(dacEntry(pc, 1), (std::array<uint8_t, 3>{2, 2, 2}));
    EXPECT_EQ(dacEntry(pc, 2), (std::array<uint8_t, 3>{palette[6], palette[7], palette[8]}));

    // Port level: the index selects an entry, data bytes go red, green, blue and move on; only
    // the low 6 bits are kept; after entry 255 the index wraps to 0.
    writePort(pc, 0x3C8, 255);
    for (int v : {0x3F, 0x40, 0xFF, 9, 8, 7}) writePort(pc, 0x3C9, static_cast<uint8_t>(v));
    EXPECT_EQ(dacEntry(pc, 255), (std::array<uint8_t, 3>{63, 0, 63}));
    EXPECT_EQ(dacEntry(pc, 0), (std::array<uint8_t, 3>{9, 8, 7}));

    // A changed colour must reach the window even when no frame follows (the title's fade).
    uint64_t changes = pc.screenChanges;
    const uint8_t same[] = {9, 8, 7};
    setPalette(pc, same, 1);
    EXPECT_EQ(pc.screenChanges, changes);
    const uint8_t darker[] = {9, 8, 6};
    setPalette(pc, darker, 1);
    EXPECT_GT(pc.screenChanges, changes);
}

TEST_F(DisplayMachine, HiColorFramesGoToTheFrameBufferOrAsGreyToVgaMemory) {
    int hookCalls = 0;
    static int* calls = nullptr;
    calls = &hookCalls;
    setPresentHook(pc, [](Pc&) { ++*calls; });

    std::vector<Rgb565> frame(framePixels, 0x1234);
    const Rgb565 samples[] = {0xFFFF, 0x0000, 0xF800, 0x07E0, 0x001F};
    const uint8_t greys[] = {62, 0, 20, 21, 20};
    for (int i = 0; i < 5; ++i) frame[static_cast<size_t>(1000 * i)] = samples[i];
    frame[framePixels - 1] = 0xFFFF;

    ASSERT_EQ(vbeDetect(pc), 0);
    ASSERT_EQ(vbeSetMode(pc, vbeFindMode(pc, 16, 320, 200)), 0);
    presentHiColorFrame(pc, frame.data(), false);
    const DisplayState& d = pc.display;
    EXPECT_EQ(std::memcmp(d.linearFrameBuffer.data(), frame.data(), 128000), 0);
    EXPECT_EQ(d.linearFrameBuffer[128000], 0) << "exactly 128000 bytes are copied";
    EXPECT_EQ(hookCalls, 1);

    vbeReleaseFrameBuffer(pc);
    setMode13h(pc);
    presentHiColorFrame(pc, frame.data(), true);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(d.vgaMemory[static_cast<size_t>(1000 * i)], greys[i]) << i;
    EXPECT_EQ(d.vgaMemory[framePixels - 1], 62);
    EXPECT_EQ(hookCalls, 2);

    std::vector<uint8_t> indexed(framePixels, 77);
    presentIndexedFrame(pc, indexed.data());
    EXPECT_EQ(d.vgaMemory[0], 77);
    EXPECT_EQ(d.vgaMemory[framePixels - 1], 77);
    EXPECT_EQ(hookCalls, 3);
}

TEST_F(DisplayMachine, MonitorShowsEachModeAsItsHardwareWould) {
    ScreenImage image;
    captureScreen(pc, image);
    EXPECT_EQ(image.width, 720);  // text mode after start-up: a black screen
    EXPECT_EQ(image.height, 400);

    // Mode 13h through the DAC: 6-bit components scaled by 255 / 63.
    setMode13h(pc);
    const uint8_t palette[] = {0, 0, 0, 63, 1, 32};
    setPalette(pc, palette, 2);
    std::vector<uint8_t> indexed(framePixels, 0);
    indexed[321] = 1;
    presentIndexedFrame(pc, indexed.data());
    captureScreen(pc, image);
    ASSERT_EQ(image.width, 320);
    ASSERT_EQ(image.height, 200);
    ASSERT_EQ(image.rgb.size(), 320u * 200u * 3u);
    EXPECT_EQ(image.rgb[3 * 321], 255);
    EXPECT_EQ(image.rgb[3 * 321 + 1], 4);
    EXPECT_EQ(image.rgb[3 * 321 + 2], 129);
    EXPECT_EQ(image.rgb[3 * 320], 0);

    // 320x200x16: Rgb565 with 5-bit red and blue, 6-bit green.
    ASSERT_EQ(vbeDetect(pc), 0);
    ASSERT_EQ(vbeSetMode(pc, vbeFindMode(pc, 16, 320, 200)), 0);
    std::vector<Rgb565> frame(framePixels, 0);
    frame[0] = 0xF800;
    frame[1] = 0x0841;
    frame[2] = 0x07E0;
    presentHiColorFrame(pc, frame.data(), false);
    captureScreen(pc, image);
    ASSERT_EQ(image.width, 320);
    EXPECT_EQ((std::vector<uint8_t>(image.rgb.begin(), image.rgb.begin() + 9)),
              (std::vector<uint8_t>{255, 0, 0, 8, 8, 8, 0, 255, 0}));

    // 640x480x8 through the DAC, from video memory.
    vbeReleaseFrameBuffer(pc);
    ASSERT_EQ(vbeSetMode(pc, vbeFindMode(pc, 8, 640, 480)), 0);
    std::vector<uint8_t> picture(307200, 0);
    picture[307199] = 1;
    copyToFrameBuffer(pc, picture.data(), 307200);
    captureScreen(pc, image);
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 480);
    EXPECT_EQ(image.rgb[3 * 307199], 255);
    EXPECT_EQ(image.rgb[3 * 307198], 0);
}

TEST_F(DisplayMachine, EveryScancodeStaysAtThePortUntilItIsRead) {
    EXPECT_FALSE(escapePressed(pc));
    pressKey(pc, 0x01);
    EXPECT_TRUE(escapePressed(pc));
    EXPECT_TRUE(escapePressed(pc)) << "the port keeps its value until the next key event";
    releaseKey(pc, 0x01);
    EXPECT_EQ(readPort(pc, 0x60), 0x81);
    EXPECT_FALSE(escapePressed(pc));
    // A tap inside one frame (press and release before the show reads the port) is seen as
    // its press, then its release.
    pressKey(pc, 0x01);
    releaseKey(pc, 0x01);
    EXPECT_TRUE(escapePressed(pc)) << "a short tap of Escape was lost";
    EXPECT_FALSE(escapePressed(pc));
    EXPECT_EQ(readPort(pc, 0x60), 0x81);
    // Escape, then Space and their releases, all before a read: each comes in its order.
    pressKey(pc, 0x01);
    pressKey(pc, 0x39);
    releaseKey(pc, 0x01);
    releaseKey(pc, 0x39);
    EXPECT_EQ(readPort(pc, 0x60), 0x01);
    EXPECT_EQ(readPort(pc, 0x60), 0x39);
    EXPECT_EQ(readPort(pc, 0x60), 0x81);
    EXPECT_EQ(readPort(pc, 0x60), 0xB9);
    EXPECT_EQ(readPort(pc, 0x60), 0xB9) << "the last one stays";
    // A key held down repeats its press: the repeats add nothing that must wait.
    for (int i = 0; i < 100; ++i) pressKey(pc, 0x1E);
    EXPECT_EQ(readPort(pc, 0x60), 0x1E);
    releaseKey(pc, 0x1E);
    EXPECT_EQ(readPort(pc, 0x60), 0x9E);
}

TEST_F(DisplayMachine, VirtualClockTicksSeventyTimesASecond) {
    static int ticks = 0;
    ticks = 0;
    pc.timerCallback = [](Pc&) { ++ticks; };
    EXPECT_EQ(machineTime(pc), 0.0);
    for (int i = 0; i < 70; ++i) advanceVirtualClock(pc);
    EXPECT_EQ(ticks, 70);
    EXPECT_DOUBLE_EQ(machineTime(pc), 1.0);
    // Headless, the clock stands at the start of a retrace: the wait returns at once.
    EXPECT_TRUE(readPort(pc, 0x3DA) & 0x08);
    waitForRetrace(pc);
    EXPECT_DOUBLE_EQ(machineTime(pc), 1.0);
    // The clock only moves with ticks, so headless runs repeat exactly.
    PlatformOptions options;
    options.headless = true;
    platformStartup(pc, host, options);
    EXPECT_EQ(machineTime(pc), 0.0);
}

TEST_F(DisplayMachine, StopAfterPressesEscapeWhenTheClockPassesIt) {
    PlatformOptions options;
    options.headless = true;
    options.stopAfterMs = 500;
    platformStartup(pc, host, options);
    for (int i = 0; i < 34; ++i) advanceVirtualClock(pc);  // 34 / 70 s < 0.5 s
    EXPECT_FALSE(escapePressed(pc));
    advanceVirtualClock(pc);  // 35 / 70 s = 0.5 s
    EXPECT_TRUE(escapePressed(pc));
    for (int i = 0; i < 10; ++i) advanceVirtualClock(pc);
    EXPECT_TRUE(escapePressed(pc)) << "the key stays pressed";
}

TEST_F(DisplayMachine, WithoutAWindowSystemTheVesaBiosIsNotFound) {
    // SDL's offscreen driver starts and even opens windows, but nothing can be seen.
    const char* previous = std::getenv("SDL_VIDEODRIVER");
    std::string saved = previous ? previous : "";
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    PlatformOptions windowed;
    windowed.fps = 0;
    platformStartup(pc, host, windowed);
    EXPECT_EQ(vbeDetect(pc), 0xFFFF);
    // The show then ends at its display check; presenting and polling still work windowless.
    setMode13h(pc);
    std::vector<uint8_t> frame(framePixels, 1);
    presentIndexedFrame(pc, frame.data());
    EXPECT_FALSE(escapePressed(pc));

    // A loop that only polls (the title, the still picture) waits instead of spinning: a
    // millisecond per poll at most, so a fifth of a second holds a few hundred polls, not millions.
    int polls = 0;
    for (double end = machineTime(pc) + 0.2; machineTime(pc) < end; ++polls) escapePressed(pc);
    EXPECT_LT(polls, 1000);
    EXPECT_GT(polls, 10);
    platformShutdown(pc);
    if (previous) {
        setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
    } else {
        unsetenv("SDL_VIDEODRIVER");
    }
}

TEST_F(DisplayMachine, SnapshotsWriteTheScreenAtTheirTimes) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("seventy_display_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    PlatformOptions options;
    options.headless = true;
    options.snapshotMs = {100, 200};
    options.snapshotPrefix = (dir / "shot").string();
    platformStartup(pc, host, options);
    setMode13h(pc);
    std::vector<uint8_t> frame(framePixels, 3);
    presentIndexedFrame(pc, frame.data());
    const fs::path first = dir / "shot-000.10.png", second = dir / "shot-000.20.png";
    for (int i = 0; i < 6; ++i) advanceVirtualClock(pc);
    EXPECT_FALSE(fs::exists(first)) << "6 / 70 s is before 0.1 s";
    advanceVirtualClock(pc);
    ASSERT_TRUE(fs::exists(first));
    // Once written, a snapshot is not written again.
    fs::remove(first);
    for (int i = 0; i < 14; ++i) advanceVirtualClock(pc);
    EXPECT_FALSE(fs::exists(first));
    ASSERT_TRUE(fs::exists(second));

    // A PNG of the native 320x200 size (width and height in the IHDR chunk).
    std::ifstream in(second, std::ios::binary);
    std::vector<unsigned char> head(24);
    in.read(reinterpret_cast<char*>(head.data()), 24);
    ASSERT_EQ(in.gcount(), 24);
    EXPECT_EQ(std::vector<unsigned char>(head.begin() + 1, head.begin() + 4),
              (std::vector<unsigned char>{'P', 'N', 'G'}));
    EXPECT_EQ((head[16] << 24) | (head[17] << 16) | (head[18] << 8) | head[19], 320);
    EXPECT_EQ((head[20] << 24) | (head[21] << 16) | (head[22] << 8) | head[23], 200);

    EXPECT_EQ(snapshotFileName("out/snap", 12500), "out/snap-012.50.png");
    EXPECT_EQ(snapshotFileName("out/snap", 12505), "out/snap-012.505.png") << "a third decimal where needed";
    EXPECT_EQ(snapshotFileName("out/snap", 1234567), "out/snap-1234.567.png");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(writeScreenPng(pc, (dir / "missing" / "x.png").string()));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("missing/x.png"), std::string::npos);
    fs::remove_all(dir);
}

}  // namespace
