// A pack's manifest (TOML): which data file comes from which source, and how it is made.
#pragma once
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "fit.h"
#include "pack_path.h"

// One viewpoint of an object: the eye, the point it looks at (OBJ units, after `up`), the roll
// (1024 a turn) and the spare value stored after it.
struct PackView {
    std::array<double, 3> eye{}, target{};
    double roll = 0, spare = 0;
};

struct PackEntry {
    std::string file;    // the data file made, such as "lick.raw"
    std::string source;  // as the manifest writes it, relative to the manifest's folder
    std::filesystem::path path;  // the source below the pack's folder
    // Pictures.
    FitFilter filter = FitFilter::lanczos;
    bool exact = false;   // an indexed PNG of the file's size: indices and palette as they are
    bool dither = true;   // error diffusion where the picture is quantised
    // Objects.
    bool yUp = true;       // the OBJ's y axis points up (as most exporters write); false: z up
    double units = 0;      // file units per OBJ unit; 0: the largest half-axis becomes 10000
    double distance = 0;   // the loaded view distance; 0: the show's own for this object
    std::vector<PackView> views;  // explicit viewpoints instead of the default one
};

struct PackManifest {
    std::string name;
    std::vector<PackEntry> entries;  // sorted by file
};

// The largest manifest read: far more than every file's entry needs.
constexpr size_t packLargestManifestBytes = 1 << 20;

// Reads a manifest's text. `folder` is the pack's folder, which every source must lie below (no
// absolute path, no "..", no link leading out of it). Each fault is one line in `faults`, which
// names `manifestName`, the line and the key; the manifest is good when `faults` stays empty.
void readManifest(const std::string& text, const std::string& manifestName, const std::filesystem::path& folder,
                  PackManifest& manifest, std::vector<std::string>& faults);

// Writes a manifest naming every entry (the form `seventy-pack extract` writes).
std::string writeManifest(const PackManifest& manifest);
