// seventy-pack: builds a data folder from a pack, checks one, and extracts one back into a pack.
#pragma once
#include <string>
#include <vector>

// The whole program; returns the exit status (0 done, 1 a fault in the input, 2 a wrong command line).
int packMain(int argc, const char* const* argv);

// Builds folder/dati from the manifest (or a .zip holding pack.toml); every finding, note and
// fault goes to `lines`. True when the folder was made and has no error.
bool buildPack(const std::string& manifestPath, const std::string& folder, std::vector<std::string>& lines);

// Writes the data folder `dati` as sources and a manifest pack.toml into `out`. True when every
// file was written.
bool extractPack(const std::string& dati, const std::string& out, std::vector<std::string>& lines);
