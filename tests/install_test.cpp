// The installed tree and the desktop files: cmake --install, a moved tree, validators, icons.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "driver/datadir.h"
#include "program_run.h"

namespace fs = std::filesystem;
using programrun::quoted;
using programrun::runCommand;

namespace {

// The tests compare a run's whole output with this text, so the leading space and the final
// newline count.
const std::string hint = " -s for manual sound config, -m to use just 8 bit videomode\n";
const fs::path build = SEVENTY_DATA_DIR;
const std::string appId = SEVENTY_APP_ID;

// Callers take an empty result to mean that the file is missing.
std::string textOf(const fs::path& path) {
    std::vector<uint8_t> bytes = programrun::readFile(path);
    return {bytes.begin(), bytes.end()};
}

// Runs an installed program from `cwd` with no other place to find data than its own tree.
programrun::RunResult runInstalled(const fs::path& program, const fs::path& cwd, const std::string& arguments) {
    // This folder is not created here. HOME and XDG_DATA_DIRS both point at it, so data installed
    // elsewhere on the machine cannot make a broken install pass.
    fs::path nowhere = cwd / "nowhere";
    // The cd makes ./dati relative to `cwd`. The arguments go in unquoted so that the shell splits
    // them, and 2>&1 puts error messages into the text the tests compare.
    return runCommand("cd " + quoted(cwd) + " && env -u XDG_DATA_HOME HOME=" + quoted(nowhere) +
                      " XDG_DATA_DIRS=" + quoted(nowhere) + " " + quoted(program) + " " + arguments + " 2>&1");
}

struct Rgba {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    // Rows lie one after another, four bytes a pixel, with no bounds check. In a 48x48 picture
    // (47, 47) starts at (47 * 48 + 47) * 4 = 9212, and its alpha, index 3, is the last of the
    // 9216 bytes.
    const uint8_t* at(int x, int y) const { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
};

// A file that cannot be read gives a 0x0 picture without pixels, so check the size before calling
// at().
Rgba readPng(const fs::path& path) {
    Rgba out;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
    // Asking for RGBA makes libpng convert whatever the file holds. It must be set before
    // PNG_IMAGE_SIZE, which works out the buffer from the format.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows without padding, which at() relies on.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.pixels = std::move(pixels);
    return out;
}

}  // namespace

TEST(InstalledTree, PlaysFromAnotherFolderAndStillWhenMoved) {
    fs::path root = programrun::freshFolder("install-tree");
    fs::path prefix = root / "prefix";
    programrun::RunResult install =
        runCommand("'" SEVENTY_CMAKE_COMMAND "' --install " + quoted(build) + " --prefix " + quoted(prefix) + " 2>&1");
    ASSERT_EQ(install.status, 0) << install.out;

    for (const char* file : {"bin/seventy", "bin/seventy-pack", "share/man/man1/seventy.1.gz",
                             "share/man/man1/seventy-pack.1.gz", "share/doc/seventy/copyright",
                             "share/doc/seventy/changelog.gz", "share/icons/hicolor/48x48/apps/seventy.png",
                             "share/icons/hicolor/128x128/apps/seventy.png", "share/icons/hicolor/256x256/apps/seventy.png"})
        EXPECT_TRUE(fs::is_regular_file(prefix / file)) << file << " is not installed";
    EXPECT_TRUE(fs::is_regular_file(prefix / "share/applications" / (appId + ".desktop")));
    EXPECT_TRUE(fs::is_regular_file(prefix / "share/metainfo" / (appId + ".metainfo.xml")));
    // On failure the comparison prints what the call returned in place of the empty string.
    EXPECT_EQ(firstMissingAsset((prefix / "share/seventy").string()), "");
    EXPECT_FALSE(fs::exists(prefix / "share/seventy/dati/.stamp"));
    // The text screen's font goes along, for systems without console fonts.
    for (const char* font : {"default8x16", "Lat15-VGA16", "Uni2-VGA16", "Uni1-VGA16", "Lat2-VGA16"}) {
        const std::string name = std::string(font) + ".psf.gz";
        // Just the first font of the list that this machine has is compared, so the list's order
        // matters. A machine with none of them skips the check.
        if (!fs::exists("/usr/share/consolefonts/" + name)) continue;
        EXPECT_EQ(programrun::readFile(prefix / "share/seventy/consolefonts" / name), programrun::readFile("/usr/share/consolefonts/" + name));
        break;
    }

    // The working folder lies outside the installed tree, so ./dati cannot stand in for the
    // installed data.
    fs::path elsewhere = programrun::freshFolder("install-cwd");
    programrun::RunResult run = runInstalled(prefix / "bin/seventy", elsewhere, "--headless --stop-after=2");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out, hint);

