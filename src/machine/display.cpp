// The emulated display hardware: VGA memory and DAC, the VESA BIOS and its linear frame buffer,
// the retrace, the keyboard port, and the presentation of finished frames.
#include "machine/display.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "machine/host.h"

namespace {

constexpr uint16_t vbeFailure = 0xFFFF;
constexpr int modeListBytes = 512;          // the copy of the mode list: 256 mode numbers
// Video memory beyond this is reported by the BIOS but not backed (no mode needs it).
constexpr size_t videoMemoryBackingLimit = 16u << 20;
// Key events waiting for the port to be read; beyond this the oldest waiting ones are dropped.
constexpr size_t keyQueueLimit = 32;

size_t reportedVideoMemory(const VbeBios& bios);

// Video memory of the BIOS's size, all zero: new pages, which nothing touches until they are used.
void resizeVideoMemory(Pc& m) {
    using Memory = decltype(m.display.linearFrameBuffer);
    m.display.linearFrameBuffer = Memory(std::min(reportedVideoMemory(m.bios), videoMemoryBackingLimit));
    m.videoMemoryUsed = 0;
    m.videoMemoryHandedOut = false;  // an address of the old memory is no address of this one
}

// Zeroes the video memory that may hold anything else: most of it is never used, and its pages
// stay as the system gave them, untouched.
void clearVideoMemory(Pc& m) {
    std::vector<uint8_t, ZeroedAllocator<uint8_t>>& memory = m.display.linearFrameBuffer;
    const size_t n = m.videoMemoryHandedOut ? memory.size() : std::min(m.videoMemoryUsed, memory.size());
    std::memset(memory.data(), 0, n);
    m.videoMemoryUsed = 0;
}

uint16_t readLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void writeLe16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void writeLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Total video memory the controller block reports, in bytes (64 KB units x 65536).
size_t reportedVideoMemory(const VbeBios& bios) {
    return static_cast<size_t>(readLe16(bios.controllerBlock.data() + 18)) * 65536u;
}

const VbeModeEntry* findBiosMode(const Pc& m, uint16_t number) {
    for (const VbeModeEntry& e : m.bios.modes)
        if (e.number == number) return &e;
    return nullptr;
}

// VBE 4F00h: the BIOS writes its controller block into the transfer buffer.
bool biosControllerInfo(Pc& m) {
    if (!m.displayAvailable || !m.bios.present) return false;
    std::memcpy(m.transferBuffer.data(), m.bios.controllerBlock.data(), m.bios.controllerBlock.size());
    return true;
}

// VBE 4F01h: the BIOS writes a 256-byte mode information block into the transfer buffer.
bool biosModeInfo(Pc& m, uint16_t number) {
    if (!m.displayAvailable || !m.bios.present) return false;
    const VbeModeEntry* e = findBiosMode(m, number);
    if (!e) return false;
    uint8_t* block = m.transferBuffer.data();
    std::memset(block, 0, 256);
    // Attributes: supported, optional information, colour, graphics, linear frame buffer.
    writeLe16(block + 0, 0x009B);
    block[2] = 0x07;  // window A: exists, readable, writable
    writeLe16(block + 4, 64);  // window granularity in KB
    writeLe16(block + 6, 64);  // window size in KB
    writeLe16(block + 8, 0xA000);
    writeLe16(block + 16, static_cast<uint32_t>(e->width) * ((e->bitsPerPixel + 7u) / 8u));
    writeLe16(block + 18, e->width);
    writeLe16(block + 20, e->height);
    block[22] = 8;   // character cell width
    block[23] = 16;  // character cell height
    block[24] = 1;   // planes
    block[25] = e->bitsPerPixel;
    block[27] = e->bitsPerPixel == 8 ? 4 : 6;  // memory model: packed pixel or direct colour
    block[29] = 1;   // image pages
    writeLe32(block + 40, e->physicalAddress);
    return true;
}

void markScreenChanged(Pc& m) { ++m.screenChanges; }

void notifyPresented(Pc& m) {
    ++m.display.presentCount;
    markScreenChanged(m);
    machineFramePresented(m);
}

}  // namespace

Pc::Pc() : bios(standardVbeBios()) {
    clearTextScreen(display.text);
    resizeVideoMemory(*this);
}

uint32_t loadTickCounter(const Pc& pc) { return pc.tickCounter.value.load(std::memory_order_relaxed); }
void storeTickCounter(Pc& pc, uint32_t value) { pc.tickCounter.value.store(value, std::memory_order_relaxed); }
void onTimerTick(Pc& pc) { pc.tickCounter.value.fetch_add(1, std::memory_order_relaxed); }

