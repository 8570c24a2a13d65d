// Writes an S3M module: header, order list, parapointers, pan table, instruments, packed patterns
// and unsigned 8-bit sample data, each block on a 16-byte boundary.
#include "music/s3m_writer.h"

#include <stdexcept>

namespace {

// The first 64 bytes hold the song fields and the last 32 the channel settings, so the order list
// starts at 0x60.
constexpr size_t kHeaderSize = 0x60;
// A multiple of 16, so after the first header is aligned the others follow without padding. The
// "SCRS" tag at 0x4C fills the last four bytes.
constexpr size_t kInstrumentSize = 80;
constexpr int kMaxChannels = 16;

// The put helpers overwrite bytes that must already exist, since out[at] never grows the vector.
// Multi-byte values go low byte first.
void put8(std::vector<uint8_t>& out, size_t at, uint32_t v) { out[at] = static_cast<uint8_t>(v); }
void put16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    put16(out, at, v & 0xFFFF);
    put16(out, at + 2, v >> 16);
}
// Cuts text longer than `room` and writes no terminator; shorter text relies on the block having
// been zero-filled.
void putText(std::vector<uint8_t>& out, size_t at, const std::string& text, size_t room) {
    for (size_t i = 0; i < text.size() && i < room; ++i) out[at + i] = static_cast<uint8_t>(text[i]);
}

// Pads the file to the next 16-byte boundary and returns that offset.
size_t align16(std::vector<uint8_t>& out) {
    while (out.size() % 16 != 0) out.push_back(0);
    return out.size();
}

// Expects an offset from align16, because the division drops any remainder. The highest offset it
// accepts is 0xFFFF * 16 = 1048560.
uint16_t paragraph(size_t offset) {
    if (offset / 16 > 0xFFFF) throw std::runtime_error("demo.s3m: block beyond the 1 MB parapointer range");
    return static_cast<uint16_t>(offset / 16);
}

// One pattern packed: the 2-byte length (counting itself), then 64 rows, each ended by a 0.
std::vector<uint8_t> packPattern(const S3mPattern& pattern) {
    std::vector<uint8_t> out(2, 0);
    for (int row = 0; row < kS3mRows; ++row) {
        for (int ch = 0; ch < pattern.channels; ++ch) {
            const S3mCell& c = pattern.at(row, ch);
            // Note and instrument share one flag, so a cell with only an instrument also writes
            // kNoNote as its note.
            const bool hasNote = c.note != kNoNote || c.instrument != 0;
            const bool hasVolume = c.volume != kNoVolume;
            const bool hasCommand = c.command != 0;
            if (!hasNote && !hasVolume && !hasCommand) continue;
            // Channel 3 with a note and a volume gives 3 | 32 | 64 = 99. A flag is set whenever
            // this byte is written, so even channel 0 can't be mistaken for the row's closing 0.
            out.push_back(static_cast<uint8_t>(ch | (hasNote ? 32 : 0) | (hasVolume ? 64 : 0) |
                                               (hasCommand ? 128 : 0)));
            if (hasNote) {
                out.push_back(c.note);
                out.push_back(c.instrument);
            }
            if (hasVolume) out.push_back(c.volume);
            if (hasCommand) {
                out.push_back(c.command);
                out.push_back(c.info);
            }
        }
        out.push_back(0);
    }
    put16(out, 0, static_cast<uint32_t>(out.size()));
    return out;
}

// Runs before any byte is written, so the packing and table code can index patterns and cast sizes
// without checks of their own.
void checkSong(const S3mSong& song) {
    const int channels = static_cast<int>(song.pans.size());
    if (channels < 1 || channels > kMaxChannels) throw std::runtime_error("demo.s3m: 1 to 16 channels");
    if (song.orders.empty() || song.orders.size() > 256) throw std::runtime_error("demo.s3m: bad order count");
    // 254 and kOrderEnd are markers in the order list, not pattern numbers, so they skip the range
    // check.
    for (uint8_t o : song.orders)
        if (o != kOrderEnd && o != 254 && o >= song.patterns.size())
            throw std::runtime_error("demo.s3m: order names a missing pattern");
    for (const S3mPattern& p : song.patterns) {
        // S3mPattern::at does no bounds check; packPattern depends on this shape test to stay
        // inside `cells`.
        if (p.channels != channels || p.cells.size() != static_cast<size_t>(kS3mRows * channels))
            throw std::runtime_error("demo.s3m: pattern of the wrong shape");
        for (const S3mCell& c : p.cells) {
            // Instruments count from 1, so a number equal to the sample count is valid, and 0
            // means none.
            if (c.instrument > song.samples.size()) throw std::runtime_error("demo.s3m: missing instrument");
            if (c.volume != kNoVolume && c.volume > 64) throw std::runtime_error("demo.s3m: volume above 64");
            if (c.command > 26) throw std::runtime_error("demo.s3m: command beyond Z");
        }
    }
    for (const S3mSample& s : song.samples) {
        if (s.data.empty() || s.data.size() > 64000) throw std::runtime_error("demo.s3m: sample size");
        // loopEnd is exclusive and may equal the data size. Loop points of an unlooped sample are
        // not checked, as buildS3m writes zeros for them.
        if (s.looped && !(s.loopStart < s.loopEnd && s.loopEnd <= s.data.size()))
            throw std::runtime_error("demo.s3m: loop outside sample " + s.name);
        if (s.volume > 64) throw std::runtime_error("demo.s3m: sample volume above 64");
    }
}

}  // namespace