    // The tree moved as a whole still finds its data beside the program.
    fs::path moved = root / "moved";
    // After the rename the old prefix is gone, so a program holding on to its install path would
    // find nothing there.
    fs::rename(prefix, moved);
    run = runInstalled(moved / "bin/seventy", elsewhere, "--headless --stop-after=1");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out, hint);

    // Without its data the message names every place tried, the installed one last.
    fs::remove_all(moved / "share/seventy");
    run = runInstalled(moved / "bin/seventy", elsewhere, "--headless");
    EXPECT_EQ(run.status, 1);
    for (const std::string& place :
         {std::string("./dati (the current folder)"), (elsewhere / "nowhere/.local/share/seventy/dati").string(),
          (elsewhere / "nowhere/seventy/dati ($XDG_DATA_DIRS)").string(),
          (moved / "share/seventy/dati (installed beside the program): no such folder").string()})
        EXPECT_NE(run.out.find(place), std::string::npos) << place << " not named in:\n" << run.out;

    // make uninstall takes away every file of an install and seventy's own folders, nothing else.
    fs::path again = root / "again";
    // A foreign file in the shared bin folder shows whether the uninstall goes by the manifest or
    // clears whole folders.
    fs::create_directories(again / "bin");
    std::ofstream(again / "bin/other") << "another program's file";
    // CMake rewrites install_manifest.txt in the build folder at each install, so the uninstall
    // must follow the install into `again` directly. The && keeps it from running on an older
    // manifest when the install fails.
    install = runCommand("'" SEVENTY_CMAKE_COMMAND "' --install " + quoted(build) + " --prefix " + quoted(again) +
                         " && '" SEVENTY_CMAKE_COMMAND "' -DMANIFEST=" + quoted(build / "install_manifest.txt") + " -P " +
                         quoted(fs::path(SEVENTY_SOURCE_DIR) / "packaging/uninstall.cmake") + " 2>&1");
    ASSERT_EQ(install.status, 0) << install.out;
    std::vector<std::string> left;
    // Only files are listed, since emptied shared folders may stay; seventy's own folders are
    // checked separately below.
    for (const auto& entry : fs::recursive_directory_iterator(again))
        if (!entry.is_directory()) left.push_back(fs::relative(entry.path(), again).string());
    EXPECT_EQ(left, std::vector<std::string>{"bin/other"});
    for (const char* folder : {"share/seventy", "share/doc/seventy"}) EXPECT_FALSE(fs::exists(again / folder)) << folder;
    fs::remove_all(root);
    fs::remove_all(elsewhere);
}

TEST(DesktopFiles, DesktopEntryValidatesAndNamesTheProgramAndIcon) {
    fs::path entry = build / (appId + ".desktop");
    std::string text = textOf(entry);
    ASSERT_FALSE(text.empty()) << entry << " is missing";
    // The newlines on both sides make this match a whole line, so an Exec with extra arguments
    // would not pass.
    EXPECT_NE(text.find("\nExec=seventy\n"), std::string::npos);
    EXPECT_NE(text.find("\nIcon=seventy\n"), std::string::npos);
    if (!programrun::haveProgram("desktop-file-validate"))
        GTEST_SKIP() << "desktop-file-validate is not installed (Debian package desktop-file-utils)";
    programrun::RunResult check = runCommand("desktop-file-validate " + quoted(entry) + " 2>&1");
    EXPECT_EQ(check.status, 0) << check.out;
    // The validator can print warnings and still exit with 0, so its output must be empty too.
    EXPECT_EQ(check.out, "");
}

// A desktop ties the show's window to its entry by the window's class.
TEST(DesktopFiles, TheWindowsClassIsTheEntrysStartupClass) {
    const std::string text = textOf(build / (appId + ".desktop"));
    const std::string key = "\nStartupWMClass=";
    const size_t at = text.find(key);
    ASSERT_NE(at, std::string::npos) << "the desktop entry names no StartupWMClass";
    // `at` is the newline before the key, so the search for the line's end starts one further on.
    // With `at` 100 and the 16 characters of the key, the value starts at 116; a line end at 123
    // gives 123 - 100 - 16 = 7 characters.
    const std::string windowClass = text.substr(at + key.size(), text.find('\n', at + 1) - at - key.size());
    if (!programrun::haveProgram("xvfb-run") || !programrun::haveProgram("xdotool"))
        GTEST_SKIP() << "xvfb-run or xdotool is not installed";
    // Inside sh -c, $0 is the program, $1 the data folder and $2 the class, anchored to match in
    // full. The show runs in the background while xdotool waits for its window, and the final wait
    // keeps the X server up until the show ends.
    programrun::RunResult found = runCommand(
        "timeout 60 xvfb-run -a sh -c 'SDL_AUDIODRIVER=dummy \"$0\" --data=\"$1\" --stop-after=3 >/dev/null 2>&1 & p=$!;"
        " timeout 20 xdotool search --sync --class \"^$2$\" | head -1; wait $p' '" SEVENTY_BINARY "' " + quoted(build) + " " +
        programrun::quoted(windowClass) + " 2>&1");
    // xdotool prints the number of a window it finds, so a digit in the output is the sign of
    // success.
    EXPECT_NE(found.out.find_first_of("0123456789"), std::string::npos) << "no window of class " << windowClass << ": " << found.out;
}

