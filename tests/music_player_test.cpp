// Tests of the module player: order sequences and wraps as heard, sync, W removal, headless runs,
// the device and silent outputs, and the 70 Hz timer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "music_builder.h"
#include "machine/display.h"
#include "music/music.h"
#include "music/player.h"
#include "hosts/platform.h"
#include "shared_modules.h"

namespace {

constexpr int32_t testRate = 8000;

// Every entry into an order position (or a jump back within it) as the player follows the song.
struct Visit {
    int order, firstRow, loops;
    bool operator==(const Visit&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Visit& v) {
    return out << "{" << v.order << ", " << v.firstRow << ", " << v.loops << "}";
}

bool openTestRenderer(ModuleRenderer& renderer, const std::vector<uint8_t>& bytes) {
    S3mSong song;
    std::string error;
    bool ok = readS3mSong(bytes, song, error) && openRenderer(renderer, song, testRate, error);
    EXPECT_TRUE(ok) << error;
    return ok;
}

// Renders one chunk at a time until `count` visits are seen or `seconds` of audio are rendered.
std::vector<Visit> visitsOf(ModuleRenderer& renderer, size_t count, double seconds) {
    std::vector<Visit> visits;
    std::vector<int16_t> audio(2 * testRate);
    MusicStatus last{-1, -1, -1, -1, -1};
    int32_t chunk = testRate / 128;
    while (visits.size() < count && renderer.framesRendered < static_cast<int64_t>(seconds * testRate)) {
        renderFrames(renderer, audio.data(), chunk);
        const MusicStatus& s = renderer.tracker.status;
        if (s.position != last.position || s.row < last.row) visits.push_back({s.position, s.row, s.songLoopCount});
        last = s;
    }
    return visits;
}

// Plays the module from its start (or from the order `start` set before playing) and compares
// the visits heard with `expected`.
void expectVisits(const std::vector<uint8_t>& module, int start, const std::vector<Visit>& expected, double seconds) {
    ModuleRenderer renderer;
    if (!openTestRenderer(renderer, module)) return;
    if (start >= 0) setRendererPosition(renderer, start);
    EXPECT_EQ(visitsOf(renderer, expected.size(), seconds), expected);
    closeRenderer(renderer);
}

TestPattern notes(std::vector<std::pair<int, TestCell>> commands = {}) {
    TestPattern p;
    for (int row = 0; row < 64; row += 4) p.rows[static_cast<size_t>(row)].push_back({0, 0x40 + row / 16, 0, 0});
    for (auto& [row, cell] : commands) p.rows[static_cast<size_t>(row)].push_back(cell);
    return p;
}

TEST(MusicPlayer, FollowsJumpsBreaksMarkersAndTheEnd) {
    struct Case {
        const char* what;
        std::vector<uint8_t> orders;
        std::vector<TestPattern> patterns;
        std::vector<Visit> expected;
        int start = -1;  // the position set before playing, -1 for none
    };
    std::vector<Case> cases{
        {"B to an earlier order", {0, 1, 2}, {notes(), notes(), notes({{10, {1, 255, 'B', 1}}})},
         {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, 0, 1}, {2, 0, 1}, {1, 0, 2}}},
        {"B forward", {0, 1, 2, 3}, {notes({{3, {1, 255, 'B', 2}}}), notes(), notes(), notes()},
         {{0, 0, 0}, {2, 0, 0}, {3, 0, 0}, {0, 0, 1}}},
        {"C to row 16 of the next order", {0, 1}, {notes({{8, {1, 255, 'C', 0x16}}}), notes()},
         {{0, 0, 0}, {1, 16, 0}, {0, 0, 1}}},
        {"markers passed over", {0, 254, 1, 254}, {notes(), notes()}, {{0, 0, 0}, {2, 0, 0}, {0, 0, 1}}},
        {"end marker before the last orders", {0, 1, 255, 1, 1}, {notes(), notes()},
         {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}, {0, 0, 2}}},
        {"B past the last order", {0, 1}, {notes(), notes({{4, {1, 255, 'B', 9}}})},
         {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}}},
        {"B to the current order", {0, 1}, {notes(), notes({{4, {1, 255, 'B', 1}}})},
         {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {1, 0, 2}}},
        {"pattern loop is no wrap", {0, 1}, {notes({{2, {1, 255, 'S', 0xB0}}, {5, {1, 255, 'S', 0xB2}}}), notes()},
         {{0, 0, 0}, {0, 2, 0}, {0, 2, 0}, {1, 0, 0}, {0, 0, 1}}},
        {"a single order", {0}, {notes()}, {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}}},
        // B01 alone; B02 with C04 after it; C04 with B03 after it (the B's order, the C's row);
        // then a C00 past the last order.
        {"B and C on one row, in either channel order", {0, 1, 2, 3},
         {notes({{3, {1, 255, 'B', 1}}}), notes({{3, {0, 255, 'B', 2}}, {3, {1, 255, 'C', 0x04}}}),
          notes({{7, {0, 255, 'C', 0x04}}, {7, {1, 255, 'B', 3}}}), notes({{7, {1, 255, 'C', 0}}})},
         {{0, 0, 0}, {1, 0, 0}, {2, 4, 0}, {3, 4, 0}, {0, 0, 1}, {1, 0, 1}}},
        // As the show starts its song: a position set to a later order (no wrap), to the end, then
        // the B01 on the last row back to the restart order, again and again.
        {"from a set order to the B back to the restart order", {0, 1, 2, 3},
         {notes(), notes(), notes(), notes({{63, {1, 255, 'B', 1}}})},
         {{2, 0, 0}, {3, 0, 0}, {1, 0, 1}, {2, 0, 1}, {3, 0, 1}, {1, 0, 2}}, 2},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Speed 1, tempo 250: a row lasts 10 ms.
        expectVisits(buildTestModule(c.orders, c.patterns, 1, 250), c.start, c.expected, 10.0);
    }
}

