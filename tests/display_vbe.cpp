// Tests of the virtual VESA BIOS operations: detection, mode lookup, mode set and the frame buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "machine/display.h"

namespace {

void putLe16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
uint16_t getLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// A BIOS with the given mode list (written as is, no terminator added) at `listAddress`.
VbeBios makeBios(const std::vector<uint16_t>& list, std::vector<VbeModeEntry> modes, uint32_t listAddress = 0x2000,
                 size_t memoryBytes = 0x10000, uint32_t videoMemoryUnits = 2) {
    VbeBios bios;
    uint8_t* c = bios.controllerBlock.data();
    std::memcpy(c, "VESA", 4);
    putLe16(c + 4, 0x0200);
    putLe16(c + 14, listAddress & 15u);
    putLe16(c + 16, listAddress >> 4);
    putLe16(c + 18, videoMemoryUnits);
    bios.conventionalMemory.assign(memoryBytes, 0);
    for (size_t i = 0; i < list.size(); ++i) putLe16(bios.conventionalMemory.data() + listAddress + 2 * i, list[i]);
    bios.modes = std::move(modes);
    return bios;
}

class DisplayVbe : public ::testing::Test {
protected:
    Pc pc;
    void TearDown() override {
        pc.displayAvailable = true;
        installVbeBios(pc, standardVbeBios());
    }
};

TEST_F(DisplayVbe, StandardBiosOffersTheShowsModes) {
    installVbeBios(pc, standardVbeBios());
    ASSERT_EQ(vbeDetect(pc), 0);
    EXPECT_EQ(std::memcmp(pc.vbeInfoBlock.data(), "VESA", 4), 0);
    // 320x200x15 comes first in the list and must not satisfy the 16-bit request.
    EXPECT_EQ(vbeFindMode(pc, 16, 320, 200), 0x10E);
    EXPECT_EQ(vbeFindMode(pc, 8, 640, 480), 0x101);
    EXPECT_EQ(vbeFindMode(pc, 8, 640, 400), 0x100);
    EXPECT_EQ(vbeFindMode(pc, 15, 320, 200), 0x10D);
    EXPECT_EQ(vbeFindMode(pc, 8, 320, 200), 0xFFFF);
    EXPECT_EQ(vbeFindMode(pc, 32, 640, 480), 0xFFFF);

    ASSERT_EQ(vbeGetModeInfo(pc, 0x111), 0);
    EXPECT_EQ(getLe16(pc.modeInfoBlock.data() + 18), 640);
    EXPECT_EQ(getLe16(pc.modeInfoBlock.data() + 20), 480);
    EXPECT_EQ(pc.modeInfoBlock[25], 16);
    EXPECT_NE(pc.modeInfoBlock[40] | pc.modeInfoBlock[41] | pc.modeInfoBlock[42] | pc.modeInfoBlock[43], 0);
    EXPECT_EQ(vbeGetModeInfo(pc, 0x105), 0xFFFF);
}

TEST_F(DisplayVbe, DetectFailsWithoutAVesaController) {
    VbeBios wrongSignature = standardVbeBios();
    std::memcpy(wrongSignature.controllerBlock.data(), "VBE2", 4);  // the BIOS answers 004Fh regardless
    VbeBios absent = standardVbeBios();
    absent.present = false;
    pc.vbeInfoBlock.fill(0x5A);
    for (const VbeBios& bios : {wrongSignature, absent}) {
        installVbeBios(pc, bios);
        EXPECT_EQ(vbeDetect(pc), 0xFFFF);
        EXPECT_EQ(pc.vbeInfoBlock[0], 0x5A) << "a failed detection must not fill the info block";
    }
    installVbeBios(pc, standardVbeBios());
    pc.displayAvailable = false;
    EXPECT_EQ(vbeDetect(pc), 0xFFFF);
    pc.displayAvailable = true;
    EXPECT_EQ(vbeDetect(pc), 0);
}

TEST_F(DisplayVbe, FindModeWalksTheListInOrder) {
    const std::vector<VbeModeEntry> modes = {{0x110, 320, 200, 16, 0xE0000000u},
                                             {0x120, 320, 200, 16, 0xE0000000u},
                                             {0x130, 320, 200, 15, 0xE0000000u},
                                             {0x140, 200, 320, 16, 0xE0000000u}};
    struct Case {
        const char* name;
        std::vector<uint16_t> list;
        uint16_t expected;
    };
    const Case cases[] = {
        {"two matches: the first in list order wins", {0x120, 0x110, 0xFFFF}, 0x120},
        {"a 15-bit mode does not satisfy 16 bits", {0x130, 0xFFFF}, 0xFFFF},
        {"width and height are not interchangeable", {0x140, 0xFFFF}, 0xFFFF},
        {"an empty list", {0xFFFF, 0x110}, 0xFFFF},
        {"modes the BIOS does not know simply do not match", {0x555, 0x130, 0x110, 0xFFFF}, 0x110},
        {"nothing after the terminator is taken", {0x130, 0xFFFF, 0x110, 0xFFFF}, 0xFFFF},
    };
    for (const Case& c : cases) {
        installVbeBios(pc, makeBios(c.list, modes));
        ASSERT_EQ(vbeDetect(pc), 0);
        EXPECT_EQ(vbeFindMode(pc, 16, 320, 200), c.expected) << c.name;
    }

    // An empty list makes no mode query at all, even for a BIOS that would answer for 0xFFFF.
    std::vector<VbeModeEntry> withTerminatorMode = modes;
    withTerminatorMode.push_back({0xFFFF, 320, 200, 16, 0xE0000000u});
    installVbeBios(pc, makeBios({0xFFFF, 0x110, 0xFFFF}, withTerminatorMode));
    ASSERT_EQ(vbeDetect(pc), 0);
    pc.modeInfoBlock.fill(0x5A);
    EXPECT_EQ(vbeFindMode(pc, 16, 320, 200), 0xFFFF);
    EXPECT_EQ(pc.modeInfoBlock[18], 0x5A) << "no 4F01h query may be made";
}

TEST_F(DisplayVbe, FindModeStopsAtTheEndOfThe256EntryCopy) {
    const std::vector<VbeModeEntry> modes = {{0x10D, 320, 200, 15, 0xE0000000u}, {0x10E, 320, 200, 16, 0xE0000000u}};
    // 255 non-matching entries, then the match as entry 255: still inside the copy.
    std::vector<uint16_t> list(255, 0x10D);
    list.push_back(0x10E);
    installVbeBios(pc, makeBios(list, modes));
    ASSERT_EQ(vbeDetect(pc), 0);
    EXPECT_EQ(vbeFindMode(pc, 16, 320, 200), 0x10E);

    // 256 non-matching entries and no terminator: the match right after the copy is not seen.
    list.assign(256, 0x10D);
    list.push_back(0x10E);
    list.push_back(0xFFFF);
    installVbeBios(pc, makeBios(list, modes));
    ASSERT_EQ(vbeDetect(pc), 0);
    EXPECT_EQ(vbeFindMode(pc, 16, 320, 200), 0xFFFF);

    // A list that runs into the end of memory ends there, after the entries that exist.
    installVbeBios(pc, makeBios({0x10D, 0x10E}, modes, 0x0FFC, 0x1000));
    ASSERT_EQ(vbeDetect(pc), 0);
    EXPECT_EQ(vbeFindMode(pc, 16, 320, 200), 0x10E);
    EXPECT_EQ(vbeFindMode(pc, 8, 640, 480), 0xFFFF);
    // A pointer beyond the end of memory gives an empty list.
    installVbeBios(pc, makeBios({}, modes, 0x0FFC, 0x1000));
    putLe16(pc.vbeInfoBlock.data() + 16, 0xF000);
    EXPECT_EQ(vbeFindMode(pc, 16, 320, 200), 0xFFFF);
}

TEST_F(DisplayVbe, SetModeMapsTheWholeVideoMemory) {
    const std::vector<VbeModeEntry> modes = {{0x10E, 320, 200, 16, 0xE0000000u}, {0x101, 640, 480, 8, 0xE0000000u}};
    installVbeBios(pc, makeBios({0x10E, 0x101, 0xFFFF}, modes, 0x2000, 0x10000, 5));
    ASSERT_EQ(vbeDetect(pc), 0);
    EXPECT_EQ(frameBufferAddress(pc), nullptr);

    ASSERT_EQ(vbeSetMode(pc, 0x101), 0);
    const DisplayState& d = pc.display;
    EXPECT_EQ(d.mode, VideoMode::vbe);
    EXPECT_EQ(d.vbeMode, 0x101);
    EXPECT_EQ(d.width, 640);
    EXPECT_EQ(d.height, 480);
    EXPECT_EQ(d.bitsPerPixel, 8);
    ASSERT_NE(frameBufferAddress(pc), nullptr);
    ASSERT_EQ(d.linearFrameBuffer.size(), 5u * 65536u);
    std::vector<uint8_t> picture(307200, 7);
    copyToFrameBuffer(pc, picture.data(), 307200);
    EXPECT_EQ(d.linearFrameBuffer[307199], 7);
    EXPECT_EQ(d.linearFrameBuffer[307200], 0);

    // A mode set clears video memory; an unknown mode changes nothing.
    ASSERT_EQ(vbeSetMode(pc, 0x10E), 0);
    EXPECT_EQ(d.linearFrameBuffer[0], 0);
    EXPECT_EQ(vbeSetMode(pc, 0x555), 0xFFFF);
    EXPECT_EQ(d.vbeMode, 0x10E);

    // After the release, copies to the frame buffer are dropped.
    vbeReleaseFrameBuffer(pc);
    EXPECT_EQ(frameBufferAddress(pc), nullptr);
    copyToFrameBuffer(pc, picture.data(), 307200);
    EXPECT_EQ(d.linearFrameBuffer[0], 0);
}

TEST_F(DisplayVbe, SetModeClearsWhatCopiesAndTheHandedOutAddressWrote) {
    const std::vector<VbeModeEntry> modes = {{0x10E, 320, 200, 16, 0xE0000000u}, {0x101, 640, 480, 8, 0xE0000000u}};
    installVbeBios(pc, makeBios({0x10E, 0x101, 0xFFFF}, modes, 0x2000, 0x10000, 5));
    ASSERT_EQ(vbeDetect(pc), 0);
    const DisplayState& d = pc.display;
    auto allZero = [&d] { return std::all_of(d.linearFrameBuffer.begin(), d.linearFrameBuffer.end(), [](uint8_t b) { return b == 0; }); };
    ASSERT_EQ(vbeSetMode(pc, 0x101), 0);
    EXPECT_TRUE(allZero());
    // Copies of different lengths: the longest counts.
    std::vector<uint8_t> picture(5 * 65536, 7);
    copyToFrameBuffer(pc, picture.data(), 307200);
    copyToFrameBuffer(pc, picture.data(), 1000);
    ASSERT_EQ(vbeSetMode(pc, 0x10E), 0);
    EXPECT_TRUE(allZero());
    copyToFrameBuffer(pc, picture.data(), static_cast<int>(picture.size()));  // the whole memory
    ASSERT_EQ(vbeSetMode(pc, 0x101), 0);
    EXPECT_TRUE(allZero());
    // Writes through the address, anywhere in video memory and also after a mode set.
    uint8_t* memory = frameBufferAddress(pc);
    ASSERT_NE(memory, nullptr);
    memory[5 * 65536 - 1] = 3;
    ASSERT_EQ(vbeSetMode(pc, 0x10E), 0);
    EXPECT_TRUE(allZero());
    memory[200000] = 4;
    ASSERT_EQ(vbeSetMode(pc, 0x101), 0);
    EXPECT_TRUE(allZero());
}

TEST_F(DisplayVbe, FailedMappingLeavesTheFrameBufferUnmapped) {
    VbeBios bios = standardVbeBios();
    bios.mappingFails = true;
    installVbeBios(pc, bios);
    ASSERT_EQ(vbeDetect(pc), 0);
    EXPECT_EQ(vbeSetMode(pc, 0x10E), 0xFFFF);
    EXPECT_EQ(pc.display.mode, VideoMode::vbe) << "the BIOS did set the mode";
    EXPECT_EQ(frameBufferAddress(pc), nullptr);
    std::vector<Rgb565> frame(framePixels, 0xFFFF);
    presentHiColorFrame(pc, frame.data(), false);  // must not write anywhere
    EXPECT_EQ(pc.display.linearFrameBuffer[0], 0);
}

TEST_F(DisplayVbe, CopiesAreCutAtTheEndOfVideoMemory) {
    installVbeBios(pc, makeBios({0x101, 0xFFFF}, {{0x101, 640, 480, 8, 0xE0000000u}}, 0x2000, 0x10000, 1));
    ASSERT_EQ(vbeDetect(pc), 0);
    ASSERT_EQ(vbeSetMode(pc, 0x101), 0);
    std::vector<uint8_t> picture(307200, 9);
    copyToFrameBuffer(pc, picture.data(), 307200);  // 64 KB of video memory: the rest is cut off
    ASSERT_EQ(pc.display.linearFrameBuffer.size(), 65536u);
    EXPECT_EQ(pc.display.linearFrameBuffer[65535], 9);
}

}  // namespace
