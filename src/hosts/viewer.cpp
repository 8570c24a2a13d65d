// The viewer in the window: F12 screenshots, P pause, M mute, O overlay, --press and --gentle.
#include "hosts/viewer.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "captures/snapshot.h"
#include "hosts/window.h"
#include "looks/gentle.h"
#include "looks/looks.h"
#include "machine/display.h"
#include "machine/picture.h"
#include "music/music.h"
#include "study/study.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int volumeStep = 10;  // Up and Down: percent a press

struct TimedPress {
    SDL_Keycode key;
    double seconds;  // wall-clock seconds since the viewer started
    bool down;       // the press, or its release a moment later
};
// How long a --press key is held: the show samples its keyboard port once per frame, so a
// release within the same frame would hide the press.
constexpr double pressHoldSeconds = 0.1;

struct Viewer {
    PlatformOptions options;
    bool overlay = false, paused = false, muted = false;
    MusicStatus status{0, 0, 0, -1, 0};
    const char* scene = "";
    GentleSoftener softener;
    double lastShown = -1;  // machine time of the last picture shown
    Clock::time_point started = Clock::now();
    Clock::time_point rateStart = Clock::now();
    uint64_t rateFrames = 0;  // presented frames at rateStart
    uint64_t rateShown = 0;   // frames the presenter showed, at rateStart
    double framesPerSecond = 0, shownPerSecond = 0;
    std::vector<TimedPress> presses;  // in time order
    size_t nextPress = 0;
    // The sharp filter's enlarged picture (a render target of the window's renderer).
    SDL_Renderer* targetOwner = nullptr;
    SDL_Texture* target = nullptr;
    int targetWidth = 0, targetHeight = 0;
    // The look (V switches it; the presenter reads it) and the size of the picture on screen.
    std::atomic<int> look{0};
    std::atomic<int> seenWidth{0}, seenHeight{0};
    int volume = 100;
    LookCache screenshotLook;  // the main thread's (F12)
    // The presenter's: the picture drawn with its look, and its texture.
    LookCache presenterLook;
    ScreenImage seen;
    SDL_Texture* seenTexture = nullptr;
    int seenTextureWidth = 0, seenTextureHeight = 0;
};

Viewer& viewer() {
    static Viewer v;
    return v;
}

void setPaused(bool paused) {
    Viewer& v = viewer();
    if (v.paused == paused) return;
    v.paused = paused;
    setMachinePaused(windowMachine(), paused);
    musicSetPaused(windowMachine(), paused);
}

void takeScreenshot() {
    std::string dir = viewer().options.screenshotDir;
    if (dir.empty()) {
        // The pictures folder's "seventy" folder, made at the first screenshot; the current
        // folder when it cannot be made.
        namespace fs = std::filesystem;
        const char* home = std::getenv("HOME");
        const char* config = std::getenv("XDG_CONFIG_HOME");
        fs::path userDirs = config && *config ? fs::path(config) / "user-dirs.dirs"
                            : home && *home   ? fs::path(home) / ".config" / "user-dirs.dirs"
                                              : fs::path();
        const char* pictures = std::getenv("XDG_PICTURES_DIR");
        dir = picturesFolder(pictures ? pictures : "", userDirs, home ? home : "");
        std::error_code error;
        if (dir.empty() || (fs::create_directories(dir, error), !fs::is_directory(dir, error))) {
            std::fprintf(stderr, "seventy: cannot make the screenshot folder %s; writing to the current folder\n",
                         dir.empty() ? "(no home folder)" : dir.c_str());
            dir = ".";
        }
        viewer().options.screenshotDir = dir;
    }
    // One picture of the screen for both kinds: the raw one, and the picture as the window shows
    // it (its size, aspect and look; the overlay and --gentle left out).
    Viewer& v = viewer();
    const ScreenshotKind kind = v.options.screenshot;
    const std::string name = nextScreenshotName(dir);
    ScreenImage raw;
    captureScreen(windowMachine(), raw);
    if (kind != ScreenshotKind::seen && writePicturePng(name, raw)) std::fprintf(stderr, "seventy: screenshot %s\n", name.c_str());
    if (kind == ScreenshotKind::raw) return;
    int width = v.seenWidth.load(), height = v.seenHeight.load();
    if (width <= 0 || height <= 0) {
        const PictureRect place = pictureRect(960, 720, raw.width, raw.height, v.options.squarePixels, 0);
        width = place.width;
        height = place.height;
    }
    ScreenImage seen;
    drawLook(raw, static_cast<Look>(v.look.load()), width, height, seen, v.screenshotLook);
    const std::string seenName = seenScreenshotName(name);
    if (writePicturePng(seenName, seen)) std::fprintf(stderr, "seventy: screenshot %s\n", seenName.c_str());
}

