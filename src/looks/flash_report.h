// --flash-report: every frame of the headless run measured for flashes, the failing seconds told.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "hosts/platform.h"

// Hooks the virtual clock: each tick's picture (softened as the window would show it with
// --gentle) is measured. With a file name, opens that CSV file (a fault ends the run).
void startFlashReport(Pc& pc, const PlatformOptions& options);
// Prints the seconds that fail, or that none does, and finishes the CSV file. Does nothing when
// no report runs.
void finishFlashReport();
// Some second failed the check, or the CSV file could not be written.
bool flashReportFailed();
// "3-5, 40, 100-104": whole seconds in order, runs of neighbours joined.
std::string secondsText(const std::vector<int64_t>& seconds);
