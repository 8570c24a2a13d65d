// Pictures the tests read back: PNG files (libpng) and video frames or other pictures (ffmpeg).
#pragma once
#include <png.h>

#include <filesystem>
#include <string>

#include "machine/display.h"
#include "program_run.h"

namespace programrun {

// A PNG file's picture as RGB; empty (0x0) when it cannot be read.
inline ScreenImage readPng(const std::filesystem::path& path) {
    ScreenImage image;
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return image;
    png.format = PNG_FORMAT_RGB;
    image.rgb.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr)) {
        image.rgb.clear();
        png_image_free(&png);
        return image;
    }
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    return image;
}

// One picture (a video frame, a PNG, a grab of the screen) decoded by ffmpeg to RGB; `input` is
// ffmpeg's input (quoted), `select` its filter options, `raw` a scratch file.
inline ScreenImage decodedPicture(const std::string& input, const std::string& select, int width, int height,
                                  const std::filesystem::path& raw) {
    runCommand("ffmpeg -v error -y -i " + input + " " + select + " -frames:v 1 -f rawvideo -pix_fmt rgb24 " + quoted(raw));
    ScreenImage image;
    image.width = width;
    image.height = height;
    image.rgb = readFile(raw);
    return image;
}

}  // namespace programrun
