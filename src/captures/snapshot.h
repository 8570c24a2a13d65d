// Pictures of the emulated monitor written as PNG files.
#pragma once
#include <cstdint>
#include <string>

#include "machine/display.h"

// Writes the screen as the monitor shows it now (native size, no stretching) to a PNG file.
// On failure prints a message naming the file to stderr and returns false.
// With --view the views are drawn over it, enlarged to at least snapshotViewWidth pixels.
bool writeScreenPng(const Pc& pc, const std::string& path);
constexpr int snapshotViewWidth = 1280;
// Writes a picture (such as the screen as seen) to a PNG file, with the same reports.
bool writePicturePng(const std::string& path, const ScreenImage& image);
// The file name of the snapshot at a time in milliseconds: "<prefix>-012.50.png", with a third
// decimal when the time needs it ("<prefix>-012.505.png"), so that different times keep
// different names.
std::string snapshotFileName(const std::string& prefix, int64_t milliseconds);