void changeVolume(int step) {
    Viewer& v = viewer();
    v.volume = std::clamp(v.volume + step, 0, 100);
    musicSetVolume(windowMachine(), v.volume);
    std::fprintf(stderr, "seventy: volume %d%%\n", v.volume);
}

// Keys 0 to 6 (of the main keys or the keypad): the view's number, or -1.
int viewKey(int key) {
    if (key >= SDLK_0 && key <= SDLK_0 + viewCount) return key - SDLK_0;
    if (key == SDLK_KP_0) return 0;
    if (key >= SDLK_KP_1 && key < SDLK_KP_1 + viewCount) return key - SDLK_KP_1 + 1;
    return -1;
}

bool onKey(int key, bool pressed, bool repeat) {
    Viewer& v = viewer();
    const int view = viewKey(key);
    if (view >= 0 || key == SDLK_h || key == SDLK_F1) {
        if (!pressed || repeat) return true;
        if (view == 0) setWindowViews(0);
        else if (view > 0) setWindowViews(windowViews() ^ viewBit(static_cast<View>(view)));
        else setKeyHelpShown(!keyHelpShown());
        return true;
    }
    const bool ours = key == SDLK_F12 || key == SDLK_p || key == SDLK_o || key == SDLK_m || key == SDLK_v ||
                      key == SDLK_UP || key == SDLK_DOWN;
    if (!ours) {
        // Escape during a pause resumes, so that the show reaches its Escape test and ends.
        if (key == SDLK_ESCAPE && pressed) setPaused(false);
        return false;
    }
    // Every press acts, however short; the auto-repeat of a key held down changes nothing (but
    // the volume's steps).
    if (pressed && (key == SDLK_UP || key == SDLK_DOWN)) {
        changeVolume(key == SDLK_UP ? volumeStep : -volumeStep);
        return true;
    }
    if (!pressed || repeat) return true;
    switch (key) {
    case SDLK_F12: takeScreenshot(); break;
    case SDLK_p: setPaused(!v.paused); break;
    case SDLK_o: v.overlay = !v.overlay; break;
    case SDLK_m:
        v.muted = !v.muted;
        musicSetMuted(windowMachine(), v.muted);
        break;
    case SDLK_v: {
        const Look look = nextLook(static_cast<Look>(v.look.load()));
        v.look = static_cast<int>(look);
        std::fprintf(stderr, "seventy: look %s\n", lookName(look));
        break;
    }
    default: break;
    }
    return true;
}

