// The SDL window that shows the emulated monitor, its pacing and its keyboard.
#pragma once
#include <cstdint>
#include <string>

#include "machine/display.h"
#include "hosts/platform.h"

// Opens the window; false when no display can be shown (SDL chose its offscreen or dummy
// driver, or video could not start), and then no window is open.
bool windowOpen(Pc& pc, const PlatformOptions& options);
// The machine the open window shows.
Pc& windowMachine();
// The machine has run ahead to the moment the run starts at: the window shows it from here on
// and counts its frames from here.
void windowGoLive();
void windowClose();
bool windowIsOpen();
// Why the last windowOpen failed ("no video device: ..."), empty after a success.
const std::string& windowProblem();
// Pictures the presenter has put on the display since the window opened.
uint64_t windowShownCount();
// A frame was presented (and paced by the caller): hands it to the presenter.
void windowFramePresented();
// Handles pending events and shows palette or memory changes made without a presented frame.
// `idle`: nothing was presented since the last poll, so the poll may wait up to a millisecond.
void windowPoll(bool idle);
// Sleeps until the given machine time (seconds), handling events meanwhile.
void windowSleepUntil(double machineSeconds);

// Keys the viewer handles itself (screenshots, pause...): called for every key event before it
// reaches the emulated keyboard port; returning true keeps it from the port. `repeat`: the
// key's auto-repeat while held.
using KeyHook = bool (*)(int sdlKeycode, bool pressed, bool repeat);
void setKeyHook(KeyHook hook);
// Draws over the monitor's picture in the window only (snapshots and frames stay untouched).
using OverlayHook = void (*)(ScreenImage& image);
void setOverlayHook(OverlayHook hook);