TEST(MusicPlayer, FixtureModulesWrapWhereTheirJumpsLead) {
    if (std::string why = sharedModulesMissing(); !why.empty()) GTEST_SKIP() << why;
    struct Case {
        const char* file;
        int start;  // the position set before playing, -1 for none
        std::vector<Visit> expected;
    };
    std::vector<Visit> insideOut;
    for (int order = 0; order <= 26; ++order) insideOut.push_back({order, 0, 0});
    insideOut.push_back({1, 0, 1});
    std::vector<Case> cases{
        // B01 and C on one row, B02 with C04, C04 with B03 (the B wins), then C00 past the end.
        {"pattern_jump_st3_break.s3m", -1, {{0, 0, 0}, {1, 0, 0}, {2, 4, 0}, {3, 4, 0}, {0, 0, 1}, {1, 0, 1}}},
        // Ends with B04 (order 7) back to order 4; pattern 1 sits at orders 1 and 2.
        {"mm2flash.s3m", -1,
         {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}, {6, 0, 0}, {7, 0, 0}, {4, 0, 1},
          {5, 0, 1}, {6, 0, 1}, {7, 0, 1}, {4, 0, 2}}},
        {"inside_out.s3m", -1, insideOut},
        // As the show starts it: order 16 to the end, then the B01 wrap.
        {"inside_out.s3m", 16, {{16, 0, 0}, {17, 0, 0}, {18, 0, 0}, {19, 0, 0}, {20, 0, 0}, {21, 0, 0}, {22, 0, 0},
                                 {23, 0, 0}, {24, 0, 0}, {25, 0, 0}, {26, 0, 0}, {1, 0, 1}, {2, 0, 1}}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " from " + std::to_string(c.start));
        std::vector<uint8_t> module;
        ASSERT_TRUE(readTestFile(sharedModule(c.file), module));
        expectVisits(module, c.start, c.expected, 400.0);
    }
}

