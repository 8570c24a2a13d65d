// The files a run is asked to write besides a video: their folders checked before the show, and
// a failed write made the run's failure.
#pragma once
#include <string>

#include "machine/host.h"

struct Pc;

// What can be checked before the show starts for --record-audio (headless) and the snapshots: the
// file is not a folder, its folder exists and may be written. The fault as a message naming the
// option and the file, or an empty string.
std::string outputsProblem(const PlatformOptions& options);

bool outputFailed();
