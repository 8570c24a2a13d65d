// What the web page's platform offers the rest of the program: yielding to the browser, the
// Web Audio output latency, and the page's notices (frames made, the show's end).
#pragma once
#include <cstdint>

#include "machine/display.h"

// Hands the browser its turn for about `milliseconds` (0: at once, after its pending work).
void webYield(int milliseconds);
// The delay from the audio context to the loudspeaker (base and output latency), in seconds.
double webAudioOutputLatency();
// Shows a picture of the monitor on the page's canvas (4:3, enlarged by whole pixels, then
// smoothly fitted).
void webShowPicture(const ScreenImage& image);
// Draws an 80x25 text screen holding `text` on the page (the landing picture of an 8-bit show).
void webDrawTextScreen(const char* text);
// Full screen on or off (the page's F key and button do the same).
void webToggleFullScreen();
// Pictures of a graphics mode (not the text screen) the page has shown since the window opened.
uint64_t webGraphicsFramesShown();
// Tells the page that the show has ended with this status.
void webShowEnded(int status);
