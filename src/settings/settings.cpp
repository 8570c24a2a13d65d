// The settings file, one TOML setting a line (read with toml++): options, and the sound choice.
#include "settings/settings.h"

#include <toml++/toml.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Keys that stand for options: switches (true gives the option, false nothing) and options
// with a value.
struct OptionKey {
    const char* key;
    bool isSwitch;
};
// Both readSettingsText and settingKeys walk this table, so an option added here is accepted and
// listed at once.
constexpr OptionKey optionKeys[] = {
    {"scale", false}, {"filter", false}, {"aspect", false}, {"look", false}, {"fullscreen", true},
    {"fps", false}, {"av-offset", false}, {"gentle", true}, {"screenshot-dir", false}, {"screenshot", false},
    {"volume", false},
};
// The sound keys fill Settings::sound instead of becoming arguments, and saveSoundChoice replaces
// exactly these three.
constexpr const char* soundDeviceKey = "sound-device";
constexpr const char* soundSilentKey = "sound-silent";
constexpr const char* soundRateKey = "sound-rate";

std::string problemAt(const std::string& file, int line, const std::string& why) {
    return file + ":" + std::to_string(line) + ": " + why + "; line skipped";
}

// The value as an option's text: strings as they are, whole numbers in decimal, other numbers
// to the thousandth (as the options take them); false for other kinds.
bool optionText(const toml::node& value, std::string& text) {
    if (const auto* s = value.as_string()) {
        text = s->get();
        return true;
    }
    // Tested apart from floating point so that 60 stays "60", while 1.5 becomes "1.500".
    if (const auto* i = value.as_integer()) {
        text = std::to_string(i->get());
        return true;
    }
    if (const auto* f = value.as_floating_point()) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.3f", f->get());
        text = buffer;
        return true;
    }
    return false;
}

// The key of a line ("key = ..."), or empty.
std::string lineKey(const std::string& line) {
    // A plain text scan without TOML parsing, so saveSoundChoice can also pass over lines that
    // would not parse. "  sound-rate=44100" gives "sound-rate"; a word with nothing after it gives
    // an empty key.
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] == '#') return "";
    size_t end = line.find_first_of(" \t=", at);
    return end == std::string::npos ? "" : line.substr(at, end - at);
}

}  // namespace

const std::vector<std::string>& settingKeys() {
    // Built on the first call and shared afterwards; the reference stays valid for the rest of the
    // run.
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> k;
        for (const OptionKey& o : optionKeys) k.emplace_back(o.key);
        for (const char* s : {soundDeviceKey, soundSilentKey, soundRateKey}) k.emplace_back(s);
        return k;
    }();
    return keys;
}

// Parses each line as a TOML document of its own, so one bad line costs only itself and a value
// cannot span lines. A repeated sound key overwrites the earlier value, while repeated options are
// all passed on in file order.
Settings readSettingsText(const std::string& text, const std::string& fileName) {
    Settings settings;
    settings.fileName = fileName;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        // getline splits at the line feed only, so files with CRLF endings still carry the
        // carriage return.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        toml::table table;
        try {
            table = toml::parse(line, fileName);
        } catch (const toml::parse_error& e) {
            // The parser saw a single line and would count from 1, so the message uses the file's
            // own line number.
            settings.problems.push_back(problemAt(fileName, number, "not a setting (" + std::string(e.description()) + ")"));
            continue;
        }
        // The size is tested first, so begin() is not read from an empty table. A dotted key such
        // as a.b = 1 parses to a nested table and is turned away here along with section headers.
        if (table.size() != 1 || table.begin()->second.is_table() || table.begin()->second.is_array()) {
            settings.problems.push_back(problemAt(fileName, number, "not a setting: write one key = value a line, no sections or lists"));
            continue;
        }
        const std::string key(table.begin()->first.str());
        const toml::node& value = table.begin()->second;
        if (key == soundDeviceKey) {
            if (const auto* s = value.as_string()) {
                settings.sound.device = s->get();
                settings.sound.given = true;
            } else {
                settings.problems.push_back(problemAt(fileName, number, "sound-device takes a device name in quotes"));
            }
            continue;
        }
        if (key == soundSilentKey) {
            if (const auto* b = value.as_boolean()) {
                settings.sound.silent = b->get();
                settings.sound.given = true;
            } else {
                settings.problems.push_back(problemAt(fileName, number, "sound-silent takes true or false"));
            }
            continue;
        }
        if (key == soundRateKey) {
            const auto* i = value.as_integer();
            // The range is checked on the 64-bit value, so the cast to int cannot lose anything.
            // 44100.0 is refused because it is not a TOML integer.
            if (i && i->get() >= 8000 && i->get() <= 192000) {
                settings.sound.rate = static_cast<int>(i->get());
                settings.sound.given = true;
            } else {
                settings.problems.push_back(problemAt(fileName, number, "sound-rate takes a mixing rate in Hz, such as 44100"));
            }
            continue;
        }
        const OptionKey* option = nullptr;
        for (const OptionKey& o : optionKeys)
            if (key == o.key) option = &o;
        if (!option) {
            settings.problems.push_back(problemAt(fileName, number, "unknown setting \"" + key + "\""));
            continue;
        }
        if (option->isSwitch) {
            if (const auto* b = value.as_boolean()) {
                // A false switch is valid but leaves no trace: no argument and no problem.
                if (b->get()) settings.arguments.push_back({"--" + key, number});
            } else {
                settings.problems.push_back(problemAt(fileName, number, key + " takes true or false"));
            }
            continue;
        }
        std::string textValue;
        if (!optionText(value, textValue)) {
            settings.problems.push_back(problemAt(fileName, number, key + " takes a number or a text in quotes"));
            continue;
        }
        // The line number travels with the argument, so a later complaint about its value can
        // point to the line. scale = 2 becomes "--scale=2".
        settings.arguments.push_back({"--" + key + "=" + textValue, number});
    }
    return settings;
}