TEST(MusicPlayer, SyncIsTheLastWOfAPlayedRowAndSurvivesPositionSets) {
    std::vector<uint8_t> module = buildTestModule(
        {0, 1, 2, 3},
        {notes({{1, {3, 255, 'W', 5}}, {8, {1, 255, 'C', 0}}, {9, {1, 255, 'W', 9}}}),
         notes({{3, {2, 255, 'W', 7}}, {3, {6, 255, 'W', 8}}, {3, {4, 255, 'W', 6}}}), notes({{0, {1, 255, 'W', 2}}}),
         notes()},
        1, 250);
    ModuleRenderer renderer;
    ASSERT_TRUE(openTestRenderer(renderer, module));
    std::vector<int16_t> audio(2 * testRate);
    std::vector<int> seen;
    auto renderUntil = [&](int order, int row) {
        for (int guard = 0; guard < 10000; ++guard) {
            const MusicStatus& s = renderer.tracker.status;
            if (s.position == order && s.row >= row) return;
            renderFrames(renderer, audio.data(), testRate / 128);
            if (seen.empty() || seen.back() != renderer.tracker.status.syncInfo) seen.push_back(renderer.tracker.status.syncInfo);
        }
        ADD_FAILURE() << "never reached order " << order << " row " << row;
    };
    EXPECT_EQ(renderer.tracker.status.syncInfo, -1);
    renderUntil(1, 10);
    // W09 sits on a row the C00 skips: never met. On row 3 of order 1 channel 6 is the highest.
    EXPECT_EQ(seen, (std::vector<int>{-1, 5, 8}));
    setRendererPosition(renderer, 3);
    renderFrames(renderer, audio.data(), testRate / 128);
    EXPECT_EQ(renderer.tracker.status.position, 3);
    EXPECT_EQ(renderer.tracker.status.syncInfo, 8);  // a position set changes nothing
    EXPECT_EQ(renderer.tracker.status.songLoopCount, 0);
    setRendererPosition(renderer, 2);
    renderFrames(renderer, audio.data(), testRate / 128);
    EXPECT_EQ(renderer.tracker.status.position, 2);
    EXPECT_EQ(renderer.tracker.status.syncInfo, 2);  // row 0 of order 2 is played
    seen.clear();
    renderUntil(0, 2);
    EXPECT_EQ(renderer.tracker.status.songLoopCount, 1);
    EXPECT_EQ(seen, (std::vector<int>{2, 5}));
    closeRenderer(renderer);
}

TEST(MusicPlayer, WCommandsNeverChangeTheSound) {
    std::vector<std::pair<int, TestCell>> slides;
    for (int row = 0; row < 64; ++row) slides.push_back({row, {2, 255, 'W', 0x0A}});
    std::vector<uint8_t> withW = buildTestModule({0, 0, 0}, {notes(slides)});
    std::vector<uint8_t> withoutW = buildTestModule({0, 0, 0}, {notes()});
    auto render = [](const S3mSong& song) {
        ModuleRenderer renderer;
        std::string error;
        EXPECT_TRUE(openRenderer(renderer, song, testRate, error)) << error;
        std::vector<int16_t> audio(2 * 8 * testRate);
        renderFrames(renderer, audio.data(), 8 * testRate);
        closeRenderer(renderer);
        return audio;
    };
    S3mSong a, b;
    std::string error;
    ASSERT_TRUE(readS3mSong(withW, a, error));
    ASSERT_TRUE(readS3mSong(withoutW, b, error));
    std::vector<int16_t> heard = render(a);
    std::vector<int16_t> plain = render(b);
    EXPECT_EQ(heard, plain);
    // Given the W commands, the library plays them as volume slides and the tune fades out.
    S3mSong raw = a;
    raw.playBytes = withW;
    std::vector<int16_t> slid = render(raw);
    auto level = [](const std::vector<int16_t>& audio, size_t from) {
        int64_t sum = 0;
        for (size_t i = from; i < from + 2 * testRate; ++i) sum += std::abs(audio[i]);
        return sum;
    };
    EXPECT_GT(level(plain, 12 * testRate), 0);
    EXPECT_LT(level(slid, 12 * testRate), level(plain, 12 * testRate) / 4);
}

// The show's way of using the music operations, on the headless machine.
struct ShowRun {
    std::vector<MusicStatus> statuses;
    std::vector<int16_t> audio;
    uint32_t ticks = 0;
};

