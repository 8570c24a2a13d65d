// Reads the command line: this port's --name=value options, then the show's two flags.
#include "driver/options.h"

#include <cerrno>
#include <cstdlib>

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
            if (needValue()) p.dataDir = value;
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
        } else {
            bad("unknown option (see --help)");
        }
    }
    return line;
}

const char* helpText() {
    return "Usage: seventy [OPTIONS] [-m] [-s]\n"
           "Plays the seventy show from the folder that holds its data folder dati.\n"
           "\n"
           "The show's own options (only the second character of the first two arguments counts):\n"
           "  -m                  8-bit mode only: every scene in 320x200x256, hi-colour shown in grey\n"
           "  -s                  choose the sound output on a set-up screen\n"
           "\n"
           "Options of this port:\n"
           "  --help              show this help and exit\n"
           "  --version           show the version and exit\n"
           "  --data=DIR          the folder that holds dati (default: the current folder)\n"
           "  --headless          no window and no sound: run on a virtual clock, as fast as possible\n"
           "  --snapshot=T1,T2    headless: write the screen at these times (seconds) to PNG files\n"
           "  --snapshot-prefix=P file name prefix of the snapshots (default: snapshot)\n"
           "  --record-audio=FILE headless: write the rendered sound to a WAV file\n"
           "  --stop-after=S      press Escape after S seconds\n"
           "  --fullscreen        start in full screen (Alt+Enter switches)\n"
           "  --scale=N           window size: N times 320x240\n"
           "  --fps=N             presentation rate of the window (default 70; 0 runs free)\n"
           "  --music=KIND        module (default) or scripted: a silent stand-in timeline\n"
           "\n"
           "Keys: Escape ends the show; Alt+Enter toggles full screen.\n";
}
