// The SDL window that shows the emulated monitor, its pacing and its keyboard.
#include "platform/window.h"

bool windowOpen(const PlatformOptions&) { return true; }
void windowClose() {}
bool windowIsOpen() { return false; }
void windowFramePresented() {}
void windowPoll(bool) {}
void windowSleepUntil(double) {}
void setKeyHook(KeyHook) {}
