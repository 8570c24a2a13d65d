// libFuzzer target: any bytes as a file of dati, read by every asset reader in the shapes the show
// uses, then converted through its palette to hi-colour and from hi-colour to grey.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/pixels.h"
#include "driver/assets.h"
#include "memory_file.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

// Reads the file as `sizes` in turn; true when it was long enough, and then the parts hold its
// first bytes.
bool readParts(const MemoryFile& file, const uint8_t* data, size_t size, std::vector<size_t> sizes) {
    std::vector<std::vector<uint8_t>> parts;
    size_t total = 0;
    for (size_t s : sizes) {
        parts.emplace_back(s, 0xA5);
        total += s;
    }
    bool read = true;
    try {
        if (parts.size() == 1)
            readAsset(file.dataDir, file.name.c_str(), {std::span<uint8_t>(parts[0])});
        else
            readAsset(file.dataDir, file.name.c_str(), {std::span<uint8_t>(parts[0]), std::span<uint8_t>(parts[1])});
    } catch (const StartupError& e) {
        check(std::strstr(e.what(), file.name.c_str()) != nullptr);
        read = false;
    }
    check(read == (size >= total));
    if (read) {
        size_t at = 0;
        for (const std::vector<uint8_t>& part : parts) {
            check(std::memcmp(part.data(), data + at, part.size()) == 0);
            at += part.size();
        }
    }
    return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MemoryFile file;
    file.fill(data, size);
    const char* name = file.name.c_str();

    // A whole file up to a largest size: read exactly when it fits, refused by name when not.
    for (size_t largest : {size_t{1} << 20, size, size / 2}) {
        bool fits = true;
        try {
            std::vector<uint8_t> whole = readWholeAsset(file.dataDir, name, largest, "a fuzzed file");
            check(whole.size() == size && (size == 0 || std::memcmp(whole.data(), data, size) == 0));
        } catch (const StartupError& e) {
            check(std::strstr(e.what(), file.name.c_str()) != nullptr);
            fits = false;
        }
        check(fits == (size <= largest));
    }

    // The shapes the show reads: a palette with a picture or a texture, a picture alone, a palette
    // alone, small sprites, the title's palette with its 640x480 picture.
    readParts(file, data, size, {paletteBytes, framePixels});
    readParts(file, data, size, {paletteBytes, 1000});
    readParts(file, data, size, {framePixels});
    readParts(file, data, size, {paletteBytes});
    readParts(file, data, size, {1024});
    readParts(file, data, size, {64768});
    readParts(file, data, size, {128000});
    readParts(file, data, size, {paletteBytes, 307200});
    bool titleFits = true;
    try {
        checkAssetSize(file.dataDir, name, paletteBytes + 307200);
    } catch (const StartupError&) {
        titleFits = false;
    }
    check(titleFits == (size >= paletteBytes + 307200));

    // A texture through its palette: each pixel is its palette entry's colour.
    static std::vector<uint8_t> scratch(65536);
    static std::vector<Rgb565> texture(65536);
    bool loaded = true;
    try {
        loadRawTexture(file.dataDir, name, scratch.data(), texture.data());
    } catch (const StartupError&) {
        loaded = false;
    }
    check(loaded == (size >= paletteBytes + 65536));
    if (loaded) {
        const uint8_t* palette = data;
        for (size_t i = 0; i < 65536; ++i) {
            const uint8_t* entry = palette + 3 * data[paletteBytes + i];
            // Entries of a VGA palette hold 0..63; a colour's fields hold what fits of larger ones.
            if (entry[0] < 64 && entry[1] < 64 && entry[2] < 64) {
                Rgb565 p = texture[i];
                check((p >> 11) == entry[0] >> 1 && ((p >> 5) & 63) == entry[1] && (p & 31) == entry[2] >> 1);
            }
        }
        // The grey picture of the 8-bit mode, from the texture's first 64000 pixels.
        static std::vector<uint8_t> grey(framePixels);
        hiColorToGrey(texture.data(), grey.data());
        for (int i = 0; i < framePixels; ++i) check(grey[static_cast<size_t>(i)] <= 62);
    }
    return 0;
}
