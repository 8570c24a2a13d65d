// The SDL window that shows the emulated monitor, its pacing and its keyboard.
#include "hosts/window.h"

#include <SDL.h>
#include <png.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/location.h"
#include "hosts/interrupt.h"
#include "hosts/quiet_stderr.h"
#include "hosts/scancodes.h"
#include "hosts/viewer.h"
#include "machine/display.h"

namespace {

// The rate at which palette or memory changes are shown when no frames are presented.
constexpr double defaultRefreshRate = 70.0;

// The presenter: a thread of its own owns the renderer and shows the newest finished picture
// at each refresh of the display (its present waits for the refresh), so the show makes its
// frames at its own pace whatever the display's rate.
struct Presenter {
    std::thread thread;
    std::mutex lock;
    std::condition_variable wake;
    ScreenImage newest;    // the newest picture handed over, not yet taken
    bool fresh = false;    // `newest` holds a picture the presenter has not shown
    bool stop = false;
    bool ready = false;    // the renderer is made (or could not be)
    bool failed = false;
    bool vsync = false;
    PlatformOptions options;  // the presenter's own copy (placement and filter of the picture)
    std::string rendererName;
    std::atomic<uint64_t> shown{0};  // pictures presented
};

struct WindowState {
    SDL_Window* window = nullptr;
    Pc* pc = nullptr;             // the machine whose monitor the window shows
    ScreenImage image;
    int fps = 70;
    bool printRates = false;
    double lastRefresh = -1e9;    // machine time of the last refresh
    uint64_t shownChanges = ~uint64_t{0};  // the screen changes of the picture on screen
    bool closed = false;          // the window was closed: the port stays at Escape
    std::string problem;          // why the last windowOpen failed
    KeyHook keyHook = nullptr;
    OverlayHook overlayHook = nullptr;
    Presenter presenter;
    int windowedWidth = 0, windowedHeight = 0;  // the window's size before it went full screen
    // --frame-rates: the title (which makes frames only while its picture changes) and the
    // scenes apart; the time of each part runs while the display shows it.
    struct Part {
        double seconds = 0;
        uint64_t made = 0, shown = 0;
    } title, scenes;
    enum class Showing { neither, title, scenes } showing = Showing::neither;
    bool sceneSeen = false;
    double partSince = 0;  // machine time when the current part began
    uint64_t shownSince = 0;
};

// The title shows the 640x480 picture, or with -m its two lines of text before any scene; the
// scenes are 320x200. The blank text screen at start-up and the hint line at the end are neither.
WindowState::Showing nowShowing(WindowState& w) {
    const DisplayState& d = w.pc->display;
    if (d.mode == VideoMode::vbe && d.width == 640) return WindowState::Showing::title;
    if (d.mode == VideoMode::text) {
        const bool written = d.text.row > 0 || d.text.column > 0;
        return written && !w.sceneSeen ? WindowState::Showing::title : WindowState::Showing::neither;
    }
    w.sceneSeen = true;
    return WindowState::Showing::scenes;
}

WindowState::Part* partOf(WindowState& w, WindowState::Showing showing) {
    if (showing == WindowState::Showing::title) return &w.title;
    if (showing == WindowState::Showing::scenes) return &w.scenes;
    return nullptr;
}

// Ends the current part at `now` when the display has gone on to another (or `closing`).
void trackPart(WindowState& w, bool closing = false) {
    const WindowState::Showing showing = closing ? WindowState::Showing::neither : nowShowing(w);
    if (showing == w.showing) return;
    const double now = machineTime(*w.pc);
    const uint64_t shown = w.presenter.shown.load();
    if (WindowState::Part* part = partOf(w, w.showing)) {
        part->seconds += now - w.partSince;
        part->shown += shown - w.shownSince;
    }
    w.showing = showing;
    w.partSince = now;
    w.shownSince = shown;
}

void printRates(const WindowState::Part& part, const char* what, const std::string& renderer) {
    const double seconds = part.seconds;
    std::fprintf(stderr, "seventy: frames made %.1f per second, shown %.1f per second %s (%llu made, %llu shown in %.1f s, renderer %s)\n",
                 seconds > 0 ? static_cast<double>(part.made) / seconds : 0.0,
                 seconds > 0 ? static_cast<double>(part.shown) / seconds : 0.0, what,
                 static_cast<unsigned long long>(part.made), static_cast<unsigned long long>(part.shown), seconds,
                 renderer.c_str());
}

WindowState& win() {
    static WindowState w;
    return w;
}

Pc& shown() { return *win().pc; }

double refreshRate() { return win().fps > 0 ? win().fps : defaultRefreshRate; }

// Whether the renderer draws through a software OpenGL (Mesa's llvmpipe or softpipe, as under
// Xvfb): SDL's own software renderer then costs far less memory and time.
bool softwareOpenGl(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!getString) return false;
    constexpr unsigned int glRenderer = 0x1F01;
    const unsigned char* name = getString(glRenderer);
    if (!name) return false;
    const std::string text(reinterpret_cast<const char*>(name));
    for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"})
        if (text.find(soft) != std::string::npos) return true;
    return false;
}

