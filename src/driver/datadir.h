// Finding the folder that holds a complete data folder dati: the places looked in and their order.
#pragma once
#include <string>
#include <vector>

// The files of dati the show reads, by their names in the folder.
const std::vector<std::string>& showAssetFiles();

// What the search depends on: the environment's values (empty when unset) and the folder of
// the running executable (empty when unknown).
struct DataEnvironment {
    std::string xdgDataHome;
    std::string xdgDataDirs;
    std::string home;
    std::string executableFolder;
    std::string installedFromBin;  // the data folder relative to the executable's, "../share/seventy"
};

// One place that may hold dati: the folder (holding dati) and where it comes from.
struct DataPlace {
    std::string folder;  // "" is the current folder
    std::string origin;  // "the current folder", "$XDG_DATA_HOME/seventy" ...
};

// The places in the order they are tried: the current folder, the executable's own folder (a
// dati beside the program), $XDG_DATA_HOME/seventy (default
// ~/.local/share/seventy), each absolute folder of $XDG_DATA_DIRS (default
// /usr/local/share:/usr/share) with /seventy, then the installed data beside the executable.
// Relative entries are ignored, as the XDG base directory rules say; a folder is listed once.
std::vector<DataPlace> dataPlaces(const DataEnvironment& environment);

// The first file of showAssetFiles() that folder/dati lacks; empty when the folder holds them
// all. Only presence is checked; sizes are checked when the files are read.
std::string firstMissingAsset(const std::string& folder);

struct DataChoice {
    bool found = false;
    std::string folder;   // when found ("" for the current folder)
    std::string message;  // when not: every place tried and what it lacks
};

// The first place that holds a complete dati.
DataChoice chooseDataFolder(const std::vector<DataPlace>& places);

// The environment of this process.
DataEnvironment currentDataEnvironment();
