// The settings file: every key, bad lines named and skipped, the command line winning, the sound choice kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "driver/settings_line.h"
#include "program_run.h"
#include "settings/settings.h"

using namespace programrun;

namespace {

// Parses the text as if it came from a file named seventy.conf, so messages about it start with
// that name, then merges it with the given arguments. The program name goes in front because
// withSettings takes a full argv.
CommandLine withFile(const std::string& text, std::vector<std::string> arguments, std::vector<std::string>& problems) {
    const Settings settings = readSettingsText(text, "seventy.conf");
    arguments.insert(arguments.begin(), "seventy");
    std::vector<const char*> argv;
    // These pointers point into the strings of arguments, so that vector must not change between
    // here and the call below.
    for (const std::string& a : arguments) argv.push_back(a.c_str());
    return withSettings(static_cast<int>(argv.size()), argv.data(), settings, problems);
}

}  // namespace

// Runs each case as a one-line file, then compares the keys seen with settingKeys(), so a key
// added there without a case here fails the test.
TEST(Settings, EveryKeySetsItsOption) {
    struct Case {
        const char* line;
        std::function<bool(const PlatformOptions&)> holds;
    };
    // Where a default is known, a case that merely repeats it proves only that the line is
    // accepted: gentle is false without a file too, so it is the "gentle = true" case that shows
    // the key taking effect.
    const std::vector<Case> cases = {
        {"scale = 4", [](const PlatformOptions& p) { return p.scale == 4; }},
        {"filter = \"linear\"", [](const PlatformOptions& p) { return p.filter == PictureFilter::linear; }},
        {"aspect = \"square\"", [](const PlatformOptions& p) { return p.squarePixels; }},
        {"look = \"crt\"", [](const PlatformOptions& p) { return p.look == Look::crt; }},
        {"fullscreen = true", [](const PlatformOptions& p) { return p.fullscreen; }},
        {"fps = 60", [](const PlatformOptions& p) { return p.fps == 60; }},
        {"av-offset = -40.5", [](const PlatformOptions& p) { return p.avOffsetMs == -40.5; }},
        {"av-offset = 25", [](const PlatformOptions& p) { return p.avOffsetMs == 25; }},
        {"gentle = true", [](const PlatformOptions& p) { return p.gentle; }},
        {"screenshot-dir = \"/tmp/shots \\\"x\\\"\"", [](const PlatformOptions& p) { return p.screenshotDir == "/tmp/shots \"x\""; }},
        {"screenshot = \"seen\"", [](const PlatformOptions& p) { return p.screenshot == ScreenshotKind::seen; }},
        {"volume = 35  # quieter at night", [](const PlatformOptions& p) { return p.volume == 35; }},
        {"gentle = false", [](const PlatformOptions& p) { return !p.gentle; }},
    };
    std::vector<std::string> covered;
    for (const Case& c : cases) {
        std::vector<std::string> problems;
        const CommandLine line = withFile(c.line, {}, problems);
        EXPECT_TRUE(line.error.empty()) << c.line << ": " << line.error;
        EXPECT_TRUE(problems.empty()) << c.line << ": " << (problems.empty() ? "" : problems[0]);
        EXPECT_TRUE(c.holds(line.platform)) << c.line;
        // The key is the text before the first space, so "scale = 4" gives "scale"; a case line
        // therefore needs a space right after its key. Keys with two cases, such as av-offset, are
        // listed twice, which the search below does not mind.
        covered.push_back(std::string(c.line).substr(0, std::string(c.line).find(' ')));
    }
    // The sound keys end up in Settings::sound, not in PlatformOptions, so they are read directly
    // and added to the covered list by hand.
    const Settings sound = readSettingsText("sound-device = \"USB \\\"DAC\\\"\"\nsound-silent = false\nsound-rate = 44100\n", "f");
    EXPECT_TRUE(sound.problems.empty());
    EXPECT_TRUE(sound.sound.given);
    EXPECT_EQ(sound.sound.device, "USB \"DAC\"");
    EXPECT_EQ(sound.sound.rate, 44100);
    for (const char* k : {"sound-device", "sound-silent", "sound-rate"}) covered.emplace_back(k);
    for (const std::string& key : settingKeys())
        EXPECT_NE(std::find(covered.begin(), covered.end(), key), covered.end()) << "the key " << key << " is not tested";
}