// Whether the machine has a graphics device OpenGL could use: a DRM render node or NVIDIA's
// device. Without one, Mesa's OpenGL can only be a software one.
bool graphicsDevicePresent() {
    std::error_code error;
    if (std::filesystem::exists("/dev/nvidia0", error)) return true;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error))
        if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
    return false;
}

SDL_Renderer* makeRenderer(SDL_Window* window, bool vsync) {
    const Uint32 sync = vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    // SDL_RENDER_DRIVER chosen by the user is followed as it is.
    const char* chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    const bool userChoice = chosen && *chosen;
    SDL_Renderer* renderer = nullptr;
    if (userChoice || graphicsDevicePresent()) {
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE | sync);
        if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    }
    if (renderer && !userChoice && softwareOpenGl(renderer)) {
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
    }
    if (!renderer) {
        // The software renderer draws into the window's surface; by default SDL backs that
        // surface on X11 with an OpenGL texture, which would bring the software OpenGL back.
        if (!userChoice) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | sync);
        if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    return renderer;
}

// The presenter thread: makes the renderer, then shows each newest picture until stopped.
void presenterRun(SDL_Window* window) {
    Presenter& p = win().presenter;
    SDL_Renderer* renderer = makeRenderer(window, p.vsync);
    {
        std::lock_guard<std::mutex> guard(p.lock);
        p.ready = true;
        p.failed = renderer == nullptr;
        SDL_RendererInfo info;
        if (renderer && SDL_GetRendererInfo(renderer, &info) == 0) p.rendererName = info.name;
        if (!renderer) p.rendererName = SDL_GetError();
    }
    p.wake.notify_all();
    if (!renderer) return;
    SDL_Texture* texture = nullptr;
    int textureWidth = 0, textureHeight = 0;
    ScreenImage picture;
    for (;;) {
        {
            std::unique_lock<std::mutex> guard(p.lock);
            p.wake.wait(guard, [&] { return p.fresh || p.stop; });
            if (p.stop) break;
            std::swap(picture, p.newest);
            p.fresh = false;
        }
        // A look other than sharp is drawn on the CPU at the picture's place.
        if (viewerDrawSeen(renderer, picture, p.options)) {
            SDL_RenderPresent(renderer);
            ++p.shown;
            continue;
        }
        if (!texture || textureWidth != picture.width || textureHeight != picture.height) {
            if (texture) SDL_DestroyTexture(texture);
            texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, picture.width,
                                        picture.height);
            textureWidth = picture.width;
            textureHeight = picture.height;
            if (!texture) continue;
        }
        SDL_UpdateTexture(texture, nullptr, picture.rgb.data(), picture.width * 3);
        // On black: 4:3 or square pixels, --scale, and the sharp, nearest or linear filter.
        viewerDrawPicture(renderer, texture, picture.width, picture.height, p.options);
        SDL_RenderPresent(renderer);  // with vsync: waits for the display's refresh
        ++p.shown;
    }
    if (texture) SDL_DestroyTexture(texture);
    viewerForgetRenderer(renderer);
    SDL_DestroyRenderer(renderer);
}

// Takes the monitor's current picture (with the viewer's overlay) and hands it to the
// presenter, replacing any picture it has not shown yet.
void render() {
    WindowState& w = win();
    w.shownChanges = shown().screenChanges;
    w.lastRefresh = machineTime(shown());
    captureScreen(shown(), w.image);
    if (w.overlayHook) w.overlayHook(w.image);
    Presenter& p = w.presenter;
    {
        std::lock_guard<std::mutex> guard(p.lock);
        std::swap(w.image, p.newest);
        p.fresh = true;
    }
    p.wake.notify_all();
}