// Each picture the window shows: softened (--gentle), then the overlay drawn over it. The
// show's frames and the screenshots never see either.
void onShow(ScreenImage& image) {
    Viewer& v = viewer();
    const double now = machineTime(windowMachine());
    if (v.options.gentle) softenGently(v.softener, image, v.lastShown < 0 ? 0 : now - v.lastShown);
    v.lastShown = now;
    addWindowViews(windowMachine(), image);  // the x-ray views and the key help, when on

    const Clock::time_point wall = Clock::now();
    const double span = std::chrono::duration<double>(wall - v.rateStart).count();
    if (v.paused) {
        v.rateStart = wall;  // the rate of the frames before the pause stays on show
    } else if (span >= 0.5) {
        const uint64_t frames = windowMachine().display.presentCount, shown = windowShownCount();
        v.framesPerSecond = static_cast<double>(frames - v.rateFrames) / span;
        v.shownPerSecond = static_cast<double>(shown - v.rateShown) / span;
        v.rateFrames = frames;
        v.rateShown = shown;
        v.rateStart = wall;
    }
    if (!v.overlay && !v.paused) return;
    std::vector<std::string> lines =
        v.overlay ? overlayText(v.status, loadTickCounter(windowMachine()), v.scene, v.framesPerSecond, v.shownPerSecond, v.paused, v.muted) : std::vector<std::string>{"paused"};
    drawTextBox(image, lines, std::max(1, image.width / 320));
}

// The sharp filter: whole-pixel enlargement (nearest) to the next whole multiple on each axis,
// then a smooth reduction to the place on screen. False when render targets are not available.
bool drawSharp(SDL_Renderer* renderer, SDL_Texture* picture, int imageWidth, int imageHeight, const SDL_Rect& dest) {
    Viewer& v = viewer();
    const int kx = (dest.w + imageWidth - 1) / imageWidth, ky = (dest.h + imageHeight - 1) / imageHeight;
    const int tw = imageWidth * kx, th = imageHeight * ky;
    if (v.targetOwner != renderer) v.target = nullptr;  // a new renderer: the old one took its textures
    if (!v.target || v.targetWidth != tw || v.targetHeight != th) {
        if (v.target && v.targetOwner == renderer) SDL_DestroyTexture(v.target);
        v.target = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, tw, th);
        v.targetOwner = renderer;
        v.targetWidth = tw;
        v.targetHeight = th;
        if (!v.target) return false;
    }
    SDL_SetTextureScaleMode(picture, SDL_ScaleModeNearest);
    if (SDL_SetRenderTarget(renderer, v.target) != 0) return false;
    SDL_RenderCopy(renderer, picture, nullptr, nullptr);
    SDL_SetRenderTarget(renderer, nullptr);
    SDL_SetTextureScaleMode(v.target, SDL_ScaleModeLinear);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, v.target, nullptr, &dest);
    return true;
}

}  // namespace

bool viewerDrawSeen(SDL_Renderer* renderer, const ScreenImage& picture, const PlatformOptions& options) {
    Viewer& v = viewer();
    const auto look = static_cast<Look>(v.look.load());
    if (look == Look::sharp || picture.width <= 0 || picture.height <= 0) return false;
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer, &outW, &outH);
    const PictureRect place = pictureRect(outW, outH, picture.width, picture.height, options.squarePixels, options.scale);
    if (place.width <= 0 || place.height <= 0) return false;
    v.seenWidth = place.width;
    v.seenHeight = place.height;
    if (v.targetOwner != renderer) v.seenTexture = nullptr;  // a new renderer: the old one took its textures
    if (!v.seenTexture || v.seenTextureWidth != place.width || v.seenTextureHeight != place.height) {
        if (v.seenTexture) SDL_DestroyTexture(v.seenTexture);
        v.seenTexture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, place.width, place.height);
        v.seenTextureWidth = place.width;
        v.seenTextureHeight = place.height;
        if (v.targetOwner != renderer) {
            v.target = nullptr;
            v.targetOwner = renderer;
        }
        if (!v.seenTexture) return false;
    }
    drawLook(picture, look, place.width, place.height, v.seen, v.presenterLook);
    SDL_UpdateTexture(v.seenTexture, nullptr, v.seen.rgb.data(), place.width * 3);
    SDL_SetTextureScaleMode(v.seenTexture, SDL_ScaleModeNearest);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    const SDL_Rect dest{place.x, place.y, place.width, place.height};
    SDL_RenderCopy(renderer, v.seenTexture, nullptr, &dest);
    return true;
}

