// Builds small Scream Tracker 3 modules byte by byte for the music tests, and reads and writes test files.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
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

// The samples of a test module: `count` looped square waves of `length` bytes, one instrument
// each (the notes play the first). By default stored before the patterns, so any cut of the file
// lands in a header, table or pattern; `storedLast` puts them after the patterns, as trackers
// do, so that a cut of the file's end lands in the last sample.
struct TestSamples {
    int count = 1;
    uint32_t length = 64;  // below 65536
    bool storedLast = false;
};

// Where the builder put the data, for tests that cut a module at a chosen place.
struct TestModuleLayout {
    std::vector<size_t> instrumentStarts;  // the 80-byte headers, by instrument
    std::vector<size_t> sampleStarts;      // by instrument
    std::vector<size_t> patternStarts;     // by pattern
};

inline std::vector<uint8_t> buildTestModule(const std::vector<uint8_t>& orderList,
                                            const std::vector<TestPattern>& patterns, int speed = 6,
                                            int tempo = 125, const TestSamples& samples = {},
                                            TestModuleLayout* layout = nullptr) {
    std::vector<uint8_t> orders = orderList;
    if (orders.size() % 2) orders.push_back(255);
    std::vector<uint8_t> f(0x60, 0);
    const char title[] = "test";
    for (size_t i = 0; i < sizeof title - 1; ++i) f[i] = static_cast<uint8_t>(title[i]);
    auto put16 = [&](size_t at, uint32_t v) {
        f[at] = static_cast<uint8_t>(v);
        f[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    const size_t sampleCount = static_cast<size_t>(samples.count);
    f[0x1C] = 0x1A;
    f[0x1D] = 16;
    put16(0x20, static_cast<uint32_t>(orders.size()));
    put16(0x22, static_cast<uint32_t>(sampleCount));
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
    size_t patternTable = instrumentTable + 2 * sampleCount;
    f.resize(patternTable + 2 * patterns.size(), 0);
    auto align = [&] { f.resize((f.size() + 15) / 16 * 16, 0); };
    TestModuleLayout where;

    std::vector<size_t> instruments;
    for (size_t s = 0; s < sampleCount; ++s) {
        align();
        size_t instrument = f.size();
        instruments.push_back(instrument);
        where.instrumentStarts.push_back(instrument);
        put16(instrumentTable + 2 * s, static_cast<uint32_t>(instrument / 16));
        f.resize(instrument + 80, 0);
        f[instrument] = 1;
        put16(instrument + 0x10, samples.length);
        put16(instrument + 0x14, 0);
        put16(instrument + 0x18, samples.length);
        f[instrument + 0x1C] = 48;
        f[instrument + 0x1F] = 1;
        put16(instrument + 0x20, 8363);
        f[instrument + 0x4C] = 'S'; f[instrument + 0x4D] = 'C'; f[instrument + 0x4E] = 'R'; f[instrument + 0x4F] = 'S';
    }
    auto storeSamples = [&] {
        for (size_t s = 0; s < sampleCount; ++s) {
            align();
            size_t sample = f.size();
            where.sampleStarts.push_back(sample);
            f[instruments[s] + 0x0D] = static_cast<uint8_t>(sample / 16 >> 16);
            put16(instruments[s] + 0x0E, static_cast<uint32_t>(sample / 16));
            for (uint32_t i = 0; i < samples.length; ++i) f.push_back(i % 64 < 32 ? 0xC0 : 0x40);
        }
    };
    auto storePatterns = [&] {
        for (size_t p = 0; p < patterns.size(); ++p) {
            align();
            size_t start = f.size();
            where.patternStarts.push_back(start);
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
    };
    if (samples.storedLast) {
        storePatterns();
        storeSamples();
    } else {
        storeSamples();
        storePatterns();
    }
    if (layout) *layout = where;
    return f;
}

// Writes the whole file; use as ASSERT_TRUE(writeTestFile(path, bytes)).
inline ::testing::AssertionResult writeTestFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) return ::testing::AssertionFailure() << path << ": cannot write the test file";
    return ::testing::AssertionSuccess();
}

// Reads the whole file into `bytes`; use as ASSERT_TRUE(readTestFile(path, bytes)). A file that
// cannot be read or is empty is a failure naming it, so no test goes on with nothing to index.
inline ::testing::AssertionResult readTestFile(const std::string& path, std::vector<uint8_t>& bytes) {
    bytes.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) return ::testing::AssertionFailure() << path << ": cannot open the test file";
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return ::testing::AssertionFailure() << path << ": read error";
    if (bytes.empty()) return ::testing::AssertionFailure() << path << ": the test file is empty";
    return ::testing::AssertionSuccess();
}
