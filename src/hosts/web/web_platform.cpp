// The web page's platform: frames hashed and drawn on the page's picture canvas (the snapshots
// of ?at=T), the title picture before the show, the Web Audio latency, yielding, and the parts
// of the native platform a browser has no use for (ffmpeg recording, the terminal set-up screen).
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/pixels.h"
#include "base/sha256.h"
#include "captures/recorder.h"
#include "captures/snapshot.h"
#include "driver/options.h"
#include "captures/recorder.h"
#include "captures/snapshot.h"
#include "hosts/platform.h"
#include "hosts/viewer.h"
#include "hosts/web/web.h"
#include "hosts/window.h"
#include "looks/looks.h"
#include "machine/display.h"
#include "music/setup_screen.h"
#include "settings/settings.h"
#include "study/study.h"

namespace {

// clang-format off
// Draws 8-bit RGB pixels on the page's picture canvas (CSS gives it 4:3). Sharp: the picture is
// enlarged by whole pixels to at least the shown size, and the browser fits that smoothly;
// otherwise the canvas holds exactly the pixels.
EM_JS(void, drawOnPage, (const uint8_t* rgb, int width, int height, int sharp), {
    var canvas = document.getElementById('picture');
    if (!canvas) return;
    var draw = Module['seventyDraw'] || (Module['seventyDraw'] = {source: document.createElement('canvas')});
    var source = draw.source;
    var context = source.getContext('2d');
    if (source.width != width || source.height != height || !draw.image) {
        source.width = width;
        source.height = height;
        draw.image = context.createImageData(width, height);
        draw.image.data.fill(255);
    }
    var out = draw.image.data, heap = HEAPU8;
    for (var i = 0, j = rgb, n = 4 * width * height; i < n; i += 4, j += 3) {
        out[i] = heap[j];
        out[i + 1] = heap[j + 1];
        out[i + 2] = heap[j + 2];
    }
    context.putImageData(draw.image, 0, 0);
    var ratio = window.devicePixelRatio || 1;
    var kx = sharp ? Math.max(1, Math.ceil(canvas.clientWidth * ratio / width)) : 1;
    var ky = sharp ? Math.max(1, Math.ceil(canvas.clientHeight * ratio / height)) : 1;
    if (canvas.width != width * kx || canvas.height != height * ky) {
        canvas.width = width * kx;
        canvas.height = height * ky;
    }
    var shown = canvas.getContext('2d');
    shown.imageSmoothingEnabled = false;
    shown.drawImage(source, 0, 0, canvas.width, canvas.height);
});

// Hands the page a snapshot's file name and the SHA-256 of its picture.
EM_JS(void, noteFrame, (const char* name, const char* hex), {
    if (Module['seventyFrame']) Module['seventyFrame'](UTF8ToString(name), UTF8ToString(hex));
});

// The picture canvas's size on the screen in device pixels (its CSS size times the ratio).
EM_JS(int, shownPictureWidth, (), {
    var canvas = document.getElementById('picture');
    return canvas ? Math.round(canvas.clientWidth * (window.devicePixelRatio || 1)) : 0;
});
EM_JS(int, shownPictureHeight, (), {
    var canvas = document.getElementById('picture');
    return canvas ? Math.round(canvas.clientHeight * (window.devicePixelRatio || 1)) : 0;
});

// Hands the page the SHA-256 of a snapshot's picture as seen (its size and look).
EM_JS(void, noteSeenFrame, (const char* name, int width, int height, const char* hex), {
    if (Module['seventySeen']) Module['seventySeen'](UTF8ToString(name), width, height, UTF8ToString(hex));
});

EM_JS(void, toggleFullScreen, (), {
    if (Module['seventyFullScreen']) Module['seventyFullScreen']();
});

// A turn for the browser with no timer's delay: a message to ourselves comes back after the
// events, drawing and sound already due.
EM_ASYNC_JS(void, yieldAtOnce, (), {
    await new Promise(function(resume) {
        var channel = Module['seventyChannel'] || (Module['seventyChannel'] = new MessageChannel());
        channel.port1.onmessage = function() { resume(); };
        channel.port2.postMessage(0);
    });
});

EM_JS(void, noteShowEnded, (int status), {
    if (Module['seventyEnded']) Module['seventyEnded'](status);
});

EM_JS(double, audioContextLatency, (), {
    var c = Module['SDL2'] && Module['SDL2'].audioContext;
    if (!c) return 0;
    return (c.baseLatency || 0) + (c.outputLatency || 0);
});
// clang-format on

}  // namespace

void webYield(int milliseconds) {
    if (milliseconds <= 0) {
        yieldAtOnce();
    } else {
        emscripten_sleep(static_cast<unsigned>(milliseconds));
    }
}
double webAudioOutputLatency() { return audioContextLatency(); }
void webShowEnded(int status) { noteShowEnded(status); }
namespace {

// The picture with a look other than sharp, drawn at the canvas's size on the screen; false for
// sharp (then the canvas enlarges the picture itself).
bool drawSeen(const ScreenImage& image, Look look, ScreenImage& seen) {
    static LookCache cache;
    const int width = shownPictureWidth(), height = shownPictureHeight();
    if (look == Look::sharp || width <= 0 || height <= 0) return false;
    drawLook(image, look, width, height, seen, cache);
    return true;
}

}  // namespace

