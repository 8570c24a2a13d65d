// The viewer's options: values, faults, and --help and the manual page naming every option.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "driver/options.h"
#include "parse_options.h"
#include "program_run.h"
#include "study/study.h"

namespace {

// Every --name written in a text (roff writes the dashes as \-).
std::set<std::string> optionNames(const std::string& text) {
    std::string plain;
    // Only a backslash directly before a dash is dropped, so the manual's \-\-av\-offset and the
    // help's --av-offset both become --av-offset. Other backslashes stay.
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '-')) plain += text[i];
    std::set<std::string> names;
    // Digits, capitals and = end a name, so --start=7 yields start.
    auto letter = [](char c) { return c >= 'a' && c <= 'z'; };
    for (size_t at = plain.find("--"); at != std::string::npos; at = plain.find("--", at + 2)) {
        // A dash may sit inside a name but not end it. The second loop gives trailing dashes back,
        // which leaves a bare row of dashes with an empty name.
        size_t end = at + 2;
        while (end < plain.size() && (letter(plain[end]) || plain[end] == '-')) ++end;
        while (end > at + 2 && plain[end - 1] == '-') --end;
        if (end > at + 2 && letter(plain[at + 2])) names.insert(plain.substr(at + 2, end - at - 2));
    }
    return names;
}

}  // namespace

TEST(ViewerOptions, ValuesReachThePlatformOptions) {
    CommandLine line = parse({"--record=out.mkv", "--record-size=1440x1080", "--start=7", "--gentle", "--aspect=square",
                              "--filter=linear", "--av-offset=-120", "--screenshot-dir=/tmp", "--press=P@5,F12@5.5", "-m"});
    // Fatal, because the fields below mean nothing after a failed parse.
    ASSERT_EQ(line.error, "");
    const PlatformOptions& p = line.platform;
    EXPECT_EQ(p.recordVideo, "out.mkv");
    EXPECT_TRUE(p.headless) << "a recording runs on the virtual clock";
    EXPECT_EQ(p.recordWidth, 1440);
    EXPECT_EQ(p.recordHeight, 1080);
    EXPECT_EQ(p.startOrder, 7);
    EXPECT_TRUE(p.gentle);
    EXPECT_TRUE(p.squarePixels);
    EXPECT_EQ(p.filter, PictureFilter::linear);
    EXPECT_EQ(p.avOffsetMs, -120);
    EXPECT_EQ(p.screenshotDir, "/tmp");
    // The size must hold before presses[1] is read. The comma in --press separates two key@seconds
    // pairs.
    ASSERT_EQ(p.presses.size(), 2u);
    EXPECT_EQ(p.presses[1].first, "F12");
    EXPECT_EQ(p.presses[1].second, 5.5);
    // The one argument without a long name is handed on to the show instead of being refused.
    EXPECT_EQ(line.showArguments, std::vector<std::string>{"-m"});

    CommandLine looks = parse({"--look=scanlines", "--screenshot=seen", "--volume=0", "--flash-report=f.csv", "--gentle"});
    ASSERT_EQ(looks.error, "");
    EXPECT_EQ(looks.platform.look, Look::scanlines);
    EXPECT_EQ(looks.platform.screenshot, ScreenshotKind::seen);
    EXPECT_EQ(looks.platform.volume, 0);
    // No --headless was given here; --flash-report turns it on, as --record does above.
    EXPECT_TRUE(looks.platform.flashReport && looks.platform.headless) << "the flash check runs headless";
    EXPECT_EQ(looks.platform.flashReportFile, "f.csv");
    // The two options exclude each other, and the message has to name --flash-report.
    EXPECT_NE(parse({"--flash-report", "--record=a.mkv"}).error.find("--flash-report"), std::string::npos);

    CommandLine defaults = parse({});
    EXPECT_EQ(defaults.platform.look, Look::sharp) << "today's picture";
    EXPECT_EQ(defaults.platform.screenshot, ScreenshotKind::both);
    EXPECT_EQ(defaults.platform.startOrder, 16) << "the whole show, from the title";
    EXPECT_FALSE(defaults.platform.gentle) << "--gentle is asked for, never on by itself";
    EXPECT_FALSE(defaults.platform.headless);
    // Sound recording needs one of these two companions; --record-audio alone is among the wrong
    // values of the next test.
    EXPECT_EQ(parse({"--headless", "--record-audio=a.wav"}).error, "") << "a headless run records its sound";
    EXPECT_EQ(parse({"--record=a.mkv", "--record-audio=a.wav"}).error, "") << "a recording is headless";
}

