// Reads a Scream Tracker 3 module's order list and patterns (bounds-checked) and follows its rows.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "music/music.h"

constexpr uint8_t s3mMarker = 254;     // order entry skipped during play
constexpr uint8_t s3mEndOfSong = 255;  // order entry that ends the song
constexpr int32_t s3mRowsPerPattern = 64;

// The largest module Scream Tracker 3's own limits allow: the 96-byte header, 256 orders, the
// pointers of 99 instruments and 100 patterns and the pan table; 99 instrument headers of 80 bytes;
// 100 packed patterns of 64 rows with all 32 channels full (6 bytes each and the row's end byte,
// after the 2 length bytes); 99 samples of 64000 frames, counted as 16-bit stereo for trackers that
// store those; each header, pattern and sample on its 16-byte boundary. A larger file is refused.
constexpr size_t s3mLargestModuleBytes = 96 + 256 + 2 * 99 + 2 * 100 + 32 + 99 * (80 + 15) +
                                         100 * (2 + 64 * (32 * 6 + 1) + 15) + 99 * (64000 * 2 * 2 + 15);

// What the show needs to know about one pattern row.
struct S3mRowInfo {
    int16_t sync = -1;   // parameter of the row's W command (highest channel), -1 without one
    bool jump = false;   // the row holds a position jump (B)
    bool loop = false;   // the row ends a pattern loop (SBx with x > 0)
    int16_t jumpOrder = -1;  // the order a B command goes to (highest channel), -1 without one
    int16_t breakRow = -1;   // the row a C command goes to in the next order, -1 without one
    uint8_t speed = 0;       // a set-speed command's ticks per row (A), 0 without one
    uint8_t tempo = 0;       // a set-tempo command's beats per minute (T, 32 or more), 0 without one
};

struct S3mSong {
    std::vector<uint8_t> orders;                                  // the order list, markers included
    std::vector<std::array<S3mRowInfo, s3mRowsPerPattern>> patterns;  // by pattern number
    std::vector<uint8_t> playBytes;  // the file with every W command turned into "no command"
    std::vector<std::string> warnings;  // damage the player copes with ("instrument 3: ...")
};

// Parses the module bytes. Returns false, with the fault in `error`, when the header, the tables
// or the pattern data are malformed or cut short; no byte outside `bytes` is ever read. An
// instrument whose header lies past the end of the file is left out (the player keeps it silent)
// and named in `warnings`.
bool readS3mSong(const std::vector<uint8_t>& bytes, S3mSong& song, std::string& error);

// The row's information, or nullptr when the pattern does not exist (an empty pattern).
const S3mRowInfo* s3mRowInfo(const S3mSong& song, int32_t pattern, int32_t row);

// The first order at or after `order` that names a pattern of the module (markers, and entries
// naming a pattern it does not hold, passed over as the player does within the song); -1 when an
// end marker or the end of the list comes first.
int32_t s3mPlayableOrder(const S3mSong& song, int32_t order);
// Where the player goes on after the end of the song: the first order, markers passed over; -1
// when that entry names a pattern the module does not hold (or an end marker, or none is left):
// the player then stops, and so does the music.
int32_t s3mRestartOrder(const S3mSong& song);

// Whether a show can end that starts its music at `startOrder` and ends when the music reaches
// `endOrder` or a later order. When `startOrder` is `endOrder` or more, the title plays first and
// the show proper begins at the song's first wrap. The order list is followed as the player plays
// it: rows in order, a B command jumping (to the row a C on the same row names), a C breaking to
// the next order, markers and entries of missing patterns passed over, an end marker or the end
// of the list restarting at s3mRestartOrder (or stopping the music); pattern loops return within
// their pattern and change nothing here.
enum class S3mShowEnd {
    reached,       // the music reaches endOrder after the title
    neverReached,  // the orders played after the title cycle below endOrder for ever, or stop
    neverWraps,    // the title never ends: the song never wraps (or nothing plays)
};
S3mShowEnd s3mFollowShow(const S3mSong& song, int32_t startOrder, int32_t endOrder);

// Follows the rows a player reports, keeping the show's status: the last W met on a played row
// and the number of wraps.
struct SongTracker {
    int32_t lastOrder = -1;  // -1: no row seen since the start or a position set
    int32_t lastPattern = -1;
    int32_t lastRow = -1;
    MusicStatus status{0, 0, 0, -1, 0};
};

// Back to the state at the start of playback.
void startTracking(SongTracker& tracker);
// After a position set: the next row reported is not a wrap; syncInfo and the count stay.
void forgetLastRow(SongTracker& tracker);
// The player now plays (order, pattern, row). A row not seen just before is a played row: its W
// becomes syncInfo; going back to an earlier order, or to an earlier row of the same order other
// than by a pattern loop, is a wrap.
void followRow(SongTracker& tracker, const S3mSong& song, int32_t order, int32_t pattern, int32_t row);
