// The text screen: its memory and console, PSF console fonts read through zlib, and its drawing.
#include "machine/text_screen.h"

#if __has_include(<zlib.h>)
#include <zlib.h>
// Selects the zlib body of readGzipFile below; without it, the variant that takes only
// uncompressed fonts is compiled under the same name, so readPsfFont needs no condition of its
// own.
#define SEVENTY_HAVE_ZLIB 1
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "base/file_read.h"
#include "base/location.h"
#include "machine/display.h"
#include "machine/picture.h"

// Where the console fonts lie and how their names end: Debian's gzip-compressed fonts, or (the
// web build, without zlib) the uncompressed copy packed beside dati in the page's data.
#ifndef SEVENTY_CONSOLE_FONT_FOLDER
#define SEVENTY_CONSOLE_FONT_FOLDER "/usr/share/consolefonts"
#endif
#ifndef SEVENTY_CONSOLE_FONT_SUFFIX
// Appended to bare names such as Lat15-VGA16 in textScreenFont, so it has to agree with the reader
// that was built: a build without zlib refuses gzip data and needs a suffix of uncompressed files.
#define SEVENTY_CONSOLE_FONT_SUFFIX ".psf.gz"
#endif
// The installed data's folder relative to the installed program's; an install carries a copy of
// the console font in its consolefonts folder.
#ifndef SEVENTY_DATA_FROM_BIN
#define SEVENTY_DATA_FROM_BIN "../share/seventy"
#endif

namespace {

constexpr uint8_t plainAttribute = 0x07;  // light grey on black
// 4u << 20 is 4,194,304 bytes. With zlib it bounds the decompressed size, not the size of the file
// on disk.
constexpr size_t fontFileLimit = 4u << 20;  // console fonts are a few kilobytes

// Unicode of code page 437's characters 80h-FFh (00h-7Fh: ASCII, with the control codes read
// as their usual graphic characters not needed here).
constexpr uint16_t cp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Takes codes 0 to 255 only, since the table holds just the upper 128. For example C4h reads entry
// 68, which is 2500h, the horizontal line.
uint32_t unicodeOfCp437(int code) { return code < 128 ? static_cast<uint32_t>(code) : cp437High[code - 128]; }

// The VGA text palette (the attribute controller's 16 colours through the default DAC).
constexpr uint8_t textColours[16][3] = {
    {0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},  {170, 0, 0},     {170, 0, 170},
    {170, 85, 0},    {170, 170, 170}, {85, 85, 85},    {85, 85, 255},  {85, 255, 85},   {85, 255, 255},
    {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255},
};

#ifndef SEVENTY_HAVE_ZLIB
// A build without zlib (such as one for the browser) reads fonts that are not compressed.
bool readGzipFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
    if (!readWholeFile(path, fontFileLimit, "a console font", bytes, error)) return false;
    // 1F 8B is the gzip signature. Testing it here gives a clear reason instead of the "not a PSF
    // console font" that readPsfFont would report for compressed bytes.
    if (bytes.size() >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B) {
        error = "gzip-compressed, and this build reads no compressed fonts";
        return false;
    }
    return true;
}
#else
bool readGzipFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
    // Opened as every input is (a FIFO or device refused before any read), then read through
    // zlib, whose gzread reads a file that is not compressed as it is.
    InputFile input;
    if (!openInputFile(path, input, error)) return false;
    // gzclose closes the descriptor given to gzdopen, so zlib gets a duplicate and `input` keeps
    // its own.
    const int fd = fcntl(input.fd, F_DUPFD_CLOEXEC, 0);
    gzFile file = fd >= 0 ? gzdopen(fd, "rb") : nullptr;
    if (!file) {
        error = std::string("cannot read: ") + std::strerror(errno);
        // When gzdopen fails it has not taken over the duplicate, so it is closed here, after
        // errno has been turned into text that the close could otherwise change.
        if (fd >= 0) close(fd);
        return false;
    }
    bytes.clear();
    uint8_t buffer[16384];
    for (;;) {
        const int n = gzread(file, buffer, sizeof buffer);
        if (n < 0) {
            int code = 0;
            // The text belongs to zlib's file state, so it is copied into `error` before gzclose
            // frees it.
            error = gzerror(file, &code);
            gzclose(file);
            return false;
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
        // Checked after each block, so a small file that expands enormously stops at most one
        // 16384-byte buffer past the limit.
        if (bytes.size() > fontFileLimit) {
            gzclose(file);
            error = "larger than any console font";
            return false;
        }
    }
    gzclose(file);
    return true;
}
#endif

