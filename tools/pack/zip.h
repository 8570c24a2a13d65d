// A bounded reader of zip archives (stored and deflated entries), for packs given as one file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct ZipEntry {
    std::string name;  // a relative path with "/" between its names
    std::vector<uint8_t> bytes;
};

// What an archive may hold: a pack is a few dozen pictures, objects and a module.
struct ZipLimits {
    size_t entries = 4096;
    uint64_t entryBytes = uint64_t{128} << 20;   // one entry, unpacked
    uint64_t totalBytes = uint64_t{512} << 20;   // every entry, unpacked
    uint64_t ratio = 256;                         // unpacked to packed, for entries above 1 MiB
};

// Reads every file entry (folders are skipped). False with `fault` on a damaged archive, an
// entry whose name is absolute or climbs out with "..", an encrypted or zip64 entry, a method
// other than stored or deflate, a checksum that does not match, or sizes past the limits; no
// entry is then returned.
bool readZip(const std::vector<uint8_t>& archive, std::vector<ZipEntry>& entries, std::string& fault,
             const ZipLimits& limits = ZipLimits{});
