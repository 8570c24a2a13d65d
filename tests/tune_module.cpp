// Checks the generated demo.s3m: its layout, the order plan, the W sync plan, the fade-out, and
// that a third-party player (openmpt123, when installed) loads and renders it cleanly.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

// Reads the generated module once into plain structures and tests those, so the tests need no
// player until the last one. The parser records every trouble as text in one fault field instead
// of throwing, which is why a test checks that the field is empty before it trusts the rest. Along
// the way it lists the byte range of each block, and the layout test compares these. The sync and
// music tests go from order to pattern to row to channel through the unpacked cells. The player
// test writes an altered copy to a temporary directory, queries it and measures the rendered
// sound.
constexpr int kRows = 64;

// The defaults mean that the packed row said nothing. Volume needs -1 because 0 is a real volume,
// and the fade test depends on telling the two apart. Note 255 is an empty note and 254 a note
// cut, so real notes lie below 254.
struct Cell {
    int note = 255, instrument = 0, volume = -1, command = 0, info = 0;
};

// The loop runs from loopStart up to but not including loopEnd, both counted from the start of
// data. The data stays empty when the sample does not fit in the file.
struct Sample {
    std::string name;
    std::vector<uint8_t> data;
    bool looped = false;
    long loopStart = 0, loopEnd = 0;
};

// A half-open byte range: end is the first byte after the block, so two blocks may touch with
// one's end equal to the other's begin.
struct Block {
    size_t begin, end;
    std::string what;
};

// A tiny reader of the bytes this project writes; every read is bounds-checked and a fault
// fails the test that asked for it.
struct Module {
    std::vector<uint8_t> bytes;
    int ordNum = 0, insNum = 0, patNum = 0, speed = 0, tempo = 0, sampleFormat = 0;
    std::vector<int> orders;
    std::vector<std::vector<std::array<Cell, 32>>> patterns;  // [pattern][row][channel]
    std::vector<Block> blocks;
    std::vector<Sample> samples;
    // Empty means that nothing went wrong. A later fault replaces an earlier one, so the text
    // names the last trouble found and not necessarily the first.
    std::string fault;

