// Unpacks a Scream Tracker 3 module's patterns into cells for the music view (bounds-checked).
#include <algorithm>
#include <cstddef>
#include <utility>

#include "study/views.h"

namespace {

// Checks the module's signature, finds the pattern pointers behind the order and instrument lists,
// and expands each packed pattern into a full grid of 64 rows. Each offset is tested against the
// file's size before its bytes are read. The grids gather in a local result that replaces the
// caller's only at the end, so a failure leaves that one empty and sets the error text.
constexpr size_t headerBytes = 0x60;
constexpr int rowsPerPattern = 64;

// Little-endian; the caller must have checked that at + 1 is inside the file.
uint16_t word(const std::vector<uint8_t>& bytes, size_t at) {
    return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

}  // namespace

bool readModuleRows(const std::vector<uint8_t>& bytes, ModuleRows& result, std::string& error) {
    result = ModuleRows{};
    if (bytes.size() < headerBytes || bytes[0x2C] != 'S' || bytes[0x2D] != 'C' || bytes[0x2E] != 'R' || bytes[0x2F] != 'M') {
        error = "not a Scream Tracker 3 module";
        return false;
    }
    const size_t orders = word(bytes, 0x20), instruments = word(bytes, 0x22), patterns = word(bytes, 0x24);
    // Orders take one byte each and instrument pointers two: 4 orders and 3 instruments give 96 +
    // 4 + 6 = 106.
    const size_t pointers = headerBytes + orders + 2 * instruments;
    if (pointers + 2 * patterns > bytes.size()) {
        error = "the pattern pointers run past the end of the file";
        return false;
    }
    ModuleRows rows;
    rows.patterns.resize(patterns);
    for (size_t p = 0; p < patterns; ++p) {
        size_t at = size_t{word(bytes, pointers + 2 * p)} * 16;
        // Pointers count 16-byte units; zero means no stored pattern, and its cell list stays
        // empty.
        if (at == 0) continue;
        at += 2;  // the packed length, not trusted: the rows are bounded by the file's end
        std::vector<PatternCell> cells(static_cast<size_t>(rowsPerPattern * patternChannels));
        for (int row = 0; row < rowsPerPattern; ++row) {
            for (;;) {
                if (at >= bytes.size()) {
                    error = "pattern " + std::to_string(p) + ": its rows are cut short by the end of the file";
                    return false;
                }
                const uint8_t what = bytes[at++];
                if (what == 0) break;
                // 0xE3 sets all three flags, so five bytes follow for channel 3.
                const size_t length = ((what & 32) ? 2u : 0u) + ((what & 64) ? 1u : 0u) + ((what & 128) ? 2u : 0u);
                // at never exceeds the size here, so the subtraction cannot wrap.
                if (length > bytes.size() - at) {
                    error = "pattern " + std::to_string(p) + ": its rows are cut short by the end of the file";
                    return false;
                }
                const int channel = what & 31;
                // A second entry for the same channel overwrites the fields it carries.
                PatternCell& cell = cells[static_cast<size_t>(row * patternChannels + channel)];
                size_t k = at;
                if (what & 32) {
                    cell.note = bytes[k];
                    cell.instrument = bytes[k + 1];
                    k += 2;
                }
                if (what & 64) cell.volume = bytes[k++];
                if (what & 128) {
                    cell.command = bytes[k];
                    cell.info = bytes[k + 1];
                }
                rows.channels = std::max(rows.channels, channel + 1);
                at += length;
            }
        }
        rows.patterns[p] = std::move(cells);
    }
    result = std::move(rows);
    return true;
}