void webShowPicture(const ScreenImage& image) {
    static ScreenImage seen;
    if (drawSeen(image, viewerLook(), seen)) {
        drawOnPage(seen.rgb.data(), seen.width, seen.height, 0);
        return;
    }
    drawOnPage(image.rgb.data(), image.width, image.height, 1);
}
void webToggleFullScreen() { toggleFullScreen(); }

// A snapshot on the page: the picture is drawn on the canvas and the SHA-256 of its RGB bytes
// (rows top to bottom, as a PNG of the same screen holds them) goes to the page.
bool writeScreenPng(const Pc& pc, const std::string& path) {
    ScreenImage image;
    captureScreen(pc, image);
    addOutputViews(pc, image, snapshotViewWidth);
    const std::string hex = sha256Hex(image.rgb);
    drawOnPage(image.rgb.data(), image.width, image.height, 0);
    // With ?look: the picture as seen too, drawn on the canvas, and its hash.
    ScreenImage seen;
    if (drawSeen(image, platformOptions(pc).look, seen)) {
        drawOnPage(seen.rgb.data(), seen.width, seen.height, 0);
        noteSeenFrame(path.c_str(), seen.width, seen.height, sha256Hex(seen.rgb).c_str());
    }
    noteFrame(path.c_str(), hex.c_str());
    return true;
}

bool writePicturePng(const std::string&, const ScreenImage&) { return true; }

// No ffmpeg in a browser: the page never asks for a recording.
std::string recordingProblem(const PlatformOptions&) { return "recording is not available in the browser"; }
void startRecording(Pc&, const PlatformOptions&) {}
void setRecordingLength(double, bool) {}
void recordingStartsAt(uint64_t) {}
void finishRecording() {}
bool recordingFailed() { return false; }
void endProgressLine() {}
std::string findProgram(const std::string&) { return ""; }

// No settings file on the page: its URL parameters stand for the options.
std::string settingsPath(const std::string&, const std::string&) { return ""; }
Settings readSettingsFile(const std::string& path) {
    Settings none;
    none.fileName = path;
    return none;
}
bool saveSoundChoice(const std::string&, const SoundChoice&, std::string& error) {
    error = "the page keeps no settings file";
    return false;
}

// No terminal for the set-up screen: the default device, as when none can be shown.
int runSoundSetupScreen(const std::vector<std::string>&, SoundSetup&) { return -1; }

// The page's picture before the show: the title picture (a 6-bit palette and 640x480 indices)
// drawn on the picture canvas, as the monitor shows it. Returns false when the file is short.
extern "C" EMSCRIPTEN_KEEPALIVE int seventyDrawTitle() {
    constexpr int width = 640, height = 480;
    std::ifstream in("dati/head.raw", std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (file.size() < static_cast<size_t>(paletteBytes + width * height)) return 0;
    std::vector<uint8_t> rgb(static_cast<size_t>(width * height * 3));
    for (size_t i = 0; i < static_cast<size_t>(width * height); ++i) {
        const uint8_t* colour = file.data() + 3 * file[paletteBytes + i];
        for (size_t c = 0; c < 3; ++c) rgb[3 * i + c] = static_cast<uint8_t>((colour[c] & 63u) * 255u / 63u);
    }
    drawOnPage(rgb.data(), width, height, 1);
    return 1;
}

// The page's picture before an 8-bit show: the text screen with `text` on it, as -m shows the title.
void webDrawTextScreen(const char* text) {
    TextScreen screen;
    clearTextScreen(screen);
    writeTextScreen(screen, text);
    ScreenImage image;
    drawTextScreen(screen.cells.data(), textScreenFont().glyphs.data(), image);
    drawOnPage(image.rgb.data(), image.width, image.height, 1);
}

// The page's parameters, turned into arguments (one a line), read by the program's own option
// parser: its message when they are wrong, else an empty string. The page says it at once.
extern "C" EMSCRIPTEN_KEEPALIVE const char* seventyArgumentsProblem(const char* lines) {
    static std::string problem;
    std::vector<std::string> arguments = {"seventy"};
    std::string text = lines ? lines : "";
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        arguments.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::vector<const char*> argv;
    for (const std::string& a : arguments) argv.push_back(a.c_str());
    problem = parseCommandLine(static_cast<int>(argv.size()), argv.data()).error;
    return problem.c_str();
}

// Frames the show has presented so far (the page measures its frame rate from it).
extern "C" EMSCRIPTEN_KEEPALIVE double seventyFramesMade() { return windowIsOpen() ? static_cast<double>(windowMachine().display.presentCount) : 0; }
// Pictures of the show (not the text screen) drawn on the canvas since the window opened.
extern "C" EMSCRIPTEN_KEEPALIVE double seventyFramesShown() {
    return windowIsOpen() ? static_cast<double>(webGraphicsFramesShown()) : 0;
}