    // A read past the end yields 0 as well as a fault. Parsing can then go on without touching
    // foreign memory, and a 0 also ends a packed pattern row.
    int u8(size_t at) {
        if (at >= bytes.size()) { fault = "read past the end at " + std::to_string(at); return 0; }
        return bytes[at];
    }
    // Low byte first: the bytes 0x34 0x12 give 0x1234.
    int u16(size_t at) { return u8(at) | u8(at + 1) << 8; }
    long u32(size_t at) { return static_cast<long>(u16(at)) | static_cast<long>(u16(at + 2)) << 16; }
};

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Follows the pointers in the header and copies out what they lead to. Only a missing header
// returns early; other faults let it carry on, so a caller must look at fault before using the
// lists.
Module parse(std::vector<uint8_t> bytes) {
    Module m;
    m.bytes = std::move(bytes);
    // The size test has to come first, since the signature comparison reads the raw bytes without
    // u8. It also covers the whole fixed header of 0x60 bytes.
    if (m.bytes.size() < 0x60 || std::memcmp(&m.bytes[0x2C], "SCRM", 4) != 0) {
        m.fault = "no SCRM header";
        return m;
    }
    m.ordNum = m.u16(0x20);
    m.insNum = m.u16(0x22);
    m.patNum = m.u16(0x24);
    m.sampleFormat = m.u16(0x2A);
    m.speed = m.u8(0x31);
    m.tempo = m.u8(0x32);
    for (int i = 0; i < m.ordNum; ++i) m.orders.push_back(m.u8(0x60 + static_cast<size_t>(i)));
    // The order list has one byte per entry and the two pointer tables two bytes per entry, packed
    // one after another. Each table's place therefore depends on the counts before it.
    const size_t insPointers = 0x60 + static_cast<size_t>(m.ordNum);
    const size_t patPointers = insPointers + 2 * static_cast<size_t>(m.insNum);
    // The header block reaches past the pattern pointers to take in the 32 default pan bytes, one
    // for each channel.
    m.blocks.push_back({0, patPointers + 2 * static_cast<size_t>(m.patNum) + 32, "header"});
    for (int i = 0; i < m.insNum; ++i) {
        // Pointers count units of 16 bytes: a stored 0x0012 means offset 0x120.
        const size_t at = static_cast<size_t>(m.u16(insPointers + 2 * static_cast<size_t>(i))) * 16;
        m.blocks.push_back({at, at + 80, "instrument " + std::to_string(i + 1)});
        if (m.u8(at) != 1 || m.u8(at + 0x4C) != 'S' || m.u8(at + 0x4F) != 'S') m.fault = "bad instrument header";
        // The sample pointer has 24 bits with its high byte stored first, then the low word. High
        // byte 0x01 and word 0x0002 give 0x10002, which times 16 is offset 0x100020.
        const size_t data = (static_cast<size_t>(m.u8(at + 0x0D)) << 16 | static_cast<size_t>(m.u16(at + 0x0E))) * 16;
        const long length = m.u32(at + 0x10);
        m.blocks.push_back({data, data + static_cast<size_t>(length), "sample " + std::to_string(i + 1)});
        Sample s;
        for (size_t c = 0; c < 27 && m.u8(at + 0x30 + c) != 0; ++c) s.name.push_back(static_cast<char>(m.u8(at + 0x30 + c)));
        s.looped = (m.u8(at + 0x1F) & 1) != 0;
        s.loopStart = m.u32(at + 0x14);
        s.loopEnd = m.u32(at + 0x18);
        if (s.looped && !(s.loopStart < s.loopEnd && s.loopEnd <= length)) m.fault = "loop outside sample " + std::to_string(i + 1);
        // Building iterators beyond the vector would be undefined, so a sample that does not fit
        // is left empty. The block check at the end of parse then reports it.
        if (data + static_cast<size_t>(length) <= m.bytes.size())
            s.data.assign(m.bytes.begin() + static_cast<long>(data), m.bytes.begin() + static_cast<long>(data) + length);
        m.samples.push_back(s);
    }
    for (int i = 0; i < m.patNum; ++i) {
        const size_t at = static_cast<size_t>(m.u16(patPointers + 2 * static_cast<size_t>(i))) * 16;
        // The packed length counts its own two bytes, so end is measured from at while the reading
        // starts at at + 2.
        const size_t end = at + static_cast<size_t>(m.u16(at));
        m.blocks.push_back({at, end, "pattern " + std::to_string(i)});
        std::vector<std::array<Cell, 32>> rows(kRows);
        size_t p = at + 2;
        for (int row = 0; row < kRows && m.fault.empty(); ++row) {
            // Each packed entry starts with a byte holding the channel in its low five bits and
            // flags for what follows; a 0 ends the row. For example 161 is 128 + 32 + 1: channel
            // 1, with a note and instrument, then a command and info, and no volume. The fields
            // must be read in this order because nothing else marks where they lie.
            for (int what = m.u8(p++); what != 0 && m.fault.empty(); what = m.u8(p++)) {
                Cell& c = rows[static_cast<size_t>(row)][static_cast<size_t>(what & 31)];
                if (what & 32) { c.note = m.u8(p); c.instrument = m.u8(p + 1); p += 2; }
                if (what & 64) c.volume = m.u8(p++);
                if (what & 128) { c.command = m.u8(p); c.info = m.u8(p + 1); p += 2; }
            }
            if (p > end) m.fault = "pattern " + std::to_string(i) + " runs past its packed length";
        }
        // Sixty-four rows must use up the packed length exactly, so a length that is too large is
        // caught as well as one that is too small.
        if (p != end) m.fault = "pattern " + std::to_string(i) + " is not 64 rows of its packed length";
        m.patterns.push_back(rows);
    }
    for (const Block& b : m.blocks)
        if (b.end > m.bytes.size()) m.fault = b.what + " lies beyond the end of the file";
    return m;
}

const std::string kModulePath = SEVENTY_DATA_DIR "/dati/demo.s3m";

// Parsed on the first call and shared by the tests as a constant. A test that wants to change or
// sort something takes its own copy.
const Module& generated() {
    static const Module m = parse(readFile(kModulePath));
    return m;
}

struct Sync {
    int row, value;
};

// The sync value each row sets, by order position: the W in the highest channel wins.
std::map<int, std::vector<Sync>> syncByOrder(const Module& m) {
    std::map<int, std::vector<Sync>> out;
    for (size_t order = 0; order < m.orders.size(); ++order) {
        const int pattern = m.orders[order];
        // The end marker 255 and other values that name no stored pattern are passed over, but
        // they still use up a position, so the keys remain true order numbers.
        if (pattern >= static_cast<int>(m.patterns.size())) continue;
        for (int row = 0; row < kRows; ++row) {
            // Starts at -1 so that W00 counts as a mark. A row without any W adds nothing, and an
            // order without any gets no key at all.
            int value = -1;
            for (const Cell& c : m.patterns[static_cast<size_t>(pattern)][static_cast<size_t>(row)])
                if (c.command == 23) value = c.info;
            if (value >= 0) out[static_cast<int>(order)].push_back({row, value});
        }
    }
    return out;
}

