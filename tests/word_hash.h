// FNV-1a over 64-bit words, then the tail bytes: quick enough to read every frame of the show.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr uint64_t wordHashStart = 1469598103934665603ull;

inline uint64_t foldWords(uint64_t h, const uint8_t* bytes, size_t count) {
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        h = (h ^ word) * 1099511628211ull;
    }
    for (; i < count; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
    return h;
}
