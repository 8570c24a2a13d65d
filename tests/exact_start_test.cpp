// Exact starts: a run from a moment of the show (--from, --start) shows every tick, snapshot and
// sound sample the whole show has at that moment; two machines stepped side by side in one
// process make the frames of one.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "driver/options.h"
#include "driver/sequence.h"
#include "driver/show.h"
#include "driver/startup.h"
#include "machine/display.h"
#include "hosts/platform.h"
#include "program_run.h"
#include "show_child.h"
#include "word_hash.h"

using namespace programrun;

namespace {

// FNV-1a over 64-bit words of the shown picture's memory, its mode and the DAC.
uint64_t screenHash(const Pc& pc) {
    const DisplayState& d = pc.display;
    uint64_t h = wordHashStart;
    auto fold = [&h](const uint8_t* bytes, size_t count) { h = foldWords(h, bytes, count); };
    const int mode[3] = {static_cast<int>(d.mode), d.width, d.bitsPerPixel};
    fold(reinterpret_cast<const uint8_t*>(mode), sizeof mode);
    if (d.mode == VideoMode::mode13h) {
        fold(d.vgaMemory.data(), d.vgaMemory.size());
    } else if (d.mode == VideoMode::vbe) {
        size_t bytes = static_cast<size_t>(d.width) * static_cast<size_t>(d.height) * static_cast<size_t>(d.bitsPerPixel / 8);
        fold(d.linearFrameBuffer.data(), std::min(bytes, d.linearFrameBuffer.size()));
    } else {
        fold(d.text.cells.data(), d.text.cells.size());
    }
    fold(d.dac.data(), d.dac.size());
    return h;
}

std::string tickLine(const Pc& pc) {
    char line[48];
    std::snprintf(line, sizeof line, "%llu %016llx\n", static_cast<unsigned long long>(pc.ticks),
                  static_cast<unsigned long long>(screenHash(pc)));
    return line;
}

// The hash of every tick: tick -> hash.
std::map<uint64_t, std::string> parseTicks(const std::string& lines) {
    std::map<uint64_t, std::string> ticks;
    std::istringstream in(lines);
    for (unsigned long long tick; in >> tick;) in >> ticks[tick];
    return ticks;
}

void reportTick(Pc& pc) { showChildWrite(tickLine(pc)); }

// Ticks a run from a later start reports before it ends itself (with Escape).
int ticksToReport = 0;
int ticksReported = 0;
void reportSomeTicks(Pc& pc) {
    showChildWrite(tickLine(pc));
    if (++ticksReported >= ticksToReport) pressKey(pc, 1);
}

std::vector<std::string> showArgs(const std::vector<std::string>& extra) {
    std::vector<std::string> args = {"seventy", "--headless", std::string("--data=") + SEVENTY_DATA_DIR};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

// The whole show's hash of every tick, made once per mode.
const std::map<uint64_t, std::string>& wholeShow(bool eightBitOnly) {
    static std::map<uint64_t, std::string> runs[2];
    std::map<uint64_t, std::string>& run = runs[eightBitOnly ? 1 : 0];
    if (run.empty()) {
        const ShowChild child = runShowInChild(showArgs(eightBitOnly ? std::vector<std::string>{"-m"} : std::vector<std::string>{}), reportTick);
        EXPECT_EQ(child.status, 0);
        run = parseTicks(child.lines);
    }
    return run;
}

struct Start {
    std::string from;  // the option, --from=... or --start=...
    int ticks;         // ticks looked at from the start on
};

// Runs the starts four at a time, each in a child process, and compares every tick each reports
// with the whole show's.
void expectStartsExact(const std::vector<Start>& starts, bool eightBitOnly) {
    const std::map<uint64_t, std::string>& whole = wholeShow(eightBitOnly);
    ASSERT_GT(whole.size(), 9000u);
    for (size_t first = 0; first < starts.size(); first += 4) {
        struct Child {
            pid_t pid;
            int fd;
            const Start* start;
        };
        std::vector<Child> children;
        for (size_t i = first; i < std::min(starts.size(), first + 4); ++i) {
            int fds[2];
            ASSERT_EQ(pipe(fds), 0);
            std::fflush(nullptr);
            const pid_t pid = fork();
            if (pid == 0) {
                close(fds[0]);
                if (!std::freopen("/dev/null", "w", stdout)) _exit(4);
                showChildPipe = fds[1];
                ticksToReport = starts[i].ticks;
                std::vector<std::string> extra = {starts[i].from};
                if (eightBitOnly) extra.push_back("-m");
                const std::vector<std::string> args = showArgs(extra);
                std::vector<const char*> argv;
                for (const std::string& a : args) argv.push_back(a.c_str());
                argv.push_back(nullptr);
                _exit(runShow(static_cast<int>(args.size()), argv.data(), reportSomeTicks));
            }
            close(fds[1]);
            children.push_back({pid, fds[0], &starts[i]});
        }
        for (const Child& c : children) {
            std::string lines;
            char buffer[4096];
            for (ssize_t n; (n = read(c.fd, buffer, sizeof buffer)) > 0;) lines.append(buffer, static_cast<size_t>(n));
            close(c.fd);
            int raw = 0;
            waitpid(c.pid, &raw, 0);
            SCOPED_TRACE(c.start->from + (eightBitOnly ? " -m" : ""));
            EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0);
            const std::map<uint64_t, std::string> seen = parseTicks(lines);
            EXPECT_EQ(seen.size(), static_cast<size_t>(c.start->ticks));
            for (const auto& [tick, hash] : seen) {
                auto w = whole.find(tick);
                ASSERT_NE(w, whole.end()) << "tick " << tick << " is past the whole show";
                EXPECT_EQ(hash, w->second) << "tick " << tick;
            }
        }
    }
}

}  // namespace

