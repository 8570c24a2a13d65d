// A pack's Wavefront OBJ objects into .3dr files, and .3dr files back out as OBJ.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "manifest.h"

// The most vertices and faces an object may have in all (the show's loader's limit).
constexpr uint64_t packLargestObjectVertices = uint64_t{1} << 20;
constexpr uint64_t packLargestObjectFaces = uint64_t{1} << 20;

// Makes the .3dr bytes of the data file `file` from OBJ text: every object or group a mesh,
// triangulated, y up turned to the show's z up unless the entry says "z", normals from the file
// or else smooth ones, the viewpoints of the entry or one above the middle at the show's
// distance. `notes` gets what was left out (texture coordinates, lines). False with `fault`
// (the line and what is wrong) on a damaged, oversized or empty OBJ.
bool buildObjectFile(const std::string& file, const PackEntry& entry, const std::string& objText,
                     std::vector<uint8_t>& out, std::vector<std::string>& notes, std::string& fault);

// Writes a .3dr file's meshes as OBJ text (z up, positions and normals as stored) and its
// viewpoints into `entry`, so that buildObjectFile makes the same bytes again. False with
// `fault` when the file is damaged.
bool objectToObj(const std::vector<uint8_t>& bytes, const std::string& file, std::string& objText, PackEntry& entry,
                 std::string& fault);
