// The emulated display hardware (VGA mode 13h, the 6-bit DAC, the VESA BIOS, the linear frame
// buffer, the retrace and the keyboard port) and the operations the scenes call on it.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "base/pixels.h"
#include "base/zeroed.h"
#include "machine/host.h"
#include "machine/text_screen.h"

enum class VideoMode { text, mode13h, vbe };

// A VESA BIOS as plain data: the controller block, the mode list and each mode's information.
struct VbeModeEntry {
    uint16_t number;
    uint16_t width, height;
    uint8_t bitsPerPixel;
    uint32_t physicalAddress;
};
struct VbeBios {
    bool present = true;                     // AX answers 004Fh to 4F00h
    std::array<uint8_t, 512> controllerBlock{};  // signature, mode-list pointer, memory size
    std::vector<uint8_t> conventionalMemory;  // real-mode memory the mode-list pointer points into
    std::vector<VbeModeEntry> modes;          // answers to 4F01h
    bool mappingFails = false;                // DPMI 0800h refuses
};

// The machine's display state, readable by the window, the recorder and the tests.
struct DisplayState {
    VideoMode mode = VideoMode::text;
    uint16_t vbeMode = 0xFFFF;   // current VBE mode number when mode is vbe
    int width = 80, height = 25, bitsPerPixel = 0;
    std::array<uint8_t, 64000> vgaMemory{};  // mode 13h display memory at 0xA0000
    std::array<uint8_t, 768> dac{};          // 256 entries of 6-bit red, green, blue
    TextScreen text;                         // the 80x25 text memory and its cursor
    int dacWriteIndex = 0;
    std::vector<uint8_t, ZeroedAllocator<uint8_t>> linearFrameBuffer;  // video memory behind the linear frame buffer
    bool frameBufferMapped = false;
    uint8_t keyboardPort = 0;  // last scancode at port 60h
    // Key events that came while the port held one not yet read, oldest first: each waits for
    // the read of the one before it (a tap is seen as its press, then its release).
    bool keyUnread = false;
    std::vector<uint8_t> keyQueue;
    uint64_t presentCount = 0;
    uint64_t paletteWrites = 0;
};

struct Host;

// The 70 Hz counter: a timer thread may add to it while the show reads it; a copy takes its value.
struct TickCount {
    std::atomic<uint32_t> value{0};
    TickCount() = default;
    TickCount(const TickCount& other) : value(other.value.load()) {}
    TickCount& operator=(const TickCount& other) {
        value.store(other.value.load());
        return *this;
    }
};

// The emulated PC as one value: its display hardware and BIOS, the keyboard port, its clock and
// the 70 Hz timer. A copy is the same machine at the same moment (its host link aside).
struct Pc {
    DisplayState display;
    VbeBios bios;
    bool displayAvailable = true;
    std::array<uint8_t, 8192> transferBuffer{};  // 512 paragraphs of conventional memory
    std::array<uint8_t, 512> vbeInfoBlock{};     // the copies vbeDetect and vbeGetModeInfo fill
    std::array<uint8_t, 256> modeInfoBlock{};
    uint64_t screenChanges = 0;  // bumped by every write that changes what the monitor shows
    // Video memory from this byte on is zero, unless its address was handed out: then any of it
    // may have been written.
    size_t videoMemoryUsed = 0;
    bool videoMemoryHandedOut = false;
    uint64_t ticks = 0;          // the virtual clock: ticks of 1/70 s since the machine started
    TickCount tickCounter;       // the show's 70 Hz counter (the timer adds 1, the show clears it)
    void (*timerCallback)(Pc&) = nullptr;  // what the timer runs each tick (onTimerTick)
    MusicStatus musicStatus;     // the music's status as the show last polled it
    Host* host = nullptr;        // what runs the machine: its clock, waits and outputs
    Pc();
};

// The tick counter, read and cleared with single 32-bit accesses (a timer thread may add to it).
uint32_t loadTickCounter(const Pc& pc);
void storeTickCounter(Pc& pc, uint32_t value);
void onTimerTick(Pc& pc);

// A realistic BIOS: 640x400x8, 640x480x8, 320x200x15, 320x200x16, 640x480x16, 0xFFFF.
VbeBios standardVbeBios();
// Replaces the machine's BIOS (tests build their own); resets the display to text mode.
void installVbeBios(Pc& pc, const VbeBios& bios);

uint16_t vbeDetect(Pc& pc);
uint16_t vbeGetModeInfo(Pc& pc, uint16_t mode);
uint16_t vbeFindMode(Pc& pc, int bitsPerPixel, int width, int height);
uint16_t vbeSetMode(Pc& pc, uint16_t mode);
void vbeReleaseFrameBuffer(Pc& pc);
// The mapped linear frame buffer; nullptr while none is mapped.
uint8_t* frameBufferAddress(Pc& pc);

void setMode13h(Pc& pc);
// Mode 3 (80x25 text); the BIOS clears the text screen.
void setTextMode(Pc& pc);
// Console output while in any mode: written at the cursor of the text screen.
void writeConsoleText(Pc& pc, const char* text);
// Writes `count` entries (red, green, blue, 0..63) from index 0 through ports 3C8h and 3C9h.
void setPalette(Pc& pc, const uint8_t* entries, int count);
void waitForRetrace(Pc& pc);
bool escapePressed(Pc& pc);

void presentHiColorFrame(Pc& pc, const Rgb565* frame, bool eightBitOnly);
void presentIndexedFrame(Pc& pc, const uint8_t* frame);
// Copies 64000 bytes to the mode 13h display memory (the still picture's one-time copy).
void copyToVgaMemory(Pc& pc, const uint8_t* pixels);
// Copies bytes to the linear frame buffer (the title picture's one-time copy); dropped while no
// frame buffer is mapped, cut at the end of video memory.
void copyToFrameBuffer(Pc& pc, const uint8_t* bytes, int count);

// Keyboard events as the emulated port sees them (the window and --stop-after use these). Each
// scancode stays at the port until the port has been read once after it, so a tap shorter than
// a frame still reaches the show's Escape test.
void pressKey(Pc& pc, uint8_t scancode);
void releaseKey(Pc& pc, uint8_t scancode);
// No key at the port and none waiting (a machine just started).
void resetKeyboard(Pc& pc);

// The I/O ports the show programs: 3C8h/3C9h (DAC write index and data), 3DAh (input status,
// bit 3 = vertical retrace) and 60h (keyboard data). Other ports read 0xFF and ignore writes.
void writePort(Pc& pc, uint16_t port, uint8_t value);
uint8_t readPort(Pc& pc, uint16_t port);

// The picture the monitor shows now, at the mode's native size, 3 bytes (red, green, blue) per
// pixel: mode 13h and 8-bit VBE modes through the DAC (6-bit components scaled by 255 / 63),
// hi-colour modes from video memory; text mode as the 80x25 text screen drawn at 720x400 with the
// 8x16 console font.
struct ScreenImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};
void captureScreen(const Pc& pc, ScreenImage& image);
