// Reads a Scream Tracker 3 module's order list and patterns (bounds-checked) and follows its rows.
#include "music/s3m.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace {

constexpr uint8_t commandA = 1;   // set speed
constexpr uint8_t commandB = 2;   // position jump
constexpr uint8_t commandC = 3;   // pattern break, its row in BCD
constexpr uint8_t commandS = 19;  // special commands; SBx is the pattern loop
constexpr uint8_t commandT = 20;  // set tempo
constexpr uint8_t commandW = 23;  // the show's sync command
constexpr size_t headerBytes = 0x60;
constexpr size_t instrumentHeaderBytes = 80;

// Little-endian reads at offsets the caller has checked.
uint16_t word(const std::vector<uint8_t>& bytes, size_t at) {
    return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

bool fits(const std::vector<uint8_t>& bytes, size_t at, size_t count) {
    return at <= bytes.size() && count <= bytes.size() - at;
}

// Walks one packed pattern (the 2-byte length, then 64 rows ended by 0 bytes), fills its row
// table and blanks its W commands in `play`. The stored length is not trusted (some trackers
// leave the 2 length bytes out of it): the rows are bounded by the end of the file.
bool readPattern(const std::vector<uint8_t>& bytes, size_t start, int32_t number,
                 std::array<S3mRowInfo, s3mRowsPerPattern>& rows, std::vector<uint8_t>& play,
                 std::string& error) {
    auto fault = [&](const char* what) {
        error = "pattern " + std::to_string(number) + ": " + what;
        return false;
    };
    if (!fits(bytes, start, 2)) return fault("its data lies beyond the end of the file");
    size_t at = start + 2;
    for (int32_t row = 0; row < s3mRowsPerPattern; ++row) {
        int32_t syncChannel = -1, jumpChannel = -1, breakChannel = -1;
        for (;;) {
            if (at >= bytes.size()) return fault("its rows are cut short by the end of the file");
            uint8_t what = bytes[at++];
            if (what == 0) break;
            int32_t channel = what & 31;
            size_t length = ((what & 32) ? 2u : 0u) + ((what & 64) ? 1u : 0u) + ((what & 128) ? 2u : 0u);
            if (!fits(bytes, at, length)) return fault("its rows are cut short by the end of the file");
            if (what & 128) {
                size_t commandAt = at + length - 2;
                uint8_t command = bytes[commandAt];
                uint8_t info = bytes[commandAt + 1];
                S3mRowInfo& rowInfo = rows[static_cast<size_t>(row)];
                if (command == commandW) {
                    // Several W on one row: the one in the highest channel is met last.
                    if (channel >= syncChannel) {
                        syncChannel = channel;
                        rowInfo.sync = info;
                    }
                    play[commandAt] = 0;
                    play[commandAt + 1] = 0;
                } else if (command == commandB) {
                    rowInfo.jump = true;
                    if (channel >= jumpChannel) {
                        jumpChannel = channel;
                        rowInfo.jumpOrder = info;
                    }
                } else if (command == commandC) {
                    if (channel >= breakChannel) {
                        breakChannel = channel;
                        const int target = (info >> 4) * 10 + (info & 15);
                        rowInfo.breakRow = static_cast<int16_t>(target < s3mRowsPerPattern ? target : 0);
                    }
                } else if (command == commandS && (info >> 4) == 0xB && (info & 15) != 0) {
                    rowInfo.loop = true;
                } else if (command == commandA && info != 0) {
                    rowInfo.speed = info;
                } else if (command == commandT && info >= 32) {
                    rowInfo.tempo = info;
                }
            }
            at += length;
        }
    }
    return true;
}

}  // namespace