TEST(DesktopFiles, MetainfoValidatesAndMatchesTheDesktopEntry) {
    fs::path metainfo = build / (appId + ".metainfo.xml");
    std::string text = textOf(metainfo);
    ASSERT_FALSE(text.empty()) << metainfo << " is missing";
    EXPECT_NE(text.find("<id>" + appId + "</id>"), std::string::npos);
    EXPECT_NE(text.find("<launchable type=\"desktop-id\">" + appId + ".desktop</launchable>"), std::string::npos);
    EXPECT_NE(text.find("<metadata_license>MIT</metadata_license>"), std::string::npos);
    // The tag is left open here because more attributes may follow the version.
    EXPECT_NE(text.find("<release version=\"" SEVENTY_VERSION "\""), std::string::npos);
    EXPECT_EQ(text.find('@'), std::string::npos) << "a placeholder was left unfilled";
    if (!programrun::haveProgram("appstreamcli"))
        GTEST_SKIP() << "appstreamcli is not installed (Debian package appstream)";
    // --no-net keeps the result independent of a network connection.
    programrun::RunResult check = runCommand("appstreamcli validate --no-net --pedantic " + quoted(metainfo) + " 2>&1");
    EXPECT_EQ(check.status, 0) << check.out;
}

// The screenshot the metadata points at is the title picture from a headless run.
TEST(DesktopFiles, ScreenshotIsTheTitleAtItsSize) {
    Rgba shot = readPng(build / "screenshots/title.png");
    EXPECT_EQ(shot.width, 640);
    EXPECT_EQ(shot.height, 480);
}

TEST(DesktopFiles, IconsAreTilesOfTheirSizeWithTheLettering) {
    for (int size : {48, 128, 256}) {
        std::string name = std::to_string(size) + "x" + std::to_string(size);
        Rgba icon = readPng(build / "icons/hicolor" / name / "apps/seventy.png");
        // These must be ASSERTs: at() would read outside the pixels of a missing or smaller
        // picture.
        ASSERT_EQ(icon.width, size) << name;
        ASSERT_EQ(icon.height, size) << name;
        // Rounded corners are clear, the tile is opaque...
        EXPECT_EQ(icon.at(0, 0)[3], 0) << name;
        EXPECT_EQ(icon.at(size - 1, size - 1)[3], 0) << name;
        // The point is centred near the top edge, above the band searched below: (24, 4) in the 48
        // pixel icon, whose band starts at row 12.
        EXPECT_EQ(icon.at(size / 2, size / 10)[3], 255) << name;
        // ...and the lettering's chrome puts bright pixels on the dark tile, in its middle band.
        int bright = 0;
        for (int y = size / 4; y < size * 3 / 4; ++y)
            for (int x = 0; x < size; ++x) {
                const uint8_t* p = icon.at(x, y);
                if (p[0] > 200 && p[1] > 200 && p[2] > 200) ++bright;
            }
        // More than one pixel in a hundred of the whole icon must be bright: at least 24 of the
        // 2304 at size 48.
        EXPECT_GT(bright, size * size / 100) << name;
    }
}

TEST(DesktopFiles, IconsAreTheSameOnEveryRun) {
    fs::path dir = programrun::freshFolder("icons-again");
    programrun::RunResult run = runCommand("'" SEVENTY_ASSETGEN "' --icons " + quoted(dir) + " 2>&1");
    ASSERT_EQ(run.status, 0) << run.out;
    for (const char* name : {"48x48", "128x128", "256x256"}) {
        std::vector<uint8_t> again = programrun::readFile(dir / name / "apps/seventy.png");
        // Without this, two files that both read as empty would count as equal.
        EXPECT_FALSE(again.empty()) << name;
        EXPECT_EQ(again, programrun::readFile(build / "icons/hicolor" / name / "apps/seventy.png")) << name;
    }
}