TEST(TuneModule, HeaderOrderListAndTiming) {
    const Module& m = generated();
    ASSERT_EQ(m.fault, "") << kModulePath;
    EXPECT_EQ(m.bytes[0x1C], 0x1A);
    EXPECT_EQ(m.bytes[0x1D], 16);
    EXPECT_EQ(m.sampleFormat, 2) << "ST3 writes unsigned samples";
    EXPECT_EQ(m.ordNum % 2, 0);
    // Orders 0..17 each hold a pattern, then the end of the song (and padding ends only).
    ASSERT_GE(m.ordNum, 19);
    for (int i = 0; i < 18; ++i) EXPECT_LT(m.orders[static_cast<size_t>(i)], m.patNum) << "order " << i;
    for (int i = 18; i < m.ordNum; ++i) EXPECT_EQ(m.orders[static_cast<size_t>(i)], 255) << "order " << i;
    // Each pattern lasts 6 to 8 seconds: no speed, tempo, jump or break command anywhere, so
    // the song runs through all eighteen and wraps to order 0.
    const double seconds = kRows * m.speed * 2.5 / m.tempo;
    EXPECT_GE(seconds, 6.0);
    EXPECT_LE(seconds, 8.0);
    for (size_t p = 0; p < m.patterns.size(); ++p)
        for (int row = 0; row < kRows; ++row)
            for (const Cell& c : m.patterns[p][static_cast<size_t>(row)])
                EXPECT_TRUE(c.command != 1 && c.command != 2 && c.command != 3 && c.command != 20)
                    << "pattern " << p << " row " << row << " command " << c.command;
}

TEST(TuneModule, BlocksAreAlignedAndApart) {
    const Module& m = generated();
    ASSERT_EQ(m.fault, "");
    std::vector<Block> blocks = m.blocks;
    // Once sorted by start, comparing neighbours is enough: if each block ends before the next
    // begins, no two can overlap.
    std::sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) { return a.begin < b.begin; });
    for (size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i].begin % 16, 0u) << blocks[i].what;
        if (i > 0) {
            EXPECT_LE(blocks[i - 1].end, blocks[i].begin) << blocks[i - 1].what << " overlaps " << blocks[i].what;
        }
    }
}

// Each instrument is centred on 128 (unsigned), uses most of the 8-bit range, and joins cleanly:
// a one-shot ends on silence, a loop's wrap is no bigger a step than those inside it.
TEST(TuneModule, InstrumentsAreCleanSounds) {
    const Module& m = generated();
    ASSERT_EQ(m.fault, "");
    ASSERT_GE(m.samples.size(), 7u) << "drums, bass, pad, lead and a riser at least";
    for (const Sample& s : m.samples) {
        ASSERT_FALSE(s.data.empty()) << s.name;
        double sum = 0;
        int low = 255, high = 0;
        for (uint8_t v : s.data) {
            sum += v;
            low = std::min<int>(low, v);
            high = std::max<int>(high, v);
        }
        EXPECT_NEAR(sum / static_cast<double>(s.data.size()), 128.0, 3.0) << s.name << " carries an offset";
        EXPECT_GE(high - low, 180) << s.name << " wastes the 8-bit range";
        EXPECT_GE(low, 1) << s.name;
        if (!s.looped) {
            EXPECT_NEAR(s.data.back(), 128, 2) << s.name << " ends on a click";
            continue;
        }
        int largestStep = 0;
        for (long i = s.loopStart + 1; i < s.loopEnd; ++i)
            largestStep = std::max(largestStep, std::abs(s.data[static_cast<size_t>(i)] - s.data[static_cast<size_t>(i - 1)]));
        // The last byte played before the wrap is at loopEnd - 1, and loopStart follows it. With
        // steps of up to 9 inside the loop, a jump of 12 at the wrap would fail.
        const int wrapStep = std::abs(s.data[static_cast<size_t>(s.loopStart)] - s.data[static_cast<size_t>(s.loopEnd - 1)]);
        EXPECT_LE(wrapStep, largestStep) << s.name << " clicks at its loop";
    }
}

