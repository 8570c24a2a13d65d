// The data folder's checks: each damaged copy of the generated folder gives its line, file, fault
// and mend, from --check-data and from the start-up alike.
#include <gtest/gtest.h>

#include "driver/datacheck.h"
#include "music_builder.h"
#include "pack_objects.h"
#include "program_run.h"

using namespace programrun;
namespace fs = std::filesystem;

namespace {

// A copy of the generated folder with `change` applied to it.
template <typename Change>
fs::path changedFolder(const std::string& name, Change change) {
    // Each test damages its own copy, so the generated folder stays whole for the others. The copy
    // creates dati and fails on files that already exist, so dir must not hold them beforehand.
    const fs::path dir = freshFolder("check-" + name);
    fs::copy(fs::path(SEVENTY_DATA_DIR) / "dati", dir / "dati");
    // The change works inside dati, while the caller gets the folder above it, which is what
    // --check-data and --data expect.
    change(dir / "dati");
    return dir;
}

// Rewrites the whole file with one byte changed, so its length stays the same. An offset past the
// end throws from at() instead of growing the file.
void patch(const fs::path& file, size_t at, uint8_t value) {
    std::vector<uint8_t> bytes = readFile(file);
    bytes.at(at) = value;
    ASSERT_TRUE(writeTestFile(file.string(), bytes));
}

RunResult checkData(const fs::path& dir) { return runCommand("'" SEVENTY_BINARY "' --check-data=" + programrun::quoted(dir) + " 2>&1"); }

}  // namespace

// Warnings also carry a "(to mend:" part but leave the exit status at 0, so the status alone would
// not show that the folder is free of them. The length and the closing order come from the
// generated module and change with it.
TEST(DataCheck, TheShowsOwnFolderHasNoErrorAndItsCourse) {
    RunResult run = checkData(SEVENTY_DATA_DIR);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out.find("(to mend:"), std::string::npos) << "no finding at all\n" << run.out;
    EXPECT_NE(run.out.find("dati: no faults found"), std::string::npos) << run.out;
    for (const char* scene : {"title picture", "picture cube", "grey bar", "still picture", "stella", "tunnel"})
        EXPECT_NE(run.out.find(std::string("course: ") + scene), std::string::npos) << scene << "\n" << run.out;
    EXPECT_NE(run.out.find("the show lasts 2:18.2 and ends at order 16"), std::string::npos) << run.out;
}

