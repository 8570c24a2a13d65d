// Hostile data folders and outputs: a folder, a FIFO, an endless device, a read error or an
// oversized file in place of a data file, and outputs that cannot be written; each is named and
// ends the run with status 1, without a hang and without the hint line.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "engine3d/loader.h"
#include "platform/music_s3m.h"
#include "program_run.h"

using namespace programrun;

namespace {

const std::string hint = " -s for manual sound config, -m to use just 8 bit videomode\n";

enum class Kind { folder, fifo, fedFifo, endless, readError, oversized };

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
    struct Case {
        std::string name;
        Kind kind;
        size_t largest;
        std::string fault;
    };
    const Case cases[] = {
        {"demo.s3m", Kind::folder, 0, "cannot read: Is a directory"},
        {"demo.s3m", Kind::endless, 0, module},
        {"demo.s3m", Kind::oversized, s3mLargestModuleBytes, module},
        {"demo.s3m", Kind::fifo, 0, "not a playable Scream Tracker 3 module"},
        {"demo.s3m", Kind::readError, 0, "cannot read: Input/output error"},
        {"cubi.3dr", Kind::folder, 0, "cannot read: Is a directory"},
        {"cubi.3dr", Kind::endless, 0, object},
        {"stella.3dr", Kind::oversized, object3DLargestFileBytes, object},
        {"fettu.3dr", Kind::fifo, 0, "damaged object file: only 0 bytes"},
        {"cubi.3dr", Kind::fedFifo, 0, object},
        {"scena.3dr", Kind::readError, 0, "cannot read: Input/output error"},
        {"creds.raw", Kind::folder, 0, "cannot read: Is a directory"},
        {"creds.raw", Kind::fifo, 0, "file too short: needs at least 128000 bytes, has 0"},
        {"tunna.pal", Kind::readError, 0, "cannot read: Input/output error"},
        {"head.raw", Kind::folder, 0, "cannot read: Is a directory"},
        {"head.raw", Kind::fifo, 0, "file too short: needs at least 307968 bytes, has 0"},
    };
    for (const Case& c : cases) {
        std::filesystem::path dir = hostileFolder(c.name, c.kind, c.largest);
        const std::filesystem::path file = dir / "dati" / c.name;
        // A FIFO fed without end by a writer that waits for the show to open it.
        const std::string writer =
            c.kind == Kind::fedFifo ? "timeout 60 cat /dev/zero > " + quoted(file) + " 2>/dev/null & " : "";
        RunResult run = runCommand(writer + "timeout 60 '" SEVENTY_BINARY "' --data=" + quoted(dir) +
                                   " --headless --stop-after=1 2>&1");
        const std::string what = c.name + " (case " + std::to_string(&c - cases) + ")";
        EXPECT_EQ(run.status, 1) << what << "\n" << run.out;
        EXPECT_NE(run.out.find(file.string() + ": " + c.fault), std::string::npos) << what << "\n" << run.out;
        EXPECT_EQ(run.out.find(hint), std::string::npos) << what;
    }
    std::filesystem::remove_all(std::filesystem::temp_directory_path() / "seventy-hostile");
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

TEST(HostileFiles, AReadOnlyFolderIsRefusedBeforeTheShow) {
    if (geteuid() != 0 || !haveProgram("setpriv")) GTEST_SKIP() << "needs root and setpriv to run as another user";
    std::filesystem::path dir = freshFolder("hostile-read-only");
    std::filesystem::create_directory(dir / "ro");
    std::filesystem::permissions(dir / "ro", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                                                 std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                                                 std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
    for (const std::string& output :
         {"--snapshot=0.5 --snapshot-prefix=" + quoted(dir / "ro" / "s"), "--record-audio=" + quoted(dir / "ro" / "a.wav")}) {
        RunResult run = runSeventy("--headless --stop-after=1 " + output, "setpriv --reuid=65534 --regid=65534 --clear-groups");
        EXPECT_EQ(run.status, 1) << output << "\n" << run.out;
        EXPECT_NE(run.out.find("the folder " + (dir / "ro").string() + " is not writable"), std::string::npos)
            << output << "\n" << run.out;
    }
    std::filesystem::remove_all(dir);
}
