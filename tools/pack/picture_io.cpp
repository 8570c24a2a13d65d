// PNG (libpng) and JPEG (libjpeg) decoding, bounded before any pixel is allocated, and PNG writing.
#include "picture_io.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

namespace {

std::string sizeFault(uint64_t width, uint64_t height) {
    return std::to_string(width) + " x " + std::to_string(height) + " pixels, more than a pack's picture may have (" +
           std::to_string(packLargestSide) + " a side, " + std::to_string(packLargestPixels >> 20) + " M pixels in all)";
}

// Short-circuiting means the product is formed only from sides up to 16384, so it cannot overflow.
// 8192 x 8192 is exactly packLargestPixels and passes; 16384 x 8192 passes the side checks but
// fails on the product.
bool tooLarge(uint64_t width, uint64_t height) {
    return width == 0 || height == 0 || width > packLargestSide || height > packLargestSide ||
           width * height > packLargestPixels;
}

// ---- PNG ----

struct PngInput {
    // Null when writing: the encoders pass a PngInput only for its message.
    const std::vector<uint8_t>* bytes;
    size_t at;
    char message[200];
};

// libpng requires its error handler not to return, so this one keeps the message, cut to fit, and
// jumps to the setjmp in decodePng or encodePng.
void onPngError(png_structp png, png_const_charp message) {
    auto* input = static_cast<PngInput*>(png_get_error_ptr(png));
    std::snprintf(input->message, sizeof input->message, "%s", message);
    png_longjmp(png, 1);
}
void onPngWarning(png_structp, png_const_charp) {}

void readPngBytes(png_structp png, png_bytep out, png_size_t count) {
    auto* input = static_cast<PngInput*>(png_get_io_ptr(png));
    // Comparing with what is left avoids an overflowing sum: with 10 bytes left, a request for 20
    // stops here. png_error does not return, so the copy is reached only when it fits.
    if (count > input->bytes->size() - input->at) png_error(png, "the file ends inside the picture");
    std::memcpy(out, input->bytes->data() + input->at, count);
    input->at += count;
}

struct PngRead {
    png_structp png = nullptr;
    png_infop info = nullptr;
    // Runs when the caller's scope ends, after any longjmp has landed, and copes with png or info
    // still null after a failed creation.
    ~PngRead() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// Every C++ object lives outside the stretch between setjmp and a longjmp (none is skipped).
bool decodePng(DecodedPicture& picture, std::string& fault, PngRead& r,
               PngInput& input, std::vector<png_bytep>& rows) {
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &input, onPngError, onPngWarning);
    if (r.png == nullptr) return (fault = "cannot start the PNG reader", false);
    r.info = png_create_info_struct(r.png);
    if (r.info == nullptr) return (fault = "cannot start the PNG reader", false);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colour = 0;
    // Later libpng errors come back here as a second, non-zero return. The locals set further down
    // are not read on this path; the message survives because input belongs to the caller.
    if (setjmp(png_jmpbuf(r.png))) {
        if (fault.empty()) fault = std::string("damaged PNG: ") + input.message;
        return false;
    }
    png_set_read_fn(r.png, &input, readPngBytes);
    // Header sizes beyond the limit stop the reader before it allocates rows; text chunks too.
    png_set_user_limits(r.png, packLargestSide, packLargestSide);
    png_set_chunk_malloc_max(r.png, 8u << 20);
    png_read_info(r.png, r.info);
    png_get_IHDR(r.png, r.info, &width, &height, &depth, &colour, nullptr, nullptr, nullptr);
    if (tooLarge(width, height)) {
        fault = sizeFault(width, height);
        return false;
    }
    png_colorp plte = nullptr;
    int entries = 0;
    const bool indexed = colour == PNG_COLOR_TYPE_PALETTE && png_get_PLTE(r.png, r.info, &plte, &entries) != 0;
    if (indexed) {
        png_set_packing(r.png);  // 1, 2 and 4-bit indices to a byte each
    } else {
        // Grey, 16-bit and colour-keyed sources all become 8-bit RGBA; the filler adds 0xFF only
        // where there is no alpha already.
        png_set_expand(r.png);
        png_set_strip_16(r.png);
        png_set_gray_to_rgb(r.png);
        png_set_add_alpha(r.png, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(r.png);
    // Must follow the transforms above: it settles the row layout they lead to, which
    // png_get_rowbytes then reports.
    png_read_update_info(r.png, r.info);
    const size_t rowBytes = png_get_rowbytes(r.png, r.info);
    // The buffers are sized and indexed on this assumption: 640 pixels take 640 bytes as indices,
    // 2560 as RGBA.
    if (rowBytes != static_cast<size_t>(width) * (indexed ? 1 : 4)) {
        fault = "damaged PNG: an unexpected row layout";
        return false;
    }
    // libpng writes straight into the picture, so an error midway leaves it half filled until
    // decodePicture empties it. The vector must not be resized once rows points into it.
    std::vector<uint8_t>& out = indexed ? picture.indices : picture.rgba;
    out.resize(rowBytes * height);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = out.data() + static_cast<size_t>(y) * rowBytes;
    png_read_image(r.png, rows.data());
    picture.width = width;
    picture.height = height;
    picture.indexed = indexed;
    if (!indexed) return true;
    // Without a tRNS chunk alphas stays 0 and every entry is opaque. The chunk may also be shorter
    // than the palette: with 2 alphas, index 5 gets 0xFF.
    png_bytep alpha = nullptr;
    int alphas = 0;
    png_get_tRNS(r.png, r.info, &alpha, &alphas, nullptr);
    picture.palette.resize(static_cast<size_t>(entries) * 3);
    for (int i = 0; i < entries; ++i) {
        picture.palette[3 * i] = plte[i].red;
        picture.palette[3 * i + 1] = plte[i].green;
        picture.palette[3 * i + 2] = plte[i].blue;
    }
    picture.rgba.resize(picture.indices.size() * 4);
    for (size_t i = 0; i < picture.indices.size(); ++i) {
        const int p = picture.indices[i];
        uint8_t* px = &picture.rgba[4 * i];
        // An index byte can exceed the palette, such as 200 with 16 entries; it becomes black
        // instead of reading past plte.
        if (p < entries) {
            px[0] = plte[p].red;
            px[1] = plte[p].green;
            px[2] = plte[p].blue;
        } else {
            px[0] = px[1] = px[2] = 0;
        }
        px[3] = p < alphas ? alpha[p] : 0xFF;
    }
    return true;
}

// ---- JPEG ----

struct JpegErrors {
    // Has to stay the first member: the handlers cast the jpeg_error_mgr pointer in info->err back
    // to JpegErrors.
    jpeg_error_mgr manager;
    std::jmp_buf back;
    int warnings;
    bool endless;
};

void onJpegError(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    std::longjmp(errors->back, 1);
}

// A damaged stream can warn without end (each damaged scan): past a bound it is an error.
void onJpegMessage(j_common_ptr info, int level) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    // Negative levels are warnings; the others are trace messages and are dropped. The first 1000
    // warnings let decoding go on, so a lightly damaged JPEG still gives a picture; the 1001st
    // ends it.
    if (level < 0 && ++errors->warnings > 1000) {
        errors->endless = true;
        std::longjmp(errors->back, 1);
    }
}

struct JpegRead {
    jpeg_decompress_struct info{};
    // Set only once jpeg_create_decompress has returned, so the destructor leaves alone a struct
    // whose creation failed.
    bool created = false;
    ~JpegRead() {
        if (created) jpeg_destroy_decompress(&info);
    }
};

bool decodeJpeg(const std::vector<uint8_t>& bytes, DecodedPicture& picture, std::string& fault, JpegRead& r,
                JpegErrors& errors) {
    // The error manager and the setjmp must be in place before jpeg_create_decompress, which can
    // already report an error.
    r.info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = onJpegError;
    errors.manager.emit_message = onJpegMessage;
    errors.warnings = 0;
    errors.endless = false;
    if (setjmp(errors.back)) {
        char message[JMSG_LENGTH_MAX] = {};
        (*errors.manager.format_message)(reinterpret_cast<j_common_ptr>(&r.info), message);
        if (errors.endless) std::snprintf(message, sizeof message, "more than 1000 warnings of damaged data");
        if (fault.empty()) fault = std::string("damaged JPEG: ") + message;
        return false;
    }
    jpeg_create_decompress(&r.info);
    r.created = true;
    jpeg_mem_src(&r.info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&r.info, TRUE);
    if (tooLarge(r.info.image_width, r.info.image_height)) {
        fault = sizeFault(r.info.image_width, r.info.image_height);
        return false;
    }
    // Goes after jpeg_read_header, which sets a default output format, and before
    // jpeg_start_decompress, which acts on it. This libjpeg-turbo format writes an opaque alpha,
    // so the rows match the PNG ones.
    r.info.out_color_space = JCS_EXT_RGBA;
    r.info.mem->max_memory_to_use = 512L << 20;
    jpeg_start_decompress(&r.info);
    const size_t stride = static_cast<size_t>(r.info.output_width) * 4;
    picture.rgba.resize(stride * r.info.output_height);
    while (r.info.output_scanline < r.info.output_height) {
        JSAMPROW row = picture.rgba.data() + stride * r.info.output_scanline;
        jpeg_read_scanlines(&r.info, &row, 1);
    }
    jpeg_finish_decompress(&r.info);
    picture.width = r.info.output_width;
    picture.height = r.info.output_height;
    return true;
}

// ---- PNG writing ----

struct PngWrite {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWrite() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

void writePngBytes(png_structp png, png_bytep data, png_size_t count) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + count);
}
// The vector needs no flushing, but with a null function libpng would use its stdio one, which
// takes the io pointer for a FILE*.
void flushPng(png_structp) {}

// An indexed PNG with `palette8`, or an RGBA one without it.
void encodePng(PngWrite& w, PngInput& input, uint32_t width, uint32_t height, std::vector<png_bytep>& rows,
               const uint8_t* palette8, std::vector<uint8_t>& out) {
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &input, onPngError, onPngWarning);
    if (w.png) w.info = png_create_info_struct(w.png);
    // A failed creation and any later libpng error share this branch. Clearing drops the bytes
    // already written, so the encoders return an empty vector as their sign of failure.
    if (!w.png || !w.info || setjmp(png_jmpbuf(w.png))) {
        out.clear();
        return;
    }
    png_set_write_fn(w.png, &out, writePngBytes, flushPng);
    png_set_IHDR(w.png, w.info, width, height, 8, palette8 ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // png_set_PLTE copies this table. palette8 must hold 768 bytes, since all 256 entries are read
    // whether used or not.
    png_color plte[256];
    if (palette8) {
        for (int i = 0; i < 256; ++i) plte[i] = {palette8[3 * i], palette8[3 * i + 1], palette8[3 * i + 2]};
        png_set_PLTE(w.png, w.info, plte, 256);
    }
    png_write_info(w.png, w.info);
    png_write_image(w.png, rows.data());
    png_write_end(w.png, nullptr);
}

}  // namespace