TEST(DataCheck, EachFaultIsOneLineWithFileFaultAndMend) {
    struct Case {
        const char* what;
        // A std::function, because some changes capture the local longer and noSync by reference.
        // Both must live until the loop below has run.
        std::function<void(const fs::path&)> change;
        const char* file;
        const char* fault;
        int status;
    };
    std::vector<uint8_t> longer = readFile(fs::path(SEVENTY_DATA_DIR) / "dati" / "text.raw");
    longer.resize(longer.size() + 10);
    // A module that plays orders 0..17 with no W at all and jumps from order 15 back to 0.
    TestPattern back;
    back.rows[63] = {{0, 255, 'B', 0}};
    // Every order plays pattern 0 except order 15, which plays the jumping pattern. Orders 16 and
    // 17 are therefore never reached, and one module serves both the "no W for stella" and the "no
    // end" case.
    std::vector<uint8_t> orders(18, 0);
    orders[15] = 1;
    const std::vector<uint8_t> noSync = buildTestModule(orders, {TestPattern{}, back});
    // The status is 1 for an error and 0 where the fault text starts with "warning:". In the first
    // case byte 5 is 3 * 1 + 2, the blue component of palette entry 1, which is how the expected
    // text gets its entry number.
    const Case cases[] = {
        {"a palette value of 64", [](const fs::path& d) { patch(d / "lick.raw", 5, 64); }, "lick.raw",
         "palette entry 1 has blue 64, above 63", 1},
        {"a window colour that is not (63, 0, 0)",
         [](const fs::path& d) {
             std::vector<uint8_t> b = readFile(d / "shot.raw");
             // Takes the palette index of the pixel at row 100, column 160, behind the 768 palette
             // bytes, so the changed entry is one the picture uses. The expected text names entry
             // 255, so the generated picture must hold 255 at that pixel.
             const size_t p = b[768 + 100 * 320 + 160];
             // With the lowest bit dropped, red 62 becomes 31 and blue 1 becomes 0, so the colour
             // converts to 31 << 11 = 0xF800, the same as (63, 0, 0).
             b[3 * p] = 62, b[3 * p + 1] = 0, b[3 * p + 2] = 1;
             ASSERT_TRUE(writeTestFile((d / "shot.raw").string(), b));
         },
         "shot.raw", "warning: palette entry 255 (62, 0, 1) converts to the window colour 0xF800", 0},
        {"a short file", [](const fs::path& d) { fs::resize_file(d / "creds.raw", 1000); }, "creds.raw",
         "file too short: needs at least 128000 bytes, has 1000", 1},
        {"extra bytes", [&](const fs::path& d) { ASSERT_TRUE(writeTestFile((d / "text.raw").string(), longer)); }, "text.raw",
         "warning: 10 bytes after the 66304 the show reads are ignored", 0},
        {"a PNG in place of raw bytes", [](const fs::path& d) { patch(d / "sdru.raw", 0, 0x89), patch(d / "sdru.raw", 1, 'P'),
                                                                 patch(d / "sdru.raw", 2, 'N'), patch(d / "sdru.raw", 3, 'G'); },
         "sdru.raw", "holds a PNG or JPEG picture", 1},
        {"an XM module", [](const fs::path& d) { ASSERT_TRUE(writeTestFile((d / "demo.s3m").string(), std::vector<uint8_t>(
             {'E', 'x', 't', 'e', 'n', 'd', 'e', 'd', ' ', 'M', 'o', 'd', 'u', 'l', 'e', ':', ' ', 0, 0, 0}))); },
         "demo.s3m", "not a playable Scream Tracker 3 module: it is a FastTracker 2 module (XM)", 1},
        {"one mesh for scena", [](const fs::path& d) { fs::copy_file(d / "rimb.3dr", d / "scena.3dr", fs::copy_options::overwrite_existing); },
         "scena.3dr", "has 1 meshes; the scene needs at least 4", 1},
        {"a view from inside",
         [](const fs::path& d) {
             // Builds a well-formed object file of a single triangle whose only oddity is the
             // viewing distance, so the check must read it in full and give a warning, not an
             // error.
             PackEntry close;
             close.distance = 300;
             std::vector<uint8_t> bytes;
             std::vector<std::string> notes;
             std::string fault;
             ASSERT_TRUE(buildObjectFile("fettu.3dr", close, "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", bytes, notes, fault)) << fault;
             ASSERT_TRUE(writeTestFile((d / "fettu.3dr").string(), bytes));
         },
         "fettu.3dr", "warning: its loaded viewing distance", 0},
        {"a damaged object", [](const fs::path& d) { fs::resize_file(d / "fettu.3dr", 100); }, "fettu.3dr", "damaged object file", 1},
        {"no W for stella", [&](const fs::path& d) { ASSERT_TRUE(writeTestFile((d / "demo.s3m").string(), noSync)); }, "demo.s3m",
         "warning: order 13 has no W02: stella's greeting frame 6 never shows", 0},
        {"no end", [&](const fs::path& d) { ASSERT_TRUE(writeTestFile((d / "demo.s3m").string(), noSync)); }, "demo.s3m",
         "warning: after the title the music never reaches order 16", 0},
        {"a missing file", [](const fs::path& d) { fs::remove(d / "bolla.raw"); }, "bolla.raw", "cannot open: No such file or directory", 1},
    };
    // A failed ASSERT_NE below ends the whole test, so the remaining cases do not run and the
    // folder of the failed one stays on disk.
    for (const Case& c : cases) {
        const fs::path dir = changedFolder("case", c.change);
        const RunResult run = checkData(dir);
        EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.out;
        // Path and fault are searched as one string, so the fault must follow directly on the full
        // name of the file it belongs to.
        const std::string start = (dir / "dati" / c.file).string() + ": ";
        const size_t at = run.out.find(start + c.fault);
        ASSERT_NE(at, std::string::npos) << c.what << "\n" << run.out;
        // Cuts out just this line, so a mend on another line cannot satisfy the check. Without a
        // closing newline the rest of the output is taken.
        const std::string line = run.out.substr(at, run.out.find('\n', at) - at);
        EXPECT_NE(line.find(" (to mend: "), std::string::npos) << line;
        fs::remove_all(dir);
    }
}

// The start-up names every error of the folder at once, in the same words, and plays nothing.
TEST(DataCheck, TheStartUpStopsOnEveryErrorWithTheSameLines) {
    // Two faults of different kinds in different files: a start-up that stopped at the first would
    // miss the other.
    const fs::path dir = changedFolder("startup", [](const fs::path& d) {
        patch(d / "tunna.pal", 0, 99);
        fs::resize_file(d / "greets.raw", 10);
    });
    const RunResult check = checkData(dir);
    // --stop-after ends the run by itself should the show start after all, so the test cannot hang
    // there.
    const RunResult run = runCommand("'" SEVENTY_BINARY "' --data=" + programrun::quoted(dir) + " --headless --stop-after=1 2>&1");
    EXPECT_EQ(run.status, 1) << run.out;
    for (const char* file : {"tunna.pal", "greets.raw"}) {
        const std::string start = (dir / "dati" / file).string() + ": ";
        const size_t at = check.out.find(start);
        ASSERT_NE(at, std::string::npos) << check.out;
        const std::string line = check.out.substr(at, check.out.find('\n', at) - at);
        // The expected lines come from the --check-data run, not from fixed text, so rewording a
        // message keeps this test valid as long as both ways share it. The start-up only adds
        // "seventy: " in front.
        EXPECT_NE(run.out.find("seventy: " + line + "\n"), std::string::npos) << line << "\n" << run.out;
    }
    EXPECT_EQ(run.out.find("8 bit videomode"), std::string::npos) << "no hint line: nothing played";
}
