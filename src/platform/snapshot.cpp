// Writes the emulated monitor's picture to PNG files (libpng), for snapshots and screenshots.
#include "platform/snapshot.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/display.h"
#include "study/study.h"

namespace {

// Owns the stream and both libpng structs, so every return from writeRgbPng releases whatever
// exists by then; info may still be null when png is set.
struct PngFile {
    std::FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngFile() {
        if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
        if (file) std::fclose(file);
    }
};

// libpng reports errors through longjmp; the message is kept for the caller's report.
char pngError[256];
// libpng requires that an error handler never return, so this one jumps to the setjmp in
// writeRgbPng; a longer message is cut to 255 characters.
void onPngError(png_structp png, png_const_charp message) {
    std::snprintf(pngError, sizeof pngError, "%s", message);
    png_longjmp(png, 1);
}
// Replaces libpng's default handler, which would print warnings to stderr.
void onPngWarning(png_structp, png_const_charp) {}

bool writeRgbPng(const std::string& path, const ScreenImage& image) {
    PngFile f;
    f.file = std::fopen(path.c_str(), "wb");
    if (!f.file) {
        std::fprintf(stderr, "seventy: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    f.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onPngError, onPngWarning);
    if (f.png) f.info = png_create_info_struct(f.png);
    if (!f.png || !f.info) {
        std::fprintf(stderr, "seventy: cannot write %s: out of memory\n", path.c_str());
        return false;
    }
    // The jump lands here with a nonzero value. `f` is declared and filled before this point, so
    // its members are still valid and its destructor cleans up on return.
    if (setjmp(png_jmpbuf(f.png))) {
        std::fprintf(stderr, "seventy: cannot write %s: %s\n", path.c_str(), pngError);
        return false;
    }
    png_init_io(f.png, f.file);
    png_set_IHDR(f.png, f.info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(f.png, f.info);
    // Rows are packed at 3 bytes a pixel without padding: at width 640, row 2 starts at byte 3840.
    for (int y = 0; y < image.height; ++y)
        png_write_row(f.png, image.rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(image.width) * 3);
    png_write_end(f.png, nullptr);
    // Flushing brings out write errors, such as a full disk, that buffering had hidden.
    if (std::fflush(f.file) != 0 || std::ferror(f.file)) {
        std::fprintf(stderr, "seventy: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    // Closed by hand because the destructor ignores fclose's result; the null then stops a second
    // close, even after a failure.
    const int closed = std::fclose(f.file);
    f.file = nullptr;
    if (closed != 0) {
        std::fprintf(stderr, "seventy: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

}  // namespace

// The views must go on between the capture, which fills the image, and the write, which reads its
// size and pixels.
bool writeScreenPng(const std::string& path) {
    ScreenImage image;
    captureScreen(image);
    addOutputViews(image, snapshotViewWidth);
    return writeRgbPng(path, image);
}


// Writes the caller's image as given, with no views added.
bool writePicturePng(const std::string& path, const ScreenImage& image) { return writeRgbPng(path, image); }