// Each bad line is named with its line number and skipped; the good ones around it apply.
TEST(Settings, BadLinesAreNamedAndSkipped) {
    const std::string text =
        "# my settings\n"
        "\n"
        "scale = 3\n"
        "look = crt\n"             // 4: not TOML (a bare word)
        "colour = \"red\"\n"       // 5: no such key
        "volume = 300\n"           // 6: refused by the option
        "gentle = \"yes\"\n"       // 7: the wrong kind
        "[window]\n"               // 8: a section
        "fps = 50\n"
        "sound-rate = \"fast\"\n"  // 10
        "filter = \"nearest\"\r\n";
    std::vector<std::string> problems;
    // The list gathers both kinds of fault: lines the reader could not take, and values that only
    // the option itself refuses, such as the volume of 300.
    const CommandLine line = withFile(text, {}, problems);
    EXPECT_TRUE(line.error.empty()) << line.error;
    EXPECT_EQ(line.platform.scale, 3);
    EXPECT_EQ(line.platform.fps, 50);
    EXPECT_EQ(line.platform.filter, PictureFilter::nearest);
    // A skipped line leaves its option as it is without a file: the sharp look, volume 100 and
    // gentle off.
    EXPECT_EQ(line.platform.look, Look::sharp);
    EXPECT_EQ(line.platform.volume, 100);
    EXPECT_FALSE(line.platform.gentle);
    std::string all;
    for (const std::string& p : problems) all += p + "\n";
    // Six bad lines give exactly six messages, so no line is reported twice and no good line is
    // named.
    ASSERT_EQ(problems.size(), 6u) << all;
    for (const char* where : {"seventy.conf:4:", "seventy.conf:5:", "seventy.conf:6:", "seventy.conf:7:", "seventy.conf:8:", "seventy.conf:10:"})
        EXPECT_NE(all.find(where), std::string::npos) << where << " missing in\n" << all;
    // The refused volume is reported under its option name, because a line of the file is handed
    // on as the matching command line argument.
    EXPECT_NE(all.find("--volume"), std::string::npos) << all;
    EXPECT_NE(all.find("line skipped"), std::string::npos);
}

// Look and scale stand in both places with different values, while gentle and volume come from the
// file alone, so the test shows overriding and falling back side by side.
TEST(Settings, TheCommandLineWins) {
    std::vector<std::string> problems;
    const CommandLine line = withFile("look = \"crt\"\nscale = 2\ngentle = true\nvolume = 20\n",
                                      {"--look=scanlines", "--scale=5", "-m"}, problems);
    EXPECT_TRUE(line.error.empty()) << line.error;
    EXPECT_EQ(line.platform.look, Look::scanlines);
    EXPECT_EQ(line.platform.scale, 5);
    EXPECT_TRUE(line.platform.gentle);  // not given on the command line: the file's
    EXPECT_EQ(line.platform.volume, 20);
    EXPECT_EQ(line.showArguments, std::vector<std::string>{"-m"});  // the show's own rule still sees its first argument
    // A bad command line is still the command line's fault.
    const CommandLine bad = withFile("scale = 2\n", {"--scale=99"}, problems);
    // The fault lands in error, not among the skipped lines, although the file holds a valid scale
    // that could have been used.
    EXPECT_NE(bad.error.find("--scale"), std::string::npos);
}

TEST(Settings, FileNamesAndTheSoundChoiceKept) {
    EXPECT_EQ(settingsPath("/x/config", "/home/a"), "/x/config/seventy/seventy.conf");
    EXPECT_EQ(settingsPath("", "/home/a"), "/home/a/.config/seventy/seventy.conf");
    EXPECT_EQ(settingsPath("relative", "/home/a"), "/home/a/.config/seventy/seventy.conf");
    EXPECT_EQ(settingsPath("", ""), "");
    const std::filesystem::path dir = freshFolder("settings-sound");
    // The folder "new" is not made here, so saving has to create it.
    const std::filesystem::path file = dir / "new" / "seventy.conf";
    std::string error;
    ASSERT_TRUE(saveSoundChoice(file.string(), {true, "Card \"A\"", false, 44100}, error)) << error;
    // The temporary stream closes at the end of this statement, so the added lines are on disk
    // before the next save reads the file.
    std::ofstream(file, std::ios::app) << "# mine\nlook = \"crt\"\n";
    ASSERT_TRUE(saveSoundChoice(file.string(), {true, "", true, 22050}, error)) << error;
    const Settings read = readSettingsFile(file.string());
    // The message is evaluated only when the check fails, so problems[0] is not touched on an
    // empty list.
    EXPECT_TRUE(read.problems.empty()) << read.problems[0];
    EXPECT_TRUE(read.sound.silent);
    EXPECT_EQ(read.sound.device, "");
    EXPECT_EQ(read.sound.rate, 22050);
    ASSERT_EQ(read.arguments.size(), 1u);  // the user's line is kept, the old sound lines replaced
    EXPECT_EQ(read.arguments[0].argument, "--look=crt");
    // The raw text is searched because the parsed values alone would not show whether a line of
    // the first save was left behind.
    const std::vector<uint8_t> bytes = readFile(file);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.find("Card"), std::string::npos) << text;
    EXPECT_TRUE(readSettingsFile((dir / "none.conf").string()).problems.empty());  // no file: no fault
    EXPECT_FALSE(readSettingsFile(dir.string()).problems.empty());                 // a folder: said
}