bool readS3mSong(const std::vector<uint8_t>& bytes, S3mSong& result, std::string& error) {
    result = S3mSong{};
    S3mSong song;
    if (bytes.size() < headerBytes) {
        error = "the file is shorter than a module header";
        return false;
    }
    if (bytes[0x2C] != 'S' || bytes[0x2D] != 'C' || bytes[0x2E] != 'R' || bytes[0x2F] != 'M') {
        error = "no \"SCRM\" signature: not a Scream Tracker 3 module";
        return false;
    }
    size_t orderCount = word(bytes, 0x20);
    size_t instrumentCount = word(bytes, 0x22);
    size_t patternCount = word(bytes, 0x24);
    size_t tablesBytes = orderCount + 2 * instrumentCount + 2 * patternCount;
    if (!fits(bytes, headerBytes, tablesBytes)) {
        error = "the order list and pointer tables run past the end of the file";
        return false;
    }
    song.orders.assign(bytes.begin() + headerBytes, bytes.begin() + static_cast<std::ptrdiff_t>(headerBytes + orderCount));
    size_t instrumentPointers = headerBytes + orderCount;
    size_t patternPointers = instrumentPointers + 2 * instrumentCount;
    // Sample data: each must lie in the file, except that the sample stored last may be cut
    // short by the end of the file (real modules end that way; players pad it with silence).
    struct SampleData {
        size_t instrument, start, count;
    };
    std::vector<SampleData> samples;
    size_t lastStart = 0;
    for (size_t i = 0; i < instrumentCount; ++i) {
        size_t at = size_t{word(bytes, instrumentPointers + 2 * i)} * 16;
        if (at == 0) continue;
        if (!fits(bytes, at, instrumentHeaderBytes)) {
            song.warnings.push_back("instrument " + std::to_string(i + 1) +
                                    ": its header lies beyond the end of the file; it stays silent");
            continue;
        }
        if (bytes[at] != 1) continue;  // not a PCM sample
        size_t start = ((size_t{bytes[at + 0x0D]} << 16) | word(bytes, at + 0x0E)) * 16;
        size_t length = bytes[at + 0x10] | (size_t{bytes[at + 0x11]} << 8) | (size_t{bytes[at + 0x12]} << 16) |
                        (size_t{bytes[at + 0x13]} << 24);
        uint8_t flags = bytes[at + 0x1F];
        size_t count = length * ((flags & 4) ? 2 : 1) * ((flags & 2) ? 2 : 1);
        if (count == 0) continue;
        samples.push_back({i + 1, start, count});
        lastStart = std::max(lastStart, start);
    }
    for (const SampleData& sample : samples) {
        if (sample.start >= bytes.size() || (sample.start != lastStart && !fits(bytes, sample.start, sample.count))) {
            error = "instrument " + std::to_string(sample.instrument) + ": its sample data runs past the end of the file";
            return false;
        }
    }
    song.playBytes = bytes;
    song.patterns.resize(patternCount);
    for (size_t p = 0; p < patternCount; ++p) {
        size_t at = size_t{word(bytes, patternPointers + 2 * p)} * 16;
        if (at == 0) continue;  // an empty pattern, nothing stored
        if (!readPattern(bytes, at, static_cast<int32_t>(p), song.patterns[p], song.playBytes, error)) return false;
    }
    result = std::move(song);
    return true;
}

const S3mRowInfo* s3mRowInfo(const S3mSong& song, int32_t pattern, int32_t row) {
    if (pattern < 0 || static_cast<size_t>(pattern) >= song.patterns.size()) return nullptr;
    if (row < 0 || row >= s3mRowsPerPattern) return nullptr;
    return &song.patterns[static_cast<size_t>(pattern)][static_cast<size_t>(row)];
}

namespace {

// An order entry that names a pattern the module holds.
bool namesPattern(const S3mSong& song, size_t order) { return song.orders[order] < song.patterns.size(); }

}  // namespace

int32_t s3mPlayableOrder(const S3mSong& song, int32_t order) {
    if (order < 0) return -1;
    for (size_t o = static_cast<size_t>(order); o < song.orders.size(); ++o) {
        if (song.orders[o] == s3mEndOfSong) return -1;
        if (song.orders[o] != s3mMarker && namesPattern(song, o)) return static_cast<int32_t>(o);
    }
    return -1;
}

