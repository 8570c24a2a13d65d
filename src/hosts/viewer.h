// The viewer around the show in the window: screenshots, pause, mute, overlay, timed key presses.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "hosts/platform.h"
#include "looks/looks.h"
#include "machine/display.h"
#include "music/music.h"

// Installs the viewer's key and overlay handling for a window run (the --press keys, --gentle).
void startViewer(Pc& pc, const PlatformOptions& options);
// The run starts at this moment of the show (seconds): the --press times count from the show's
// beginning, and the frame rates from now.
void viewerGoLive(double showSeconds);
// Whether a key name of --press is known ("P", "F12", "Escape", "Space"...).
bool isViewerKeyName(const std::string& name);

struct SDL_Renderer;
struct SDL_Texture;
// Draws the monitor's picture (a texture of imageWidth x imageHeight) on black into the whole
// output of the renderer, placed and filtered as the options ask (--aspect, --scale, --filter).
// Called by the presenter thread only, with its own copy of the options.
void viewerDrawPicture(SDL_Renderer* renderer, SDL_Texture* picture, int imageWidth, int imageHeight,
                       const PlatformOptions& options);

// Draws the picture with the viewer's look (when not sharp) made on the CPU at the size it is
// shown, copied to the screen pixel for pixel; false when the look is sharp (then
// viewerDrawPicture draws it). Called by the presenter thread only.
bool viewerDrawSeen(SDL_Renderer* renderer, const ScreenImage& picture, const PlatformOptions& options);
// The look the viewer draws now (--look, then V).
Look viewerLook();

// Before the renderer is destroyed: frees what viewerDrawPicture made with it.
void viewerForgetRenderer(SDL_Renderer* renderer);
// Called from the window's event pump: presses the --press keys that are due.
void viewerPoll();
// The pointer moved to (x, y) of a window of windowWidth x windowHeight (the same units): the
// views learn which pixel of the screen it is over.
void viewerPointerMoved(int x, int y, int windowWidth, int windowHeight);
// P: the music, the timer, the clock and the show wait while this is true.
bool viewerPaused();
// M: the sound is muted.
bool viewerMuted();
// Ends a pause without a key (the window was closed).
void endViewerPause();

// The show's last music status and its current scene, shown by the overlay.
void viewerNoteStatus(const MusicStatus& status);
void viewerNoteScene(const char* name);
const char* viewerSceneName();
const MusicStatus& viewerLastStatus();

// The overlay's lines for a status, a scene and the frame rates: frames the show made and
// frames the display showed, per second (the overlay draws them).
std::vector<std::string> overlayText(const MusicStatus& status, uint32_t ticks, const char* scene, double framesPerSecond,
                                     double shownPerSecond, bool paused, bool muted);

// The folder F12 writes to without --screenshot-dir: "<pictures>/seventy", where <pictures> is
// $XDG_PICTURES_DIR, else XDG_PICTURES_DIR of user-dirs.dirs, else ~/Pictures; empty without
// any of them.
std::string picturesFolder(const std::string& xdgPicturesDir, const std::filesystem::path& userDirsFile,
                           const std::string& home);
// The screenshot file F12 writes next: "<dir>/seventy-0001.png", the first number not yet taken
// by either kind of screenshot.
std::string nextScreenshotName(const std::string& dir);
// The name of the picture as seen beside a raw screenshot: "seventy-0001-seen.png".
std::string seenScreenshotName(const std::string& rawName);
