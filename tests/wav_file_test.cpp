// The WAV writer's bound: sound past what the 32-bit sizes describe ends the file there, its header
// true, and the run failed; never a header that has wrapped.
#include <gtest/gtest.h>

#include "captures/outputs.h"
#include "music/wav_file.h"
#include "program_run.h"

TEST(WavFile, SoundPastTheLargestSizeEndsTheFileWithATrueHeader) {
    // The bound of 4 GiB itself holds: its RIFF size, data + 36, is the largest 32-bit value's
    // whole frames.
    EXPECT_LE(wavLargestDataBytes + 36, 0xFFFFFFFFull);
    EXPECT_GT(wavLargestDataBytes + 36 + 4, 0xFFFFFFFFull);
    EXPECT_EQ(wavLargestDataBytes % 4, 0u);

    std::filesystem::path dir = programrun::freshFolder("wav-bound");
    const std::filesystem::path path = dir / "a.wav";
    WavRecording wav;
    wav.largestDataBytes = 2000;  // the bound made small: three appends of 800 bytes pass it
    ASSERT_TRUE(openWav(wav, path.string()));
    const std::vector<int16_t> samples(400, 0x1234);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) appendWav(wav, samples);
    const std::string said = testing::internal::GetCapturedStderr();
    closeWav(wav);
    EXPECT_NE(said.find(path.string() + ": cannot write the audio recording: a WAV file holds at most 2000 bytes of sound"),
              std::string::npos)
        << said;
    EXPECT_TRUE(outputFailed());
    std::vector<uint8_t> bytes = programrun::readFile(path);
    ASSERT_EQ(bytes.size(), 44u + 1600u);
    auto le32 = [&](size_t at) {
        return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
    };
    EXPECT_EQ(le32(4), 36u + 1600u);
    EXPECT_EQ(le32(40), 1600u);
}