// Restores the scripted source and closes the kit whatever a test does.
struct MusicSession {
    Pc pc;
    Host host;
    explicit MusicSession(bool headless, const std::string& recordAudio = "") {
        PlatformOptions options;
        options.headless = headless;
        options.recordAudio = recordAudio;
        platformStartup(pc, host, options);
        if (!headless) platformShutdown(pc);  // no window is needed; the wall clock runs on
        selectMusicSource(pc, MusicSource::player);
    }
    ~MusicSession() {
        musicClose(pc);
        selectMusicSource(pc, MusicSource::scripted);
    }
};

ShowRun runHeadless(const std::string& path, int startOrder, int polls, const std::string& recordAudio = "") {
    ShowRun run;
    MusicSession session(true, recordAudio);
    storeTickCounter(session.pc, 0);
    EXPECT_EQ(musicStartup(session.pc), 1);
    EXPECT_NE(musicDetectDevice(session.pc), 0);
    EXPECT_NE(musicInit(session.pc), 0);
    int module = musicLoadModule(session.pc, path.c_str());
    EXPECT_NE(module, 0);
    musicSetTimerCallback(session.pc, 70000, onTimerTick);
    int play = musicPlay(session.pc, module, true);
    EXPECT_GE(play, 1);
    EXPECT_LE(play, 16);
    musicSetPosition(session.pc, play, startOrder);
    MusicStatus status;
    for (int i = 0; i < polls; ++i) {
        pollMusicStatus(session.pc, play, status);
        run.statuses.push_back(status);
        const std::vector<int16_t>& audio = lastRenderedAudio(session.pc);
        EXPECT_TRUE(audio.size() == 2 * 685 || audio.size() == 2 * 686) << audio.size();
        run.audio.insert(run.audio.end(), audio.begin(), audio.end());
    }
    run.ticks = loadTickCounter(session.pc);
    musicStop(session.pc, play);
    musicFreeModule(session.pc, module);
    return run;
}

bool sameStatus(const MusicStatus& a, const MusicStatus& b) {
    return a.position == b.position && a.pattern == b.pattern && a.row == b.row && a.syncInfo == b.syncInfo &&
           a.songLoopCount == b.songLoopCount;
}

// A headless run of a song played from `start` to one wrap, at the end of `lastOrder`, back to
// `restartOrder`, with the orders in between one by one.
struct HeadlessCase {
    std::string module;
    std::string wavName;  // the recorded sound, below the temporary folder
    int start, lastOrder, restartOrder;
    double wrapSeconds;
    int polls;
};

void expectReproducibleRecordedRun(const HeadlessCase& c) {
    // Of this process alone: suites of other checkouts run side by side in the same folder.
    std::string wav = (std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "-" + c.wavName)).string();
    ShowRun first = runHeadless(c.module, c.start, c.polls, wav);
    ShowRun second = runHeadless(c.module, c.start, c.polls);
    EXPECT_EQ(first.ticks, static_cast<uint32_t>(c.polls));  // one timer tick per poll
    ASSERT_EQ(first.statuses.size(), second.statuses.size());
    for (size_t i = 0; i < first.statuses.size(); ++i)
        ASSERT_TRUE(sameStatus(first.statuses[i], second.statuses[i])) << "poll " << i;
    EXPECT_TRUE(first.audio == second.audio);
    EXPECT_TRUE(std::any_of(first.audio.begin(), first.audio.end(), [](int16_t v) { return v != 0; }))
        << "the run is silent";
    // 1/70 s per poll: 48000 frames per 70 polls, 685 or 686 each.
    EXPECT_EQ(first.audio.size(), 2u * (static_cast<size_t>(c.polls) * 48000 / 70));

    const MusicStatus& start = first.statuses.front();
    EXPECT_EQ(start.position, c.start);
    EXPECT_EQ(start.syncInfo, -1);
    int wrapPoll = -1;
    for (size_t i = 1; i < first.statuses.size(); ++i) {
        const MusicStatus& a = first.statuses[i - 1];
        const MusicStatus& b = first.statuses[i];
        if (b.songLoopCount != a.songLoopCount) {
            EXPECT_EQ(wrapPoll, -1) << "a second wrap at poll " << i;
            wrapPoll = static_cast<int>(i);
            EXPECT_EQ(a.position, c.lastOrder);
            EXPECT_EQ(b.position, c.restartOrder);
            EXPECT_EQ(b.songLoopCount, 1);
        } else if (b.position != a.position) {
            EXPECT_EQ(b.position, a.position + 1) << "poll " << i;
        }
    }
    EXPECT_NEAR(wrapPoll / 70.0, c.wrapSeconds, 0.05);

    std::vector<uint8_t> file;
    ASSERT_TRUE(readTestFile(wav, file));
    ASSERT_EQ(file.size(), 44 + 2 * first.audio.size());
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(file.begin() + 36, file.begin() + 40), "data");
    uint32_t rate = file[24] | file[25] << 8 | file[26] << 16 | static_cast<uint32_t>(file[27]) << 24;
    EXPECT_EQ(rate, 48000u);
    EXPECT_EQ(std::memcmp(file.data() + 44, first.audio.data(), 2 * first.audio.size()), 0);
    std::filesystem::remove(wav);
}

