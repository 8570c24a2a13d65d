// The WAV file of a headless run's sound: 48000 Hz 16-bit stereo, its sizes kept true on every exit.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Pc;

// The most sound a WAV file's 32-bit sizes describe: the RIFF size (data + 36) stays below 4 GiB,
// in whole stereo frames (about 6 h 12 min at 48000 Hz).
constexpr uint64_t wavLargestDataBytes = (0xFFFFFFFFull - 36) & ~uint64_t{3};

struct WavRecording {
    int fd = -1;
    std::string path;
    uint64_t dataBytes = 0;  // sound bytes written after the 44-byte header
    uint64_t largestDataBytes = wavLargestDataBytes;
    Pc* pc = nullptr;  // the machine whose run a failed write ends
};

// Opens (and locks) the file and writes its header. False when it cannot: the fault is then
// printed with the file's name and the run marked as failed, as for every fault below.
bool openWav(WavRecording& wav, const std::string& path);
// Appends interleaved samples. A write that fails (a full disk) or would carry the sound past
// `largestDataBytes` ends the file there: its header is rewritten in place for what it holds,
// so what was written stays readable, and the run is marked as failed.
void appendWav(WavRecording& wav, const std::vector<int16_t>& samples);
// Writes the final sizes into the header and closes the file.
void closeWav(WavRecording& wav);
