// Where the running program's executable lies, for finding the data installed beside it.
#pragma once
#include <string>

// The absolute folder of the running executable (from /proc/self/exe), or an empty string
// where the system does not say.
std::string executableFolder();
