// The settings file: the window's and viewer's options kept between runs, and the sound set-up's choice.
#pragma once
#include <string>
#include <vector>

// The -s set-up screen's choice as the file keeps it.
struct SoundChoice {
    bool given = false;      // the file holds a choice
    std::string device;      // empty: the system's default device
    bool silent = false;     // "No sound"
    int rate = 0;            // mixing rate in Hz, 0 when not given
};

// One option a line of the file sets, as its command-line argument ("--look=crt").
struct SettingArgument {
    std::string argument;
    int line = 0;
};
// What a settings file says: the options it sets, in the order of its lines; the sound choice;
// one message for each line that was skipped.
struct Settings {
    std::string fileName;
    std::vector<SettingArgument> arguments;
    SoundChoice sound;
    std::vector<std::string> problems;  // "FILE:LINE: why; line skipped"
};

// Reads the text of a settings file named `fileName` (for the messages). Each line is one TOML
// setting, key = value; a line that is not one, or names an unknown key, or holds a value of the
// wrong kind, is skipped with a message. (The options check their values: see the caller.)
Settings readSettingsText(const std::string& text, const std::string& fileName);
// The same from a file; a missing file holds no settings (and is no fault), an unreadable one is
// one problem.
Settings readSettingsFile(const std::string& path);

// The usual settings file: $XDG_CONFIG_HOME/seventy/seventy.conf, else
// $HOME/.config/seventy/seventy.conf; empty without either.
std::string settingsPath(const std::string& xdgConfigHome, const std::string& home);

// Writes the sound choice into the file, replacing its sound lines and keeping every other
// line; the folder is made when missing. False with the fault in `error`.
bool saveSoundChoice(const std::string& path, const SoundChoice& choice, std::string& error);

// Every key of the file, as written in it.
const std::vector<std::string>& settingKeys();