// Picks the decoder by the first bytes and owns the objects it works with, so they are released
// here on success and failure alike. The picture is reset before and after a failed attempt, so no
// half-decoded one gets out.
bool decodePicture(const std::vector<uint8_t>& bytes, DecodedPicture& picture, std::string& fault) {
    picture = DecodedPicture{};
    fault.clear();
    static const uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    bool ok = false;
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), pngSignature, 8) == 0) {
        PngRead r;
        PngInput input{&bytes, 0, {}};
        std::vector<png_bytep> rows;
        ok = decodePng(picture, fault, r, input, rows);
    } else if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
        JpegRead r;
        JpegErrors errors{};
        ok = decodeJpeg(bytes, picture, fault, r, errors);
    } else {
        fault = "not a PNG or JPEG picture";
    }
    if (!ok) picture = DecodedPicture{};
    return ok;
}

std::vector<uint8_t> encodeIndexedPng(uint32_t width, uint32_t height, const std::vector<uint8_t>& indices,
                                      const uint8_t* palette8) {
    std::vector<uint8_t> out;
    // libpng takes rows as non-const pointers, hence the copy. indices must hold width x height
    // bytes, as each row is just an address into them.
    std::vector<uint8_t> copy = indices;
    std::vector<png_bytep> rows(height);
    for (uint32_t y = 0; y < height; ++y) rows[y] = copy.data() + static_cast<size_t>(y) * width;
    PngWrite w;
    PngInput input{nullptr, 0, {}};
    encodePng(w, input, width, height, rows, palette8, out);
    return out;
}