// Needs four readable bytes at `p`. The top byte is widened to unsigned before its shift, because
// 86h << 24 would not fit a signed int. Bytes 72 B5 4A 86 give 864AB572h.
uint32_t readLe32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Decodes one UTF-8 character of a PSF2 table; 0xFFFFFFFF when malformed.
uint32_t nextUtf8(const std::vector<uint8_t>& b, size_t& at, size_t end) {
    // The caller makes sure that `at` is below `end`. One byte is consumed even when the character
    // is malformed, so a loop over the table always moves forward.
    const uint8_t first = b[at++];
    int more = first < 0x80 ? 0 : (first & 0xE0) == 0xC0 ? 1 : (first & 0xF0) == 0xE0 ? 2 : (first & 0xF8) == 0xF0 ? 3 : -1;
    if (more < 0) return 0xFFFFFFFFu;
    // The mask keeps the payload bits of the lead byte: 1Fh, 0Fh or 07h for one, two or three
    // following bytes. E2 94 80 starts as 2, becomes 94h, then 2500h.
    uint32_t value = more == 0 ? first : first & (0x3Fu >> more);
    for (int i = 0; i < more; ++i) {
        // A byte that doesn't continue the character is left unread, so an FFh end mark right
        // after a broken character still ends its glyph's entry in readPsfFont.
        if (at >= end || (b[at] & 0xC0) != 0x80) return 0xFFFFFFFFu;
        value = value << 6 | (b[at++] & 0x3Fu);
    }
    return value;
}

}  // namespace

void clearTextScreen(TextScreen& screen) {
    for (size_t i = 0; i < screen.cells.size(); i += 2) {
        screen.cells[i] = ' ';
        screen.cells[i + 1] = plainAttribute;
    }
    screen.row = screen.column = 0;
}

// Only the character byte of a cell is written; the attribute already there stays, so the text
// takes the colours left by clearTextScreen, by a scroll or by whoever set the cell.
void writeTextScreen(TextScreen& screen, const char* text) {
    auto newLine = [&screen] {
        screen.column = 0;
        if (++screen.row < textRows) return;
        // Scroll: every row up by one, a blank row at the foot.
        constexpr size_t rowBytes = textColumns * 2;
        // Source and destination overlap, hence memmove. It shifts 24 rows, 3840 of the 4000
        // bytes, and the loop after it blanks the last 160.
        std::memmove(screen.cells.data(), screen.cells.data() + rowBytes, screen.cells.size() - rowBytes);
        for (size_t i = screen.cells.size() - rowBytes; i < screen.cells.size(); i += 2) {
            screen.cells[i] = ' ';
            screen.cells[i + 1] = plainAttribute;
        }
        // The increment above had moved the row to 25, one past the screen; it goes back to the
        // foot, so outside newLine the row stays within 0 to 24.
        screen.row = textRows - 1;
    };
    for (const char* p = text; *p; ++p) {
        const auto c = static_cast<uint8_t>(*p);
        if (c == '\n') {
            newLine();
        } else if (c == '\r') {
            screen.column = 0;
        } else if (c == '\t') {
            // Column 3 goes to 8. From column 72 on, the next stop would be 80, outside the row,
            // so the cursor stops at column 79 and doesn't wrap.
            screen.column = std::min(textColumns - 1, (screen.column / 8 + 1) * 8);
        } else {
            // Two bytes per cell: row 24, column 79 gives 3998, the last character byte. This
            // stays in range because the cursor is wrapped as soon as it reaches column 80.
            const size_t at = 2 * static_cast<size_t>(screen.row * textColumns + screen.column);
            screen.cells[at] = c;
            // The wrap happens right after the last column is filled, not before the next
            // character. A text of exactly 80 characters followed by \n therefore moves down two
            // rows.
            if (++screen.column == textColumns) newLine();
        }
    }
}