S3mPattern makePattern(int channels) {
    S3mPattern p;
    p.channels = channels;
    p.cells.assign(static_cast<size_t>(kS3mRows * channels), S3mCell{});
    return p;
}

// Tables come first with their pointers left at zero, then instrument headers, patterns and sample
// data, each pass filling in the offsets it learns. With two orders, one sample and one blank
// pattern, the tables end at 134, the instrument lands at 144 (paragraph 9), the pattern at 224
// (14) and the data at 304 (19).
std::vector<uint8_t> buildS3m(const S3mSong& song) {
    checkSong(song);
    std::vector<uint8_t> orders = song.orders;
    // Three orders become four. The limit of 256 is even, so padding can't exceed it.
    if (orders.size() % 2 != 0) orders.push_back(kOrderEnd);
    const size_t ordNum = orders.size();
    const size_t insNum = song.samples.size();
    const size_t patNum = song.patterns.size();
    const size_t channels = song.pans.size();

    std::vector<uint8_t> out(kHeaderSize, 0);
    putText(out, 0x00, song.title, 27);
    put8(out, 0x1C, 0x1A);
    put8(out, 0x1D, 16);
    put16(out, 0x20, static_cast<uint32_t>(ordNum));
    put16(out, 0x22, static_cast<uint32_t>(insNum));
    put16(out, 0x24, static_cast<uint32_t>(patNum));
    put16(out, 0x28, 0x1320);
    put16(out, 0x2A, 2);  // unsigned samples
    putText(out, 0x2C, "SCRM", 4);
    put8(out, 0x30, song.globalVolume);
    put8(out, 0x31, song.speed);
    put8(out, 0x32, song.tempo);
    put8(out, 0x33, static_cast<uint32_t>(song.masterVolume | 0x80));
    put8(out, 0x34, 16);
    put8(out, 0x35, 252);  // a pan table follows
    // Channels left of centre take the next free left PCM channel (0..7), the others the next
    // right one (8..15); a full bank overflows into the other.
    uint32_t nextLeft = 0, nextRight = 8;
    for (size_t ch = 0; ch < 32; ++ch) {
        uint32_t setting = 255;
        if (ch < channels) {
            // Pans 3, 12, 7, 15 get settings 0, 8, 1, 9; a ninth left channel would get the next
            // free right one. At most 16 channels pass checkSong, so the two banks can't both run
            // out.
            const bool left = (song.pans[ch] < 8 && nextLeft < 8) || nextRight >= 16;
            setting = left ? nextLeft++ : nextRight++;
        }
        put8(out, 0x40 + ch, setting);
    }
    out.insert(out.end(), orders.begin(), orders.end());
    // Kept as offsets, not pointers or iterators, because later growth may reallocate the vector.
    const size_t insPointers = out.size();
    out.resize(out.size() + 2 * insNum, 0);
    const size_t patPointers = out.size();
    out.resize(out.size() + 2 * patNum, 0);
    // The table has 32 entries whatever the channel count. Bit 0x20 marks an entry as set, so pan
    // 12 becomes 0x2C and unused channels stay 0.
    for (size_t ch = 0; ch < 32; ++ch)
        out.push_back(ch < channels ? static_cast<uint8_t>(0x20 | (song.pans[ch] & 15)) : 0);

    // Remembers where each header sits, so the last loop can complete it once its sample's
    // position is known.
    std::vector<size_t> instrumentAt(insNum);
    for (size_t i = 0; i < insNum; ++i) {
        instrumentAt[i] = align16(out);
        put16(out, insPointers + 2 * i, paragraph(instrumentAt[i]));
        out.resize(out.size() + kInstrumentSize, 0);
    }
    for (size_t i = 0; i < patNum; ++i) {
        const size_t at = align16(out);
        put16(out, patPointers + 2 * i, paragraph(at));
        const std::vector<uint8_t> packed = packPattern(song.patterns[i]);
        out.insert(out.end(), packed.begin(), packed.end());
    }
    for (size_t i = 0; i < insNum; ++i) {
        const S3mSample& s = song.samples[i];
        const size_t dataAt = align16(out);
        // Sample addresses have 24 bits of paragraph number, so they reach further than the 16-bit
        // pointers that paragraph() guards.
        if (dataAt / 16 > 0xFFFFFF) throw std::runtime_error("demo.s3m: sample data beyond reach");
        out.insert(out.end(), s.data.begin(), s.data.end());
        const size_t h = instrumentAt[i];
        put8(out, h + 0x00, 1);
        putText(out, h + 0x01, s.fileName, 12);
        // The high byte is stored ahead of the low word, unlike put32's order. Data at 0x123450 is
        // paragraph 0x12345, written as 0x01 here and 0x2345 at 0x0E.
        put8(out, h + 0x0D, static_cast<uint32_t>(dataAt / 16 >> 16));
        put16(out, h + 0x0E, static_cast<uint32_t>(dataAt / 16 & 0xFFFF));
        put32(out, h + 0x10, static_cast<uint32_t>(s.data.size()));
        put32(out, h + 0x14, s.looped ? s.loopStart : 0);
        put32(out, h + 0x18, s.looped ? s.loopEnd : 0);
        put8(out, h + 0x1C, s.volume);
        put8(out, h + 0x1F, s.looped ? 1 : 0);
        put32(out, h + 0x20, s.c2spd);
        putText(out, h + 0x30, s.name, 27);
        putText(out, h + 0x4C, "SCRS", 4);
    }
    align16(out);
    return out;
}
