// libFuzzer target: any bytes as a pack's Wavefront OBJ object: turned into .3dr bytes that the
// show's loader then takes without a fault, or refused with a line.
#include <cstdint>
#include <string>
#include <vector>

#include "driver/assets.h"
#include "engine3d/loader.h"
#include "pack_objects.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    PackEntry entry;
    entry.yUp = (size & 1) != 0;
    std::vector<uint8_t> out;
    std::vector<std::string> notes;
    std::string fault;
    if (!buildObjectFile("rimb.3dr", entry, text, out, notes, fault)) {
        check(!fault.empty());
        return 0;
    }
    Object3D object;
    try {
        loadObject3D("rimb.3dr", out, object, 512);
    } catch (const StartupError&) {
        check(false);  // what the pack tool writes, the loader reads
    }
    return 0;
}