int32_t s3mRestartOrder(const S3mSong& song) {
    for (size_t o = 0; o < song.orders.size(); ++o) {
        if (song.orders[o] == s3mMarker) continue;
        return namesPattern(song, o) ? static_cast<int32_t>(o) : -1;
    }
    return -1;
}

S3mShowEnd s3mFollowShow(const S3mSong& song, int32_t startOrder, int32_t endOrder) {
    int32_t order = s3mPlayableOrder(song, startOrder);
    if (order < 0) order = s3mPlayableOrder(song, 0);  // as a position set past the end does
    if (order < 0) return S3mShowEnd::neverWraps;      // nothing plays
    int32_t row = 0;
    bool title = startOrder >= endOrder;
    // Each (order, entry row) leads to exactly one next one: a state met twice is a cycle.
    std::vector<bool> seen(song.orders.size() * s3mRowsPerPattern);
    for (;;) {
        if (!title && order >= endOrder) return S3mShowEnd::reached;
        const size_t state = static_cast<size_t>(order) * s3mRowsPerPattern + static_cast<size_t>(row);
        if (seen[state]) return title ? S3mShowEnd::neverWraps : S3mShowEnd::neverReached;
        seen[state] = true;
        // The first row from the entry row that leaves the order, and where it goes.
        int32_t lastRow = s3mRowsPerPattern - 1, next = order + 1, nextRow = 0;
        for (int32_t r = row; r < s3mRowsPerPattern; ++r) {
            const S3mRowInfo* info = s3mRowInfo(song, song.orders[static_cast<size_t>(order)], r);
            if (info == nullptr || (info->jumpOrder < 0 && info->breakRow < 0)) continue;
            lastRow = r;
            if (info->jumpOrder >= 0) next = info->jumpOrder;
            if (info->breakRow >= 0) nextRow = info->breakRow;
            break;
        }
        int32_t playable = s3mPlayableOrder(song, next);
        if (playable < 0) {  // the end of the song: it starts again from the first order
            playable = s3mRestartOrder(song);
            nextRow = 0;
            // The music stops there, after the wrap the row follower has seen.
            if (playable < 0) return S3mShowEnd::neverReached;
        }
        // The row follower's wrap: back to an earlier order, or to an earlier row of this one.
        const bool wrapped = playable < order || (playable == order && nextRow < lastRow);
        if (title && wrapped) {
            title = false;
            seen.assign(seen.size(), false);
        }
        order = playable;
        row = nextRow;
    }
}

void startTracking(SongTracker& tracker) { tracker = SongTracker{}; }

void forgetLastRow(SongTracker& tracker) {
    tracker.lastOrder = -1;
    tracker.lastPattern = -1;
    tracker.lastRow = -1;
}

void followRow(SongTracker& tracker, const S3mSong& song, int32_t order, int32_t pattern, int32_t row) {
    if (order == tracker.lastOrder && row == tracker.lastRow) return;  // still the same row
    if (tracker.lastOrder >= 0) {
        bool wrapped = order < tracker.lastOrder;
        if (order == tracker.lastOrder && row < tracker.lastRow) {
            const S3mRowInfo* last = s3mRowInfo(song, tracker.lastPattern, tracker.lastRow);
            wrapped = last == nullptr || !last->loop;
        }
        if (wrapped) ++tracker.status.songLoopCount;
    }
    tracker.lastOrder = order;
    tracker.lastPattern = pattern;
    tracker.lastRow = row;
    tracker.status.position = order;
    tracker.status.pattern = pattern;
    tracker.status.row = row;
    const S3mRowInfo* info = s3mRowInfo(song, pattern, row);
    if (info != nullptr && info->sync >= 0) tracker.status.syncInfo = info->sync;
}
