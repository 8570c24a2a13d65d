// Reads the command line: this port's --name=value options, then the show's two flags.
#include "driver/options.h"

#include <cerrno>
#include <cstdlib>

#include "platform/viewer.h"

namespace {

bool secondCharacterIs(const std::string& argument, char c) { return argument.size() >= 2 && argument[1] == c; }

bool readFlag(const std::vector<std::string>& arguments, char c) {
    if (arguments.empty()) return false;
    if (secondCharacterIs(arguments[0], c)) return true;
    return arguments.size() >= 2 && secondCharacterIs(arguments[1], c);
}

bool parseNumber(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtod(text.c_str(), &end);
    return errno == 0 && end && *end == '\0';
}

bool parseInteger(const std::string& text, int& out, int low, int high) {
    double value;
    if (!parseNumber(text, value) || value != static_cast<int>(value) || value < low || value > high) return false;
    out = static_cast<int>(value);
    return true;
}

// "960x720": two whole numbers from 16 to 8192.
bool parseSize(const std::string& text, int& width, int& height) {
    size_t x = text.find('x');
    if (x == std::string::npos) return false;
    return parseInteger(text.substr(0, x), width, 16, 8192) && parseInteger(text.substr(x + 1), height, 16, 8192);
}

// "P@5,F12@5.5": key names (as the viewer knows them) and times in seconds.
bool parsePresses(const std::string& text, std::vector<std::pair<std::string, double>>& presses) {
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        size_t at = item.rfind('@');
        double seconds;
        if (at == std::string::npos || at == 0 || !parseNumber(item.substr(at + 1), seconds) || seconds < 0 ||
            !isViewerKeyName(item.substr(0, at)))
            return false;
        presses.emplace_back(item.substr(0, at), seconds);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return true;
}

}  // namespace

ShowOptions readShowOptions(const std::vector<std::string>& arguments) {
    ShowOptions options;
    options.eightBitOnly = readFlag(arguments, 'm');
    options.configurationRequest = readFlag(arguments, 's');
    return options;
}

CommandLine parseCommandLine(int argc, const char* const* argv) {
    CommandLine line;
    PlatformOptions& p = line.platform;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument.rfind("--", 0) != 0) {
            line.showArguments.push_back(argument);
            continue;
        }
        size_t equals = argument.find('=');
        std::string name = argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        bool hasValue = equals != std::string::npos;
        std::string value = hasValue ? argument.substr(equals + 1) : "";
        auto bad = [&](const std::string& why) {
            if (line.error.empty()) line.error = "option --" + name + ": " + why;
        };
        auto noValue = [&]() {
            if (hasValue) bad("takes no value");
            return !hasValue;
        };
        auto needValue = [&]() {
            if (!hasValue || value.empty()) bad("needs a value (--" + name + "=...)");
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
        } else if (name == "scale") {
            if (needValue() && !parseInteger(value, p.scale, 1, 16)) bad("must be a whole number from 1 to 16");
        } else if (name == "fps") {
            if (needValue() && !parseInteger(value, p.fps, 0, 1000)) bad("must be a whole number from 0 to 1000");
        } else if (name == "stop-after") {
            if (needValue() && (!parseNumber(value, p.stopAfter) || p.stopAfter < 0))
                bad("must be a number of seconds, 0 or more");
        } else if (name == "snapshot") {
            if (needValue()) {
                size_t start = 0;
                while (start <= value.size()) {
                    size_t comma = value.find(',', start);
                    std::string item = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                    double t;
                    if (!parseNumber(item, t) || t < 0) {
                        bad("must be a list of times in seconds, such as 1.5,12,30");
                        break;
                    }
                    p.snapshotTimes.push_back(t);
                    if (comma == std::string::npos) break;
                    start = comma + 1;
                }
            }
        } else if (name == "snapshot-prefix") {
            if (needValue()) p.snapshotPrefix = value;
        } else if (name == "record-audio") {
            if (needValue()) p.recordAudio = value;
        } else if (name == "music") {
            if (needValue()) {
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
                bad("must be WIDTHxHEIGHT, such as 960x720 or 1440x1080");
        } else if (name == "start") {
            if (needValue() && !parseInteger(value, p.startOrder, 0, 255)) bad("must be an order position from 0 to 255");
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
            if (needValue() && (!parseNumber(value, p.avOffsetMs) || p.avOffsetMs < -1000 || p.avOffsetMs > 1000))
                bad("must be a number of milliseconds from -1000 to 1000");
        } else if (name == "screenshot-dir") {
            if (needValue()) p.screenshotDir = value;
        } else if (name == "press") {
            if (needValue() && !parsePresses(value, p.presses))
                bad("must be a list of KEY@SECONDS, such as P@5,F12@5.5 (keys named as on the keyboard)");
        } else {
            bad("unknown option (see --help)");
        }
    }
    // A recording runs on the virtual clock, as fast as the machine can make its frames.
    if (!p.recordVideo.empty()) p.headless = true;
    return line;
}