std::vector<uint8_t> encodeRgbaPng(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba) {
    std::vector<uint8_t> out;
    std::vector<uint8_t> copy = rgba;
    std::vector<png_bytep> rows(height);
    for (uint32_t y = 0; y < height; ++y) rows[y] = copy.data() + static_cast<size_t>(y) * width * 4;
    PngWrite w;
    PngInput input{nullptr, 0, {}};
    encodePng(w, input, width, height, rows, nullptr, out);
    return out;
}

namespace {

struct JpegWrite {
    jpeg_compress_struct info{};
    bool created = false;
    // libjpeg allocates this with malloc through jpeg_mem_dest and leaves freeing it to the
    // caller; encodeJpeg copies the bytes out before w goes.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    ~JpegWrite() {
        if (created) jpeg_destroy_compress(&info);
        std::free(buffer);
    }
};

bool compressJpeg(JpegWrite& w, JpegErrors& errors, uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb,
                  int quality) {
    w.info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = onJpegError;
    if (setjmp(errors.back)) return false;
    jpeg_create_compress(&w.info);
    w.created = true;
    jpeg_mem_dest(&w.info, &w.buffer, &w.size);
    w.info.image_width = width;
    w.info.image_height = height;
    w.info.input_components = 3;
    w.info.in_color_space = JCS_RGB;
    // Depends on in_color_space, so the fields above come first. It also sets a default quality,
    // so jpeg_set_quality has to follow.
    jpeg_set_defaults(&w.info);
    jpeg_set_quality(&w.info, quality, TRUE);
    jpeg_start_compress(&w.info, TRUE);
    while (w.info.next_scanline < height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + static_cast<size_t>(w.info.next_scanline) * width * 3);
        jpeg_write_scanlines(&w.info, &row, 1);
    }
    jpeg_finish_compress(&w.info);
    return true;
}

}  // namespace

// An empty result is the only sign of failure; libjpeg's message is not passed on.
std::vector<uint8_t> encodeJpeg(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb, int quality) {
    JpegWrite w;
    JpegErrors errors{};
    if (!compressJpeg(w, errors, width, height, rgb, quality)) return {};
    return std::vector<uint8_t>(w.buffer, w.buffer + w.size);
}
