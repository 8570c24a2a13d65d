// Reads asset files with fixed byte counts and converts palette pictures to Rgb565.
#include "driver/assets.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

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

struct File {
    std::FILE* f = nullptr;
    ~File() {
        if (f) std::fclose(f);
    }
};

File openAsset(const std::string& path) {
    File file;
    file.f = std::fopen(path.c_str(), "rb");
    if (!file.f) throw StartupError(path + ": cannot open: " + std::strerror(errno));
    return file;
}

}  // namespace

void readAsset(const std::string& dataDir, const char* storedName,
               std::initializer_list<std::span<uint8_t>> parts) {
    std::string path = assetPath(dataDir, storedName);
    File file = openAsset(path);
    size_t wanted = 0, got = 0;
    for (std::span<uint8_t> part : parts) {
        size_t n = std::fread(part.data(), 1, part.size(), file.f);
        wanted += part.size();
        got += n;
        if (n != part.size())
            throw StartupError(path + ": file too short: needs at least " + std::to_string(wanted) +
                               " bytes, has " + std::to_string(got));
    }
}

void checkAssetSize(const std::string& dataDir, const char* storedName, size_t minimumSize) {
    std::string path = assetPath(dataDir, storedName);
    File file = openAsset(path);
    if (std::fseek(file.f, 0, SEEK_END) != 0) throw StartupError(path + ": cannot find its size");
    long size = std::ftell(file.f);
    if (size < 0 || static_cast<size_t>(size) < minimumSize)
        throw StartupError(path + ": file too short: needs at least " + std::to_string(minimumSize) +
                           " bytes, has " + std::to_string(size < 0 ? 0 : size));
}

std::vector<uint8_t> readWholeAsset(const std::string& dataDir, const char* storedName) {
    std::string path = assetPath(dataDir, storedName);
    File file = openAsset(path);
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file.f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    if (std::ferror(file.f)) throw StartupError(path + ": read error");
    return bytes;
}

void loadRawTexture(const std::string& dataDir, const char* storedName, uint8_t* scratch,
                    Rgb565* destination) {
    uint8_t palette[paletteBytes];
    readAsset(dataDir, storedName, {std::span<uint8_t>(palette, paletteBytes), std::span<uint8_t>(scratch, 65536)});
    convertThroughPalette(palette, scratch, destination, 65536);
}