Settings readSettingsFile(const std::string& path) {
    std::error_code error;
    // The error_code form reports through its argument instead of throwing.
    if (!std::filesystem::exists(path, error)) {
        Settings none;
        none.fileName = path;
        return none;
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    // An empty file sets the failure state on text, not on in, so it passes the test below and
    // yields no settings.
    text << in.rdbuf();
    // Some systems let a directory be opened as a file, so it is ruled out by name.
    if (!in || std::filesystem::is_directory(path, error)) {
        Settings unreadable;
        unreadable.fileName = path;
        unreadable.problems.push_back(path + ": cannot be read (" + std::strerror(errno) + "); no settings taken from it");
        return unreadable;
    }
    return readSettingsText(text.str(), path);
}

std::string settingsPath(const std::string& xdgConfigHome, const std::string& home) {
    namespace fs = std::filesystem;
    // A relative XDG_CONFIG_HOME is not one (the XDG rule): the home's .config is taken then.
    if (!xdgConfigHome.empty() && xdgConfigHome[0] == '/') return (fs::path(xdgConfigHome) / "seventy" / "seventy.conf").string();
    if (!home.empty()) return (fs::path(home) / ".config" / "seventy" / "seventy.conf").string();
    // Callers must check for the empty path, which means there is no place for the file.
    return "";
}

// Reads the old lines, drops the sound ones, appends the new choice at the end and swaps the
// result in. On failure the temporary file is removed and the old file stays.
bool saveSoundChoice(const std::string& path, const SoundChoice& choice, std::string& error) {
    namespace fs = std::filesystem;
    std::vector<std::string> kept;
    {
        // A missing file simply gives no lines, so the first save creates it. The block closes the
        // file before it is replaced.
        std::ifstream in(path, std::ios::binary);
        for (std::string line; std::getline(in, line);) {
            const std::string key = lineKey(line);
            // Comments, blank lines and lines that do not parse are kept as they stand, including
            // a carriage return at the end.
            if (key != soundDeviceKey && key != soundSilentKey && key != soundRateKey) kept.push_back(line);
        }
    }
    std::ostringstream device;
    // The library's own output adds the quotes and escapes, so a device name containing quotes or
    // backslashes reads back unchanged.
    device << toml::value<std::string>(choice.device);
    kept.push_back(std::string(soundDeviceKey) + " = " + device.str());
    kept.push_back(std::string(soundSilentKey) + " = " + (choice.silent ? "true" : "false"));
    // readSettingsText takes only 8000 to 192000 back, so the choice must hold a real rate by now.
    kept.push_back(std::string(soundRateKey) + " = " + std::to_string(choice.rate));
    std::error_code fault;
    const fs::path folder = fs::path(path).parent_path();
    // A failure here is not reported separately; it shows when the temporary file cannot be
    // opened.
    if (!folder.empty()) fs::create_directories(folder, fault);
    // Written beside it and renamed over it: a crash never leaves half a file.
    const std::string temporary = path + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        for (const std::string& line : kept) out << line << '\n';
        // Buffered text may fail only when it reaches the disk, so it is flushed before the stream
        // is tested.
        out.flush();
        if (!out) {
            // The message is built before the removal, which could change errno.
            error = "cannot write " + temporary + ": " + std::strerror(errno);
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot replace " + path + ": " + std::strerror(errno);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
