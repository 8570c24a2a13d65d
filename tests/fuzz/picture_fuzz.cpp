// libFuzzer target: any bytes as a pack's PNG or JPEG picture (png and jpeg run it from their own
// seeds): decoded within its bounds, and a small one fitted and quantised for a file's role.
#include <cstdint>
#include <string>
#include <vector>

#include "driver/datacheck.h"
#include "pack_pictures.h"
#include "picture_io.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    DecodedPicture picture;
    std::string fault;
    if (!decodePicture(bytes, picture, fault)) {
        check(!fault.empty() && picture.rgba.empty());
        return 0;
    }
    check(picture.rgba.size() == uint64_t{picture.width} * picture.height * 4);
    check(!picture.indexed || picture.indices.size() == uint64_t{picture.width} * picture.height);
    if (uint64_t{picture.width} * picture.height > 4096) return 0;
    SharedPalettes palettes{std::vector<uint8_t>(768, 20), std::vector<uint8_t>(768, 30)};
    for (const char* name : {"ritual.raw", "greets.pal", "bolla.raw"}) {
        const DataFile& file = *findDataFile(name);
        for (bool exact : {false, true}) {
            PackEntry entry;
            entry.exact = exact;
            entry.filter = static_cast<FitFilter>(size % 4);
            std::vector<uint8_t> out;
            if (buildPictureFile(file, entry, picture, palettes, out, fault)) check(out.size() == dataFileBytes(file));
        }
    }
    return 0;
}
