// Whether a module lets the show end: the order list followed with its jumps, breaks and markers,
// and the line a never-ending module gets at start-up.
#include <gtest/gtest.h>

#include "music_builder.h"
#include "music/player.h"
#include "music/s3m.h"
#include "program_run.h"

namespace {

TestPattern withCell(int row, char command, int info) {
    TestPattern p;
    p.rows[static_cast<size_t>(row)] = {{0, 255, command, info}};
    return p;
}

std::vector<uint8_t> orderList(int count) {
    std::vector<uint8_t> orders;
    for (int i = 0; i < count; ++i) orders.push_back(0);
    return orders;
}

S3mShowEnd follow(const std::vector<uint8_t>& orders, const std::vector<TestPattern>& patterns, int32_t start) {
    S3mSong song;
    std::string error;
    EXPECT_TRUE(readS3mSong(buildTestModule(orders, patterns), song, error)) << error;
    return s3mFollowShow(song, start, 16);
}

// What the player does from order 16 within `seconds` of sound: whether the song wraps (the title
// ends) and whether an order of 16 or more plays after that.
S3mShowEnd playerCourse(const std::vector<uint8_t>& bytes, double seconds) {
    S3mSong song;
    std::string error;
    EXPECT_TRUE(readS3mSong(bytes, song, error)) << error;
    ModuleRenderer renderer;
    EXPECT_TRUE(openRenderer(renderer, song, 8000, error)) << error;
    setRendererPosition(renderer, 16);
    std::vector<int16_t> sound(2 * 400);
    bool wrapped = false;
    for (int64_t frames = 0; frames < static_cast<int64_t>(seconds * 8000) && !renderer.ended; frames += 400) {
        renderFrames(renderer, sound.data(), 400);
        const MusicStatus& status = renderer.tracker.status;
        wrapped = wrapped || status.songLoopCount > 0;
        if (wrapped && status.position >= 16) {
            closeRenderer(renderer);
            return S3mShowEnd::reached;
        }
    }
    closeRenderer(renderer);
    return wrapped ? S3mShowEnd::neverReached : S3mShowEnd::neverWraps;
}

}  // namespace

TEST(MusicCourse, ThePredictionAgreesWithThePlayerOnDamagedOrderLists) {
    // Orders of 64 rows of 1/102 s: a pass through 18 of them takes 11.3 s of sound.
    const TestPattern plain;
    std::vector<uint8_t> base = orderList(18);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        S3mShowEnd expected;
    };
    std::vector<Case> cases;
    auto module = [&](std::vector<uint8_t> orders, size_t patterns) {
        return buildTestModule(orders, std::vector<TestPattern>(patterns, plain), 1, 255);
    };
    cases.push_back({"a whole module", module(base, 1), S3mShowEnd::reached});
    {
        std::vector<uint8_t> orders = base;
        orders[0] = 0307;  // the song's restart finds no pattern: the music stops after the title
        cases.push_back({"order 0 names a missing pattern", module(orders, 1), S3mShowEnd::neverReached});
        orders[0] = 254;
        orders[1] = 0307;  // markers are passed over at the restart, but not a missing pattern
        cases.push_back({"a marker, then a missing pattern", module(orders, 1), S3mShowEnd::neverReached});
        orders = base;
        orders[5] = 0307;  // within the song a missing pattern is passed over
        cases.push_back({"order 5 names a missing pattern", module(orders, 1), S3mShowEnd::reached});
        std::vector<uint8_t> counting;
        for (uint8_t o = 0; o < 18; ++o) counting.push_back(o);
        cases.push_back({"one pattern of 18 named", module(counting, 1), S3mShowEnd::neverReached});
        cases.push_back({"all orders name one missing pattern", module(std::vector<uint8_t>(18, 0307), 1),
                         S3mShowEnd::neverWraps});
        cases.push_back({"no pattern at all", module(base, 0), S3mShowEnd::neverWraps});
    }
    // The generated module with the same damage: order 0 naming pattern 199, or no pattern.
    std::vector<uint8_t> demo;
    ASSERT_TRUE(readTestFile(std::string(SEVENTY_DATA_DIR) + "/dati/demo.s3m", demo));
    std::vector<uint8_t> damaged = demo;
    damaged[96] = 0307;
    cases.push_back({"demo.s3m, order 0 naming pattern 199", damaged, S3mShowEnd::neverReached});
    damaged = demo;
    damaged[36] = damaged[37] = 0;
    cases.push_back({"demo.s3m without patterns", damaged, S3mShowEnd::neverWraps});
    cases.push_back({"demo.s3m", demo, S3mShowEnd::reached});
    for (const Case& c : cases) {
        S3mSong song;
        std::string error;
        ASSERT_TRUE(readS3mSong(c.bytes, song, error)) << c.what << ": " << error;
        EXPECT_EQ(s3mFollowShow(song, 16, 16), c.expected) << c.what;
        EXPECT_EQ(playerCourse(c.bytes, 300), c.expected) << c.what << ": the player";
    }
}

