// Scream Tracker 3 module records and their serialisation into the bytes of an .s3m file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr int kS3mRows = 64;
constexpr uint8_t kNoNote = 255;
constexpr uint8_t kNoteCut = 254;
constexpr uint8_t kNoVolume = 255;
constexpr uint8_t kOrderEnd = 255;

// Command numbers: the letter's place in the alphabet.
constexpr uint8_t kCmdSetSpeed = 1;   // A
constexpr uint8_t kCmdSetTempo = 20;  // T
constexpr uint8_t kCmdSync = 23;      // W: the show's sync command, no sound of its own

// One cell of a pattern: note (octave << 4 | semitone, kNoNote, kNoteCut), instrument 1..n or
// 0, volume 0..64 or kNoVolume, command number 0 (none) or 1..26 with its info byte.
struct S3mCell {
    uint8_t note = kNoNote;
    uint8_t instrument = 0;
    uint8_t volume = kNoVolume;
    uint8_t command = 0;
    uint8_t info = 0;
};

// 64 rows of cells, `channels` cells per row.
struct S3mPattern {
    int channels = 0;
    std::vector<S3mCell> cells;  // row-major, kS3mRows * channels
    S3mCell& at(int row, int channel) { return cells[static_cast<size_t>(row * channels + channel)]; }
    const S3mCell& at(int row, int channel) const {
        return cells[static_cast<size_t>(row * channels + channel)];
    }
};

S3mPattern makePattern(int channels);

// An 8-bit PCM instrument; `data` is unsigned (128 is silence).
struct S3mSample {
    std::string fileName;  // up to 12 characters
    std::string name;      // up to 27 characters
    std::vector<uint8_t> data;
    bool looped = false;
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;  // one past the last looped sample
    uint8_t volume = 64;
    uint32_t c2spd = 8363;
};

struct S3mSong {
    std::string title;  // up to 27 characters
    uint8_t globalVolume = 64;
    uint8_t speed = 6;
    uint8_t tempo = 125;
    uint8_t masterVolume = 48;  // stereo is added by the writer
    std::vector<uint8_t> pans;  // per channel 0 (left) .. 15 (right); its size is the channel count
    std::vector<uint8_t> orders;  // pattern numbers and kOrderEnd; padded to an even count
    std::vector<S3mSample> samples;
    std::vector<S3mPattern> patterns;
};

// The file's bytes; throws std::runtime_error when the song does not fit the format.
std::vector<uint8_t> buildS3m(const S3mSong& song);