TEST(TuneModule, SyncMarksFollowThePlan) {
    const Module& m = generated();
    ASSERT_EQ(m.fault, "");
    const std::map<int, std::vector<Sync>> sync = syncByOrder(m);
    for (const auto& [order, marks] : sync)
        EXPECT_TRUE(order >= 12 && order <= 15) << "a W in order " << order;
    // The greetings: W00..W03 at rows 0, 16, 32, 48, nothing else.
    for (int order : {12, 13}) {
        // Checked before at(), which would throw for an order that has no marks.
        ASSERT_TRUE(sync.count(order)) << order;
        const std::vector<Sync>& marks = sync.at(order);
        ASSERT_EQ(marks.size(), 4u) << order;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(marks[static_cast<size_t>(i)].row, 16 * i) << order;
            EXPECT_EQ(marks[static_cast<size_t>(i)].value, i) << order;
        }
    }
    // The tunnel: every W01 is ended by another value one or two rows later; none from row 32
    // of order 15.
    for (int order : {14, 15}) {
        ASSERT_TRUE(sync.count(order)) << order;
        const std::vector<Sync>& marks = sync.at(order);
        int flashes = 0;
        for (size_t i = 0; i < marks.size(); ++i) {
            if (marks[i].value != 1) continue;
            ++flashes;
            if (order == 15) {
                EXPECT_LT(marks[i].row, 32);
            }
            // The marks of an order are in row order, so the next one is what ends the flash. It
            // must exist within the same order, which keeps a flash from running on into the next
            // pattern.
            ASSERT_LT(i + 1, marks.size()) << "a W01 never ended in order " << order;
            EXPECT_NE(marks[i + 1].value, 1);
            EXPECT_GE(marks[i + 1].row - marks[i].row, 1);
            EXPECT_LE(marks[i + 1].row - marks[i].row, 2) << "order " << order << " row " << marks[i].row;
        }
        EXPECT_GT(flashes, 0) << order;
    }
}

TEST(TuneModule, MusicShapeOfThePlan) {
    const Module& m = generated();
    ASSERT_EQ(m.fault, "");
    // The return type is spelled out to keep the reference. A deduced type would return a copy,
    // and the loops below would then walk through a row of a destroyed temporary. The order is not
    // range-checked and must name a stored pattern.
    const auto pattern = [&](int order) -> const std::vector<std::array<Cell, 32>>& {
        return m.patterns[static_cast<size_t>(m.orders[static_cast<size_t>(order)])];
    };
    const auto notesOn = [&](int order, int firstRow, int lastRow) {
        int count = 0;
        for (int row = firstRow; row <= lastRow; ++row)
            for (const Cell& c : pattern(order)[static_cast<size_t>(row)]) count += c.note < 254 ? 1 : 0;
        return count;
    };
    // Notes sound in every order, the title's included.
    for (int order = 0; order < 18; ++order) EXPECT_GT(notesOn(order, 0, 63), 0) << order;
    // The fade-out: from row 33 of order 15 every channel that sounds has its volume set on
    // each row, under a line falling from full volume to silence at row 63.
    std::array<bool, 32> fading{};
    for (int row = 33; row < kRows; ++row) {
        // Row 33 gives 64, row 48 gives 64 * 15 / 30 = 32 and row 63 gives 0. The half added in
        // the comparison leaves room for rounding, yet still forces volume 0 on the last row.
        const double line = 64.0 * (kRows - 1 - row) / (kRows - 1 - 33);
        for (size_t ch = 0; ch < 32; ++ch) {
            const Cell& c = pattern(15)[static_cast<size_t>(row)][ch];
            if (c.volume < 0) {
                EXPECT_FALSE(fading[ch]) << "channel " << ch << " misses its fade at row " << row;
                continue;
            }
            EXPECT_TRUE(fading[ch] || row == 33) << "channel " << ch << " starts fading late";
            fading[ch] = true;
            EXPECT_LE(c.volume, line + 0.5) << "channel " << ch << " row " << row;
        }
    }
    EXPECT_GE(std::count(fading.begin(), fading.end(), true), 8) << "the whole band fades";
}

TEST(TuneModule, ReaderRejectsBrokenBytes) {
    std::vector<uint8_t> bytes = readFile(kModulePath);
    ASSERT_GT(bytes.size(), 4096u);
    // A file cut inside the pattern data and a pattern whose packed length is wrong.
    EXPECT_NE(parse(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 2048)).fault, "");
    const Module m = parse(bytes);
    const size_t patPointers = 0x60 + static_cast<size_t>(m.ordNum) + 2 * static_cast<size_t>(m.insNum);
    const size_t first = static_cast<size_t>(bytes[patPointers] | bytes[patPointers + 1] << 8) * 16;
    // Adding one changes the low byte of the length even when it wraps from 255 to 0, so the rows
    // can no longer end where the length says.
    bytes[first] = static_cast<uint8_t>(bytes[first] + 1);
    EXPECT_NE(parse(bytes).fault, "");
}