TEST(MusicPlayer, HeadlessRunsAreReproducibleAndRecorded) {
    // Speed 2, tempo 125: a row lasts 0.04 s, an order 2.56 s. From order 2 to the B01 at the end
    // of order 3: 128 rows, 5.12 s; the next wrap would come 7.68 s later.
    std::vector<uint8_t> module =
        buildTestModule({0, 1, 2, 3}, {notes(), notes(), notes(), notes({{63, {1, 255, 'B', 1}}})}, 2, 125);
    std::string path = (std::filesystem::temp_directory_path() / "seventy_headless_run.s3m").string();
    ASSERT_TRUE(writeTestFile(path, module));
    expectReproducibleRecordedRun({path, "seventy_headless_run.wav", 2, 3, 1, 128 * 0.04, 70 * 8});
    std::filesystem::remove(path);
}

TEST(MusicPlayer, HeadlessRunsOfTheFixtureModuleAreReproducibleAndRecorded) {
    if (std::string why = sharedModulesMissing(); !why.empty()) GTEST_SKIP() << why;
    // The title's part of inside_out: 16 to 26 in order, then the wrap to order 1 (the B01 at the
    // end): 11 orders of 64 rows at 0.14 s, about 99 s; poll 103 s.
    std::string module = sharedModule("inside_out.s3m");
    ASSERT_TRUE(std::filesystem::is_regular_file(module)) << module << ": no such module";
    expectReproducibleRecordedRun({module, "seventy_headless_fixture.wav", 16, 26, 1, 704 * 0.14, 72 * 100});
}

TEST(MusicPlayer, DamagedOrMissingModuleGivesNoModule) {
    std::filesystem::path dir = std::filesystem::temp_directory_path();
    // Two samples stored after the patterns: a file that ends inside the last one plays (players
    // pad it with silence); one that ends inside the first does not.
    TestModuleLayout at;
    const uint32_t length = 4000;
    std::vector<uint8_t> bytes =
        buildTestModule({0, 1}, {notes(), notes()}, 6, 125, TestSamples{2, length, true}, &at);
    ASSERT_EQ(at.sampleStarts.size(), 2u);
    auto prefix = [&](size_t size) {
        return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
    };
    std::string cut = (dir / "seventy_cut.s3m").string();
    ASSERT_TRUE(writeTestFile(cut, prefix(at.sampleStarts[0] + length / 2)));
    std::string cutPatterns = (dir / "seventy_cut_patterns.s3m").string();
    ASSERT_TRUE(writeTestFile(cutPatterns, prefix(at.patternStarts[1] + 20)));
    std::string notModule = (dir / "seventy_text.s3m").string();
    ASSERT_TRUE(writeTestFile(notModule, std::vector<uint8_t>(200, 'x')));
    std::string shortLast = (dir / "seventy_short_last.s3m").string();
    ASSERT_TRUE(writeTestFile(shortLast, prefix(at.sampleStarts[1] + length / 2)));
    for (bool headless : {true, false}) {
        SCOPED_TRACE(headless ? "headless" : "real time");
        MusicSession session(headless);
        musicStartup(session.pc);
        musicDetectDevice(session.pc);
        musicInit(session.pc);
        EXPECT_EQ(musicLoadModule(session.pc, cut.c_str()), 0);
        EXPECT_EQ(musicLoadModule(session.pc, cutPatterns.c_str()), 0);
        EXPECT_EQ(musicLoadModule(session.pc, notModule.c_str()), 0);
        EXPECT_EQ(musicLoadModule(session.pc, (dir / "seventy_no_such_module.s3m").string().c_str()), 0);
        EXPECT_EQ(musicPlay(session.pc, 0, true), 0);
        int good = musicLoadModule(session.pc, shortLast.c_str());
        EXPECT_NE(good, 0);
        int play = musicPlay(session.pc, good, true);
        EXPECT_GE(play, 1);
        musicStop(session.pc, play);
        musicFreeModule(session.pc, good);
        EXPECT_EQ(musicPlay(session.pc, good, true), 0);  // freed
    }
    for (const std::string& file : {cut, cutPatterns, notModule, shortLast}) std::filesystem::remove(file);
}

