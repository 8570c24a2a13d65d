// The program's icon for the desktop: the show's "70" lettering, as PNG files of the hicolor theme.
#pragma once
#include <string>

// The sizes (pixels) of the icons written.
inline constexpr int iconSizes[] = {48, 128, 256};

// Writes DIR/<size>x<size>/apps/seventy.png for every size of iconSizes (DIR is a hicolor
// theme folder). Throws std::runtime_error naming the file on failure.
void writeIcons(const std::string& dir);
