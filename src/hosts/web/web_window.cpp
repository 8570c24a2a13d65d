// The window in a browser: SDL brings the keyboard, the page's canvas shows the monitor's picture
// (drawn there by webShowPicture), and every wait and frame hands the browser its turn.
#include <SDL.h>
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/arith.h"
#include "hosts/platform.h"
#include "hosts/scancodes.h"
#include "hosts/viewer.h"
#include "hosts/web/web.h"
#include "hosts/window.h"
#include "machine/display.h"
#include "study/study.h"

namespace {

// The rate at which palette or memory changes are shown when no frames are presented.
constexpr double defaultRefreshRate = 70.0;

struct WebWindow {
    SDL_Window* window = nullptr;  // SDL's window on a hidden canvas: its keyboard events
    Pc* pc = nullptr;              // the machine whose monitor the page shows
    ScreenImage image;
    int fps = 70;
    double lastRefresh = -1e9;             // machine time of the last refresh
    uint64_t shownChanges = ~uint64_t{0};  // the screen changes of the picture on the page
    uint64_t shown = 0;                    // pictures shown since opening
    uint64_t graphicsFramesShown = 0;      // of them, pictures of a graphics mode
    std::string problem;                   // why the last windowOpen failed
    bool printRates = false;               // --frame-rates: the rates said when the window closes
    double openedAt = 0;                   // machine time when the window opened
    uint64_t presentsAtOpen = 0;           // the show's presented frames then
    KeyHook keyHook = nullptr;
    OverlayHook overlayHook = nullptr;
};

WebWindow& win() {
    static WebWindow w;
    return w;
}

Pc& shown() { return *win().pc; }

double refreshRate() { return win().fps > 0 ? win().fps : defaultRefreshRate; }

// Shows the monitor's current picture (with the viewer's overlay) on the page.
void render() {
    WebWindow& w = win();
    w.shownChanges = shown().screenChanges;
    w.lastRefresh = machineTime(shown());
    captureScreen(shown(), w.image);
    if (shown().display.mode != VideoMode::text) ++w.graphicsFramesShown;
    if (w.overlayHook) w.overlayHook(w.image);
    webShowPicture(w.image);
    ++w.shown;
}

void handleEvent(const SDL_Event& e) {
    WebWindow& w = win();
    if (e.type != SDL_KEYDOWN && e.type != SDL_KEYUP) return;
    const bool pressed = e.type == SDL_KEYDOWN;
    if (pressed && e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT)) {
        if (!e.key.repeat) webToggleFullScreen();
        return;
    }
    if (w.keyHook && w.keyHook(e.key.keysym.sym, pressed, e.key.repeat != 0)) return;
    const uint8_t code = pcScancode(e.key.keysym.scancode);
    if (code == 0) return;
    if (pressed) {
        pressKey(shown(), code);
    } else {
        releaseKey(shown(), code);
    }
}

void pumpEvents() {
    SDL_Event e;
    viewerPoll();  // --press keys that are due
    while (SDL_PollEvent(&e)) handleEvent(e);
    // P: the show waits here, its keys still handled and its picture kept on the page.
    while (viewerPaused()) {
        webYield(20);
        while (SDL_PollEvent(&e)) handleEvent(e);
        viewerPoll();
        render();
    }
}

}  // namespace

bool windowOpen(Pc& pc, const PlatformOptions& options) {
    WebWindow& w = win();
    windowClose();
    w.pc = &pc;
    w.fps = std::max(0, options.fps);
    w.shown = w.graphicsFramesShown = 0;
    w.shownChanges = ~uint64_t{0};
    w.problem.clear();
    // Every wait yields through webYield; SDL's own waits would take a browser timer's 4 ms.
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_ASYNCIFY, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        w.problem = std::string("no video device: SDL's video could not start (") + SDL_GetError() + ")";
        return false;
    }
    w.window = SDL_CreateWindow("seventy", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 480, 0);
    if (!w.window) {
        w.problem = std::string("no window: SDL cannot open one on the page (") + SDL_GetError() + ")";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    w.printRates = options.printRates;
    w.openedAt = machineTime(shown());
    w.presentsAtOpen = shown().display.presentCount;
    render();
    return true;
}

void windowClose() {
    WebWindow& w = win();
    if (!w.window) return;
    if (w.printRates) {
        const double seconds = machineTime(shown()) - w.openedAt;
        const uint64_t made = shown().display.presentCount - w.presentsAtOpen;
        std::fprintf(stderr, "seventy: frames made %.1f per second, shown %.1f per second (%llu made, %llu shown in %.1f s, the page's canvas)\n",
                     seconds > 0 ? static_cast<double>(made) / seconds : 0.0,
                     seconds > 0 ? static_cast<double>(w.shown) / seconds : 0.0, static_cast<unsigned long long>(made),
                     static_cast<unsigned long long>(w.shown), seconds);
        w.printRates = false;
    }
    SDL_DestroyWindow(w.window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    w.window = nullptr;
}

bool windowIsOpen() { return win().window != nullptr; }
const std::string& windowProblem() { return win().problem; }
Pc& windowMachine() { return shown(); }

void windowGoLive() {
    WebWindow& w = win();
    // Keys that came while the show ran ahead unseen were meant for a page that showed nothing yet.
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    w.openedAt = machineTime(shown());
    w.presentsAtOpen = shown().display.presentCount;
    w.shown = w.graphicsFramesShown = 0;
    render();
}

uint64_t windowShownCount() { return win().shown; }

void windowFramePresented() {
    pumpEvents();
    render();
    webYield(0);  // every frame gives the browser its turn (drawing, sound, keys)
}

void windowPoll(bool idle) {
    WebWindow& w = win();
    pumpEvents();
    if (w.shownChanges != shown().screenChanges && machineTime(shown()) >= w.lastRefresh + 1.0 / refreshRate()) render();
    if (idle) webYield(1);
}

void windowSleepUntil(double machineSeconds) {
    for (;;) {
        pumpEvents();
        const double remaining = machineSeconds - machineTime(shown());
        if (remaining <= 0) return;
        // A browser timer may fire 4 ms late: the last few milliseconds pass in turns given at once.
        webYield(remaining > 0.005 ? truncToInt32((remaining - 0.004) * 1000.0) : 0);
    }
}

void setKeyHook(KeyHook hook) { win().keyHook = hook; }
void setOverlayHook(OverlayHook hook) { win().overlayHook = hook; }

uint64_t webGraphicsFramesShown() { return win().graphicsFramesShown; }

// The page's buttons: a tap of the key (an SDL key code) the button stands for, handled as the
// keyboard's own at the next pump of events.
extern "C" EMSCRIPTEN_KEEPALIVE void seventyTapKey(int key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    SDL_PushEvent(&e);
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    SDL_PushEvent(&e);
}

// What the buttons show: bit 0 paused, bit 1 muted, bits 8-13 the views that are on.
extern "C" EMSCRIPTEN_KEEPALIVE int seventyViewerState() {
    return (viewerPaused() ? 1 : 0) | (viewerMuted() ? 2 : 0) | (windowViews() << 8);
}

// The pointer over the page's picture, as fractions of its width and height (negative: off it).
extern "C" EMSCRIPTEN_KEEPALIVE void seventyPointer(double x, double y) {
    if (windowIsOpen()) setStudyPointerAt(shown(), x, y);
}
