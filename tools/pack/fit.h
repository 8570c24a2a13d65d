// Fits a decoded picture to a data file's size: separable resampling with a named filter.
#pragma once
#include <string>

#include "picture_io.h"
#include "raster.h"

enum class FitFilter { lanczos, box, bilinear, nearest };

// "lanczos", "box", "bilinear" or "nearest"; false for another name.
bool parseFitFilter(const std::string& name, FitFilter& filter);
const char* fitFilterNames();  // the names for messages: "lanczos, box, bilinear or nearest"

// The picture resampled to width x height (stretched to fill it), colours weighted by their
// opacity so that transparent pixels lend no colour; `alpha` gets the opacity 0..1.
Image fitPicture(const DecodedPicture& picture, int width, int height, FitFilter filter, Gray& alpha);
