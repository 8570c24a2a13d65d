// Reads the command line: this port's --name=value options, then the show's two flags.
#include "driver/options.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "hosts/viewer.h"
#include "study/views.h"

namespace {

// The size test runs first, so an empty string is never indexed. The first character is not looked
// at: "-m", "/m" and "xm" all match 'm', and "-ms" matches 'm' but not 's', since one position
// decides.
bool secondCharacterIs(const std::string& argument, char c) { return argument.size() >= 2 && argument[1] == c; }

// Arguments after the second have no effect. With "-m" "-s" the first argument answers for m and
// the second for s; with "-x" "-y" "-m" the flag stays false because the third is not read. The
// size test before arguments[1] is needed when there is just one argument.
bool readFlag(const std::vector<std::string>& arguments, char c) {
    if (arguments.empty()) return false;
    if (secondCharacterIs(arguments[0], c)) return true;
    return arguments.size() >= 2 && secondCharacterIs(arguments[1], c);
}

// An exact decimal number, as written: an optional sign, digits and an optional point with more
// digits; no exponent, hex, infinity or NaN, no spaces. `value` is the number times
// 10^decimals; false when more decimals are written (other than trailing zeros) or when the value
// lies outside low..high (in the same units).
bool parseDecimal(const std::string& text, int decimals, int64_t low, int64_t high, int64_t& value) {
    size_t at = 0;
    bool negative = false;
    // The increment steps over the sign as it is read. One sign is all that is taken: in "--5" the
    // second '-' reaches the digit loop and is refused there.
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
    // The larger magnitude of the two bounds, so that one unsigned limit serves both signs while
    // digits come in; the exact low..high test waits until the end. For 16..5760 it is 5760, for
    // -1000000..1000000 it is 1000000. Subtracting from an unsigned 0 gives the magnitude even of
    // the lowest int64_t, where negating the signed value would overflow.
    const uint64_t limit = std::max(low < 0 ? 0 - static_cast<uint64_t>(low) : static_cast<uint64_t>(low),
                                    high < 0 ? 0 - static_cast<uint64_t>(high) : static_cast<uint64_t>(high));
    uint64_t magnitude = 0;
    int digits = 0, fraction = -1;  // fraction: decimals read after the point, -1 before it
    for (; at < text.size(); ++at) {
        const char c = text[at];
        // Only the first point gets through. At a second one fraction is already 0 or more, so the
        // character falls to the digit test below and the text is refused.
        if (c == '.' && fraction < 0) {
            fraction = 0;
            continue;
        }
        if (c < '0' || c > '9') return false;
        ++digits;
        // Once the unit's decimals are all read, more zeros are dropped without touching
        // magnitude: with 3 decimals "1.5000" stays 1500, while "1.5001" is refused. With 0
        // decimals this applies right after the point, so parseInteger reads "7.0" as 7.
        if (fraction >= 0 && fraction == decimals) {
            if (c != '0') return false;  // finer than the option's unit
            continue;
        }
        if (fraction >= 0) ++fraction;
        const auto digit = static_cast<uint64_t>(c - '0');
        // Dividing the limit avoids computing a product beyond it. With limit 255 and magnitude
        // 25, digit 5 passes because 25 is not above (255 - 5) / 10 = 25, and digit 6 fails
        // because 25 is above 24. The first test keeps limit - digit from wrapping when the limit
        // is smaller than the digit.
        if (digit > limit || magnitude > (limit - digit) / 10) return false;  // checked before it could wrap
        magnitude = magnitude * 10 + digit;
    }
    // Digits on either side of the point count, so ".5" and "5." are numbers, while an empty text,
    // "-" and "." are not.
    if (digits == 0) return false;
    // Makes up for the decimals that were not written. "12.5" with 3 decimals arrives as 125 with
    // fraction 1, and two rounds make it 12500. Without a point fraction is -1, which max turns
    // into 0, so "90" gets all three rounds and becomes 90000.
    for (int i = std::max(fraction, 0); i < decimals; ++i) {
        // A number within the limit as written can still pass it when scaled. For "2000000"
        // seconds the limit is 1000000000: two rounds reach 200000000, and the third is refused
        // because that is above 100000000.
        if (magnitude > limit / 10) return false;
        magnitude *= 10;
    }
    // The limit is at most 2^63, so the magnitude converts back without overflow.
    value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    // The shared limit says nothing about the sign, so this test settles it: with 16..5760, "-20"
    // gets this far and fails against low. The value is already written by then, so callers must
    // go by the result and not by the variable.
    return value >= low && value <= high;
}

// The range is tested on the 64-bit value before it is narrowed, and since both bounds are ints
// the cast cannot change it. On failure out keeps what it held, unlike the value of parseDecimal.
bool parseInteger(const std::string& text, int& out, int low, int high) {
    int64_t value;
    if (!parseDecimal(text, 0, low, high, value)) return false;
    out = static_cast<int>(value);
    return true;
}

// The latest time an option may name: over eleven days, far beyond any run of the show.
constexpr int64_t latestSeconds = 1000000;

// A time in seconds, to the millisecond: "12.5" is 12500.
bool parseMilliseconds(const std::string& text, int64_t& milliseconds) {
    // The bounds are in milliseconds too, so "1000000" is the largest time accepted and gives
    // 1000000000. The low bound of 0 means that an accepted time is never negative, which lets
    // parseCommandLine treat a negative fromMs or stopAfterMs as not given.
    return parseDecimal(text, 3, 0, latestSeconds * 1000, milliseconds);
}

// The show's clock ticks 70 times a second; a time is reached at the first tick at or after it.
int64_t tickOf(int64_t milliseconds) { return (milliseconds * 70 + 999) / 1000; }

// "960x720": two whole numbers; the largest picture is 5760x4320 (4:3 at the height of an 8K
// screen), 75 MB a frame, so that the few frames in flight fit in memory.
bool parseSize(const std::string& text, int& width, int& height) {
    // The first lower-case 'x' splits the text. A second one, as in "960x720x2", lands in the
    // height and is refused as a non-digit, and an empty side fails for lack of digits.
    size_t x = text.find('x');
    if (x == std::string::npos) return false;
    // The height is read only after a good width, so a false result can leave the new width beside
    // the old height.
    return parseInteger(text.substr(0, x), width, 16, 5760) && parseInteger(text.substr(x + 1), height, 16, 4320);
}

// "P@5,F12@5.5": key names (as the viewer knows them) and times in seconds.
bool parsePresses(const std::string& text, std::vector<std::pair<std::string, double>>& presses) {
    size_t start = 0;
    // The test is <= so that a text that is empty or ends in a comma still yields a last, empty
    // item. In "P@5," start becomes 4, equal to the size; the item is empty, has no '@', and the
    // whole list is refused.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        size_t at = item.rfind('@');
        int64_t milliseconds;
        // The npos test has to stand first: at + 1 would wrap to 0 and the whole item would be
        // read as a time. Position 0 means that the key name is empty.
        if (at == std::string::npos || at == 0 || !parseMilliseconds(item.substr(at + 1), milliseconds) ||
            !isViewerKeyName(item.substr(0, at)))
            return false;
        // Entries are added as they are read, so a list refused further on leaves its earlier
        // presses in the vector. The time is checked in whole milliseconds and only then divided:
        // "5.5" goes through 5500 to 5.5.
        presses.emplace_back(item.substr(0, at), static_cast<double>(milliseconds) / 1000);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return true;
}

}  // namespace

