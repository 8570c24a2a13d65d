// Hostile data folders and outputs: a folder, a FIFO (held open by a writer that never writes, or
// fed without end), an endless device, a read error or an oversized file in place of a data file
// or the console font, and outputs that cannot be written or that another run writes; each is
// named and ends the run with status 1, without a hang and without the hint line.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "engine3d/loader.h"
#include "music/s3m.h"
#include "program_run.h"

using namespace programrun;

namespace {

// Runs the show's program as a separate process on prepared folders and judges it by its exit
// status and its captured output. Input faults come from a copy of the data folder with one file
// replaced, output faults from the paths given on the command line. In each run the expected
// message must appear and this line must not.
const std::string hint = " -s for manual sound config, -m to use just 8 bit videomode\n";

enum class Kind { folder, fifo, heldFifo, fedFifo, endless, readError, oversized };

// A data folder of links to the generated files, with `name` replaced by `kind`.
std::filesystem::path hostileFolder(const std::string& name, Kind kind, size_t largest) {
    namespace fs = std::filesystem;
    fs::path dir = freshFolder("hostile");
    fs::create_directories(dir / "dati");
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(SEVENTY_DATA_DIR) / "dati"))
        if (entry.path().filename() != name) fs::create_symlink(entry.path(), dir / "dati" / entry.path().filename());
    const fs::path file = dir / "dati" / name;
    switch (kind) {
        case Kind::folder: fs::create_directory(file); break;
        case Kind::fifo:
        case Kind::heldFifo:
        case Kind::fedFifo: mkfifo(file.c_str(), 0644); break;
        case Kind::endless: fs::create_symlink("/dev/zero", file); break;
        case Kind::readError: fs::create_symlink("/proc/self/mem", file); break;  // reading offset 0 fails
        case Kind::oversized:
            std::ofstream(file, std::ios::binary).put('x');
            fs::resize_file(file, largest + 1);  // sparse: made at once
            break;
    }
    return dir;
}

}  // namespace

TEST(HostileFiles, EveryInputFaultIsNamedBeforeTheShow) {
    const std::string module = "larger than " + std::to_string(s3mLargestModuleBytes) + " bytes";
    const std::string object = "larger than " + std::to_string(object3DLargestFileBytes) + " bytes";
    const std::string fifo = "cannot read: a FIFO, not a plain file", device = "cannot read: a character device, not a plain file";
    struct Case {
        std::string name;
        Kind kind;
        size_t largest;
        std::string fault;
    };
    const Case cases[] = {
        {"demo.s3m", Kind::folder, 0, "cannot read: Is a directory"},
        {"demo.s3m", Kind::endless, 0, device},
        {"demo.s3m", Kind::oversized, s3mLargestModuleBytes, module},
        {"demo.s3m", Kind::fifo, 0, fifo},
        {"demo.s3m", Kind::heldFifo, 0, fifo},
        {"demo.s3m", Kind::readError, 0, "cannot read: Input/output error"},
        {"cubi.3dr", Kind::folder, 0, "cannot read: Is a directory"},
        {"cubi.3dr", Kind::endless, 0, device},
        {"stella.3dr", Kind::oversized, object3DLargestFileBytes, object},
        {"fettu.3dr", Kind::fifo, 0, fifo},
        {"cubi.3dr", Kind::heldFifo, 0, fifo},
        {"cubi.3dr", Kind::fedFifo, 0, fifo},
        {"scena.3dr", Kind::readError, 0, "cannot read: Input/output error"},
        {"creds.raw", Kind::folder, 0, "cannot read: Is a directory"},
        {"creds.raw", Kind::heldFifo, 0, fifo},
        {"tunna.pal", Kind::readError, 0, "cannot read: Input/output error"},
        {"head.raw", Kind::folder, 0, "cannot read: Is a directory"},
        {"head.raw", Kind::fifo, 0, fifo},
    };
    for (const Case& c : cases) {
        std::filesystem::path dir = hostileFolder(c.name, c.kind, c.largest);
        const std::filesystem::path file = dir / "dati" / c.name;
        // A FIFO held open by a writer that never writes (opened read-write, it waits for no
        // reader), or fed without end by one that waits for the show to open it.
        const std::string writer =
            c.kind == Kind::heldFifo ? "timeout 5 sleep 5 1<>" + quoted(file) + " & "
            : c.kind == Kind::fedFifo ? "timeout 60 cat /dev/zero > " + quoted(file) + " 2>/dev/null & "
                                      : "";
        RunResult run = runCommand(writer + "timeout 60 '" SEVENTY_BINARY "' --data=" + quoted(dir) +
                                   " --headless --stop-after=1 2>&1");
        const std::string what = c.name + " (case " + std::to_string(&c - cases) + ")";
        EXPECT_EQ(run.status, 1) << what << "\n" << run.out;
        EXPECT_NE(run.out.find(file.string() + ": " + c.fault), std::string::npos) << what << "\n" << run.out;
        EXPECT_EQ(run.out.find(hint), std::string::npos) << what;
    }
    // The console font of the text screen as a FIFO held open: said, and the capitals stand in.
    std::filesystem::path dir = freshFolder("hostile-font");
    const std::filesystem::path font = dir / "font.psf";
    ASSERT_EQ(mkfifo(font.c_str(), 0644), 0);
    RunResult run = runSeventy("--headless -m --snapshot=0.5 --snapshot-prefix=" + quoted(dir / "s") + " --stop-after=1",
                               "timeout 5 sleep 5 1<>" + quoted(font) + " & SEVENTY_CONSOLE_FONT=" + quoted(font) + " timeout 60");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find(font.string() + ": cannot read: a FIFO, not a plain file); showing it in plain capitals"),
              std::string::npos)
        << run.out;
}