// Works in three steps: the header gives the glyphs' place and size, the optional Unicode table
// maps code page 437 codes to glyphs, and the glyphs are copied in code order. `font` is touched
// only after the last check, so a failed call leaves it as it was.
bool readPsfFont(const std::string& path, TextFont& font, std::string& error) {
    std::vector<uint8_t> b;
    if (!readGzipFile(path, b, error)) return false;
    size_t glyphCount = 0, glyphBytes = 0, glyphsAt = 0, width = 8;
    bool psf2 = false, hasTable = false;
    // Version 1 has a four-byte header: two signature bytes, a mode byte, then the bytes per
    // glyph. The width is not stored and stays at the 8 set above.
    if (b.size() >= 4 && b[0] == 0x36 && b[1] == 0x04) {
        glyphCount = (b[2] & 0x01) ? 512 : 256;
        hasTable = (b[2] & 0x06) != 0;
        glyphBytes = b[3];
        glyphsAt = 4;
    } else if (b.size() >= 32 && readLe32(b.data()) == 0x864AB572u) {
        psf2 = true;
        // The glyphs begin where the header says it ends, not at a fixed 32, so a longer header is
        // skipped correctly.
        glyphsAt = readLe32(b.data() + 8);
        hasTable = (readLe32(b.data() + 12) & 1) != 0;
        glyphCount = readLe32(b.data() + 16);
        glyphBytes = readLe32(b.data() + 20);
        width = readLe32(b.data() + 28);
        // A wrong height is turned into a glyph size of 0, so the size check below rejects it with
        // the same message as a wrong width.
        if (readLe32(b.data() + 24) != textCellHeight) glyphBytes = 0;
    } else {
        error = "not a PSF console font";
        return false;
    }
    if (glyphBytes != textCellHeight || width != 8) {
        error = "not an 8x16 font";
        return false;
    }
    // The order matters: glyphsAt is compared with the size before the subtraction, which would
    // otherwise wrap around, and glyphBytes is known to be 16 by now, so the division can't be by
    // zero. Dividing also avoids an overflow that multiplying the count could cause.
    if (glyphCount == 0 || glyphCount > 65536 || glyphsAt > b.size() || (b.size() - glyphsAt) / glyphBytes < glyphCount) {
        error = "cut short";
        return false;
    }
    // Which glyph shows each code page 437 character: the table's, else the glyph of that number.
    std::array<int, 256> glyphOf;
    // -1 means no glyph yet. With a table every code starts so and waits for place; without one,
    // code 65 simply takes glyph 65.
    for (int c = 0; c < 256; ++c) glyphOf[static_cast<size_t>(c)] = hasTable ? -1 : (c < static_cast<int>(glyphCount) ? c : -1);
    if (hasTable) {
        size_t at = glyphsAt + glyphCount * glyphBytes;
        // The first glyph listed for a character wins, since only codes still at -1 are filled.
        // Characters outside code page 437 match nothing and are dropped.
        auto place = [&](uint32_t unicode, size_t glyph) {
            for (int c = 0; c < 256; ++c)
                if (glyphOf[static_cast<size_t>(c)] < 0 && unicodeOfCp437(c) == unicode)
                    glyphOf[static_cast<size_t>(c)] = static_cast<int>(glyph);
        };
        // The table has one entry per glyph, in glyph order, directly after the bitmaps. A table
        // that ends early leaves the remaining codes without a glyph.
        for (size_t glyph = 0; glyph < glyphCount && at < b.size(); ++glyph) {
            bool sequence = false;  // after the sequence mark, entries are combinations: skipped
            if (psf2) {
                while (at < b.size() && b[at] != 0xFF) {
                    if (b[at] == 0xFE) {
                        sequence = true;
                        ++at;
                        continue;
                    }
                    const uint32_t u = nextUtf8(b, at, b.size());
                    if (!sequence && u != 0xFFFFFFFFu) place(u, glyph);
                }
                // Steps over the FFh end mark to the next glyph's entry; at the end of the data
                // the outer loop's test stops the walk.
                ++at;
            } else {
                // Version 1 entries are 16-bit little-endian values: FFFFh ends the glyph's list
                // and FFFEh begins its combinations. The test on at + 1 keeps an odd last byte
                // from being read as half a value.
                while (at + 1 < b.size()) {
                    const uint32_t u = b[at] | b[at + 1] << 8;
                    at += 2;
                    if (u == 0xFFFF) break;
                    if (u == 0xFFFE) sequence = true;
                    else if (!sequence) place(u, glyph);
                }
            }
        }
    }
    // Clearing first means that codes left at -1 show as blank cells.
    font.glyphs.fill(0);
    for (size_t c = 0; c < 256; ++c) {
        if (glyphOf[c] < 0) continue;
        std::memcpy(font.glyphs.data() + c * textCellHeight, b.data() + glyphsAt + static_cast<size_t>(glyphOf[c]) * glyphBytes,
                    textCellHeight);
    }
    font.source = path;
    font.fromFile = true;
    return true;
}

