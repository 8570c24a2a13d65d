// Tests of the module reader: the W map, the blanked play copy, refused files, the wrap rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "music_builder.h"
#include "music/player.h"
#include "music/s3m.h"
#include "shared_modules.h"

namespace {

TestPattern syncPattern() {
    TestPattern p;
    p.rows[0] = {{0, 0x40, 0, 0}};
    // W on channels 3, 7 and 1 in this file order: channel 7 is met last.
    p.rows[5] = {{3, 255, 'W', 0x10}, {7, 0x42, 'W', 0x20}, {1, 255, 'W', 0x30}};
    // Twice on one channel: the later one.
    p.rows[6] = {{2, 255, 'W', 0x05}, {2, 255, 'W', 0x06}};
    p.rows[7] = {{4, 255, 'W', 0x00}, {5, 255, 'A', 3}};
    p.rows[9] = {{0, 255, 'B', 0}};
    p.rows[10] = {{0, 255, 'S', 0xB2}};
    p.rows[11] = {{0, 255, 'S', 0xB0}};
    return p;
}

TEST(MusicS3m, SyncMapTakesHighestChannelAndPlayCopyHasNoW) {
    std::vector<uint8_t> bytes = buildTestModule({0, 1}, {syncPattern(), TestPattern{}});
    S3mSong song;
    std::string error;
    ASSERT_TRUE(readS3mSong(bytes, song, error)) << error;
    ASSERT_EQ(song.orders.size(), 2u);
    ASSERT_EQ(song.patterns.size(), 2u);
    std::vector<int> syncs;
    for (int row = 0; row < 64; ++row) syncs.push_back(song.patterns[0][static_cast<size_t>(row)].sync);
    std::vector<int> expected(64, -1);
    expected[5] = 0x20;
    expected[6] = 0x06;
    expected[7] = 0x00;
    EXPECT_EQ(syncs, expected);
    EXPECT_TRUE(song.patterns[0][9].jump);
    EXPECT_TRUE(song.patterns[0][10].loop);
    EXPECT_FALSE(song.patterns[0][11].loop);  // SB0 only marks the loop start
    EXPECT_FALSE(song.patterns[0][5].jump || song.patterns[0][5].loop);

    // The play copy differs only in the W commands' command and info bytes, now 0 ("no command").
    ASSERT_EQ(song.playBytes.size(), bytes.size());
    int changed = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (song.playBytes[i] == bytes[i]) continue;
        ++changed;
        EXPECT_EQ(song.playBytes[i], 0) << "byte " << i;
    }
    EXPECT_EQ(changed, 11);  // six command bytes and five info bytes (W00 has none to clear)
    S3mSong again;
    ASSERT_TRUE(readS3mSong(song.playBytes, again, error)) << error;
    for (const auto& pattern : again.patterns)
        for (const S3mRowInfo& row : pattern) EXPECT_EQ(row.sync, -1);
    EXPECT_TRUE(again.patterns[0][9].jump);  // the other commands are kept
}

TEST(MusicS3m, ReadsTheFixtureModules) {
    if (std::string why = sharedModulesMissing(); !why.empty()) GTEST_SKIP() << why;
    struct Case {
        const char* file;
        size_t orders, patterns;
        int jumpPattern, jumpRow;
    };
    for (const Case& c : {Case{"inside_out.s3m", 28, 25, 21, 63}, Case{"mm2flash.s3m", 16, 7, 6, 63},
                          Case{"pattern_jump_st3_break.s3m", 6, 4, 0, 3}}) {
        SCOPED_TRACE(c.file);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(readTestFile(sharedModule(c.file), bytes));
        S3mSong song;
        std::string error;
        ASSERT_TRUE(readS3mSong(bytes, song, error)) << error;
        EXPECT_EQ(song.orders.size(), c.orders);
        EXPECT_EQ(song.patterns.size(), c.patterns);
        EXPECT_TRUE(song.patterns[static_cast<size_t>(c.jumpPattern)][static_cast<size_t>(c.jumpRow)].jump);
        EXPECT_EQ(song.playBytes, bytes);  // no W in them
    }
}

TEST(MusicS3m, RefusesCutAndMalformedFiles) {
    std::vector<uint8_t> bytes = buildTestModule({0, 1}, {syncPattern(), syncPattern()});
    S3mSong song;
    std::string error;
    ASSERT_TRUE(readS3mSong(bytes, song, error));
    // The patterns are stored last: every shorter prefix cuts a header, a table or a row.
    for (size_t size = 0; size < bytes.size(); ++size) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_FALSE(readS3mSong(cut, song, error)) << "cut at " << size;
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(song.orders.empty() && song.patterns.empty());
    }
    struct Damage {
        const char* what;
        size_t at;
        uint8_t value;
    };
    size_t instrumentPointer = 0x60 + 2;
    for (const Damage& d : {Damage{"signature", 0x2C, 'X'}, Damage{"order count", 0x21, 0x7F},
                            Damage{"pattern count", 0x25, 0x40}, Damage{"pattern pointer", instrumentPointer + 3, 0xF0}}) {
        std::vector<uint8_t> bad = bytes;
        bad[d.at] = d.value;
        EXPECT_FALSE(readS3mSong(bad, song, error)) << d.what;
    }
    // (An instrument pointer past the end is a warning: see AnInstrumentHeaderPastTheEnd...)
}

