// The sound set-up screen: a full-screen terminal menu to pick the output device and mixing rate.
#include "music/setup_screen.h"

#include <ncurses.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "machine/host.h"

namespace {

constexpr int keyEscape = 27;

struct Menu {
    std::vector<std::string> devices;  // shown entries: default, each device, no sound
    int device = 0;
    int rate = 0;
    int focus = 0;  // 0: the device list, 1: the rate list
};

void drawList(int top, int left, int width, const char* title, const std::vector<std::string>& entries,
              int selected, bool focused) {
    int height = static_cast<int>(entries.size()) + 2;
    WINDOW* box = derwin(stdscr, height, width, top, left);
    if (box == nullptr) return;  // the terminal is too small for this list
    ::box(box, 0, 0);
    mvwprintw(box, 0, 2, " %s ", title);
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        bool mark = i == selected;
        if (mark) wattron(box, focused ? A_REVERSE : A_BOLD);
        mvwprintw(box, i + 1, 1, " %c %-*.*s", mark ? '>' : ' ', width - 6, width - 6, entries[i].c_str());
        if (mark) wattroff(box, focused ? A_REVERSE : A_BOLD);
    }
    wnoutrefresh(box);
    delwin(box);
}

constexpr int rateWidth = 16, smallestDeviceWidth = 20;
const char* const helpLine = "Up/Down: choose  Left/Right/Tab: list  Enter: accept  Esc: cancel";

// Words of `text` in lines of at most `width` characters, from `row` down, while rows remain.
int printWrapped(int row, int column, int width, const std::string& text) {
    size_t at = 0;
    while (at < text.size() && row < LINES) {
        size_t end = std::min(text.size(), at + static_cast<size_t>(std::max(width, 1)));
        if (end < text.size()) {
            size_t space = text.rfind(' ', end);
            if (space != std::string::npos && space > at) end = space;
        }
        mvaddnstr(row++, column, text.c_str() + at, static_cast<int>(end - at));
        at = end;
        while (at < text.size() && text[at] == ' ') ++at;
    }
    return row;
}

void draw(const Menu& menu, const std::vector<std::string>& rates) {
    erase();
    // The lists side by side below the title, the help line under them.
    const int listRows = static_cast<int>(std::max(menu.devices.size(), rates.size())) + 2;
    const int helpRow = 4 + listRows;
    const int neededRows = helpRow + 1, neededColumns = 2 + smallestDeviceWidth + 2 + rateWidth + 2;
    if (LINES < neededRows || COLS < neededColumns) {
        // Too small: say so rather than leave the lists out (the keys still work).
        const std::string text = "seventy - sound set-up: this terminal (" + std::to_string(COLS) + "x" +
                                 std::to_string(LINES) + ") is too small; it needs " + std::to_string(neededColumns) +
                                 "x" + std::to_string(neededRows) + ". Enlarge it, or press Enter for \"" +
                                 menu.devices[static_cast<size_t>(menu.device)] + "\" or Esc to cancel.";
        printWrapped(0, 0, COLS, text);
        wnoutrefresh(stdscr);
        doupdate();
        return;
    }
    attron(A_BOLD);
    mvprintw(1, 2, "seventy - sound set-up");
    attroff(A_BOLD);
    const int deviceWidth = std::clamp(COLS - 4 - rateWidth - 4, smallestDeviceWidth, 60);
    drawList(3, 2, deviceWidth, "Output device", menu.devices, menu.device, menu.focus == 0);
    drawList(3, 4 + deviceWidth, rateWidth, "Mixing rate", rates, menu.rate, menu.focus == 1);
    printWrapped(helpRow, 2, COLS - 3, helpLine);
    wnoutrefresh(stdscr);
    doupdate();
}

}  // namespace

int runSoundSetupScreen(const std::vector<std::string>& devices, SoundSetup& setup) {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::fprintf(stderr, "seventy: -s: no terminal on standard input and output for the sound set-up; "
                             "detecting the sound device instead\n");
        return -1;
    }
    SCREEN* screen = newterm(nullptr, stdout, stdin);
    if (screen == nullptr) {
        const char* term = std::getenv("TERM");
        std::fprintf(stderr, "seventy: -s: the terminal \"%s\" cannot show the sound set-up; "
                             "detecting the sound device instead\n", term ? term : "");
        return -1;
    }
    set_term(screen);
    cbreak();
    noecho();
    keypad(stdscr, TRUE);
    set_escdelay(25);
    // Arrow keys in both cursor-key modes, whichever the terminal sends.
    const int arrows[4] = {KEY_UP, KEY_DOWN, KEY_RIGHT, KEY_LEFT};
    for (int i = 0; i < 4; ++i) {
        char normal[4] = {'\033', '[', static_cast<char>('A' + i), 0};
        char application[4] = {'\033', 'O', static_cast<char>('A' + i), 0};
        define_key(normal, arrows[i]);
        define_key(application, arrows[i]);
    }
    curs_set(0);
    // Keys are waited for a fifth of a second at a time, so that SIGINT or SIGTERM is seen.
    constexpr int keyWaitMs = 200;
    timeout(keyWaitMs);

    Menu menu;
    menu.devices.push_back("System default device");
    for (const std::string& name : devices) menu.devices.push_back(name);
    menu.devices.push_back("No sound");
    int last = static_cast<int>(menu.devices.size()) - 1;
    if (setup.silent) {
        menu.device = last;
    } else {
        for (int i = 0; i < static_cast<int>(devices.size()); ++i)
            if (devices[static_cast<size_t>(i)] == setup.deviceName) menu.device = i + 1;
    }
    std::vector<std::string> rateNames;
    const std::vector<int32_t>& rates = mixingRates();
    for (size_t i = 0; i < rates.size(); ++i) {
        rateNames.push_back(std::to_string(rates[i]) + " Hz");
        if (rates[i] == setup.sampleRate) menu.rate = static_cast<int>(i);
    }
    int lastRate = static_cast<int>(rates.size()) - 1;

    int result = -1;
    int failedReads = 0;
    while (result < 0) {
        if (interruptSignal() != 0) {
            result = 0;  // a cancel: the program ends through its shutdown
            break;
        }
        draw(menu, rateNames);
        const auto asked = std::chrono::steady_clock::now();
        int key = getch();
        // The terminal went away (standard input closed): reads fail at once, not after the
        // wait. Treat it as a cancel.
        const bool early = std::chrono::steady_clock::now() - asked < std::chrono::milliseconds(keyWaitMs / 2);
        failedReads = key == ERR && early ? failedReads + 1 : 0;
        if (failedReads >= 3) result = 0;
        int& selected = menu.focus == 0 ? menu.device : menu.rate;
        int limit = menu.focus == 0 ? last : lastRate;
        switch (key) {
            case KEY_UP: selected = std::max(selected - 1, 0); break;
            case KEY_DOWN: selected = std::min(selected + 1, limit); break;
            case KEY_LEFT: menu.focus = 0; break;
            case KEY_RIGHT: menu.focus = 1; break;
            case '\t': menu.focus = 1 - menu.focus; break;
            case '\n': case '\r': case KEY_ENTER: result = 1; break;
            case keyEscape: result = 0; break;
            default: break;
        }
    }
    endwin();
    delscreen(screen);
    if (result == 1) {
        setup.silent = menu.device == last;
        setup.deviceName = (menu.device == 0 || setup.silent) ? std::string() : devices[static_cast<size_t>(menu.device - 1)];
        setup.sampleRate = rates[static_cast<size_t>(menu.rate)];
    }
    return result;
}
