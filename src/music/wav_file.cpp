// The WAV file of a headless run's sound: 48000 Hz 16-bit stereo, its sizes kept true on every exit.
#include "music/wav_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/file_write.h"
#include "machine/host.h"

namespace {

constexpr uint32_t wavRate = 48000;
constexpr size_t headerBytes = 44;

void putLe(uint8_t* out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The header for the sound written so far, written over the file's first 44 bytes (which needs no
// new block on the disk, so it succeeds on a full one too).
bool writeHeader(const WavRecording& wav) {
    uint8_t h[headerBytes];
    const auto data = static_cast<uint32_t>(wav.dataBytes);
    std::memcpy(h, "RIFF", 4);
    putLe(h + 4, 36 + data, 4);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    putLe(h + 16, 16, 4);
    putLe(h + 20, 1, 2);  // PCM
    putLe(h + 22, 2, 2);  // stereo
    putLe(h + 24, wavRate, 4);
    putLe(h + 28, wavRate * 4, 4);
    putLe(h + 32, 4, 2);   // bytes per frame
    putLe(h + 34, 16, 2);  // bits per sample
    std::memcpy(h + 36, "data", 4);
    putLe(h + 40, data, 4);
    return pwrite(wav.fd, h, headerBytes, 0) == static_cast<ssize_t>(headerBytes);
}

// Ends the file after a fault: the header made true for what is there, the file closed, the run
// failed.
void endWav(WavRecording& wav, const std::string& why) {
    std::fprintf(stderr, "seventy: %s: cannot write the audio recording: %s\n", wav.path.c_str(), why.c_str());
    if (wav.fd >= 0) {
        // A partly written tick is cut off where the file system lets it (bytes past the data
        // chunk are ignored by readers in any case).
        if (ftruncate(wav.fd, static_cast<off_t>(headerBytes + wav.dataBytes)) != 0) errno = 0;
        if (!writeHeader(wav))
            std::fprintf(stderr, "seventy: %s: its header could not be rewritten either\n", wav.path.c_str());
        close(wav.fd);
    }
    wav.fd = -1;
    markOutputFailed(wav.pc);
}

}  // namespace

bool openWav(WavRecording& wav, const std::string& path) {
    wav.path = path;
    wav.dataBytes = 0;
    std::string fault;
    wav.fd = openOutputFile(path, true, fault);
    if (wav.fd < 0) {
        endWav(wav, fault);
        return false;
    }
    if (!writeHeader(wav)) {
        endWav(wav, std::strerror(errno));
        return false;
    }
    if (lseek(wav.fd, static_cast<off_t>(headerBytes), SEEK_SET) < 0) {
        endWav(wav, std::strerror(errno));
        return false;
    }
    return true;
}

void appendWav(WavRecording& wav, const std::vector<int16_t>& samples) {
    if (wav.fd < 0) return;
    const uint64_t bytes = samples.size() * 2;
    if (wav.dataBytes + bytes > wav.largestDataBytes) {
        char why[160];
        const double seconds = static_cast<double>(wav.dataBytes) / (wavRate * 4);
        std::snprintf(why, sizeof why, "a WAV file holds at most %llu bytes of sound, which end at %.3f s; shorten the run with --stop-after",
                      static_cast<unsigned long long>(wav.largestDataBytes), seconds);
        endWav(wav, why);
        return;
    }
    std::vector<uint8_t> le(bytes);
    for (size_t i = 0; i < samples.size(); ++i) putLe(le.data() + 2 * i, static_cast<uint16_t>(samples[i]), 2);
    if (!writeAll(wav.fd, le.data(), le.size())) {
        endWav(wav, std::strerror(errno));
        return;
    }
    wav.dataBytes += bytes;
}

void closeWav(WavRecording& wav) {
    if (wav.fd < 0) return;
    if (!writeHeader(wav)) {
        endWav(wav, std::strerror(errno));
        return;
    }
    const int closed = close(wav.fd);
    wav.fd = -1;
    if (closed != 0) {
        std::fprintf(stderr, "seventy: %s: cannot write the audio recording: %s\n", wav.path.c_str(), std::strerror(errno));
        markOutputFailed(wav.pc);
    }
}
