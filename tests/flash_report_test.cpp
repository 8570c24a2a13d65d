// --flash-report on the whole show: which seconds fail without --gentle, none with it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "program_run.h"

using namespace programrun;

// Without --gentle the floor's fast planes fail (among other parts); the CSV has a line for
// each frame, and its failing frames fall in the seconds printed.
TEST(FlashReport, TheShowWithoutGentleFailsInTheSecondsItNames) {
    const std::filesystem::path dir = freshFolder("flash-report");
    const std::filesystem::path csv = dir / "frames.csv";
    RunResult run = runSeventy("--no-config --flash-report=" + quoted(csv), "", false);
    EXPECT_EQ(run.status, 1) << run.out;
    const size_t at = run.out.find("seconds fail: ");
    ASSERT_NE(at, std::string::npos) << run.out;
    const std::string named = run.out.substr(at + 14, run.out.find('\n', at) - at - 14);
    std::ifstream in(csv);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "frame,seconds,general_flash_area,red_flash_area,fails");
    std::vector<int64_t> seconds;
    int64_t frames = 0;
    while (std::getline(in, line)) {
        ++frames;
        if (line.back() != '1') continue;
        const int64_t second = std::stoll(line) / 70;
        if (seconds.empty() || seconds.back() != second) seconds.push_back(second);
    }
    EXPECT_GT(frames, 130 * 70) << "the whole show";
    std::string fromCsv;
    for (size_t i = 0; i < seconds.size();) {
        size_t j = i;
        while (j + 1 < seconds.size() && seconds[j + 1] == seconds[j] + 1) ++j;
        fromCsv += (fromCsv.empty() ? "" : ", ") + std::to_string(seconds[i]) + (j > i ? "-" + std::to_string(seconds[j]) : "");
        i = j + 1;
    }
    EXPECT_EQ(named, fromCsv);
    EXPECT_NE(named.find("39-"), std::string::npos) << "the floor (from 39 s) is among them: " << named;
}

// The whole show, and the whole show of -m, pass with --gentle (two tests, run side by side).
void expectPassWithGentle(const std::string& mode) {
    RunResult run = runSeventy("--no-config --gentle --flash-report" + mode, "", false);
    EXPECT_EQ(run.status, 0) << mode << run.out;
    EXPECT_NE(run.out.find("--gentle): no second fails"), std::string::npos) << mode << run.out;
}
TEST(FlashReport, TheWholeShowPassesWithGentle) { expectPassWithGentle(""); }
TEST(FlashReport, TheWholeEightBitShowPassesWithGentle) { expectPassWithGentle(" -m"); }

// A CSV file that cannot be written ends the run at once with status 1, and no verdict is printed.
TEST(FlashReport, AnUnwritableCsvFileEndsTheRun) {
    const std::filesystem::path dir = freshFolder("flash-csv");
    RunResult run = runSeventy("--no-config --flash-report=" + quoted(dir / "missing" / "f.csv"));
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find("cannot write " + (dir / "missing" / "f.csv").string()), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("flash check: not completed"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("no second fails"), std::string::npos) << run.out;
}