VbeBios standardVbeBios() {
    VbeBios bios;
    uint8_t* c = bios.controllerBlock.data();
    std::memcpy(c, "VESA", 4);
    writeLe16(c + 4, 0x0200);  // version 2.0
    // OEM string at C000:0080, mode list at C000:0100, in the video BIOS image.
    const uint32_t oemOffset = 0x0080, listOffset = 0x0100, segment = 0xC000;
    writeLe16(c + 6, oemOffset);
    writeLe16(c + 8, segment);
    writeLe16(c + 14, listOffset);
    writeLe16(c + 16, segment);
    writeLe16(c + 18, 64);  // 4 MB of video memory
    bios.conventionalMemory.assign(0x100000, 0);
    const uint32_t base = segment * 16;
    const char oem[] = "seventy virtual VGA";
    std::memcpy(bios.conventionalMemory.data() + base + oemOffset, oem, sizeof oem);
    const uint32_t lfb = 0xE0000000u;
    bios.modes = {{0x100, 640, 400, 8, lfb},
                  {0x101, 640, 480, 8, lfb},
                  {0x10D, 320, 200, 15, lfb},
                  {0x10E, 320, 200, 16, lfb},
                  {0x111, 640, 480, 16, lfb}};
    uint8_t* list = bios.conventionalMemory.data() + base + listOffset;
    for (const VbeModeEntry& e : bios.modes) {
        writeLe16(list, e.number);
        list += 2;
    }
    writeLe16(list, 0xFFFF);
    return bios;
}

void installVbeBios(Pc& m, const VbeBios& bios) {
    m.bios = bios;
    resizeVideoMemory(m);
    m.display.frameBufferMapped = false;
    setTextMode(m);
}

uint16_t vbeDetect(Pc& m) {
    // The transfer buffer (conventional memory) exists for the whole run.
    if (!biosControllerInfo(m)) return vbeFailure;
    if (std::memcmp(m.transferBuffer.data(), "VESA", 4) != 0) return vbeFailure;
    std::memcpy(m.vbeInfoBlock.data(), m.transferBuffer.data(), m.vbeInfoBlock.size());
    return 0;
}

uint16_t vbeGetModeInfo(Pc& m, uint16_t mode) {
    if (!biosModeInfo(m, mode)) return vbeFailure;
    std::memcpy(m.modeInfoBlock.data(), m.transferBuffer.data(), m.modeInfoBlock.size());
    return 0;
}

uint16_t vbeFindMode(Pc& m, int bitsPerPixel, int width, int height) {
    const VbeBios& bios = m.bios;
    const auto& vbeInfoBlock = m.vbeInfoBlock;
    const auto& modeInfoBlock = m.modeInfoBlock;
    uint32_t offset = readLe16(vbeInfoBlock.data() + 14);
    uint32_t segment = readLe16(vbeInfoBlock.data() + 16);
    uint32_t linear = segment * 16 + offset;
    // A pointer that runs past the end of memory reads 0xFF there (the open bus), so a list cut
    // off by the end of memory ends like one with a terminator.
    std::array<uint8_t, modeListBytes> list;
    list.fill(0xFF);
    size_t size = bios.conventionalMemory.size();
    if (linear < size) {
        size_t n = std::min<size_t>(modeListBytes, size - linear);
        std::memcpy(list.data(), bios.conventionalMemory.data() + linear, n);
    }
    // A list without 0xFFFF in its 256 entries ends with the copy: no match is reported.
    for (int i = 0; i < modeListBytes / 2; ++i) {
        uint16_t mode = readLe16(list.data() + 2 * i);
        if (mode == 0xFFFF) break;
        if (vbeGetModeInfo(m, mode) != 0) continue;
        if (readLe16(modeInfoBlock.data() + 20) == height && readLe16(modeInfoBlock.data() + 18) == width &&
            modeInfoBlock[25] == bitsPerPixel)
            return mode;
    }
    return vbeFailure;
}