// Damaged bytes anywhere (run under the sanitizers, this shows that no read leaves the buffer):
// the reader either refuses the file or gives a song whose tables match its header.
TEST(MusicS3m, SurvivesRandomDamage) {
    std::vector<uint8_t> bytes = buildTestModule({0, 1, 254, 0}, {syncPattern(), syncPattern()});
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    int accepted = 0;
    for (int trial = 0; trial < 4000; ++trial) {
        std::vector<uint8_t> bad = bytes;
        for (int hits = 1 + static_cast<int>(next() % 4); hits > 0; --hits)
            bad[next() % bad.size()] = static_cast<uint8_t>(next());
        if (next() % 4 == 0) bad.resize(next() % bad.size());
        S3mSong song;
        std::string error;
        if (!readS3mSong(bad, song, error)) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        ++accepted;
        ASSERT_EQ(song.orders.size(), size_t{bad[0x20]} | size_t{bad[0x21]} << 8);
        ASSERT_EQ(song.patterns.size(), size_t{bad[0x24]} | size_t{bad[0x25]} << 8);
        ASSERT_EQ(song.playBytes.size(), bad.size());
    }
    EXPECT_GT(accepted, 100);  // damage to note bytes and sample data is harmless
}

// Cuts of a module's end: each prefix of `bytes` is accepted or refused as listed.
struct Cut {
    const char* what;
    size_t size;
    bool accepted;
};
void expectCuts(const std::vector<uint8_t>& bytes, const std::vector<Cut>& cuts) {
    for (const Cut& c : cuts) {
        ASSERT_LE(c.size, bytes.size()) << c.what;
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(c.size));
        S3mSong song;
        std::string error;
        EXPECT_EQ(readS3mSong(cut, song, error), c.accepted) << c.what << " (size " << c.size << "): " << error;
        if (!c.accepted) {
            EXPECT_FALSE(error.empty()) << c.what;
        }
    }
}

TEST(MusicS3m, AcceptsOnlyTheLastSampleCutShort) {
    // Three samples after the patterns, as trackers store them; real modules often end inside
    // the last one, and players pad it with silence.
    TestModuleLayout at;
    const uint32_t length = 3000;
    std::vector<uint8_t> bytes =
        buildTestModule({0, 1}, {syncPattern(), syncPattern()}, 6, 125, TestSamples{3, length, true}, &at);
    ASSERT_EQ(at.sampleStarts.size(), 3u);
    ASSERT_EQ(at.sampleStarts[2] + length, bytes.size());
    expectCuts(bytes, {{"whole", bytes.size(), true},
                       {"one byte short", bytes.size() - 1, true},
                       {"one byte of the last sample", at.sampleStarts[2] + 1, true},
                       {"none of the last sample", at.sampleStarts[2], false},
                       {"second sample whole, last one absent", at.sampleStarts[1] + length, false},
                       {"inside the second sample", at.sampleStarts[1] + length / 2, false},
                       {"inside the first sample", at.sampleStarts[0] + 1, false},
                       {"inside the patterns", at.patternStarts[1] + 20, false}});
    // Only the sample stored last may run past the end: a longer length for another is refused.
    for (size_t instrument : {0, 1, 2}) {
        std::vector<uint8_t> longer = bytes;
        longer[at.instrumentStarts[instrument] + 0x11] = 0xF0;  // length 0xF0xx bytes
        S3mSong song;
        std::string error;
        EXPECT_EQ(readS3mSong(longer, song, error), instrument == 2) << "instrument " << instrument + 1 << ": " << error;
    }
}

TEST(MusicS3m, AcceptsOnlyTheLastSampleCutShortInTheFixtureModules) {
    if (std::string why = sharedModulesMissing(); !why.empty()) GTEST_SKIP() << why;
    // mm2flash ends inside its last sample, as real modules do; it plays.
    std::vector<uint8_t> mm2, inside;
    ASSERT_TRUE(readTestFile(sharedModule("mm2flash.s3m"), mm2));
    ASSERT_TRUE(readTestFile(sharedModule("inside_out.s3m"), inside));
    ASSERT_GT(mm2.size(), 30000u);
    ASSERT_GT(inside.size(), 40000u);
    expectCuts(mm2, {{"mm2flash less 5000", mm2.size() - 5000, true},
                     {"mm2flash at 30000", 30000, false},
                     {"mm2flash at 5000", 5000, false}});
    expectCuts(inside, {{"inside_out less 100", inside.size() - 100, true},
                        {"inside_out halved", inside.size() / 2, false},
                        {"inside_out at 20000", 20000, false}});
}

