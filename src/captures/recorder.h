// Recording a headless run to a video file with its sound, through the ffmpeg program.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "machine/host.h"

struct Pc;

// What can be checked before the show starts: a file ending ffmpeg is given a format for (.mp4,
// .mkv), an existing folder for the file, a size of 4:3 or 16:9 and ffmpeg on the PATH. Returns the fault
// as a message naming the file or the program, or an empty string when recording can start.
std::string recordingProblem(const PlatformOptions& options);
// Video sizes --record-size takes: 4:3 with a width divisible by 4 and an even height, or 16:9 with an even height
// (the 4:3 picture then sits in the middle, 4/3 of the height wide, with even black margins).
bool recordSizeAllowed(int width, int height);

// Starts ffmpeg with two pipes (frames on its standard input, sound on a second descriptor) and
// hooks the virtual clock: from then on every tick sends one frame of the monitor's picture and
// the tick's sound. On failure prints why and presses Escape so that the show ends at once.
void startRecording(Pc& pc, const PlatformOptions& options);
// The run's length as the module gives it (seconds, 0 when unknown; see musicShowCourse), for the
// progress line; when the show never ends (`ends` false) and no --stop-after is given, the
// recording stops at that length plus a margin, and says so. Does nothing when not recording.
void setRecordingLength(double seconds, bool ends);
// The run starts at this tick of the show (--from): the recording's first picture is that tick's.
void recordingStartsAt(uint64_t tick);
// Sends what is left, closes the pipes and waits for ffmpeg a bounded time (then stops it). Does nothing when not recording.
void finishRecording();
// True when a recording was asked for and could not be made completely.
bool recordingFailed();
// Before other text reaches the terminal: ends the progress line there.
void endProgressLine();

// The progress line's estimate of the seconds left: the frames still to make at the rate of
// about the last five seconds (the whole run's rate before there is one); -1 when no frame
// was made. `rate` keeps the recent (wall seconds, frames) points between calls.
struct RecentRate {
    std::vector<std::pair<double, int64_t>> points;
};
double secondsLeft(RecentRate& rate, double wallSeconds, int64_t frames, int64_t totalFrames);

// The full path of an executable program found on the PATH, or an empty string.
std::string findProgram(const std::string& name);
