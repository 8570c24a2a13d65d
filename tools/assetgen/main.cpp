// Writes the show's data folder: every picture, texture, palette, object and the module.
#include <cstdio>
#include <exception>
#include <filesystem>

#include "assetgen.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: assetgen OUTPUT_DIR\n");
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
