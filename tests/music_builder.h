// Builds small Scream Tracker 3 modules byte by byte for the music tests.
#pragma once
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

// One entry of a packed row: a note (255: none) on the sample, and a command letter with info.
struct TestCell {
    int channel = 0;
    int note = 255;
    char command = 0;  // 'A'..'Z', 0 for none
    int info = 0;
};

struct TestPattern {
    std::vector<std::vector<TestCell>> rows = std::vector<std::vector<TestCell>>(64);
};

// A module with one looped square-wave sample, the given order list and patterns. Patterns are
// stored after the sample data, so any cut of the file lands in a header, table or pattern.
inline std::vector<uint8_t> buildTestModule(const std::vector<uint8_t>& orderList,
                                            const std::vector<TestPattern>& patterns, int speed = 6,
                                            int tempo = 125) {
    std::vector<uint8_t> orders = orderList;
    if (orders.size() % 2) orders.push_back(255);
    std::vector<uint8_t> f(0x60, 0);
    const char title[] = "test";
    for (size_t i = 0; i < sizeof title - 1; ++i) f[i] = static_cast<uint8_t>(title[i]);
    auto put16 = [&](size_t at, uint32_t v) {
        f[at] = static_cast<uint8_t>(v);
        f[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    f[0x1C] = 0x1A;
    f[0x1D] = 16;
    put16(0x20, static_cast<uint32_t>(orders.size()));
    put16(0x22, 1);
    put16(0x24, static_cast<uint32_t>(patterns.size()));
    put16(0x28, 0x1320);
    put16(0x2A, 2);
    f[0x2C] = 'S'; f[0x2D] = 'C'; f[0x2E] = 'R'; f[0x2F] = 'M';
    f[0x30] = 64;
    f[0x31] = static_cast<uint8_t>(speed);
    f[0x32] = static_cast<uint8_t>(tempo);
    f[0x33] = 0xB0;
    for (int c = 0; c < 32; ++c) f[0x40 + static_cast<size_t>(c)] = c < 8 ? static_cast<uint8_t>(c % 2 ? c + 8 : c) : 255;
    f.insert(f.end(), orders.begin(), orders.end());
    size_t instrumentTable = f.size();
    size_t patternTable = instrumentTable + 2;
    f.resize(patternTable + 2 * patterns.size(), 0);
    auto align = [&] { f.resize((f.size() + 15) / 16 * 16, 0); };

    align();
    size_t instrument = f.size();
    put16(instrumentTable, static_cast<uint32_t>(instrument / 16));
    f.resize(instrument + 80, 0);
    align();
    size_t sample = f.size();
    const uint32_t length = 64;
    f[instrument] = 1;
    f[instrument + 0x0D] = static_cast<uint8_t>(sample / 16 >> 16);
    put16(instrument + 0x0E, static_cast<uint32_t>(sample / 16));
    put16(instrument + 0x10, length);
    put16(instrument + 0x14, 0);
    put16(instrument + 0x18, length);
    f[instrument + 0x1C] = 48;
    f[instrument + 0x1F] = 1;
    put16(instrument + 0x20, 8363);
    f[instrument + 0x4C] = 'S'; f[instrument + 0x4D] = 'C'; f[instrument + 0x4E] = 'R'; f[instrument + 0x4F] = 'S';
    for (uint32_t i = 0; i < length; ++i) f.push_back(i < length / 2 ? 0xC0 : 0x40);

    for (size_t p = 0; p < patterns.size(); ++p) {
        align();
        size_t start = f.size();
        put16(patternTable + 2 * p, static_cast<uint32_t>(start / 16));
        f.resize(start + 2, 0);
        for (const std::vector<TestCell>& row : patterns[p].rows) {
            for (const TestCell& cell : row) {
                uint8_t what = static_cast<uint8_t>(cell.channel & 31);
                if (cell.note != 255) what |= 32;
                if (cell.command) what |= 128;
                f.push_back(what);
                if (cell.note != 255) {
                    f.push_back(static_cast<uint8_t>(cell.note));
                    f.push_back(1);
                }
                if (cell.command) {
                    f.push_back(static_cast<uint8_t>(cell.command - 'A' + 1));
                    f.push_back(static_cast<uint8_t>(cell.info));
                }
            }
            f.push_back(0);
        }
        put16(start, static_cast<uint32_t>(f.size() - start));
    }
    return f;
}

inline void writeTestFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> readTestFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
