// The files a run is asked to write besides a video: their folders checked before the show, and
// a failed write made the run's failure.
#pragma once
#include <string>

#include "hosts/platform.h"

struct Pc;

// What can be checked before the show starts for --record-audio (headless) and the snapshots: the
// file is not a folder, its folder exists and may be written. The fault as a message naming the
// option and the file, or an empty string.
std::string outputsProblem(const PlatformOptions& options);

// A requested output could not be written completely (its writer has named the file and the
// fault): the show ends at its next Escape test and the run ends with status 1.
void markOutputFailed(Pc& pc);
bool outputFailed();
