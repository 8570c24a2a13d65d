// libFuzzer target: any bytes as a console font file (PSF 1 or 2, gzip-compressed or not).
#include <cstdint>
#include <string>

#include "memory_file.h"
#include "machine/text_screen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MemoryFile file;
    file.fill(data, size);
    TextFont font;
    std::string error;
    const bool read = readPsfFont(file.path, font, error);
    // A font read names its file; a refusal says why.
    if (read ? !font.fromFile || font.source != file.path : error.empty()) __builtin_trap();
    return 0;
}
