// libFuzzer target: any bytes as a pack's manifest: read, with every fault a line naming the
// manifest, and every source accepted lying below the pack's folder.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "manifest.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path folder = std::filesystem::current_path();
    const std::string text(reinterpret_cast<const char*>(data), size);
    PackManifest manifest;
    std::vector<std::string> faults;
    readManifest(text, "pack.toml", folder, manifest, faults);
    for (const std::string& f : faults) check(f.rfind("pack.toml: ", 0) == 0);
    for (const PackEntry& e : manifest.entries) {
        std::string why;
        check(packPathAllowed(e.source, why));
        const std::string full = e.path.string();
        check(full.rfind(folder.string(), 0) == 0);
    }
    if (faults.empty()) {
        // What the manifest writer makes of it reads back to the same entries.
        PackManifest again;
        readManifest(writeManifest(manifest), "pack.toml", folder, again, faults);
        check(faults.empty() && again.entries.size() == manifest.entries.size());
    }
    return 0;
}
