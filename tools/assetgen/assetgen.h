// The asset generator's parts: each writes its files of the data folder.
#pragma once
#include <string>

// Pictures, textures and palettes (.raw, .pal).
void writePictures(const std::string& dir);
// The five 3D objects (.3dr).
void writeObjects(const std::string& dir);
// The music module demo.s3m.
void writeMusic(const std::string& dir);
