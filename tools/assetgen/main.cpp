// Writes the show's data folder: every picture, texture, palette, object and the module.
// `assetgen DIR` generates the folder; `assetgen --checksums DIR` prints the SHA-256 of every
// file in it (sorted by name), the format of tests/data/assets.sha256; `assetgen --icons DIR`
// writes the desktop icons into the hicolor theme folder DIR.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "assetgen.h"
#include "base/sha256.h"
#include "icons.h"

namespace {

int printChecksums(const std::string& dir) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') files.push_back(entry.path());
    if (files.empty()) {
        std::fprintf(stderr, "assetgen: %s: no data files\n", dir.c_str());
        return 1;
    }
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "assetgen: %s: cannot be read\n", path.string().c_str());
            return 1;
        }
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::printf("%s  %s\n", sha256Hex(bytes).c_str(), path.filename().string().c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--checksums") == 0) {
        try {
            return printChecksums(argv[2]);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "assetgen: %s\n", e.what());
            return 1;
        }
    }
    if (argc == 3 && std::strcmp(argv[1], "--icons") == 0) {
        try {
            writeIcons(argv[2]);
            return 0;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "assetgen: %s\n", e.what());
            return 1;
        }
    }
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: assetgen OUTPUT_DIR\n       assetgen --checksums DIR\n       assetgen --icons DIR\n");
        return 2;
    }
    try {
        std::filesystem::create_directories(argv[1]);
        writePictures(argv[1]);
        writeObjects(argv[1]);
        writeMusic(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "assetgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