const char* helpText() {
    return "Usage: seventy [OPTIONS] [-m] [-s]\n"
           "Plays the seventy show from the folder that holds its data folder dati.\n"
           "\n"
           "The show's own options (only the second character of the first two arguments counts):\n"
           "  -m                   8-bit mode only: every scene in 320x200x256, hi-colour shown in grey\n"
           "  -s                   choose the sound output on a set-up screen\n"
           "\n"
           "Options of this port:\n"
           "  --help               show this help and exit\n"
           "  --version            show the version and exit\n"
           "  --data=DIR           the folder that holds dati; without it the first of these that\n"
           "                       holds a complete dati: the current folder, $XDG_DATA_HOME/seventy\n"
           "                       (default ~/.local/share/seventy), each folder of $XDG_DATA_DIRS\n"
           "                       (default /usr/local/share:/usr/share) with /seventy, and the\n"
           "                       data installed beside the program (../share/seventy)\n"
           "  --start=ORDER        begin at this order of the music, in the scene that plays there\n"
           "                       (0-1 cube, 2 object, 3-5 floor, 6 still, 7 tube, 8-9 fettu,\n"
           "                       10-11 scena, 12-13 stella, 14-15 tunnel, 16 or more the title)\n"
           "  --fullscreen         start in full screen (Alt+Enter switches)\n"
           "  --scale=N            window of N times 320x240, the picture at N times its size\n"
           "  --aspect=KIND        4:3 (default: as a monitor showed it) or square pixels\n"
           "  --filter=KIND        sharp (default: whole pixels, even rows), nearest or linear\n"
           "  --fps=N              frames shown per second in the window (default 70; 0 runs free)\n"
           "  --av-offset=MS       show the picture MS milliseconds later (negative: earlier) to\n"
           "                       match a sound device's delay\n"
           "  --gentle             soften full-screen flashes (for viewers sensitive to flashing light)\n"
           "  --screenshot-dir=DIR where F12 writes its screenshots (default: the current folder)\n"
           "  --press=KEY@S,...    press keys at these times in seconds (such as P@5,F12@5.5)\n"
           "  --record=FILE        make a video (.mp4 or .mkv) of the show with its sound through\n"
           "                       ffmpeg, on the virtual clock, faster than real time\n"
           "  --record-size=WxH    the video's picture size, 4:3 (default 960x720)\n"
           "  --record-audio=FILE  headless: write the rendered sound to a WAV file\n"
           "  --headless           no window and no sound: run on a virtual clock, as fast as possible\n"
           "  --snapshot=T1,T2     headless: write the screen at these times (seconds) to PNG files\n"
           "  --snapshot-prefix=P  file name prefix of the snapshots (default: snapshot)\n"
           "  --stop-after=S       press Escape after S seconds\n"
           "  --music=KIND         module (default) or scripted: a silent stand-in timeline\n"
           "\n"
           "Keys in the window: Escape ends the show; P pauses and resumes; F12 writes a screenshot;\n"
           "O shows the music position, sync value and frame rate; M mutes; Alt+Enter toggles full\n"
           "screen.\n";
}