TEST(HostileFiles, OutputsThatCannotBeWrittenFailTheRun) {
    std::filesystem::path dir = freshFolder("hostile-outputs");
    struct Case {
        std::string arguments, message;
    };
    // Root may write into any folder, so its faults show when the file is written; a normal user
    // is refused at the start by the folder's modes.
    const bool root = geteuid() == 0;
    const Case cases[] = {
        {"--record-audio=/dev/full",
         root ? "/dev/full: cannot write the audio recording: No space left on device" : "the folder /dev is not writable"},
        {"--record-audio=" + quoted(dir / "missing" / "a.wav"), "the folder " + (dir / "missing").string() + " does not exist"},
        {"--record-audio=" + quoted(dir), dir.string() + " is a folder"},
        {"--snapshot=0.5 --snapshot-prefix=" + quoted(dir / "missing" / "s"),
         "the folder " + (dir / "missing").string() + " does not exist"},
        // A folder that admits no new file, found out only when the snapshot is written.
        {"--snapshot=0.5 --snapshot-prefix=/proc/seventy",
         root ? "cannot write /proc/seventy-000.50.png" : "the folder /proc is not writable"},
    };
    for (const Case& c : cases) {
        RunResult run = runSeventy("--headless --stop-after=1 " + c.arguments);
        EXPECT_EQ(run.status, 1) << c.arguments << "\n" << run.out;
        EXPECT_NE(run.out.find(c.message), std::string::npos) << c.arguments << "\n" << run.out;
        EXPECT_EQ(run.out.find(hint), std::string::npos) << c.arguments;
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir));
    // A snapshot whose file turns out to be a full device: the PNG write itself fails.
    std::filesystem::create_symlink("/dev/full", dir / "s-000.50.png");
    RunResult full = runSeventy("--headless --stop-after=1 --snapshot=0.5 --snapshot-prefix=" + quoted(dir / "s"));
    EXPECT_EQ(full.status, 1) << full.out;
    EXPECT_NE(full.out.find("cannot write " + (dir / "s-000.50.png").string()), std::string::npos) << full.out;
    EXPECT_EQ(full.out.find(hint), std::string::npos);
    std::filesystem::remove_all(dir);
}

namespace {

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

}  // namespace