// Both flags come from the same two places in the list, so the port's own options must be out of
// it already, or they would use up those places. The showArguments that parseCommandLine fills
// have had them removed.
ShowOptions readShowOptions(const std::vector<std::string>& arguments) {
    ShowOptions options;
    options.eightBitOnly = readFlag(arguments, 'm');
    options.configurationRequest = readFlag(arguments, 's');
    return options;
}

// The loop applies options from left to right, so a later --volume replaces an earlier one, while
// --snapshot and --press add to their lists. Checks that involve several options wait until after
// the loop, when the order they were written in no longer matters. An error does not stop the
// reading, so a caller must look at line.error before using the other fields.
CommandLine parseCommandLine(int argc, const char* const* argv) {
    CommandLine line;
    PlatformOptions& p = line.platform;
    // The options that take a value, as --name=VALUE or --name VALUE.
    static const char* const withValue[] = {"data",       "check-data", "scale",      "fps",          "stop-after",
                                            "snapshot",   "snapshot-prefix", "record-audio", "music", "record",
                                            "record-size", "start",      "from",       "aspect",       "filter",
                                            "look",       "av-offset",  "screenshot", "screenshot-dir", "volume",
                                            "config",     "view",       "press"};
    bool optionsEnded = false;  // after "--" every argument is one of the show's own
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        // The first "--" is dropped. A second one comes after optionsEnded is set, so it goes to
        // the show's arguments like everything else there.
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
            continue;
        }
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test. Arguments with a single dash pass through in their order, which counts
        // because readFlag looks at the first two.
        if (optionsEnded || argument.rfind("--", 0) != 0) {
            line.showArguments.push_back(argument);
            continue;
        }
        size_t equals = argument.find('=');
        // The first '=' ends the name, so a value may contain others. In "--scale=3" it is at
        // index 7, and the 5 characters from index 2 give "scale".
        std::string name = argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        // Kept apart from an empty value: "--data=" has a value that is empty, "--data" has none
        // yet. needValue refuses both in the end, and noValue refuses even "--help=".
        bool hasValue = equals != std::string::npos;
        std::string value = hasValue ? argument.substr(equals + 1) : "";
        // Only names in withValue may take the next argument. Without the list, "--headless -m"
        // would swallow the show's own flag. A new option with a required value needs its name
        // there as well as a branch below, or its "--name VALUE" form fails.
        if (!hasValue && i + 1 < argc &&
            std::any_of(std::begin(withValue), std::end(withValue), [&](const char* n) { return name == n; })) {
            // The next argument is taken whatever it begins with: "--av-offset -50" depends on
            // that, and "--data --help" names a folder "--help". Advancing i keeps the loop from
            // reading it a second time as an argument of its own.
            value = argv[++i];
            hasValue = true;
        }
        // The first message stays, so a later complaint cannot hide the one that came before it.
        auto bad = [&](const std::string& why) {
            if (line.error.empty()) line.error = "option --" + name + ": " + why;
        };
        auto noValue = [&]() {
            if (hasValue) bad("takes no value");
            return !hasValue;
        };
        // Joined with && in the branches below, so a parser runs only on a value that is there,
        // and a missing one gets this message instead of the option's own.
        auto needValue = [&]() {
            if (!hasValue || value.empty()) bad("needs a value (--" + name + "=VALUE or --" + name + " VALUE)");
            return hasValue && !value.empty();
        };
        if (name == "help") {
            if (noValue()) line.help = true;
        } else if (name == "version") {
            if (noValue()) line.version = true;
        } else if (name == "headless") {
            if (noValue()) p.headless = true;
        } else if (name == "fullscreen") {
            if (noValue()) p.fullscreen = true;
        } else if (name == "data") {
            if (needValue()) {
                p.dataDir = value;
                line.dataDirGiven = true;
            }
        } else if (name == "check-data") {
            if (needValue()) line.checkDataDir = value;
        } else if (name == "scale") {
            if (needValue() && !parseInteger(value, p.scale, 1, 16)) bad("must be a whole number from 1 to 16");
        } else if (name == "fps") {
            if (needValue() && !parseInteger(value, p.fps, 0, 1000)) bad("must be a whole number from 0 to 1000");
        } else if (name == "stop-after") {
            if (needValue() && !parseMilliseconds(value, p.stopAfterMs))
                bad("must be a number of seconds from 0 to 1000000, such as 90 or 0.25 (to the millisecond)");
        } else if (name == "snapshot") {
            if (needValue()) {
                size_t start = 0;
                // Splits in the manner of parsePresses: "1.5," leaves an empty last item, which
                // has no digits and makes the option an error.
                while (start <= value.size()) {
                    size_t comma = value.find(',', start);
                    std::string item = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                    int64_t t;
                    if (!parseMilliseconds(item, t)) {
                        bad("must be a list of times in seconds from 0 to 1000000, such as 1.5,12,30 (to the "
                            "millisecond)");
                        break;
                    }
                    // Times from an earlier --snapshot are still in the list, so the sorting and
                    // merging below cover all of them together.
                    p.snapshotMs.push_back(t);
                    if (comma == std::string::npos) break;
                    start = comma + 1;
                }
                // In time order, one snapshot a tick: times that fall on the same frame make one.
                std::sort(p.snapshotMs.begin(), p.snapshotMs.end());
                // unique compares neighbours only, so it depends on the sort, and it keeps the
                // earliest time of each tick. For 1.001 and 1.01 seconds tickOf gives 71069 / 1000
                // and 71699 / 1000, both 71, so only 1.001 remains; 1 second is tick 70 and stays
                // beside it.
                p.snapshotMs.erase(std::unique(p.snapshotMs.begin(), p.snapshotMs.end(),
                                               [](int64_t a, int64_t b) { return tickOf(a) == tickOf(b); }),
                                   p.snapshotMs.end());
            }
        } else if (name == "snapshot-prefix") {
            if (needValue()) p.snapshotPrefix = value;
        } else if (name == "record-audio") {
            if (needValue()) p.recordAudio = value;
        } else if (name == "music") {
            if (needValue()) {
                // Both words assign the field, so "--music=module" on the command line undoes a
                // "scripted" that withSettings put before it. The words of --aspect and --filter
                // work the same way.
                if (value == "scripted")
                    p.scriptedMusic = true;
                else if (value == "module")
                    p.scriptedMusic = false;
                else
                    bad("must be module or scripted");
            }
        } else if (name == "record") {
            if (needValue()) p.recordVideo = value;
        } else if (name == "record-size") {
            if (needValue() && !parseSize(value, p.recordWidth, p.recordHeight))
                bad("must be WIDTHxHEIGHT, such as 960x720 or 1440x1080, at most 5760x4320");
        } else if (name == "start") {
            // Only noted here. Whether it counts is decided after the loop, when it is known if
            // --from was given too.
            if (needValue() && !parseInteger(value, p.startOrder, 0, 255)) bad("must be an order position from 0 to 255");
        } else if (name == "from") {
            if (needValue()) {
                const size_t colon = value.find(':');
                int64_t milliseconds = -1;
                // A colon selects the form. Without one the text is a time; with one the order is
                // read first, and the row only if the order was good.
                if (colon == std::string::npos ? !parseMilliseconds(value, milliseconds)
                                               : !parseInteger(value.substr(0, colon), p.fromOrder, 0, 255) ||
                                                     !parseInteger(value.substr(colon + 1), p.fromRow, 0, 63))
                    bad("must be seconds of the show, such as 97 or 61.25 (to the millisecond), or ORDER:ROW, such as 10:0");
                // The ORDER:ROW form leaves milliseconds at -1, which also clears a time set by an
                // earlier --from: "--from=10:0" gives fromOrder 10, fromRow 0 and fromMs -1.
                p.fromMs = milliseconds;
            }
        } else if (name == "gentle") {
            if (noValue()) p.gentle = true;
        } else if (name == "aspect") {
            if (needValue()) {
                if (value == "4:3")
                    p.squarePixels = false;
                else if (value == "square")
                    p.squarePixels = true;
                else
                    bad("must be 4:3 or square");
            }
        } else if (name == "filter") {
            if (needValue()) {
                if (value == "sharp")
                    p.filter = PictureFilter::sharp;
                else if (value == "nearest")
                    p.filter = PictureFilter::nearest;
                else if (value == "linear")
                    p.filter = PictureFilter::linear;
                else
                    bad("must be sharp, nearest or linear");
            }
        } else if (name == "av-offset") {
            int64_t microseconds = 0;
            // Three decimals of a millisecond make the unit a microsecond, so the bounds of
            // 1000000 stand for 1000 ms. "-12.5" is read as -12500 and stored as -12.5.
            if (needValue() && !parseDecimal(value, 3, -1000000, 1000000, microseconds))
                bad("must be a number of milliseconds from -1000 to 1000");
            p.avOffsetMs = static_cast<double>(microseconds) / 1000;
        } else if (name == "look") {
            if (needValue() && !parseLook(value, p.look)) bad("must be sharp, scanlines or crt");
        } else if (name == "screenshot") {
            constexpr const char* kinds[] = {"raw", "seen", "both"};
            const auto kind = std::find(std::begin(kinds), std::end(kinds), value);
            if (needValue() && kind == std::end(kinds)) bad("must be raw, seen or both");
            // The position in kinds becomes the enum value, so the words must stay in the order of
            // ScreenshotKind. An empty value matches none of them, and the setting is then left
            // alone.
            if (kind != std::end(kinds)) p.screenshot = static_cast<ScreenshotKind>(kind - std::begin(kinds));
        } else if (name == "volume") {
            if (needValue() && !parseInteger(value, p.volume, 0, 100)) bad("must be a whole number from 0 to 100");
        } else if (name == "flash-report") {
            // The value is optional here, so neither noValue nor needValue fits. As the name is
            // not in withValue, a file can be given only after '=': in "--flash-report out" the
            // second word goes to the show's arguments.
            p.flashReport = true;
            if (hasValue) {
                if (value.empty()) bad("needs a file name after = (or no = at all)");
                p.flashReportFile = value;
            }
        } else if (name == "config") {
            // Not opened here: settingsFileFor turns this and noConfig into the file to read.
            if (needValue()) line.configFile = value;
        } else if (name == "no-config") {
            if (noValue()) line.noConfig = true;
        } else if (name == "frame-rates") {
            if (noValue()) p.printRates = true;
        } else if (name == "screenshot-dir") {
            if (needValue()) p.screenshotDir = value;
        } else if (name == "view") {
            if (needValue() && !parseViewList(value, p.views))
                bad("must be a list of palette, grid, wireframe, depth, texture and music, such as grid,texture");
        } else if (name == "press") {
            if (needValue() && !parsePresses(value, p.presses))
                bad("must be a list of KEY@SECONDS, such as P@5,F12@5.5 (keys named as on the keyboard)");
        } else {
            // An unknown name is not in withValue either, so a word after it is not taken as its
            // value but read as the next argument.
            bad("unknown option (see --help)");
        }
    }
    // --start=ORDER is the start at that order's first row.
    if (p.fromMs < 0 && p.fromOrder < 0 && p.startOrder != 16) {
        // Reached only when --from gave neither a time nor an order, so --from wins wherever it
        // stands. "--start=10" then equals "--from=10:0", while a startOrder of 16 leaves
        // fromOrder unset.
        p.fromOrder = p.startOrder;
        p.fromRow = 0;
    }
    // The times of the other options are the show's own: one before the start would never come.
    if (p.fromMs >= 0 && p.stopAfterMs >= 0 && p.stopAfterMs <= p.fromMs && line.error.empty())
        line.error = "option --stop-after: is the show's own time and comes before --from";
    // The flash check measures the deterministic headless run; a video of it is made apart.
    if (p.flashReport && !p.recordVideo.empty() && line.error.empty())
        line.error = "option --flash-report: measures a headless run; make the video in a run of its own";
    // This has to come before the --record-audio test, which reads p.headless: with --flash-report
    // or --record the sound file is accepted though --headless was not written.
    if (p.flashReport) p.headless = true;
    // A recording runs on the virtual clock, as fast as the machine can make its frames.
    if (!p.recordVideo.empty()) p.headless = true;
    // A window's sound goes to the sound card as it plays; only a headless run renders it for a file.
    if (!p.recordAudio.empty() && !p.headless && line.error.empty())
        line.error = "option --record-audio: writes the sound of a headless run only; add --headless "
                     "(or use --record=FILE.mp4 for a video with its sound)";
    return line;
}

