// The 80x25 text screen of the emulated VGA: its memory, the console that writes into it, the PC
// font read from the system's console fonts, and the drawing of the screen at 720x400.
#pragma once
#include <array>
#include <cstdint>
#include <string>

struct ScreenImage;

constexpr int textColumns = 80, textRows = 25;
constexpr int textCellWidth = 9, textCellHeight = 16;  // the 9-dot cells of the VGA text mode
constexpr int textScreenWidth = textColumns * textCellWidth, textScreenHeight = textRows * textCellHeight;

// The text memory at B8000h: per cell a character (code page 437) and an attribute (low
// nibble the foreground colour, bits 4-6 the background).
struct TextScreen {
    std::array<uint8_t, textColumns * textRows * 2> cells{};
    int row = 0, column = 0;  // the cursor
};

// An 8x16 font: 16 bytes per character of code page 437, the top row first, bit 7 leftmost.
struct TextFont {
    std::array<uint8_t, 256 * textCellHeight> glyphs{};
    std::string source;  // the file it came from, or a note that none could be read
    bool fromFile = false;
};

// Spaces in light grey on black, the cursor at the top left (what a mode set leaves).
void clearTextScreen(TextScreen& screen);
// Writes text at the cursor as the BIOS teletype does: \n starts the next line (the console's
// CR LF), \r returns, \t moves to the next multiple of 8, and the screen scrolls at its foot.
void writeTextScreen(TextScreen& screen, const char* text);

// Reads an 8x16 PC font from a PSF file (version 1 or 2, gzip-compressed or not); with a
// Unicode table its glyphs are placed at their code page 437 positions. False with the fault in
// `error`.
bool readPsfFont(const std::string& path, TextFont& font, std::string& error);
// The font of the text screen: $SEVENTY_CONSOLE_FONT, else the first 8x16 VGA font found among
// the console fonts (/usr/share/consolefonts, Debian's console-setup-linux), else the copy an
// install puts in share/seventy/consolefonts beside the program. Without one, the
// viewer's own 5x7 capitals stand in and a line on standard error says so, once.
const TextFont& textScreenFont();

// Draws the text memory with the font into a 720x400 RGB picture, in the 16 colours of the VGA
// text palette; characters C0h-DFh repeat their eighth column in the ninth, as line graphics do.
void drawTextScreen(const uint8_t* cells, const uint8_t* glyphs, ScreenImage& image);