uint16_t vbeSetMode(Pc& m, uint16_t mode) {
    vbeGetModeInfo(m, mode);
    // 4F02h with the linear-frame-buffer bit: the BIOS sets the mode and clears video memory.
    const VbeModeEntry* e = m.displayAvailable && m.bios.present ? findBiosMode(m, mode) : nullptr;
    if (!e) return vbeFailure;
    DisplayState& d = m.display;
    d.mode = VideoMode::vbe;
    d.vbeMode = mode;
    d.width = e->width;
    d.height = e->height;
    d.bitsPerPixel = e->bitsPerPixel;
    clearVideoMemory(m);
    markScreenChanged(m);
    // DPMI 0800h maps total memory x 65536 bytes; on failure the old mapping state stays.
    if (m.bios.mappingFails) return vbeFailure;
    d.frameBufferMapped = true;
    return 0;
}

void vbeReleaseFrameBuffer(Pc& m) { m.display.frameBufferMapped = false; }

uint8_t* frameBufferAddress(Pc& m) {
    DisplayState& d = m.display;
    if (!d.frameBufferMapped || d.linearFrameBuffer.empty()) return nullptr;
    m.videoMemoryHandedOut = true;  // its holder may write anywhere in it from now on
    return d.linearFrameBuffer.data();
}

void setMode13h(Pc& m) {
    DisplayState& d = m.display;
    d.mode = VideoMode::mode13h;
    d.vbeMode = 0xFFFF;
    d.width = frameWidth;
    d.height = frameHeight;
    d.bitsPerPixel = 8;
    d.vgaMemory.fill(0);  // the BIOS clears display memory on a mode set
    markScreenChanged(m);
}

void setTextMode(Pc& m) {
    DisplayState& d = m.display;
    d.mode = VideoMode::text;
    d.vbeMode = 0xFFFF;
    d.width = 80;
    d.height = 25;
    d.bitsPerPixel = 0;
    clearTextScreen(d.text);
    markScreenChanged(m);
}

void writeConsoleText(Pc& m, const char* text) {
    writeTextScreen(m.display.text, text);
    markScreenChanged(m);
}

void writePort(Pc& m, uint16_t port, uint8_t value) {
    DisplayState& d = m.display;
    switch (port) {
    case 0x3C8:  // DAC write index: the next data byte is the red of this entry
        d.dacWriteIndex = 3 * value;
        break;
    case 0x3C9:  // DAC data: 6 bits per component; the index advances and wraps after 255
    {
        uint8_t& component = d.dac[static_cast<size_t>(d.dacWriteIndex)];
        if (component != (value & 63u)) markScreenChanged(m);  // rewriting the same colour shows nothing new
        component = static_cast<uint8_t>(value & 63u);
        d.dacWriteIndex = (d.dacWriteIndex + 1) % paletteBytes;
        break;
    }
    default:
        break;
    }
}

uint8_t readPort(Pc& m, uint16_t port) {
    switch (port) {
    case 0x60: {
        DisplayState& d = m.display;
        const uint8_t value = d.keyboardPort;
        d.keyUnread = false;
        if (!d.keyQueue.empty()) {
            // The next event shows at the next read.
            d.keyboardPort = d.keyQueue.front();
            d.keyQueue.erase(d.keyQueue.begin());
            d.keyUnread = true;
        }
        return value;
    }
    case 0x3DA:
        return machineInRetrace(m) ? 0x08 : 0x00;
    default:
        return 0xFF;
    }
}

void setPalette(Pc& m, const uint8_t* entries, int count) {
    writePort(m, 0x3C8, 0);
    for (int i = 0; i < 3 * count; ++i) writePort(m, 0x3C9, entries[i]);
    ++m.display.paletteWrites;
}

void waitForRetrace(Pc& m) { machineWaitForRetrace(m); }

bool escapePressed(Pc& m) {
    machinePoll(m);
    return readPort(m, 0x60) == 1;
}

void presentHiColorFrame(Pc& m, const Rgb565* frame, bool eightBitOnly) {
    if (eightBitOnly) {
        hiColorToGrey(frame, m.display.vgaMemory.data());
    } else {
        copyToFrameBuffer(m, reinterpret_cast<const uint8_t*>(frame), framePixels * 2);
    }
    notifyPresented(m);
}

void presentIndexedFrame(Pc& m, const uint8_t* frame) {
    copyToVgaMemory(m, frame);
    notifyPresented(m);
}

void copyToVgaMemory(Pc& m, const uint8_t* pixels) {
    std::memcpy(m.display.vgaMemory.data(), pixels, framePixels);
    markScreenChanged(m);
}

