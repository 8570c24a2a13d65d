// The asset generator's parts: each writes its files of the data folder.
//
// Where the recipes live: pictures/ (one file per group of pictures, listed in
// pictures/pictures.h, drawing pieces and the small ray tracer in pictures/kit.*), meshes/ (the
// five objects in meshes/objects.cpp, shapes and the .3dr writer beside it), lettering.* (text
// with FreeType), quantise.* (palettes and dithering), raster.* and noise.* (pictures, masks,
// tileable noise), music/ (the module). Everything is seeded by constants: the same bytes on
// every run.
#pragma once
#include <string>

// Pictures, textures and palettes (.raw, .pal).
void writePictures(const std::string& dir);
// The five 3D objects (.3dr).
void writeObjects(const std::string& dir);
// The music module demo.s3m.
void writeMusic(const std::string& dir);