const TextFont& textScreenFont() {
    // The lambda runs once, on the first call, so the search and its message aren't repeated, and
    // the returned reference stays valid until the program ends.
    static const TextFont font = [] {
        TextFont f;
        std::vector<std::string> candidates;
        const char* chosen = std::getenv("SEVENTY_CONSOLE_FONT");
        if (chosen && *chosen) {
            candidates.emplace_back(chosen);
        } else {
            // scripts/build-web.sh packs the first of these found, in the same order.
            // The system's fonts first, then the copy installed beside the program.
            const std::string installed = executableFolder();
            for (const std::string& folder : {std::string(SEVENTY_CONSOLE_FONT_FOLDER),
                                              installed.empty() ? std::string() : installed + "/" SEVENTY_DATA_FROM_BIN "/consolefonts"}) {
                if (folder.empty()) continue;
                for (const char* name : {"default8x16", "Lat15-VGA16", "Uni2-VGA16", "Uni1-VGA16", "Lat2-VGA16"})
                    candidates.push_back(folder + "/" + name + SEVENTY_CONSOLE_FONT_SUFFIX);
            }
        }
        std::string faults;
        for (const std::string& path : candidates) {
            std::error_code missing;
            // With the variable unset, absent files are passed over quietly. A file it names is
            // tried even when absent, so the reason appears in the message below. The error_code
            // form of exists doesn't throw.
            if (!chosen && !std::filesystem::exists(path, missing)) continue;
            std::string error;
            if (readPsfFont(path, f, error)) return f;
            faults += "; " + path + ": " + error;
        }
        // The viewer's 5x7 capitals, rows doubled, stand in: the text stays readable.
        for (int c = 32; c < 127; ++c) {
            const char* cells = overlayGlyphCells(static_cast<char>(c));
            if (!cells) continue;
            // Each of the 7 source rows is used twice, y = 13 still reading row 6. The shape lands
            // on rows 1 to 14 and columns 1 to 5 of the 8x16 cell, leaving a margin all round.
            for (int y = 0; y < 14; ++y)
                for (int x = 0; x < 5; ++x)
                    if (cells[(y / 2) * 5 + x] == '#')
                        f.glyphs[static_cast<size_t>(c * textCellHeight + 1 + y)] |= static_cast<uint8_t>(0x80u >> (x + 1));
        }
        f.source = "no 8x16 console font";
        std::fprintf(stderr,
                     "seventy: no 8x16 console font for the text screen (%s%s); showing it in plain capitals "
                     "(install the package console-setup-linux)\n",
                     chosen ? "SEVENTY_CONSOLE_FONT" : "none in " SEVENTY_CONSOLE_FONT_FOLDER, faults.c_str());
        return f;
    }();
    return font;
}

// Expects 4000 bytes of cells and 4096 of glyphs, laid out as in TextScreen and TextFont. The
// image is resized here, so the caller needn't prepare it.
void drawTextScreen(const uint8_t* cells, const uint8_t* glyphs, ScreenImage& image) {
    image.width = textScreenWidth;
    image.height = textScreenHeight;
    image.rgb.assign(static_cast<size_t>(textScreenWidth) * textScreenHeight * 3, 0);
    for (int row = 0; row < textRows; ++row) {
        for (int column = 0; column < textColumns; ++column) {
            const size_t at = 2 * static_cast<size_t>(row * textColumns + column);
            const uint8_t c = cells[at], attribute = cells[at + 1];
            const uint8_t* fg = textColours[attribute & 15];
            // Only three bits choose the background, so it comes from the first eight colours and
            // bit 7 has no effect. Attribute 1Fh gives white on blue.
            const uint8_t* bg = textColours[(attribute >> 4) & 7];
            const bool lineGraphics = c >= 0xC0 && c <= 0xDF;
            for (int y = 0; y < textCellHeight; ++y) {
                const uint8_t bits = glyphs[c * textCellHeight + y];
                uint8_t* out = image.rgb.data() +
                               3 * (static_cast<size_t>(row * textCellHeight + y) * textScreenWidth +
                                    static_cast<size_t>(column * textCellWidth));
                for (int x = 0; x < textCellWidth; ++x) {
                    // The glyph has only eight columns. The ninth dot is background, except for
                    // C0h-DFh, where it copies bit 0 so that horizontal lines join across
                    // neighbouring cells.
                    const bool lit = x < 8 ? (bits & (0x80u >> x)) != 0 : lineGraphics && (bits & 1u) != 0;
                    std::memcpy(out + 3 * x, lit ? fg : bg, 3);
                }
            }
        }
    }
}
