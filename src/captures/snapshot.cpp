// Writes the emulated monitor's picture to PNG files (libpng), for snapshots and screenshots.
#include "captures/snapshot.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/file_write.h"
#include "machine/display.h"
#include "study/study.h"

namespace {

// Owns the stream and the libpng structures, so each early return in writeRgbPng releases what was
// acquired up to then. The info pointer may still be null when its creation failed, hence the
// separate test.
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
// Must not return to libpng: the jump lands at the setjmp in writeRgbPng with the value 1, which
// takes its failure branch. Messages longer than 255 characters are cut.
void onPngError(png_structp png, png_const_charp message) {
    std::snprintf(pngError, sizeof pngError, "%s", message);
    png_longjmp(png, 1);
}
void onPngWarning(png_structp, png_const_charp) {}

bool writeRgbPng(const std::string& path, const ScreenImage& image) {
    PngFile f;
    std::string fault;
    const int fd = openOutputFile(path, true, fault);
    if (fd >= 0) {
        f.file = fdopen(fd, "wb");
        if (!f.file) {
            // The text is taken before close, which may change errno. Without a stream the
            // descriptor has no other owner, so it is closed by hand.
            fault = std::strerror(errno);
            close(fd);
        }
    }
    if (!f.file) {
        std::fprintf(stderr, "seventy: cannot write %s: %s\n", path.c_str(), fault.c_str());
        return false;
    }
    // From here on a picture that cannot be finished is removed: no cut PNG is left behind (a
    // device written to, such as /dev/full, stays).
    struct stat info;
    const volatile bool plain = fstat(fileno(f.file), &info) == 0 && S_ISREG(info.st_mode);
    auto failed = [&](const char* why) {
        std::fprintf(stderr, "seventy: cannot write %s: %s\n", path.c_str(), why);
        if (plain) std::remove(path.c_str());
        return false;
    };
    f.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onPngError, onPngWarning);
    if (f.png) f.info = png_create_info_struct(f.png);
    if (!f.png || !f.info) return failed("out of memory");
    // Returns 0 when first called, and nonzero after an error in any libpng call below. The
    // structures and the stream are set before this point, so the destructor can still release
    // them after a jump.
    if (setjmp(png_jmpbuf(f.png))) return failed(pngError);
    png_init_io(f.png, f.file);
    png_set_IHDR(f.png, f.info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(f.png, f.info);
    // Rows are packed, three bytes a pixel: at width 640, row 2 starts at byte 2 * 640 * 3 = 3840.
    for (int y = 0; y < image.height; ++y)
        png_write_row(f.png, image.rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(image.width) * 3);
    png_write_end(f.png, nullptr);
    // Buffered bytes may reach the disk only now, so a full disk can first show here or at the
    // close.
    if (std::fflush(f.file) != 0 || std::ferror(f.file)) return failed(std::strerror(errno));
    const int closed = std::fclose(f.file);
    // Cleared even when the close failed, since the destructor would otherwise close the stream
    // twice.
    f.file = nullptr;
    if (closed != 0) return failed(std::strerror(errno));
    return true;
}

}  // namespace

bool writeScreenPng(const Pc& pc, const std::string& path) {
    ScreenImage image;
    captureScreen(pc, image);
    addOutputViews(pc, image, snapshotViewWidth);
    return writeRgbPng(path, image);
}


bool writePicturePng(const std::string& path, const ScreenImage& image) { return writeRgbPng(path, image); }