TEST(ViewerOptions, WrongValuesAreNamed) {
    // Besides values out of range or malformed, the list has flags given a value (--gentle=yes),
    // options lacking one (--record) and empty values (--look=).
    for (const char* wrong : {"--start=256", "--start=-1", "--start=x", "--record-size=960", "--record-size=ax720",
                              "--aspect=16:9", "--filter=blur", "--av-offset=5000", "--av-offset=soon", "--press=F12",
                              "--press=NoSuchKey@1", "--press=P@-1", "--gentle=yes", "--record",
                              "--record-audio=window.wav", "--frame-rates=1", "--look=tv", "--look=", "--screenshot=all",
                              "--volume=101", "--volume=-1", "--volume=50.5", "--flash-report=", "--no-config=1", "--config"}) {
        CommandLine line = parse({wrong});
        // Without an = find returns npos and substr keeps the whole argument: --start=256 gives
        // --start, --record stays --record.
        std::string name = std::string(wrong).substr(0, std::string(wrong).find('='));
        // rfind from position 0 can match only at the beginning, so the message must open with the
        // option at fault.
        EXPECT_EQ(line.error.rfind("option " + name + ":", 0), 0u) << wrong << ": " << line.error;
    }
}

TEST(ViewerOptions, HelpAndManualPageDescribeEveryOption) {
    const std::set<std::string> help = optionNames(helpText());
    std::vector<uint8_t> page = programrun::readFile(std::filesystem::path(SEVENTY_SOURCE_DIR) / "doc" / "seventy.1");
    ASSERT_FALSE(page.empty()) << "doc/seventy.1 is missing";
    const std::set<std::string> manual = optionNames(std::string(page.begin(), page.end()));
    // Guards the loop below, which would pass without checking anything if no names were found.
    EXPECT_GT(help.size(), 15u);
    for (const std::string& name : help) {
        // Each name in the help is one the program takes...
        CommandLine line = parse({"--" + name});
        // A bare name may still fail for want of a value, as --record does, so only the unknown
        // option message counts.
        EXPECT_EQ(line.error.find("unknown option"), std::string::npos) << "--" << name << " is in --help but unknown";
        // ...and the manual page describes it too.
        EXPECT_TRUE(manual.count(name)) << "--" << name << " is missing from the manual page";
    }
    for (const std::string& name : manual)
        EXPECT_TRUE(help.count(name)) << "--" << name << " is in the manual page but not in --help";
}

// Every key the window's help lists is in the manual page's KEYS section and in the README.
TEST(ViewerOptions, ManualAndReadmeDescribeEveryKeyOfTheHelp) {
    const std::vector<uint8_t> page = programrun::readFile(std::filesystem::path(SEVENTY_SOURCE_DIR) / "doc" / "seventy.1");
    const std::vector<uint8_t> readme = programrun::readFile(std::filesystem::path(SEVENTY_SOURCE_DIR) / "README.md");
    const std::string manual(page.begin(), page.end()), text(readme.begin(), readme.end());
    // The search for the next heading starts one character on, or it would find .SH KEYS itself.
    // If KEYS is the last section, end is npos and substr runs to the end of the page.
    const size_t keys = manual.find(".SH KEYS"), end = manual.find(".SH", keys + 1);
    ASSERT_NE(keys, std::string::npos);
    // The words of the section's tag lines (".B P", ".BR H \", \" F1").
    std::set<std::string> tagged;
    std::istringstream lines(manual.substr(keys, end - keys));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(".B ", 0) != 0 && line.rfind(".BR ", 0) != 0) continue;
        // Quotes and commas become blanks so that .BR H ", " F1 splits into H and F1. Reading from
        // the first blank then skips the macro's own name.
        for (char& c : line)
            if (c == '"' || c == ',') c = ' ';
        std::istringstream words(line.substr(line.find(' ')));
        for (std::string w; words >> w;) tagged.insert(w);
    }
    // Counts single keys, not table entries: one entry may name several.
    int listed = 0;
    for (const KeyHelp& k : windowKeys()) {
        // An entry with an empty description is not checked.
        if (*k.what == 0) continue;
        const std::string names = k.keys;
        // Walks a list such as "H, F1": the first key ends at the comma, start moves from 0 to 3,
        // and the last key, with no comma after it, sets start to the size and ends the loop.
        for (size_t start = 0; start < names.size();) {
            size_t comma = names.find(", ", start);
            const std::string key = names.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            ++listed;
            EXPECT_TRUE(tagged.count(key)) << key << " is missing from the manual page's KEYS";
            // As a word: "P pauses", "H or F1", "| 1 |".
            bool named = false;
            // Requiring a separator on both sides keeps F1 from being found inside F12.
            for (const char* before : {" ", "\n"})
                for (const char* after : {" ", ","}) named = named || text.find(before + key + after) != std::string::npos;
            EXPECT_TRUE(named) << key << " is missing from the README";
            start = comma == std::string::npos ? names.size() : comma + 2;
        }
    }
    // Fails if the table shrinks or comes back empty, when the loop above would have nothing to
    // check.
    EXPECT_GE(listed, 15);
}
