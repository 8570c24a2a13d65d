// The SDL window that shows the emulated monitor, its pacing and its keyboard.
#include "platform/window.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/display.h"
#include "platform/viewer.h"

namespace {

// The rate at which palette or memory changes are shown when no frames are presented.
constexpr double defaultRefreshRate = 70.0;

struct WindowState {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int textureWidth = 0, textureHeight = 0;
    ScreenImage image;
    int fps = 70;
    double lastRefresh = -1e9;    // machine time of the last refresh
    uint64_t shownChanges = ~uint64_t{0};  // screenChangeCount() of the picture on screen
    bool closed = false;          // the window was closed: the port stays at Escape
    KeyHook keyHook = nullptr;
    OverlayHook overlayHook = nullptr;
};

WindowState& win() {
    static WindowState w;
    return w;
}

double refreshRate() { return win().fps > 0 ? win().fps : defaultRefreshRate; }

// IBM PC scancodes (set 1) of the keys a player may press; other keys leave the port alone.
uint8_t pcScancode(SDL_Scancode key) {
    static const char* const rows[] = {"1234567890", "QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    static const uint8_t rowStart[] = {0x02, 0x10, 0x1E, 0x2C};
    const char* name = SDL_GetScancodeName(key);
    if (name && name[0] && !name[1]) {
        for (int r = 0; r < 4; ++r) {
            const char* at = std::strchr(rows[r], name[0]);
            if (at) return static_cast<uint8_t>(rowStart[r] + (at - rows[r]));
        }
    }
    if (key >= SDL_SCANCODE_F1 && key <= SDL_SCANCODE_F10) return static_cast<uint8_t>(0x3B + (key - SDL_SCANCODE_F1));
    switch (key) {
    case SDL_SCANCODE_ESCAPE: return 0x01;
    case SDL_SCANCODE_MINUS: return 0x0C;
    case SDL_SCANCODE_EQUALS: return 0x0D;
    case SDL_SCANCODE_BACKSPACE: return 0x0E;
    case SDL_SCANCODE_TAB: return 0x0F;
    case SDL_SCANCODE_LEFTBRACKET: return 0x1A;
    case SDL_SCANCODE_RIGHTBRACKET: return 0x1B;
    case SDL_SCANCODE_RETURN: case SDL_SCANCODE_KP_ENTER: return 0x1C;
    case SDL_SCANCODE_LCTRL: case SDL_SCANCODE_RCTRL: return 0x1D;
    case SDL_SCANCODE_SEMICOLON: return 0x27;
    case SDL_SCANCODE_APOSTROPHE: return 0x28;
    case SDL_SCANCODE_GRAVE: return 0x29;
    case SDL_SCANCODE_LSHIFT: return 0x2A;
    case SDL_SCANCODE_BACKSLASH: return 0x2B;
    case SDL_SCANCODE_COMMA: return 0x33;
    case SDL_SCANCODE_PERIOD: return 0x34;
    case SDL_SCANCODE_SLASH: return 0x35;
    case SDL_SCANCODE_RSHIFT: return 0x36;
    case SDL_SCANCODE_LALT: case SDL_SCANCODE_RALT: return 0x38;
    case SDL_SCANCODE_SPACE: return 0x39;
    case SDL_SCANCODE_CAPSLOCK: return 0x3A;
    case SDL_SCANCODE_F11: return 0x57;
    case SDL_SCANCODE_F12: return 0x58;
    case SDL_SCANCODE_UP: return 0x48;
    case SDL_SCANCODE_LEFT: return 0x4B;
    case SDL_SCANCODE_RIGHT: return 0x4D;
    case SDL_SCANCODE_DOWN: return 0x50;
    default: return 0;
    }
}

// Shows the monitor's current picture, stretched to the largest 4:3 area of the window.
void render() {
    WindowState& w = win();
    w.shownChanges = screenChangeCount();
    w.lastRefresh = machineTime();
    captureScreen(w.image);
    if (w.overlayHook) w.overlayHook(w.image);
    if (!w.texture || w.textureWidth != w.image.width || w.textureHeight != w.image.height) {
        if (w.texture) SDL_DestroyTexture(w.texture);
        w.texture = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                      w.image.width, w.image.height);
        w.textureWidth = w.image.width;
        w.textureHeight = w.image.height;
        if (!w.texture) return;
    }
    SDL_UpdateTexture(w.texture, nullptr, w.image.rgb.data(), w.image.width * 3);
    // On black: 4:3 or square pixels, --scale, and the sharp, nearest or linear filter.
    viewerDrawPicture(w.renderer, w.texture, w.image.width, w.image.height);
    SDL_RenderPresent(w.renderer);
}

void toggleFullscreen() {
    WindowState& w = win();
    bool full = (SDL_GetWindowFlags(w.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(w.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void handleEvent(const SDL_Event& e) {
    WindowState& w = win();
    switch (e.type) {
    case SDL_QUIT:
        w.closed = true;
        pressKey(1);
        break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
            w.closed = true;
            pressKey(1);
        } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_EXPOSED) {
            w.shownChanges = ~uint64_t{0};  // draw again at the next chance
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        bool pressed = e.type == SDL_KEYDOWN;
        if (pressed && e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT)) {
            if (!e.key.repeat) toggleFullscreen();
            break;
        }
        if (w.keyHook && w.keyHook(e.key.keysym.sym, pressed)) break;
        uint8_t code = pcScancode(e.key.keysym.scancode);
        if (w.closed || code == 0) break;  // after closing, the port keeps Escape pressed
        if (pressed) {
            pressKey(code);
        } else {
            releaseKey(code);
        }
        break;
    }
    default:
        break;
    }
}

void pumpEvents() {
    SDL_Event e;
    viewerPoll();  // --press keys that are due
    while (SDL_PollEvent(&e)) handleEvent(e);
    // P: the show waits here, its events still handled and its picture kept on screen; closing
    // the window ends the pause, and the show goes on to its Escape test.
    while (viewerPaused()) {
        if (win().closed) {
            endViewerPause();
            break;
        }
        if (SDL_WaitEventTimeout(&e, 20)) handleEvent(e);
        viewerPoll();
        render();
    }
}

// The window size for --scale (N gives 320N x 240N), or one that fits the desktop.
void chooseWindowSize(int scale, int& width, int& height) {
    if (scale <= 0) {
        SDL_DisplayMode desktop;
        scale = 2;
        if (SDL_GetDesktopDisplayMode(0, &desktop) == 0)
            scale = std::clamp(std::min(desktop.w * 4 / 5 / 320, desktop.h * 4 / 5 / 240), 1, 3);
    }
    width = 320 * scale;
    height = 240 * scale;
}

}  // namespace

bool windowOpen(const PlatformOptions& options) {
    WindowState& w = win();
    windowClose();
    w.fps = std::max(0, options.fps);
    w.closed = false;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "seventy: cannot start video: %s\n", SDL_GetError());
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    int width = 0, height = 0;
    chooseWindowSize(options.scale, width, height);
    Uint32 flags = SDL_WINDOW_RESIZABLE;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    w.window = SDL_CreateWindow("seventy", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (w.window) {
        // With vsync each presented frame waits for the monitor's refresh: no tearing, and what
        // is shown is the newest frame the show has finished (--fps=0 runs free, without it).
        Uint32 sync = options.fps > 0 ? SDL_RENDERER_PRESENTVSYNC : 0;
        w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE | sync);
        if (!w.renderer) w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_ACCELERATED);
        if (!w.renderer) w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!w.window || !w.renderer) {
        std::fprintf(stderr, "seventy: cannot open a window: %s\n", SDL_GetError());
        windowClose();
        return false;
    }
    SDL_SetWindowMinimumSize(w.window, 320, 240);
    render();
    return true;
}

void windowClose() {
    WindowState& w = win();
    if (w.texture) SDL_DestroyTexture(w.texture);
    if (w.renderer) SDL_DestroyRenderer(w.renderer);
    if (w.window) {
        SDL_DestroyWindow(w.window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    w.texture = nullptr;
    w.renderer = nullptr;
    w.window = nullptr;
    w.textureWidth = w.textureHeight = 0;
}

bool windowIsOpen() { return win().window != nullptr; }

void windowFramePresented() {
    pumpEvents();
    render();
}

void windowPoll(bool idle) {
    WindowState& w = win();
    pumpEvents();
    if (w.shownChanges != screenChangeCount() && machineTime() >= w.lastRefresh + 1.0 / refreshRate()) render();
    if (idle) {
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, 1)) handleEvent(e);
    }
}

void windowSleepUntil(double machineSeconds) {
    for (;;) {
        pumpEvents();
        double remaining = machineSeconds - machineTime();
        if (remaining <= 0) return;
        std::this_thread::sleep_for(std::chrono::duration<double>(std::min(remaining, 0.004)));
    }
}

void setKeyHook(KeyHook hook) { win().keyHook = hook; }
void setOverlayHook(OverlayHook hook) { win().overlayHook = hook; }