// Every order's first row, each scene's first frames (its hand-over crossed from just before),
// the tunnel's ticks 824 to 861, scena's first frames and the picture cube's start.
TEST(ExactStart, EveryTickFromTheStartIsTheWholeShows) {
    std::vector<Start> starts;
    for (int order = 0; order <= 17; ++order) starts.push_back({"--start=" + std::to_string(order), 4});
    // The scenes' hand-overs (seconds of the generated tune: an order lasts 7.68 s after the
    // title's 15.36 s), each crossed from 0.1 s before; the bar and the tube begin within an order.
    for (const char* before : {"--from=15.26", "--from=30.62", "--from=61.34", "--from=76.7", "--from=92.06",
                               "--from=107.42", "--from=122.78"})
        starts.push_back({before, 14});
    for (const char* within : {"--from=2:60", "--from=6:16", "--from=2:59", "--from=6:15"}) starts.push_back({within, 70});
    starts.push_back({"--from=134.6", 50});  // the tunnel's ticks 824 to 861 (its count starts at 122.88 s)
    starts.push_back({"--from=10:0", 30});   // scena's first frames, with fettu's jumps carried over
    expectStartsExact(starts, false);
}

TEST(ExactStart, EightBitOnlyStartsAreTheWholeShows) {
    expectStartsExact({{"--start=0", 10}, {"--from=76.7", 14}, {"--start=10", 20}, {"--from=107.42", 14}}, true);
}