void viewerDrawPicture(SDL_Renderer* renderer, SDL_Texture* picture, int imageWidth, int imageHeight,
                       const PlatformOptions& options) {
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer, &outW, &outH);
    const PictureRect place = pictureRect(outW, outH, imageWidth, imageHeight, options.squarePixels, options.scale);
    const SDL_Rect dest{place.x, place.y, place.width, place.height};
    viewer().seenWidth = place.width;
    viewer().seenHeight = place.height;
    if (imageWidth <= 0 || imageHeight <= 0 || dest.w <= 0 || dest.h <= 0) {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        return;
    }
    const bool whole = dest.w % imageWidth == 0 && dest.h % imageHeight == 0;
    const bool smaller = dest.w < imageWidth || dest.h < imageHeight;
    if (options.filter == PictureFilter::sharp && !whole && !smaller && drawSharp(renderer, picture, imageWidth, imageHeight, dest))
        return;
    // Nearest for whole multiples and --filter=nearest; smooth when linear or shown smaller.
    const bool pixels = options.filter == PictureFilter::nearest || (options.filter == PictureFilter::sharp && !smaller);
    SDL_SetTextureScaleMode(picture, pixels ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, picture, nullptr, &dest);
}

void viewerForgetRenderer(SDL_Renderer* renderer) {
    Viewer& v = viewer();
    if (v.targetOwner != renderer) return;
    if (v.target) SDL_DestroyTexture(v.target);
    if (v.seenTexture) SDL_DestroyTexture(v.seenTexture);
    v.target = v.seenTexture = nullptr;
    v.targetOwner = nullptr;
}

void startViewer(Pc& pc, const PlatformOptions& options) {
    Viewer& v = viewer();
    v.options = options;
    v.overlay = v.paused = v.muted = false;
    v.softener = GentleSoftener{};
    v.lastShown = -1;
    v.started = v.rateStart = Clock::now();
    v.rateFrames = windowMachine().display.presentCount;
    v.rateShown = windowShownCount();
    v.presses.clear();
    for (const auto& [name, seconds] : options.presses) {
        const SDL_Keycode key = SDL_GetKeyFromName(name.c_str());
        v.presses.push_back({key, seconds, true});
        v.presses.push_back({key, seconds + pressHoldSeconds, false});
    }
    std::stable_sort(v.presses.begin(), v.presses.end(),
                     [](const TimedPress& a, const TimedPress& b) { return a.seconds < b.seconds; });
    v.nextPress = 0;
    v.look = static_cast<int>(options.look);
    v.seenWidth = v.seenHeight = 0;
    v.volume = options.volume;
    musicSetVolume(pc, v.volume);
    setKeyHook(onKey);
    setOverlayHook(onShow);
    musicSetAvOffset(pc, options.avOffsetMs);
}

void viewerGoLive(double showSeconds) {
    Viewer& v = viewer();
    // The --press times are the show's own: those before the start are gone.
    v.started = v.rateStart = Clock::now() - std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(showSeconds));
    while (v.nextPress < v.presses.size() && v.presses[v.nextPress].seconds < showSeconds) ++v.nextPress;
    v.rateFrames = windowMachine().display.presentCount;
    v.rateShown = windowShownCount();
}

bool isViewerKeyName(const std::string& name) { return SDL_GetKeyFromName(name.c_str()) != SDLK_UNKNOWN; }

void viewerPoll() {
    Viewer& v = viewer();
    const double now = std::chrono::duration<double>(Clock::now() - v.started).count();
    while (v.nextPress < v.presses.size() && v.presses[v.nextPress].seconds <= now) {
        const TimedPress& press = v.presses[v.nextPress++];
        SDL_Event e{};
        e.type = press.down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = press.down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = press.key;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(press.key);
        SDL_PushEvent(&e);
    }
}