// The pieces form one string literal, so the pointer stays valid for the whole run and must not be
// freed. Ranges and defaults are repeated here by hand: a limit changed in parseCommandLine has to
// be changed here and in that option's error message too.
const char* helpText() {
    return "Usage: seventy [OPTIONS] [-m] [-s]\n"
           "Plays the seventy show from the folder that holds its data folder dati.\n"
           "\n"
           "The show's own options (only the second character of the first two arguments counts):\n"
           "  -m                   8-bit mode only: every scene in 320x200x256, hi-colour shown in grey\n"
           "  -s                   choose the sound output on a set-up screen\n"
           "\n"
           "Options of this port (a value after = or as the next argument; a lone -- ends them):\n"
           "  --help               show this help and exit\n"
           "  --version            show the version and exit\n"
           "  --data=DIR           the folder that holds dati; without it the first of these that\n"
           "                       holds a complete dati: the current folder, the program's folder\n"
           "                       (a dati beside the executable), $XDG_DATA_HOME/seventy\n"
           "                       (default ~/.local/share/seventy), each folder of $XDG_DATA_DIRS\n"
           "                       (default /usr/local/share:/usr/share) with /seventy, and the\n"
           "                       data installed beside the program (../share/seventy)\n"
"  --check-data=DIR     check every file of DIR/dati against what the show needs, one line a\n"
           "                       finding with its mend, and the music's course; status 1 on an error\n"
           "  --start=ORDER        begin where the show plays the first row of this order of the music\n"
           "  --from=T             begin at this moment of the show: seconds, or ORDER:ROW of the music;\n"
           "                       the frames and the sound from there are those of the whole show\n"
           "                       (0-1 cube, 2 object, 3-5 floor, 6 still, 7 tube, 8-9 fettu,\n"
           "                       10-11 scena, 12-13 stella, 14-15 tunnel, 16 or more the title)\n"
           "  --fullscreen         start in full screen (Alt+Enter switches)\n"
           "  --scale=N            window of N times 320x240, the picture at N times its size\n"
           "                       (default: the largest that fits in 80% of the desktop)\n"
           "  --aspect=KIND        4:3 (default: as a monitor showed it) or square pixels\n"
           "  --filter=KIND        sharp (default: whole pixels, even rows), nearest or linear\n"
           "  --fps=N              frames made per second in the window (default 70; 0 runs free);\n"
           "                       the display shows the newest at each of its refreshes\n"
           "  --av-offset=MS       show the picture MS milliseconds later (negative: earlier) to\n"
           "                       match a sound device's delay\n"
           "  --frame-rates        window: at the end, print the frames made and shown per second\n"
           "  --look=KIND          sharp (default), scanlines (each line of the 200- and 400-line\n"
           "                       modes twice, the second darker) or crt (aperture mask, scan lines\n"
           "                       and a glow at whole scales of 3 or more); V switches in the window\n"
           "  --volume=N           the window's sound volume, 0 to 100 (default 100; Up and Down)\n"
           "  --gentle             soften flashes, full-screen and of parts of the picture (for\n"
           "                       viewers sensitive to flashing light)\n"
           "  --flash-report[=F]   run headless and measure every frame against WCAG 2.3.1 (general\n"
           "                       and red flashes); print the seconds that fail, F.csv: every frame\n"
           "  --screenshot-dir=DIR where F12 writes its screenshots (default: the folder seventy in\n"
           "                       $XDG_PICTURES_DIR or ~/Pictures, else the current folder)\n"
           "  --screenshot=KIND    what F12 writes: raw (the emulated screen), seen (the picture as\n"
           "                       the window shows it: size, aspect, look) or both (default)\n"
           "  --config=FILE        read the settings from FILE instead of\n"
           "                       $XDG_CONFIG_HOME/seventy/seventy.conf (default ~/.config)\n"
           "  --no-config          read no settings file\n"
           "  --press=KEY@S,...    press keys at these times in seconds (such as P@5,F12@5.5)\n"
           "  --view=NAME,...      x-ray views over the picture of snapshots, recordings and the\n"
           "                       window: palette, grid, wireframe, depth, texture, music\n"
           "  --record=FILE        make a video (.mp4 or .mkv) of the show with its sound through\n"
           "                       ffmpeg, on the virtual clock, faster than real time\n"
           "  --record-size=WxH    the video's picture size, 4:3 (default 960x720, at most 5760x4320),\n"
           "                       or 16:9 such as 1920x1080 or 3840x2160 (the 4:3 picture in the middle)\n"
           "  --record-audio=FILE  with --headless: write the rendered sound to a WAV file\n"
           "  --headless           no window and no sound: run on a virtual clock, as fast as possible\n"
           "  --snapshot=T1,T2     headless: write the screen at these times (seconds) to PNG files\n"
           "  --snapshot-prefix=P  file name prefix of the snapshots (default: snapshot)\n"
           "  --stop-after=S       press Escape after S seconds (times: decimals to the millisecond)\n"
           "  --music=KIND         module (default) or scripted: a silent stand-in timeline\n"
           "\n"
           "Keys in the window: Escape ends the show; P pauses and resumes; F12 writes a screenshot;\n"
           "O shows the music position, sync value and the frames made and shown per second; M mutes;\n"
           "Up and Down change the volume; V switches the look; Alt+Enter toggles full screen;\n"
           "H or F1 shows every key; 1 to 6 switch the x-ray views\n"
           "(palette, grid, wireframe, depth, texture, music) and 0 turns them off.\n"
           "\n"
           "SIGINT (Ctrl+C), SIGTERM and SIGHUP end the show through its shutdown (recordings are\n"
           "finished), with status 130, 143 or 129. With no display the status is 1.\n";
}