// The same moments through the program's own outputs: snapshots (named by the show's own time)
// and the sound, whose file from --from is the whole show's from that tick on.
TEST(ExactStart, SnapshotsAndSoundFromTheStartAreTheWholeShows) {
    const std::filesystem::path dir = freshFolder("exact-start");
    const std::string times = "97,97.014,120.5";
    RunResult whole = runSeventy("--headless --snapshot=" + times + " --snapshot-prefix=" + quoted(dir / "whole") +
                                 " --record-audio=" + quoted(dir / "whole.wav"));
    ASSERT_EQ(whole.status, 0) << whole.out;
    RunResult from = runSeventy("--headless --from=96.5 --snapshot=10," + times + " --snapshot-prefix=" +
                                quoted(dir / "from") + " --record-audio=" + quoted(dir / "from.wav"));
    EXPECT_EQ(from.status, 1) << "a snapshot before the start is one not made: " << from.out;
    EXPECT_NE(from.out.find("no snapshot at 10.000 s: the run starts later"), std::string::npos) << from.out;
    EXPECT_FALSE(std::filesystem::exists(dir / "from-010.00.png"));
    for (const char* name : {"-097.00.png", "-097.014.png", "-120.50.png"}) {
        const std::vector<uint8_t> a = readFile(dir / (std::string("whole") + name));
        ASSERT_FALSE(a.empty()) << name;
        EXPECT_TRUE(a == readFile(dir / (std::string("from") + name))) << name;
    }
    // 96.5 s is tick 6755: the sound from there is the whole show's after 6755 ticks of 1/70 s.
    const std::vector<uint8_t> a = readFile(dir / "whole.wav"), b = readFile(dir / "from.wav");
    ASSERT_GT(a.size(), 44u);
    ASSERT_GT(b.size(), 44u);
    const size_t skipped = static_cast<size_t>(6755) * 48000 / 70 * 4;
    ASSERT_EQ(a.size() - 44 - skipped, b.size() - 44);
    EXPECT_TRUE(std::equal(b.begin() + 44, b.end(), a.begin() + 44 + static_cast<std::ptrdiff_t>(skipped)));
}

TEST(ExactStart, TimesOfTheOtherOptionsStayTheShowsOwn) {
    CommandLine line = parseCommandLine(3, std::vector<const char*>{"seventy", "--from=50", "--stop-after=40"}.data());
    EXPECT_NE(line.error.find("--stop-after"), std::string::npos);
    line = parseCommandLine(2, std::vector<const char*>{"seventy", "--start=7"}.data());
    EXPECT_EQ(line.platform.fromOrder, 7);
    EXPECT_EQ(line.platform.fromRow, 0);
    for (const char* bad : {"--from=7:64", "--from=-1", "--from=3:", "--from=1e2", "--from=:5"})
        EXPECT_FALSE(parseCommandLine(2, std::vector<const char*>{"seventy", bad}.data()).error.empty()) << bad;
}

namespace {

std::map<const Pc*, std::vector<std::string>> sideBySide;
void noteTick(Pc& pc) { sideBySide[&pc].push_back(tickLine(pc)); }

}  // namespace

// Two machines in one process, each stepped in turn: neither touches the other.
TEST(TwoMachines, SideBySideInOneProcessGiveTheFramesOfOne) {
    const std::map<uint64_t, std::string>& whole = wholeShow(false);
    PlatformOptions options;
    options.headless = true;
    options.dataDir = SEVENTY_DATA_DIR;
    options.stopAfterMs = 40000;
    auto a = std::make_unique<Show>(), b = std::make_unique<Show>();
    Host hostA, hostB;
    sideBySide.clear();
    ASSERT_EQ(startShow(*a, hostA, options, {}, noteTick), -1);
    options.stopAfterMs = 35000;  // the second ends sooner
    ASSERT_EQ(startShow(*b, hostB, options, {}, noteTick), -1);
    startSceneChain(*a);
    startSceneChain(*b);
    for (bool goesOn = true; goesOn;) {
        const bool stepA = stepSceneChain(*a);
        const bool stepB = stepSceneChain(*b);
        goesOn = stepA || stepB;
    }
    EXPECT_EQ(endShow(*a, 0), 0);
    EXPECT_EQ(endShow(*b, 0), 0);
    for (const Show* show : {a.get(), b.get()}) {
        const std::vector<std::string>& ticks = sideBySide[&show->pc];
        ASSERT_GT(ticks.size(), 2400u);
        for (const std::string& line : ticks) {
            const std::map<uint64_t, std::string> one = parseTicks(line);
            ASSERT_EQ(one.size(), 1u);
            EXPECT_EQ(one.begin()->second, whole.at(one.begin()->first)) << "tick " << one.begin()->first;
        }
    }
    EXPECT_EQ(sideBySide[&a->pc].size(), 2800u);
    EXPECT_EQ(sideBySide[&b->pc].size(), 2450u);
}