// openmpt123 plays W as a volume slide, so it gets a copy with every W blanked.
std::string withoutSync(const std::string& dir) {
    Module m = generated();
    std::vector<uint8_t> bytes = m.bytes;
    const size_t patPointers = 0x60 + static_cast<size_t>(m.ordNum) + 2 * static_cast<size_t>(m.insNum);
    for (int i = 0; i < m.patNum; ++i) {
        // Walks the packed rows as parse does, but on raw bytes without bounds checks. The module
        // must already have parsed without a fault, which the caller asserts first.
        size_t p = static_cast<size_t>(bytes[patPointers + 2 * i] | bytes[patPointers + 2 * i + 1] << 8) * 16 + 2;
        for (int row = 0; row < kRows; ++row) {
            for (int what = bytes[p++]; what != 0; what = bytes[p++]) {
                if (what & 32) p += 2;
                if (what & 64) p += 1;
                if (what & 128) {
                    // Both bytes are zeroed in place rather than removed, so the packed length and
                    // every pointer stay valid.
                    if (bytes[p] == 23) bytes[p] = bytes[p + 1] = 0;
                    p += 2;
                }
            }
        }
    }
    const std::string path = dir + "/demo_nosync.s3m";
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the player opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
    return path;
}

// Returns what the command printed and puts its wait status in status: 0 for a normal exit with
// code 0, -1 if the pipe could not be opened. Only standard output is captured, hence the 2>&1 in
// the commands.
std::string run(const std::string& command, int& status) {
    std::string out;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) { status = -1; return out; }
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    status = pclose(pipe);
    return out;
}

TEST(TuneModule, OpenmptPlaysItCleanly) {
    if (std::system("command -v openmpt123 >/dev/null 2>&1") != 0) GTEST_SKIP() << "openmpt123 not installed";
    ASSERT_EQ(generated().fault, "");
    // The process id in the name keeps test processes that run at the same time out of each
    // other's files.
    const std::string dir = std::filesystem::temp_directory_path() / ("seventy_tune_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = withoutSync(dir);
    int status = 0;
    const std::string info = run("openmpt123 --info '" + path + "' 2>&1", status);
    EXPECT_EQ(status, 0) << info;
    EXPECT_EQ(info.find("Warnings"), std::string::npos) << info;
    EXPECT_NE(info.find("Type.......: s3m"), std::string::npos) << info;
    // It reads the file as this reader does: 18 orders, every instrument, 18 patterns of 7.68 s.
    EXPECT_NE(info.find("Orders.....: 18\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Samples....: " + std::to_string(generated().insNum) + "\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Duration...: 02:18.240"), std::string::npos) << info;

    // Rendered as 32-bit floats: the mix stays below full scale and is not silent.
    run("openmpt123 --quiet --force --float --render '" + path + "' 2>&1", status);
    ASSERT_EQ(status, 0);
    const std::vector<uint8_t> wav = readFile(path + ".wav");
    std::filesystem::remove_all(dir);
    // Chunks start after the 12-byte RIFF header. Each has a four-letter name and a four-byte
    // size, and the loop hops from one to the next until it meets "data".
    size_t data = 12;
    while (data + 8 <= wav.size() && std::memcmp(&wav[data], "data", 4) != 0)
        data += 8 + (wav[data + 4] | wav[data + 5] << 8 | wav[data + 6] << 16 | static_cast<size_t>(wav[data + 7]) << 24);
    ASSERT_LT(data + 8, wav.size()) << "no data chunk";
    float peak = 0;
    double sumSquares = 0;
    size_t count = 0;
    for (size_t p = data + 8; p + 4 <= wav.size(); p += 4, ++count) {
        float v;
        // Copied bytewise because a float read through a cast pointer could break alignment and
        // aliasing rules.
        std::memcpy(&v, &wav[p], 4);
        peak = std::max(peak, std::fabs(v));
        sumSquares += static_cast<double>(v) * v;
    }
    EXPECT_LT(peak, 0.99f);
    EXPECT_GT(std::sqrt(sumSquares / static_cast<double>(count)), 0.03);
    // Two channels at 48000 frames a second: 18 patterns of 7.68 s make 138.24 s, or about 13.27
    // million floats.
    EXPECT_NEAR(static_cast<double>(count) / 2 / 48000, 138.24, 1.0) << "the render's length in seconds";
}

}  // namespace
