// Reading the generated data folder in the asset tests.
#pragma once
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace assetfiles {

inline std::string dataPath(const std::string& name) { return std::string(SEVENTY_DATA_DIR) + "/dati/" + name; }

// The whole file, or an empty vector when it cannot be read.
inline std::vector<uint8_t> read(const std::string& name) {
    std::ifstream in(dataPath(name), std::ios::binary);
    if (!in) return {};
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Entry {
    int r, g, b;
};
inline Entry entry(const std::vector<uint8_t>& palette, int i) {
    return {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
}
inline uint16_t toRgb565(Entry e) {
    return static_cast<uint16_t>(((e.r >> 1) << 11) + (e.g << 5) + (e.b >> 1));
}
inline int brightness(Entry e) { return 2 * e.r + 4 * e.g + 3 * e.b; }

}  // namespace assetfiles
