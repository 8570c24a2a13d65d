// IBM PC scancodes (set 1) of SDL's keys, as the emulated keyboard port gives them to the show.
#include "hosts/scancodes.h"

#include <SDL_keyboard.h>

#include <cstring>

// Turns an SDL key into a one-byte set 1 code in three steps: digits and letters by their place in
// a keyboard row, F1 to F10 by their distance from F1, and the rest through a switch that ends in
// 0.
uint8_t pcScancode(SDL_Scancode key) {
    static const char* const rows[] = {"1234567890", "QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    static const uint8_t rowStart[] = {0x02, 0x10, 0x1E, 0x2C};
    const char* name = SDL_GetScancodeName(key);
    // Only one-character names may match a row. An empty name must stay out, since strchr would
    // find the string's terminator; "-" matches no row and falls through to the switch.
    if (name && name[0] && !name[1]) {
        for (int r = 0; r < 4; ++r) {
            const char* at = std::strchr(rows[r], name[0]);
            // Codes rise by one along a row: E is at index 2 of the second row, so 0x10 + 2 =
            // 0x12.
            if (at) return static_cast<uint8_t>(rowStart[r] + (at - rows[r]));
        }
    }
    if (key >= SDL_SCANCODE_F1 && key <= SDL_SCANCODE_F10) return static_cast<uint8_t>(0x3B + (key - SDL_SCANCODE_F1));
    switch (key) {
    case SDL_SCANCODE_ESCAPE: return 0x01;
    case SDL_SCANCODE_MINUS: return 0x0C;
    case SDL_SCANCODE_EQUALS: return 0x0D;
    case SDL_SCANCODE_BACKSPACE: return 0x0E;
    case SDL_SCANCODE_TAB: return 0x0F;
    case SDL_SCANCODE_LEFTBRACKET: return 0x1A;
    case SDL_SCANCODE_RIGHTBRACKET: return 0x1B;
    case SDL_SCANCODE_RETURN: case SDL_SCANCODE_KP_ENTER: return 0x1C;
    case SDL_SCANCODE_LCTRL: case SDL_SCANCODE_RCTRL: return 0x1D;
    case SDL_SCANCODE_SEMICOLON: return 0x27;
    case SDL_SCANCODE_APOSTROPHE: return 0x28;
    case SDL_SCANCODE_GRAVE: return 0x29;
    case SDL_SCANCODE_LSHIFT: return 0x2A;
    case SDL_SCANCODE_BACKSLASH: return 0x2B;
    case SDL_SCANCODE_COMMA: return 0x33;
    case SDL_SCANCODE_PERIOD: return 0x34;
    case SDL_SCANCODE_SLASH: return 0x35;
    case SDL_SCANCODE_RSHIFT: return 0x36;
    case SDL_SCANCODE_LALT: case SDL_SCANCODE_RALT: return 0x38;
    case SDL_SCANCODE_SPACE: return 0x39;
    case SDL_SCANCODE_CAPSLOCK: return 0x3A;
    // F11 and F12 lie outside the run of F1 to F10, which ends at 0x44.
    case SDL_SCANCODE_F11: return 0x57;
    case SDL_SCANCODE_F12: return 0x58;
    case SDL_SCANCODE_UP: return 0x48;
    case SDL_SCANCODE_LEFT: return 0x4B;
    case SDL_SCANCODE_RIGHT: return 0x4D;
    case SDL_SCANCODE_DOWN: return 0x50;
    default: return 0;
    }
}
