// The data search: the list of files the show reads, the places tried in order, and the choice.
#include "driver/datadir.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "base/location.h"

#ifndef SEVENTY_DATA_FROM_BIN
// The build may define another path. folderOf joins it to the executable's folder, and an absolute
// value would replace that folder altogether, as the path operator / does.
#define SEVENTY_DATA_FROM_BIN "../share/seventy"
#endif

namespace {

// Normalising works on the text alone, without touching the disk: "/opt/bin" with
// "../share/seventy" gives "/opt/share/seventy". Without it, addPlace could not recognise the same
// folder spelt in two ways.
std::string folderOf(const std::string& base, const std::string& below) {
    return (std::filesystem::path(base) / below).lexically_normal().string();
}

// The first listing wins, so a folder reached again later keeps its earlier rank and origin.
void addPlace(std::vector<DataPlace>& places, const std::string& folder, const std::string& origin) {
    for (const DataPlace& p : places)
        if (p.folder == folder) return;
    places.push_back({folder, origin});
}

bool absolute(const std::string& path) { return !path.empty() && path[0] == '/'; }

// getenv returns null for an unset variable, which a std::string must not be built from; unset and
// empty therefore look alike to the search.
std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

const std::vector<std::string>& showAssetFiles() {
    static const std::vector<std::string> files = {
        "bite.raw",   "blob.raw",    "bolla.raw",   "creds.raw",   "croc.raw",   "cubi.3dr",   "demo.s3m",
        "fettu.3dr",  "greets.pal",  "greets.raw",  "head.raw",    "lick.raw",   "maid.raw",   "rimb.3dr",
        "ritual.raw", "scena.3dr",   "sctext1.raw", "sctext2.raw", "sctext3.raw", "sdru.raw",  "shot.raw",
        "stella.3dr", "text.raw",    "text1.raw",   "text2.raw",   "text3.raw",  "text4.raw",  "textfet.raw",
        "title.raw",  "tunna.pal",   "tunna.raw",   "zampa.raw"};
    return files;
}

std::vector<DataPlace> dataPlaces(const DataEnvironment& e) {
    std::vector<DataPlace> places;
    // The empty string never equals an absolute path, so the current folder may appear again under
    // its full name.
    places.push_back({"", "the current folder"});
    // A dati beside the executable: build/dati for build/seventy run from the checkout.
    if (absolute(e.executableFolder))
        addPlace(places, std::filesystem::path(e.executableFolder).lexically_normal().string(), "the program's folder");
    // A relative XDG_DATA_HOME counts as unset and falls through to HOME.
    if (absolute(e.xdgDataHome))
        addPlace(places, folderOf(e.xdgDataHome, "seventy"), "$XDG_DATA_HOME/seventy");
    else if (absolute(e.home))
        addPlace(places, folderOf(e.home, ".local/share/seventy"), "~/.local/share/seventy");
    bool anyDataDir = false;
    size_t start = 0;
    // With <=, an empty list or a trailing colon still yields one last empty entry, which
    // absolute() rejects. For "/a:rel:/b" start goes 0, 3, 7, and only "/a" and "/b" are kept.
    while (start <= e.xdgDataDirs.size()) {
        size_t colon = e.xdgDataDirs.find(':', start);
        std::string entry = e.xdgDataDirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (absolute(entry)) {
            anyDataDir = true;
            addPlace(places, folderOf(entry, "seventy"), "$XDG_DATA_DIRS");
        }
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    // The defaults depend on whether an absolute entry was seen, not on whether addPlace kept it.
    if (!anyDataDir) {
        addPlace(places, "/usr/local/share/seventy", "$XDG_DATA_DIRS default");
        addPlace(places, "/usr/share/seventy", "$XDG_DATA_DIRS default");
    }
    // For a program in /usr/local/bin this gives /usr/local/share/seventy, which is dropped if the
    // defaults already listed it.
    if (absolute(e.executableFolder))
        addPlace(places, folderOf(e.executableFolder, e.installedFromBin), "installed beside the program");
    return places;
}

std::string firstMissingAsset(const std::string& folder) {
    std::filesystem::path dati = std::filesystem::path(folder.empty() ? "." : folder) / "dati";
    for (const std::string& name : showAssetFiles()) {
        // The error_code overload doesn't throw, so a file that can't be examined counts as
        // missing.
        std::error_code error;
        if (!std::filesystem::is_regular_file(dati / name, error)) return name;
    }
    return {};
}

DataChoice chooseDataFolder(const std::vector<DataPlace>& places) {
    DataChoice choice;
    std::string tried;
    for (const DataPlace& place : places) {
        // An incomplete dati is passed over whole; files are never combined from two places.
        std::string missing = firstMissingAsset(place.folder);
        if (missing.empty()) {
            choice.found = true;
            choice.folder = place.folder;
            return choice;
        }
        std::string dati = place.folder.empty() ? "./dati" : place.folder + "/dati";
        std::error_code error;
        bool exists = std::filesystem::is_directory(dati, error);
        tried += "  " + dati + " (" + place.origin + "): " + (exists ? "lacks " + missing : "no such folder") + "\n";
    }
    // Callers must test found, because an empty folder is also a valid choice.
    choice.message = "no complete data folder dati found; looked in, in this order:\n" + tried +
                     "Give the folder that holds dati with --data=DIR, or install seventy (cmake --install).";
    return choice;
}

DataEnvironment currentDataEnvironment() {
    DataEnvironment e;
    e.xdgDataHome = environmentValue("XDG_DATA_HOME");
    e.xdgDataDirs = environmentValue("XDG_DATA_DIRS");
    e.home = environmentValue("HOME");
    e.executableFolder = executableFolder();
    e.installedFromBin = SEVENTY_DATA_FROM_BIN;
    return e;
}
