// A pack dropped on the page: a zip unpacked within its bounds, its data files gathered into a
// folder beside the page's own data, entirely in the page's memory (nothing is uploaded).
#include <emscripten.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "base/file_read.h"
#include "driver/datacheck.h"
#include "zip.h"

namespace fs = std::filesystem;

namespace {

// The largest archive read: the native tool's bound.
constexpr size_t largestArchiveBytes = size_t{512} << 20;

bool writeBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

// Unpacks the zip archive at `archive` into the folder `into`; 0 when done, 1 with the fault on
// standard error ("seventy: NAME: ...").
extern "C" EMSCRIPTEN_KEEPALIVE int seventyUnpackZip(const char* archive, const char* into) {
    std::vector<uint8_t> bytes;
    std::vector<ZipEntry> entries;
    std::string fault;
    if (!readWholeFile(archive, largestArchiveBytes, "a pack archive", bytes, fault) || !readZip(bytes, entries, fault)) {
        std::fprintf(stderr, "seventy: %s: %s\n", fs::path(archive).filename().c_str(), fault.c_str());
        return 1;
    }
    for (const ZipEntry& e : entries)
        if (!writeBytes(fs::path(into) / e.name, e.bytes)) {
            std::fprintf(stderr, "seventy: %s: cannot be unpacked\n", e.name.c_str());
            return 1;
        }
    return 0;
}

// Gathers the data files found below `dropped` (at its top or in a folder dati, the shallowest
// of each name) into `folder`/dati, and every other file from the page's own dati. Returns how
// many files came from the drop; 0 with a line on standard error when it holds none.
extern "C" EMSCRIPTEN_KEEPALIVE int seventyGatherPack(const char* dropped, const char* folder) {
    std::map<std::string, fs::path> found;
    bool manifest = false;
    std::error_code error;
    for (fs::recursive_directory_iterator it(dropped, error), end; !error && it != end; it.increment(error)) {
        if (!it->is_regular_file()) continue;
        const fs::path path = it->path();
        const std::string name = path.filename().string();
        if (name == "pack.toml") manifest = true;
        if (findDataFile(name) == nullptr) continue;
        const fs::path parent = fs::relative(path.parent_path(), dropped);
        if (parent != "." && parent.filename() != "dati") continue;
        auto at = found.find(name);
        if (at == found.end() || std::distance(path.begin(), path.end()) < std::distance(at->second.begin(), at->second.end()))
            found[name] = path;
    }
    if (found.empty()) {
        std::fprintf(stderr, manifest ? "seventy: the drop holds a pack's sources (pack.toml) but no data files: build it with "
                                        "seventy-pack build pack.toml OUT and drop OUT/dati\n"
                                      : "seventy: the drop holds no file of a data folder (lick.raw, demo.s3m, ...)\n");
        return 0;
    }
    const fs::path dati = fs::path(folder) / "dati";
    fs::remove_all(folder, error);
    fs::create_directories(dati, error);
    for (const DataFile& file : dataFiles()) {
        auto at = found.find(file.name);
        fs::copy_file(at != found.end() ? at->second : fs::path("/dati") / file.name, dati / file.name,
                      fs::copy_options::overwrite_existing, error);
    }
    return static_cast<int>(found.size());
}
