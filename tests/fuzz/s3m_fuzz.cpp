// libFuzzer target: any bytes as a Scream Tracker 3 module for the show's reader and row follower.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "music/s3m.h"

namespace {

uint16_t word(const std::vector<uint8_t>& bytes, size_t at) {
    return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

void check(bool condition) {
    if (!condition) __builtin_trap();
}

// Plays the order list through the follower as a player would report it: every row of every
// order, then back to the first order; the status must follow each row and count one wrap.
void followWholeSong(const S3mSong& song) {
    SongTracker tracker;
    startTracking(tracker);
    int32_t sync = tracker.status.syncInfo;
    int32_t first = s3mPlayableOrder(song, 0);
    for (int32_t order = first; order >= 0; order = s3mPlayableOrder(song, order + 1)) {
        int32_t pattern = song.orders[static_cast<size_t>(order)];
        for (int32_t row = 0; row < s3mRowsPerPattern; ++row) {
            followRow(tracker, song, order, pattern, row);
            followRow(tracker, song, order, pattern, row);  // the same row reported twice
            const S3mRowInfo* info = s3mRowInfo(song, pattern, row);
            if (info != nullptr && info->sync >= 0) sync = info->sync;
            check(tracker.status.position == order && tracker.status.pattern == pattern &&
                  tracker.status.row == row);
            check(tracker.status.syncInfo == sync);
            check(tracker.status.songLoopCount == 0);
        }
    }
    if (first >= 0) {
        // Back to the first order from the last row of the last one: a wrap, unless both are the
        // same order and its last row ends a pattern loop.
        const S3mRowInfo* last = s3mRowInfo(song, tracker.lastPattern, tracker.lastRow);
        bool wraps = first < tracker.lastOrder || last == nullptr || !last->loop;
        followRow(tracker, song, first, song.orders[static_cast<size_t>(first)], 0);
        check(tracker.status.songLoopCount == (wraps ? 1 : 0));
    }
    // After a position set the next row is not a wrap, whatever it is.
    int32_t loops = tracker.status.songLoopCount;
    forgetLastRow(tracker);
    followRow(tracker, song, 0, 0, 0);
    check(tracker.status.songLoopCount == loops);
}

// Follows rows in an order the file's last bytes choose (order, row pairs, as a player that jumps
// and loops reports them) and checks each step against the follower's rule.
void followChosenRows(const S3mSong& song, const uint8_t* data, size_t size) {
    SongTracker tracker;
    startTracking(tracker);
    size_t count = std::min<size_t>(size / 2, 64);
    for (const uint8_t* at = data + size - 2 * count; at < data + size; at += 2) {
        int32_t order = at[0] % (static_cast<int32_t>(song.orders.size()) + 1);
        int32_t pattern = order < static_cast<int32_t>(song.orders.size()) ? song.orders[static_cast<size_t>(order)] : 0;
        int32_t row = at[1] % s3mRowsPerPattern;
        SongTracker before = tracker;
        followRow(tracker, song, order, pattern, row);
        if (order == before.lastOrder && row == before.lastRow) {
            check(tracker.status.songLoopCount == before.status.songLoopCount &&
                  tracker.status.pattern == before.status.pattern);
            continue;
        }
        bool wraps = false;
        if (before.lastOrder >= 0) {
            const S3mRowInfo* last = s3mRowInfo(song, before.lastPattern, before.lastRow);
            wraps = order < before.lastOrder ||
                    (order == before.lastOrder && row < before.lastRow && (last == nullptr || !last->loop));
        }
        check(tracker.status.songLoopCount == before.status.songLoopCount + (wraps ? 1 : 0));
        check(tracker.status.position == order && tracker.status.pattern == pattern && tracker.status.row == row);
        const S3mRowInfo* info = s3mRowInfo(song, pattern, row);
        int32_t sync = info != nullptr && info->sync >= 0 ? info->sync : before.status.syncInfo;
        check(tracker.status.syncInfo == sync);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    S3mSong song;
    std::string error;
    if (!readS3mSong(bytes, song, error)) {
        check(!error.empty() && song.orders.empty() && song.patterns.empty() && song.playBytes.empty());
        return 0;
    }
    // What was read agrees with the header's counts, and the play bytes differ from the file
    // only where a W command was blanked.
    check(song.orders.size() == word(bytes, 0x20));
    check(song.patterns.size() == word(bytes, 0x24));
    check(song.playBytes.size() == bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) check(song.playBytes[i] == bytes[i] || song.playBytes[i] == 0);
    for (size_t p = 0; p < song.patterns.size(); ++p) {
        for (int32_t row = 0; row < s3mRowsPerPattern; ++row) {
            const S3mRowInfo* info = s3mRowInfo(song, static_cast<int32_t>(p), row);
            check(info != nullptr && info->sync >= -1 && info->sync <= 255);
        }
    }
    const auto patterns = static_cast<int32_t>(song.patterns.size());
    check(s3mRowInfo(song, -1, 0) == nullptr && s3mRowInfo(song, patterns, 0) == nullptr);
    check(s3mRowInfo(song, 0, -1) == nullptr && s3mRowInfo(song, 0, s3mRowsPerPattern) == nullptr);
    for (int32_t order = -1; order <= static_cast<int32_t>(song.orders.size()); ++order) {
        int32_t playable = s3mPlayableOrder(song, order);
        check(playable == -1 || (playable >= order && song.orders[static_cast<size_t>(playable)] < s3mMarker));
    }
    followWholeSong(song);
    followChosenRows(song, data, size);
    return 0;
}