void toggleFullscreen() {
    WindowState& w = win();
    bool full = (SDL_GetWindowFlags(w.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (!full) SDL_GetWindowSize(w.window, &w.windowedWidth, &w.windowedHeight);
    SDL_SetWindowFullscreen(w.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    // Without a window manager nothing tells SDL that the window has its old size again, and the
    // picture would stay laid out for the full screen (its top-left corner seen): set it anew.
    if (full && w.windowedWidth > 0) SDL_SetWindowSize(w.window, w.windowedWidth, w.windowedHeight);
    w.shownChanges = ~uint64_t{0};
}

void handleEvent(const SDL_Event& e) {
    WindowState& w = win();
    switch (e.type) {
    case SDL_QUIT:
        w.closed = true;
        pressKey(shown(), 1);
        break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
            w.closed = true;
            pressKey(shown(), 1);
        } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_EXPOSED) {
            w.shownChanges = ~uint64_t{0};  // draw again at the next chance
        }
        break;
    case SDL_MOUSEMOTION: {
        int width = 0, height = 0;
        SDL_GetWindowSize(w.window, &width, &height);
        viewerPointerMoved(e.motion.x, e.motion.y, width, height);
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        bool pressed = e.type == SDL_KEYDOWN;
        if (pressed && e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT)) {
            if (!e.key.repeat) toggleFullscreen();
            break;
        }
        if (w.keyHook && w.keyHook(e.key.keysym.sym, pressed, e.key.repeat != 0)) break;
        uint8_t code = pcScancode(e.key.keysym.scancode);
        if (w.closed || code == 0) break;  // after closing, the port keeps Escape pressed
        if (pressed) {
            pressKey(shown(), code);
        } else {
            releaseKey(shown(), code);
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
    // the window (or SIGINT, SIGTERM) ends the pause, and the show goes on to its Escape test.
    while (viewerPaused()) {
        if (win().closed || interruptSignal() != 0) {
            endViewerPause();
            break;
        }
        if (SDL_WaitEventTimeout(&e, 20)) handleEvent(e);
        viewerPoll();
        render();
    }
}

// The window size for --scale (N gives 320N x 240N), or else the largest whole multiple of
// 320x240 that fits in four fifths of the desktop.
void chooseWindowSize(int scale, int& width, int& height) {
    if (scale <= 0) {
        SDL_DisplayMode desktop;
        scale = 2;
        if (SDL_GetDesktopDisplayMode(0, &desktop) == 0)
            scale = std::max(1, std::min(desktop.w * 4 / 5 / 320, desktop.h * 4 / 5 / 240));
    }
    width = 320 * scale;
    height = 240 * scale;
}

#ifndef SEVENTY_DATA_FROM_BIN
#define SEVENTY_DATA_FROM_BIN "../share/seventy"
#endif

// The window's icon: the 48x48 one `assetgen --icons` drew, from the build tree beside the
// program (build/icons) or from the icon theme of the tree it is installed in. None is no fault.
void setWindowIcon(SDL_Window* window) {
    const std::string folder = executableFolder();
    if (folder.empty()) return;
    const std::filesystem::path exe(folder), below = "hicolor/48x48/apps/seventy.png";
    for (const std::filesystem::path& path :
         {exe / "icons" / below, (exe / SEVENTY_DATA_FROM_BIN).lexically_normal().parent_path() / "icons" / below}) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, path.c_str())) continue;
        image.format = PNG_FORMAT_RGBA;
        if (image.width == 0 || image.height == 0 || image.width > 512 || image.height > 512) {
            png_image_free(&image);
            continue;
        }
        std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) continue;
        SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), static_cast<int>(image.width),
                                                               static_cast<int>(image.height), 32,
                                                               static_cast<int>(4 * image.width), SDL_PIXELFORMAT_RGBA32);
        if (!icon) continue;
        SDL_SetWindowIcon(window, icon);  // SDL keeps its own copy
        SDL_FreeSurface(icon);
        return;
    }
}

}  // namespace