// A disk that fills during the run (a file size limit stands in for it): the WAV keeps a header
// that tells what it holds, and a snapshot that could not be finished is removed.
TEST(HostileFiles, AFullDiskLeavesAReadableWavAndNoCutSnapshot) {
    std::filesystem::path dir = freshFolder("hostile-full");
    // The shell's limit counts blocks of 512 bytes (dash) or 1024 (bash): 200 blocks are at most
    // 204800 bytes, about a second of sound. SIGXFSZ ignored: the writes fail instead.
    const std::string limited = "trap '' XFSZ; ulimit -f 200;";
    RunResult run = runCommand(limited + " '" SEVENTY_BINARY "' --data='" SEVENTY_DATA_DIR "' --headless --stop-after=5 --record-audio=" +
                               quoted(dir / "a.wav") + " 2>&1");
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find((dir / "a.wav").string() + ": cannot write the audio recording: File too large"), std::string::npos)
        << run.out;
    std::vector<uint8_t> wav = readFile(dir / "a.wav");
    ASSERT_GT(wav.size(), 44u + 48000u) << "sound was written before the disk filled";
    EXPECT_EQ(le32(wav, 4), wav.size() - 8) << "RIFF size";
    EXPECT_EQ(le32(wav, 40), wav.size() - 44) << "data size";
    EXPECT_EQ((wav.size() - 44) % 4, 0u) << "whole frames";

    // Room for a part of a 640x480 title picture only.
    run = runCommand("trap '' XFSZ; ulimit -f 8; '" SEVENTY_BINARY "' --data='" SEVENTY_DATA_DIR
                     "' --headless --stop-after=1 --snapshot=0.5 --snapshot-prefix=" + quoted(dir / "s") + " 2>&1");
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find("cannot write " + (dir / "s-000.50.png").string()), std::string::npos) << run.out;
    EXPECT_FALSE(std::filesystem::exists(dir / "s-000.50.png")) << "a cut PNG is left";
}

// Two runs writing the same WAV: the second is refused before it changes a byte, and the first's
// file stays whole.
TEST(HostileFiles, ASecondRunWritingTheSameWavIsRefused) {
    std::filesystem::path dir = freshFolder("hostile-twice");
    const std::string wav = quoted(dir / "a.wav");
    // The first run plays the whole show (the time the second needs) and is then ended by SIGTERM.
    const std::string first = "'" SEVENTY_BINARY "' --data='" SEVENTY_DATA_DIR "' --headless --record-audio=" + wav;
    RunResult runs = runCommand(first + " > " + quoted(dir / "first.txt") + " 2>&1 & first=$!; while [ ! -s " + wav +
                                " ]; do sleep 0.05; done; '" SEVENTY_BINARY "' --data='" SEVENTY_DATA_DIR
                                "' --headless --stop-after=1 --record-audio=" + wav + " 2>&1; echo second $?; kill $first; wait $first; echo first $?");
    EXPECT_NE(runs.out.find((dir / "a.wav").string() + ": cannot write the audio recording: another run is writing it"),
              std::string::npos)
        << runs.out;
    EXPECT_NE(runs.out.find("second 1"), std::string::npos) << runs.out;
    EXPECT_NE(runs.out.find("first 143"), std::string::npos) << runs.out;
    std::vector<uint8_t> bytes = readFile(dir / "a.wav");
    ASSERT_GT(bytes.size(), 44u);
    EXPECT_EQ(le32(bytes, 40), bytes.size() - 44) << "the first run's header";
}

TEST(HostileFiles, AReadOnlyFolderIsRefusedBeforeTheShow) {
    // Root may write to a folder whatever its mode, so the show has to run as another user, and
    // only root can switch to one.
    if (geteuid() != 0 || !haveProgram("setpriv")) GTEST_SKIP() << "needs root and setpriv to run as another user";
    std::filesystem::path dir = freshFolder("hostile-read-only");
    std::filesystem::create_directory(dir / "ro");
    // Read and execute for everyone, write for nobody: the folder can still be entered, so the
    // fault found is the missing write permission and not an unreachable path.
    std::filesystem::permissions(dir / "ro", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                                                 std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                                                 std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
    for (const std::string& output :
         {"--snapshot=0.5 --snapshot-prefix=" + quoted(dir / "ro" / "s"), "--record-audio=" + quoted(dir / "ro" / "a.wav")}) {
        // User, group and extra groups are all changed, so that no right of root's remains to open
        // the folder for writing.
        RunResult run = runSeventy("--headless --stop-after=1 " + output, "setpriv --reuid=65534 --regid=65534 --clear-groups");
        EXPECT_EQ(run.status, 1) << output << "\n" << run.out;
        EXPECT_NE(run.out.find("the folder " + (dir / "ro").string() + " is not writable"), std::string::npos)
            << output << "\n" << run.out;
    }
    std::filesystem::remove_all(dir);
}
