// Reading the asset files of dati: exact byte counts, clear errors, and loadRawTexture.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/pixels.h"

// A start-up fault that ends the program before the sound starts: a missing, short or damaged
// file. The message names the file and the fault.
struct StartupError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Maps a stored name such as "dati\\cubi.3dr" to a path below dataDir, with the platform's
// separator.
std::string assetPath(const std::string& dataDir, const char* storedName);

// Reads the file's first bytes into each destination in turn, exactly their sizes, from the
// start. Extra bytes in the file are ignored (never read). Throws StartupError when the file
// cannot be opened or read, or is shorter than asked.
void readAsset(const std::string& dataDir, const char* storedName,
               std::initializer_list<std::span<uint8_t>> parts);

// Checks that a file can be opened and holds at least `minimumSize` bytes, without reading a
// plain file (a device or FIFO has its first `minimumSize` bytes read).
void checkAssetSize(const std::string& dataDir, const char* storedName, size_t minimumSize);

// Reads a whole file (the object loader's input) of at most `largest` bytes, never more than
// `largest` + 1. Throws StartupError when it cannot, or when the file is larger ("... more than
// `what` can hold").
std::vector<uint8_t> readWholeAsset(const std::string& dataDir, const char* storedName, size_t largest,
                                    const char* what);

// Reads a 768-byte palette and 65536 pixels, the pixels staged in scratch (65536 bytes), and
// writes the 256x256 Rgb565 texture to destination.
void loadRawTexture(const std::string& dataDir, const char* storedName, uint8_t* scratch,
                    Rgb565* destination);