bool windowOpen(Pc& pc, const PlatformOptions& options) {
    WindowState& w = win();
    windowClose();
    w.pc = &pc;
    w.fps = std::max(0, options.fps);
    w.closed = false;
    w.problem.clear();
    // The window's class names the program, whatever its executable is called (the desktop
    // entry's StartupWMClass); a class set in the environment stays.
    setenv("SDL_VIDEO_X11_WMCLASS", "seventy", 0);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", "seventy", 0);
    int started = 0;
    {
        QuietStandardError quiet;  // Wayland's complaint when there is no XDG_RUNTIME_DIR, and the like
        started = SDL_InitSubSystem(SDL_INIT_VIDEO);
    }
    if (started != 0) {
        w.problem = std::string("no video device: SDL's video could not start (") + SDL_GetError() + ")";
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) {
        w.problem = std::string("no video device: SDL found no window system and chose its \"") +
                    (driver ? driver : "none") + "\" video driver (is DISPLAY or WAYLAND_DISPLAY set?)";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    int width = 0, height = 0;
    chooseWindowSize(options.scale, width, height);
    Uint32 flags = SDL_WINDOW_RESIZABLE;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    w.window = SDL_CreateWindow("seventy", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!w.window) {
        w.problem = std::string("no window: SDL's \"") + driver + "\" video driver cannot open one (" + SDL_GetError() + ")";
        windowClose();
        return false;
    }
    setWindowIcon(w.window);
    // With vsync the presenter shows the newest finished frame at each refresh (--fps=0: each
    // frame as soon as it is finished).
    Presenter& p = w.presenter;
    p.stop = p.fresh = p.ready = p.failed = false;
    p.vsync = options.fps > 0;
    p.options = options;
    p.shown = 0;
    p.thread = std::thread(presenterRun, w.window);
    {
        std::unique_lock<std::mutex> guard(p.lock);
        p.wake.wait(guard, [&] { return p.ready; });
    }
    if (p.failed) {
        w.problem = "no window: SDL cannot draw in it (" + p.rendererName + ")";
        windowClose();
        return false;
    }
    w.printRates = options.printRates;
    w.title = w.scenes = {};
    w.showing = WindowState::Showing::neither;
    w.sceneSeen = false;
    SDL_SetWindowMinimumSize(w.window, 320, 240);
    render();
    return true;
}

void windowClose() {
    WindowState& w = win();
    Presenter& p = w.presenter;
    if (p.thread.joinable()) {
        {
            std::lock_guard<std::mutex> guard(p.lock);
            p.stop = true;
        }
        p.wake.notify_all();
        p.thread.join();
        if (w.printRates && !p.failed) {
            trackPart(w, true);
            if (w.scenes.seconds > 0 || w.title.seconds == 0) printRates(w.scenes, "in the scenes", p.rendererName);
            if (w.title.seconds > 0)
                printRates(w.title, "in the title (it makes no frames: its picture changes through the palette)", p.rendererName);
        }
        w.printRates = false;
    }
    if (w.window) {
        SDL_DestroyWindow(w.window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    w.window = nullptr;
}

Pc& windowMachine() { return shown(); }

void windowGoLive() {
    WindowState& w = win();
    w.title = w.scenes = {};
    w.showing = WindowState::Showing::neither;
    w.sceneSeen = false;
    render();
}

uint64_t windowShownCount() { return win().presenter.shown.load(); }

bool windowIsOpen() { return win().window != nullptr; }
const std::string& windowProblem() { return win().problem; }

void windowFramePresented() {
    WindowState& w = win();
    if (w.printRates) {
        trackPart(w);
        if (WindowState::Part* part = partOf(w, w.showing)) ++part->made;
    }
    pumpEvents();
    render();
}

void windowPoll(bool idle) {
    WindowState& w = win();
    if (w.printRates) trackPart(w);
    pumpEvents();
    if (w.shownChanges != shown().screenChanges && machineTime(shown()) >= w.lastRefresh + 1.0 / refreshRate()) render();
    if (idle) {
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, 1)) handleEvent(e);
    }
}

void windowSleepUntil(double machineSeconds) {
    for (;;) {
        pumpEvents();
        double remaining = machineSeconds - machineTime(shown());
        if (remaining <= 0) return;
        std::this_thread::sleep_for(std::chrono::duration<double>(std::min(remaining, 0.004)));
    }
}

void setKeyHook(KeyHook hook) { win().keyHook = hook; }
void setOverlayHook(OverlayHook hook) { win().overlayHook = hook; }
