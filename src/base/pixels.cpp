// Conversions of whole frames and pictures between the show's pixel formats.
#include "base/pixels.h"

void hiColorToGrey(const Rgb565* frame, uint8_t* out) {
    for (int i = 0; i < framePixels; ++i) out[i] = rgb565ToGrey(frame[i]);
}

void convertThroughPalette(const uint8_t* palette, const uint8_t* pixels, Rgb565* out, int count) {
    for (int i = 0; i < count; ++i) {
        const uint8_t* entry = palette + 3 * pixels[i];
        out[i] = paletteToRgb565(entry[0], entry[1], entry[2]);
    }
}
