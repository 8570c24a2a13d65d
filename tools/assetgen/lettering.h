// Anti-aliased lettering from the DejaVu fonts' outlines, as coverage masks.
#pragma once
#include <string>

#include "raster.h"

enum class Font { sansBold, sans, serifBold, monoBold };

// Renders text at the given pixel height (em size) into a tight coverage mask (0..1), with
// `padding` empty pixels round it. Throws std::runtime_error naming the font file on failure.
Gray renderText(const std::string& text, Font font, int pixelSize, int padding = 0, float tracking = 0.0f);
// Renders text scaled so that it fits maxWidth x maxHeight (the largest size that fits).
Gray renderTextFitting(const std::string& text, Font font, int maxWidth, int maxHeight, int padding = 0,
                       float tracking = 0.0f);
// Places a mask centred at (cx, cy) into a new mask of size w x h.
Gray placeCentred(const Gray& mask, int w, int h, int cx, int cy);
// Text for a 320x200 (or 640x480) picture shown on a 4:3 screen: rendered four times larger,
// then shrunk to fit maxWidth x maxHeight with pixels 1.2 times wider than tall when `tallPixels`.
Gray renderTextForScreen(const std::string& text, Font font, int maxWidth, int maxHeight, bool tallPixels,
                         float tracking = 0.0f);
