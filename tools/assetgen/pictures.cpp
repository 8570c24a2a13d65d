// Pictures, textures and palettes of the data folder (not written yet).
#include "assetgen.h"

void writePictures(const std::string&) {}