void copyToFrameBuffer(Pc& m, const uint8_t* bytes, int count) {
    // A copy to an unmapped frame buffer, or past the end of video memory, is dropped or cut.
    DisplayState& d = m.display;
    if (!d.frameBufferMapped || d.linearFrameBuffer.empty() || count <= 0) return;
    size_t n = std::min(static_cast<size_t>(count), d.linearFrameBuffer.size());
    std::memcpy(d.linearFrameBuffer.data(), bytes, n);
    m.videoMemoryUsed = std::max(m.videoMemoryUsed, n);
    markScreenChanged(m);
}

namespace {

void keyEvent(Pc& m, uint8_t scancode) {
    DisplayState& d = m.display;
    if (!d.keyUnread) {
        d.keyboardPort = scancode;
        d.keyUnread = true;
        return;
    }
    const uint8_t last = d.keyQueue.empty() ? d.keyboardPort : d.keyQueue.back();
    if (last == scancode) return;  // the same byte again (a held key's repeat) adds nothing
    if (d.keyQueue.size() >= keyQueueLimit) d.keyQueue.erase(d.keyQueue.begin());
    d.keyQueue.push_back(scancode);
}

}  // namespace

void pressKey(Pc& m, uint8_t scancode) { keyEvent(m, scancode); }
void releaseKey(Pc& m, uint8_t scancode) { keyEvent(m, static_cast<uint8_t>(scancode | 0x80u)); }

void resetKeyboard(Pc& m) {
    DisplayState& d = m.display;
    d.keyboardPort = 0;
    d.keyUnread = false;
    d.keyQueue.clear();
}

void captureScreen(const Pc& m, ScreenImage& image) {
    const DisplayState& d = m.display;
    if (d.mode == VideoMode::text) {
        drawTextScreen(d.text.cells.data(), textScreenFont().glyphs.data(), image);
        return;
    }
    const bool vga = d.mode == VideoMode::mode13h;
    const int width = vga ? frameWidth : d.width, height = vga ? frameHeight : d.height;
    const int bits = vga ? 8 : d.bitsPerPixel;
    const uint8_t* memory = vga ? d.vgaMemory.data() : d.linearFrameBuffer.data();
    const size_t memoryBytes = vga ? d.vgaMemory.size() : d.linearFrameBuffer.size();
    image.width = width;
    image.height = height;
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    image.rgb.resize(pixels * 3);
    uint8_t* out = image.rgb.data();
    auto scale = [](uint32_t v, uint32_t max) { return static_cast<uint8_t>(v * 255u / max); };
    auto rgb = [](uint32_t r, uint32_t g, uint32_t b) { return r | g << 8 | b << 16; };
    // Each pixel's colour as a 32-bit word from a table, written 4 bytes at a time: the next
    // pixel overwrites the fourth, and the last is written with 3 bytes alone.
    auto paint = [&](size_t n, auto colourOf) {
        size_t i = 0;
        for (; i + 1 < n; ++i) {
            const uint32_t c = colourOf(i);
            std::memcpy(out + 3 * i, &c, 4);  // the bytes of a little-endian word: R, G, B
        }
        if (i < n) {
            const uint32_t c = colourOf(i);
            const uint8_t last[3] = {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16)};
            std::memcpy(out + 3 * i, last, 3);
        }
        std::memset(out + 3 * n, 0, pixels * 3 - 3 * n);  // beyond the memory: black
    };
    if (bits == 8) {
        std::array<uint32_t, 256> colours;
        for (size_t i = 0; i < 256; ++i)
            colours[i] = rgb(scale(d.dac[3 * i], 63), scale(d.dac[3 * i + 1], 63), scale(d.dac[3 * i + 2], 63));
        paint(std::min(pixels, memoryBytes), [&](size_t i) { return colours[memory[i]]; });
    } else if (bits == 15 || bits == 16) {
        // Every 16-bit pixel value's colour, made once for each of the two layouts.
        static const std::vector<uint32_t> hiColours = [&] {
            std::vector<uint32_t> table(2 * 65536);
            for (uint32_t p = 0; p < 65536; ++p) {
                table[p] = rgb(scale((p >> 10) & 31u, 31), scale((p >> 5) & 31u, 31), scale(p & 31u, 31));
                table[65536 + p] = rgb(scale(p >> 11, 31), scale((p >> 5) & 63u, 63), scale(p & 31u, 31));
            }
            return table;
        }();
        const uint32_t* colours = hiColours.data() + (bits == 16 ? 65536 : 0);
        paint(std::min(pixels, memoryBytes / 2), [&](size_t i) { return colours[readLe16(memory + 2 * i)]; });
    } else {
        std::memset(out, 0, pixels * 3);
    }
}
