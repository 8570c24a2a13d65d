// libFuzzer target: any bytes as a zipped pack: read within its bounds, or refused with a line.
#include <cstdint>
#include <string>
#include <vector>

#include "pack_path.h"
#include "zip.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    std::vector<ZipEntry> entries;
    std::string fault;
    ZipLimits limits;
    limits.totalBytes = 64u << 20;
    if (!readZip(bytes, entries, fault, limits)) {
        check(!fault.empty() && entries.empty());
        return 0;
    }
    uint64_t total = 0;
    for (const ZipEntry& e : entries) {
        std::string why;
        check(packPathAllowed(e.name, why));
        total += e.bytes.size();
    }
    check(total <= limits.totalBytes);
    return 0;
}
