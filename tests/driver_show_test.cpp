// Runs the seventy executable end to end: its output, exit status and start-up faults.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "program_run.h"

namespace {

using programrun::runCommand;
using ProgramRun = programrun::RunResult;

// Runs the program; stdout only (stderr is folded in when asked).
ProgramRun runSeventy(const std::string& arguments, const std::string& environment = "", bool withStderr = false) {
    return runCommand(environment + " '" SEVENTY_BINARY "' " + arguments + (withStderr ? " 2>&1" : " 2>/dev/null"));
}

const std::string data = "--data='" SEVENTY_DATA_DIR "'";
const std::string hint = " -s for manual sound config, -m to use just 8 bit videomode\n";

}  // namespace

TEST(DriverShow, HeadlessShowEndsWithTheHintLine) {
    ProgramRun run = runSeventy("--headless " + data);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, hint);
}

TEST(DriverShow, ASnapshotTheShowNeverReachesFailsTheRun) {
    const std::filesystem::path dir = programrun::freshFolder("seventy_missed");
    const std::string prefix = " --snapshot-prefix=" + programrun::quoted(dir / "s");
    for (const char* times : {"--stop-after=1 --snapshot=99999", "--stop-after=1 --snapshot=0.5,2"}) {
        ProgramRun run = runSeventy(std::string("--headless ") + times + prefix + " " + data, "", true);
        EXPECT_EQ(run.status, 1) << times;
        EXPECT_NE(run.out.find("seventy: no snapshot at "), std::string::npos) << times << ": " << run.out;
        EXPECT_EQ(run.out.find(hint), std::string::npos) << times << ": the hint line follows only a complete run";
    }
    // The one the show reached was written all the same.
    EXPECT_TRUE(std::filesystem::exists(dir / "s-000.50.png"));
}

TEST(DriverShow, EightBitOnlyPrintsTheTitleLinesFirst) {
    ProgramRun run = runSeventy("--headless --stop-after=2 -m " + data);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
              "Sorry, no image for you who haven't 640x480\n"
              "Use this time to think about buying some good videocard\n" + hint);
}

TEST(DriverShow, EscapeDuringTheTitleStillShutsDown) {
    ProgramRun run = runSeventy("--headless --stop-after=1 " + data);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, hint);
}

TEST(DriverShow, NoDisplayGivesTheVesaMessageAndFails) {
    // Without a window system SDL falls back to its offscreen driver: no display can be shown.
    // The original's two lines on standard output, one line naming the driver on standard
    // error, and a failure status: the show did not run.
    // No XDG_RUNTIME_DIR (Wayland complains) and a sound card ALSA cannot find (ALSA complains):
    // the libraries' lines stay off the terminal, and the display is checked before the sound.
    const std::string noDisplay =
        "env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR SDL_AUDIODRIVER=alsa AUDIODEV=seventy-no-such-card";
    ProgramRun run = runSeventy(data, noDisplay);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "\nVesa driver not found!\nUnivbe may help.\n");
    ProgramRun both = runCommand(noDisplay + " '" SEVENTY_BINARY "' " + data + " 2>&1 >/dev/null");
    EXPECT_NE(both.out.find("\"offscreen\" video driver"), std::string::npos) << both.out;
    EXPECT_NE(both.out.find("--headless"), std::string::npos) << both.out;
    EXPECT_NE(both.out.find("--record"), std::string::npos) << both.out;
    // One line, the program's own: nothing from SDL, Wayland or ALSA.
    EXPECT_EQ(both.out.rfind("seventy: no video device: ", 0), 0u) << both.out;
    EXPECT_EQ(both.out.find('\n'), both.out.size() - 1) << both.out;
    // 8-bit mode needs no VESA check, but would run unseen: it fails the same way.
    ProgramRun eightBit = runSeventy(data + " -m", noDisplay, true);
    EXPECT_EQ(eightBit.status, 1);
    EXPECT_NE(eightBit.out.find("\"offscreen\" video driver"), std::string::npos) << eightBit.out;
}

TEST(DriverShow, MissingOrShortAssetIsNamed) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / "seventy-missing-asset";
    fs::remove_all(dir);
    fs::create_directories(dir / "dati");
    fs::copy(fs::path(SEVENTY_DATA_DIR) / "dati", dir / "dati", fs::copy_options::recursive);
    fs::remove(dir / "dati" / "creds.raw");
    ProgramRun missing = runSeventy("--headless --data='" + dir.string() + "'", "", true);
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.out.find("dati/creds.raw: cannot open"), std::string::npos) << missing.out;
    EXPECT_EQ(missing.out.find(hint), std::string::npos);

    std::ofstream(dir / "dati" / "creds.raw", std::ios::binary) << std::string(1000, 'x');
    ProgramRun shortFile = runSeventy("--headless --data='" + dir.string() + "'", "", true);
    EXPECT_EQ(shortFile.status, 1);
    EXPECT_NE(shortFile.out.find("dati/creds.raw: file too short: needs at least 128000 bytes, has 1000"),
              std::string::npos)
        << shortFile.out;

    // The module is checked by the music layer: a cut module is named too, before any sound.
    fs::copy_file(fs::path(SEVENTY_DATA_DIR) / "dati" / "creds.raw", dir / "dati" / "creds.raw",
                  fs::copy_options::overwrite_existing);
    fs::resize_file(dir / "dati" / "demo.s3m", 500);
    ProgramRun cutModule = runSeventy("--headless --data='" + dir.string() + "'", "", true);
    EXPECT_EQ(cutModule.status, 1);
    EXPECT_NE(cutModule.out.find("dati/demo.s3m"), std::string::npos) << cutModule.out;
    EXPECT_EQ(cutModule.out.find(hint), std::string::npos);
    fs::remove_all(dir);
}

TEST(DriverShow, HelpAndBadOptions) {
    ProgramRun help = runSeventy("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--headless"), std::string::npos);
    ProgramRun bad = runSeventy("--frobnicate", "", true);
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.out.find("--frobnicate"), std::string::npos);
}