// The module work begun early on a thread is taken only for the same, unchanged file: a file
// rewritten in between, or another file, is loaded afresh; what plays is the same either way.
TEST(MusicPlayer, AnEarlyLoadIsTakenOnlyForTheUnchangedFile) {
    const std::vector<uint8_t> two = buildTestModule({0, 1}, {notes(), notes()}, 1, 250);
    const std::vector<uint8_t> four = buildTestModule({0, 1, 2, 3}, {notes(), notes(), notes(), notes()}, 1, 250);
    const auto folder = std::filesystem::temp_directory_path();
    const std::string path = (folder / "seventy_early.s3m").string();
    const std::string other = (folder / "seventy_early_other.s3m").string();
    const std::string broken = (folder / "seventy_early_broken.s3m").string();
    writeTestFile(path, four);
    writeTestFile(other, two);
    writeTestFile(broken, std::vector<uint8_t>(four.begin(), four.begin() + 40));
    const int polls = 200;  // 2.9 s: the four orders of 0.64 s are all heard, then the wrap
    const ShowRun fresh = runHeadless(path, 0, polls);

    struct Case {
        const char* what;
        const std::string* early;  // the file loaded early
        const std::vector<uint8_t>* rewrite;  // written to `path` after the early start, or null
    };
    const Case cases[] = {
        {"the same file", &path, nullptr},
        {"the file rewritten in between", &path, &four},
        {"another file", &other, nullptr},
        {"a file that is no module", &broken, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.rewrite) writeTestFile(path, two);
        musicPreloadModule(c.early->c_str());
        if (c.rewrite) {
            // Time for the early work to read the first contents.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            writeTestFile(path, *c.rewrite);
        }
        const ShowRun run = runHeadless(path, 0, polls);
        ASSERT_EQ(run.statuses.size(), fresh.statuses.size());
        for (size_t i = 0; i < run.statuses.size(); ++i)
            ASSERT_TRUE(sameStatus(run.statuses[i], fresh.statuses[i])) << "poll " << i;
        EXPECT_TRUE(run.audio == fresh.audio);
    }
    // The damaged file is still reported when it is loaded, whatever was begun early.
    {
        MusicSession session(true);
        musicStartup(session.pc);
        musicDetectDevice(session.pc);
        musicInit(session.pc);
        musicPreloadModule(broken.c_str());
        EXPECT_EQ(musicLoadModule(session.pc, broken.c_str()), 0);
    }
    for (const std::string& f : {path, other, broken}) std::filesystem::remove(f);
}