// The program reads $XDG_CONFIG_HOME/seventy/seventy.conf, names a bad line and plays on;
// --config reads another file, --no-config none.
TEST(Settings, TheProgramReadsItsFileAndNamesBadLines) {
    const std::filesystem::path dir = freshFolder("settings-run");
    std::filesystem::create_directories(dir / "seventy");
    // The first line is good and the second is refused, hence the ":2:" expected below; exit
    // status 0 shows that the run went on.
    std::ofstream(dir / "seventy" / "seventy.conf") << "volume = 50\nscale = 0\n";
    std::ofstream(dir / "other.conf") << "look = \"tv\"\n";
    const std::string env = "XDG_CONFIG_HOME=" + quoted(dir);
    RunResult run = runSeventy("--headless --stop-after=0.1", env);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find((dir / "seventy" / "seventy.conf").string() + ":2: option --scale"), std::string::npos) << run.out;
    RunResult other = runSeventy("--headless --stop-after=0.1 --config=" + quoted(dir / "other.conf"), env);
    EXPECT_EQ(other.status, 0);
    EXPECT_NE(other.out.find("other.conf:1: option --look"), std::string::npos) << other.out;
    // With --config the usual file is not read as well: its bad scale would otherwise be named
    // here.
    EXPECT_EQ(other.out.find("seventy.conf"), std::string::npos) << other.out;
    RunResult none = runSeventy("--headless --stop-after=0.1 --no-config", env);
    EXPECT_EQ(none.out.find(".conf"), std::string::npos) << none.out;
}

TEST(Settings, ReadmeAndManualPageListEveryKey) {
    for (const char* file : {"README.md", "doc/seventy.1"}) {
        const std::vector<uint8_t> bytes = readFile(std::filesystem::path(SEVENTY_SOURCE_DIR) / file);
        std::string text(bytes.begin(), bytes.end());
        // The manual page writes "-" as "\-".
        for (size_t at; (at = text.find("\\-")) != std::string::npos;) text.erase(at, 1);
        // Searching for the key with " = " asks for a line as it stands in the file, not a passing
        // mention, and keeps "screenshot" from being satisfied by "screenshot-dir = ".
        for (const std::string& key : settingKeys())
            EXPECT_NE(text.find(key + " = "), std::string::npos) << file << " does not show the key " << key;
    }
}

// The -s set-up screen (on a terminal that script(1) gives it; Enter accepts what it offers)
// writes its choice into the file, and the next time offers the choice the file holds.
TEST(Settings, TheSetupScreenKeepsItsChoiceAndOffersItNextTime) {
    if (!haveProgram("script")) GTEST_SKIP() << "script (util-linux) is not installed";
    const std::filesystem::path dir = freshFolder("settings-setup");
    const std::filesystem::path file = dir / "seventy" / "seventy.conf";
    // The pause gives the screen time to appear before Enter is sent, and timeout ends a run that
    // hangs. All other output is discarded, so the result holds just the exit status, which script
    // -e passes on from the program.
    auto accept = [&] {
        // The terminal's type is given: a run without TERM (CI, a chroot) has none to look up.
        return runCommand("(sleep 1; printf '\\r') | TERM=xterm XDG_CONFIG_HOME=" + quoted(dir) + " timeout 30 script -qec \"'" SEVENTY_BINARY
                          "' --data='" SEVENTY_DATA_DIR "' --headless --stop-after=0.1 -s\" /dev/null > /dev/null 2>&1; echo $?");
    };
    // No file exists yet, so this run accepts the screen's own defaults and has to create both
    // folder and file.
    EXPECT_EQ(accept().out, "0\n");
    Settings first = readSettingsFile(file.string());
    EXPECT_TRUE(first.sound.given);
    EXPECT_FALSE(first.sound.silent);
    EXPECT_EQ(first.sound.rate, 48000) << "the screen's default";
    // Overwrites the saved file with values unlike the first run's. If the screen ignored them,
    // accepting would write back sound on at 48000 instead of silence at 22050.
    std::ofstream(file) << "look = \"crt\"\nsound-silent = true\nsound-rate = 22050\n";
    EXPECT_EQ(accept().out, "0\n");
    Settings second = readSettingsFile(file.string());
    EXPECT_TRUE(second.sound.silent) << "Enter accepted the offered \"No sound\"";
    EXPECT_EQ(second.sound.rate, 22050);
    // The look line is no sound setting, so it has to survive the save.
    ASSERT_EQ(second.arguments.size(), 1u);
    EXPECT_EQ(second.arguments[0].argument, "--look=crt");
}