TEST(MusicCourse, TheOrderListDecidesWhetherTheShowEnds) {
    const TestPattern plain;
    struct Case {
        const char* what;
        std::vector<uint8_t> orders;
        std::vector<TestPattern> patterns;
        int32_t start;
        S3mShowEnd expected;
    };
    std::vector<Case> cases;
    cases.push_back({"18 orders: the title wraps, the scenes reach 16", orderList(18), {plain}, 16, S3mShowEnd::reached});
    cases.push_back({"10 orders: 0..9 for ever", orderList(10), {plain}, 16, S3mShowEnd::neverReached});
    cases.push_back({"10 orders from a start order", orderList(10), {plain}, 7, S3mShowEnd::neverReached});
    cases.push_back({"18 orders from a start order", orderList(18), {plain}, 7, S3mShowEnd::reached});
    {
        std::vector<uint8_t> orders = orderList(18);
        orders[12] = 1;  // jumps back to order 0 at row 10
        cases.push_back({"a B back to 0 before 16", orders, {plain, withCell(10, 'B', 0)}, 16, S3mShowEnd::neverReached});
        orders[12] = 2;  // jumps forward to order 17
        cases.push_back({"a B forward past 16", orders, {plain, withCell(10, 'B', 0), withCell(3, 'B', 17)}, 16,
                         S3mShowEnd::reached});
        orders[12] = 3;  // breaks to the next order: no change of course
        cases.push_back({"a C break", orders, {plain, plain, plain, withCell(5, 'C', 0x32)}, 16, S3mShowEnd::reached});
        orders[12] = 4;  // a pattern loop returns within its pattern
        cases.push_back({"a pattern loop", orders, {plain, plain, plain, plain, withCell(5, 'S', 0xB2)}, 16,
                         S3mShowEnd::reached});
    }
    {
        std::vector<uint8_t> orders = orderList(18);
        orders[15] = 255;  // the song ends after order 14 and starts again at 0
        cases.push_back({"an end marker before 16", orders, {plain}, 16, S3mShowEnd::neverReached});
        orders[15] = 0;
        orders[16] = 254;  // passed over: order 17 plays, which is past 16 as well
        cases.push_back({"a marker at 16", orders, {plain}, 7, S3mShowEnd::reached});
    }
    {
        // Order 16 jumps to itself on its first row: the same row for ever, never a wrap.
        std::vector<uint8_t> orders = orderList(18);
        orders[16] = 1;
        TestPattern stuck;
        stuck.rows[0] = {{0, 255, 'B', 16}, {1, 255, 'C', 0}};
        cases.push_back({"a title that never wraps", orders, {plain, stuck}, 16, S3mShowEnd::neverWraps});
    }
    for (const Case& c : cases) EXPECT_EQ(follow(c.orders, c.patterns, c.start), c.expected) << c.what;
}

TEST(MusicCourse, ANeverEndingModuleIsSaidOnceAtStartUp) {
    namespace fs = std::filesystem;
    fs::path dir = programrun::freshFolder("never-ending");
    fs::create_directories(dir / "dati");
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(SEVENTY_DATA_DIR) / "dati"))
        if (entry.path().filename() != "demo.s3m") fs::create_symlink(entry.path(), dir / "dati" / entry.path().filename());
    // Ten orders, each 64 rows of 1/102 s: the show sits in the floor scene for ever.
    writeTestFile((dir / "dati" / "demo.s3m").string(), buildTestModule(orderList(10), {TestPattern{}}, 1, 255));
    const std::string line =
        "seventy: this module never reaches order 16: the show will not end by itself; use --stop-after\n";
    // With --stop-after the run ends by it: nothing to say.
    programrun::RunResult stopped = programrun::runCommand("'" SEVENTY_BINARY "' --data=" + programrun::quoted(dir) +
                                                           " --headless --stop-after=1 2>&1");
    EXPECT_EQ(stopped.status, 0) << stopped.out;
    EXPECT_EQ(stopped.out.find("never reaches"), std::string::npos) << stopped.out;
    // Without it the line comes once, at start-up (a short headless run is cut by timeout).
    programrun::RunResult endless = programrun::runCommand("timeout 5 '" SEVENTY_BINARY "' --data=" + programrun::quoted(dir) +
                                                           " --headless 2>&1 >/dev/null");
    EXPECT_EQ(endless.status, 124) << "the show must not end by itself: " << endless.out;
    // (timeout's SIGTERM then ends the run through its shutdown, which says so.)
    EXPECT_EQ(endless.out.rfind(line, 0), 0u) << endless.out;
    EXPECT_EQ(endless.out.find("never reaches", line.size()), std::string::npos) << "said more than once: " << endless.out;
    fs::remove_all(dir);
}