void viewerPointerMoved(int x, int y, int windowWidth, int windowHeight) {
    const Viewer& v = viewer();
    // The screen's shape (it matters with square pixels only).
    const Pc& pc = windowMachine();
    const DisplayState& d = pc.display;
    const bool text = d.mode == VideoMode::text, vga = d.mode == VideoMode::mode13h;
    const int width = text ? textScreenWidth : vga ? 320 : d.width, height = text ? textScreenHeight : vga ? 200 : d.height;
    const PictureRect place = pictureRect(windowWidth, windowHeight, width, height, v.options.squarePixels, v.options.scale);
    if (place.width <= 0 || place.height <= 0) return setStudyPointerAt(pc, -1, -1);
    setStudyPointerAt(pc, static_cast<double>(x - place.x) / place.width, static_cast<double>(y - place.y) / place.height);
}

bool viewerPaused() { return viewer().paused; }
bool viewerMuted() { return viewer().muted; }
void endViewerPause() { setPaused(false); }

void viewerNoteStatus(const MusicStatus& status) { viewer().status = status; }
void viewerNoteScene(const char* name) { viewer().scene = name; }
const char* viewerSceneName() { return viewer().scene; }
const MusicStatus& viewerLastStatus() { return viewer().status; }

std::vector<std::string> overlayText(const MusicStatus& status, uint32_t ticks, const char* scene, double framesPerSecond,
                                     double shownPerSecond, bool paused, bool muted) {
    char line[4][64];
    std::snprintf(line[0], sizeof line[0], "order %d  pattern %d  row %d", static_cast<int>(status.position),
                  static_cast<int>(status.pattern), static_cast<int>(status.row));
    std::snprintf(line[1], sizeof line[1], "sync %d  loops %d  tick %u", static_cast<int>(status.syncInfo),
                  static_cast<int>(status.songLoopCount), static_cast<unsigned>(ticks));
    std::snprintf(line[2], sizeof line[2], "made %.1f fps  shown %.1f fps", framesPerSecond, shownPerSecond);
    std::snprintf(line[3], sizeof line[3], "%s", scene);
    std::vector<std::string> lines = {line[0], line[1], line[2], line[3]};
    if (paused || muted) lines.push_back(paused && muted ? "paused  muted" : paused ? "paused" : "muted");
    return lines;
}

std::string picturesFolder(const std::string& xdgPicturesDir, const std::filesystem::path& userDirsFile,
                           const std::string& home) {
    std::string pictures = xdgPicturesDir;
    if (pictures.empty() && !userDirsFile.empty()) {
        // Lines such as XDG_PICTURES_DIR="$HOME/Pictures", as xdg-user-dirs writes them.
        std::ifstream in(userDirsFile);
        for (std::string line; std::getline(in, line);) {
            const std::string key = "XDG_PICTURES_DIR=\"";
            if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
            std::string value = line.substr(key.size(), line.size() - key.size() - 1);
            if (value.rfind("$HOME", 0) == 0) value = home.empty() ? "" : home + value.substr(5);
            if (!value.empty() && value[0] == '/') pictures = value;
        }
    }
    if (pictures.empty() && !home.empty()) pictures = home + "/Pictures";
    if (pictures.empty()) return "";
    return (std::filesystem::path(pictures) / "seventy").string();
}

std::string nextScreenshotName(const std::string& dir) {
    namespace fs = std::filesystem;
    for (int n = 1;; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "seventy-%04d.png", n);
        fs::path path = fs::path(dir.empty() ? "." : dir) / name;
        std::error_code error;
        if ((!fs::exists(path, error) && !fs::exists(seenScreenshotName(path.string()), error)) || n >= 99999)
            return path.string();
    }
}

std::string seenScreenshotName(const std::string& rawName) {
    const std::string ending = ".png";
    const bool png = rawName.size() >= ending.size() && rawName.compare(rawName.size() - ending.size(), ending.size(), ending) == 0;
    return (png ? rawName.substr(0, rawName.size() - ending.size()) : rawName) + "-seen.png";
}

Look viewerLook() { return static_cast<Look>(viewer().look.load()); }