// The real-time outputs: SDL's dummy device (the callback path with its latency) and the silent
// device (no audio driver at all), both following the wall clock.
TEST(MusicPlayer, RealTimeOutputsFollowTheWallClock) {
    std::vector<uint8_t> module = buildTestModule({0, 1, 2, 3}, {notes(), notes(), notes(), notes()}, 1, 250);
    std::string path = (std::filesystem::temp_directory_path() / "seventy_realtime.s3m").string();
    ASSERT_TRUE(writeTestFile(path, module));
    for (const char* driver : {"dummy", "no_such_driver"}) {
        SCOPED_TRACE(driver);
        setenv("SDL_AUDIODRIVER", driver, 1);
        {
            MusicSession session(false);
            musicStartup(session.pc);
            EXPECT_NE(musicDetectDevice(session.pc), 0);  // the silent device counts
            EXPECT_NE(musicInit(session.pc), 0);
            EXPECT_EQ(playerSoundSetup(session.pc).silent, std::string(driver) != "dummy");
            int handle = musicLoadModule(session.pc, path.c_str());
            ASSERT_NE(handle, 0);
            int play = musicPlay(session.pc, handle, true);
            auto begin = std::chrono::steady_clock::now();
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            MusicStatus status;
            pollMusicStatus(session.pc, play, status);
            double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
            // 10 ms rows: 64 per order. Allow for the output latency and a slow machine.
            int rows = status.position * 64 + status.row;
            EXPECT_GT(rows, elapsed * 100 - 25);
            EXPECT_LE(rows, elapsed * 100 + 2);
            EXPECT_EQ(status.songLoopCount, 0);
            musicStop(session.pc, play);
            musicFreeModule(session.pc, handle);
        }
        unsetenv("SDL_AUDIODRIVER");
    }
    std::filesystem::remove(path);
}

TEST(MusicTimer, TicksSeventyTimesASecondUntilClosed) {
    MusicSession session(false);
    storeTickCounter(session.pc, 0);
    auto begin = std::chrono::steady_clock::now();
    ASSERT_EQ(musicSetTimerCallback(session.pc, 70000, onTimerTick), 1);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    uint32_t ticks = loadTickCounter(session.pc);
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    // A wide tolerance: this runs on loaded machines too.
    EXPECT_NEAR(ticks, elapsed * 70, 14);
    // The viewer's pause holds the ticks; after the release they come again.
    musicSetPaused(session.pc, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    uint32_t paused = loadTickCounter(session.pc);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(loadTickCounter(session.pc), paused);
    musicSetPaused(session.pc, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_NEAR(loadTickCounter(session.pc) - paused, 14, 5);
    musicClose(session.pc);
    uint32_t closed = loadTickCounter(session.pc);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(loadTickCounter(session.pc), closed);
}

TEST(MusicPlayer, ShowModuleCarriesTheSceneSequence) {
    std::string path = std::string(SEVENTY_DATA_DIR) + "/dati/demo.s3m";
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    // Up to 20 orders of at most 8 s each.
    ShowRun run = runHeadless(path, 16, 70 * 8 * 20);
    const std::vector<MusicStatus>& s = run.statuses;
    ASSERT_FALSE(s.empty());
    EXPECT_EQ(s.front().position, 16);
    // The title ends at the first wrap, onto order 0; orders 0..15 follow one by one; then 16.
    std::vector<int> order;
    int wrapAt = -1;
    for (size_t i = 0; i < s.size(); ++i) {
        if (order.empty() || order.back() != s[i].position) order.push_back(s[i].position);
        if (wrapAt < 0 && s[i].songLoopCount > 0) wrapAt = static_cast<int>(i);
        if (s[i].position == 16 && s[i].songLoopCount == 1) break;
    }
    ASSERT_GE(wrapAt, 0) << "the song never wraps";
    EXPECT_EQ(s[static_cast<size_t>(wrapAt)].position, 0);
    EXPECT_EQ(s[static_cast<size_t>(wrapAt)].row, 0);
    std::vector<int> expected{16, 17};
    for (int o = 0; o <= 16; ++o) expected.push_back(o);
    EXPECT_EQ(order, expected);
    // The greetings of orders 12 and 13 follow W00..W03 at rows 0, 16, 32 and 48.
    for (const MusicStatus& m : s) {
        if ((m.position == 12 || m.position == 13) && m.songLoopCount == 1) {
            EXPECT_EQ(m.syncInfo, m.row / 16) << "order " << m.position << " row " << m.row;
        }
    }
}

}  // namespace