TEST(MusicS3m, TrackerCountsWrapsAndKeepsSyncAcrossPositionSets) {
    std::vector<uint8_t> bytes = buildTestModule({0, 1, 0}, {syncPattern(), TestPattern{}});
    S3mSong song;
    std::string error;
    ASSERT_TRUE(readS3mSong(bytes, song, error));
    struct Step {
        int order, pattern, row;
        bool forget;  // a position set before this row
        int loops, sync;
    };
    // Forward rows and orders, a pattern loop back from row 10 (SB2), a break forward, a wrap to an
    // earlier order, a jump back within the same order (a B to the current order), and a position
    // set back to order 0 that is not a wrap.
    std::vector<Step> steps{
        {0, 0, 0, false, 0, -1},  {0, 0, 5, false, 0, 0x20}, {0, 0, 10, false, 0, 0x20},
        {0, 0, 6, false, 0, 0x06}, {0, 0, 7, false, 0, 0x00}, {1, 1, 16, false, 0, 0x00},
        {2, 0, 0, false, 0, 0x00}, {2, 0, 5, false, 0, 0x20}, {0, 0, 0, false, 1, 0x20},
        {0, 0, 6, false, 1, 0x06}, {0, 0, 0, false, 2, 0x06}, {1, 1, 3, false, 2, 0x06},
        {0, 0, 7, true, 2, 0x00},  {0, 0, 7, false, 2, 0x00}, {1, 1, 0, false, 2, 0x00}};
    SongTracker tracker;
    startTracking(tracker);
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        if (s.forget) forgetLastRow(tracker);
        followRow(tracker, song, s.order, s.pattern, s.row);
        EXPECT_EQ(tracker.status.songLoopCount, s.loops) << "step " << i;
        EXPECT_EQ(tracker.status.syncInfo, s.sync) << "step " << i;
        EXPECT_EQ(tracker.status.position, s.order);
        EXPECT_EQ(tracker.status.row, s.row);
    }
    EXPECT_EQ(s3mPlayableOrder(song, 0), 0);
    EXPECT_EQ(s3mPlayableOrder(song, 3), -1);
}

TEST(MusicS3m, PlayableOrderPassesMarkersAndMissingPatterns) {
    S3mSong song;
    song.orders = {254, 0, 254, 3, 1, 255, 2};
    song.patterns.resize(3);  // pattern 3 is missing
    EXPECT_EQ(s3mPlayableOrder(song, 0), 1);
    EXPECT_EQ(s3mPlayableOrder(song, 2), 4);
    EXPECT_EQ(s3mPlayableOrder(song, 5), -1);  // an end marker comes first
    EXPECT_EQ(s3mPlayableOrder(song, 6), 6);
    EXPECT_EQ(s3mPlayableOrder(song, 7), -1);
    EXPECT_EQ(s3mPlayableOrder(song, -3), -1);
    // The restart passes markers only.
    EXPECT_EQ(s3mRestartOrder(song), 1);
    song.orders[1] = 3;
    EXPECT_EQ(s3mRestartOrder(song), -1);
}

}  // namespace

// An instrument whose header pointer lies past the end of the file: the player plays the module
// with that instrument silent, so it is read too, with a warning naming the instrument.
TEST(MusicS3m, AnInstrumentHeaderPastTheEndIsAWarningNotARefusal) {
    TestModuleLayout at;
    std::vector<uint8_t> bytes = buildTestModule({0, 1}, {syncPattern(), syncPattern()}, 6, 125, TestSamples{2, 64, false}, &at);
    const size_t pointer = 0x60 + 2 + 2;  // the second instrument's pointer, after the two orders
    ASSERT_EQ(size_t{bytes[pointer]} | size_t{bytes[pointer + 1]} << 8, at.instrumentStarts[1] / 16);
    const size_t beyond = bytes.size() / 16 + 100;
    bytes[pointer] = static_cast<uint8_t>(beyond);
    bytes[pointer + 1] = static_cast<uint8_t>(beyond >> 8);
    S3mSong song;
    std::string error;
    ASSERT_TRUE(readS3mSong(bytes, song, error)) << error;
    ASSERT_EQ(song.warnings.size(), 1u);
    EXPECT_EQ(song.warnings[0], "instrument 2: its header lies beyond the end of the file; it stays silent");
    ModuleRenderer renderer;
    EXPECT_TRUE(openRenderer(renderer, song, 8000, error)) << "the player takes it: " << error;
    closeRenderer(renderer);
}
