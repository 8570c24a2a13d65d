// The PC keyboard's scancodes of SDL's keys, shared by the window and the web page.
#pragma once
#include <SDL_scancode.h>

#include <cstdint>

// IBM PC scancodes (set 1) of the keys a player may press; 0 for other keys (they leave the
// port alone).
uint8_t pcScancode(SDL_Scancode key);
