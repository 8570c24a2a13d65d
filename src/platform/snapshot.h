// Pictures of the emulated monitor written as PNG files.
#pragma once
#include <string>

// Writes the screen as the monitor shows it now (native size, no stretching) to a PNG file.
// On failure prints a message naming the file to stderr and returns false.
bool writeScreenPng(const std::string& path);
// The file name of the snapshot at `seconds`: "<prefix>-012.50.png".
std::string snapshotFileName(const std::string& prefix, double seconds);
