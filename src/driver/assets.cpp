// Reads asset files with fixed byte counts and converts palette pictures to Rgb565.
#include "driver/assets.h"

#include <algorithm>

#include "base/file_read.h"

// Resolves stored backslash names to paths below the data folder and reads those files, ending in
// a StartupError of the form "path: reason" at the first fault. The readers build their path with
// assetPath, and the private helpers turn the text reports of the base file functions into
// exceptions. loadRawTexture rests on readAsset and converts only once both parts have arrived.
std::string assetPath(const std::string& dataDir, const char* storedName) {
    std::string relative(storedName);
    for (char& c : relative)
        if (c == '\\') c = '/';
    if (dataDir.empty() || dataDir == ".") return relative;
    std::string path = dataDir;
    if (path.back() != '/') path += '/';
    return path + relative;
}

namespace {

[[noreturn]] void fault(const std::string& path, const std::string& what) { throw StartupError(path + ": " + what); }

void openAsset(const std::string& path, InputFile& file) {
    std::string problem;
    if (!openInputFile(path, file, problem)) fault(path, problem);
}

}  // namespace

void readAsset(const std::string& dataDir, const char* storedName,
               std::initializer_list<std::span<uint8_t>> parts) {
    std::string path = assetPath(dataDir, storedName);
    InputFile file;
    openAsset(path, file);
    // Running totals over the parts, so the message counts from the start of the file: a 1000-byte
    // file asked for 768 and then 65536 bytes reports "needs at least 66304 bytes, has 1000".
    size_t wanted = 0, got = 0;
    for (std::span<uint8_t> part : parts) {
        size_t n = 0;
        std::string problem;
        if (!readInput(file, part.data(), part.size(), n, problem)) fault(path, problem);
        wanted += part.size();
        got += n;
        if (n != part.size())
            fault(path, "file too short: needs at least " + std::to_string(wanted) + " bytes, has " + std::to_string(got));
    }
}

void checkAssetSize(const std::string& dataDir, const char* storedName, size_t minimumSize) {
    std::string path = assetPath(dataDir, storedName);
    InputFile file;
    openAsset(path, file);
    uint64_t size = file.size;
    if (size < minimumSize)
        fault(path, "file too short: needs at least " + std::to_string(minimumSize) + " bytes, has " + std::to_string(size));
}

std::vector<uint8_t> readWholeAsset(const std::string& dataDir, const char* storedName, size_t largest,
                                    const char* what) {
    std::string path = assetPath(dataDir, storedName);
    std::vector<uint8_t> bytes;
    std::string problem;
    if (!readWholeFile(path, largest, what, bytes, problem)) fault(path, problem);
    return bytes;
}

void loadRawTexture(const std::string& dataDir, const char* storedName, uint8_t* scratch,
                    Rgb565* destination) {
    uint8_t palette[paletteBytes];
    // Palette and pixels are staged apart from destination, so a short file throws before the
    // texture there is touched.
    readAsset(dataDir, storedName, {std::span<uint8_t>(palette, paletteBytes), std::span<uint8_t>(scratch, 65536)});
    convertThroughPalette(palette, scratch, destination, 65536);
}
