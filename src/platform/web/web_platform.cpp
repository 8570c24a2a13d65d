// The web page's platform: frames hashed and drawn on the page's picture canvas (the snapshots
// of ?at=T), the title picture before the show, the Web Audio latency, yielding, and the parts
// of the native platform a browser has no use for (ffmpeg recording, the terminal set-up screen).
#include <emscripten.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/pixels.h"
#include "base/sha256.h"
#include "platform/display.h"
#include "platform/music_config.h"
#include "platform/recorder.h"
#include "platform/snapshot.h"
#include "platform/web/web.h"
#include "platform/window.h"

namespace {

// clang-format off
// Draws 8-bit RGB pixels on the page's picture canvas and hands the page the frame's name and hash.
EM_JS(void, showPictureOnPage, (const uint8_t* rgb, int width, int height, const char* name, const char* hex), {
    var canvas = document.getElementById('picture');
    if (!canvas) return;
    canvas.width = width;
    canvas.height = height;
    var context = canvas.getContext('2d');
    var image = context.createImageData(width, height);
    var out = image.data;
    for (var i = 0, j = 0; i < width * height; ++i, j += 3) {
        out[4 * i] = HEAPU8[rgb + j];
        out[4 * i + 1] = HEAPU8[rgb + j + 1];
        out[4 * i + 2] = HEAPU8[rgb + j + 2];
        out[4 * i + 3] = 255;
    }
    context.putImageData(image, 0, 0);
    if (name && Module['seventyFrame']) Module['seventyFrame'](UTF8ToString(name), UTF8ToString(hex));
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

void webYield(int milliseconds) { emscripten_sleep(static_cast<unsigned>(milliseconds < 0 ? 0 : milliseconds)); }
double webAudioOutputLatency() { return audioContextLatency(); }
void webShowEnded(int status) { noteShowEnded(status); }

// A snapshot on the page: the picture is drawn on the canvas and the SHA-256 of its RGB bytes
// (rows top to bottom, as a PNG of the same screen holds them) goes to the page.
bool writeScreenPng(const std::string& path) {
    ScreenImage image;
    captureScreen(image);
    const std::string hex = sha256Hex(image.rgb);
    showPictureOnPage(image.rgb.data(), image.width, image.height, path.c_str(), hex.c_str());
    return true;
}

std::string snapshotFileName(const std::string& prefix, double seconds) {
    char time[32];
    std::snprintf(time, sizeof time, "%06.2f", seconds);
    return prefix + "-" + time + ".png";
}

// No ffmpeg in a browser: the page never asks for a recording.
std::string recordingProblem(const PlatformOptions&) { return "recording is not available in the browser"; }
void startRecording(const PlatformOptions&) {}
void finishRecording() {}
bool recordingFailed() { return false; }
void endProgressLine() {}
std::string findProgram(const std::string&) { return ""; }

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
    showPictureOnPage(rgb.data(), width, height, nullptr, nullptr);
    return 1;
}

// Frames the show has presented so far (the page measures its frame rate from it).
extern "C" EMSCRIPTEN_KEEPALIVE double seventyFramesMade() { return static_cast<double>(displayState().presentCount); }
// Pictures of the show (not the text screen) drawn on the canvas since the window opened.
extern "C" EMSCRIPTEN_KEEPALIVE double seventyFramesShown() {
    return windowIsOpen() ? static_cast<double>(windowGraphicsFramesShown()) : 0;
}
