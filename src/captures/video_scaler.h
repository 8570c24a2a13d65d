// The recording's pictures: the emulated screen scaled sharply to the video's size in 4:2:0 video levels, on worker threads.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/zeroed.h"
#include "machine/display.h"

// Bytes on their way to the encoder. Growing them leaves the new part as it was (zero when
// fresh, old bytes when regrown): whoever grows them writes every new byte.
using VideoBytes = std::vector<uint8_t, ZeroedAllocator<uint8_t>>;

// Bytes of one video picture of width x height: the Y plane, then the Cb and the Cr plane at
// half the width and half the height (rounded up), each plane's rows one after the other.
size_t videoPictureBytes(int width, int height);

// The picture of scalePicture (every screen pixel repeated the smallest whole number of times
// that reaches the size, averaged down to it) in BT.709 limited-range levels: Y at width x
// height, Cb and Cr each the average over 2x2 pixels of the video. Replaces `out` with
// videoPictureBytes(width, height) bytes.
void scaleToVideo(const ScreenImage& in, int width, int height, VideoBytes& out);

// scaleToVideo on worker threads, the pictures coming back in the order they went in.
struct VideoScaler;
struct VideoScalerEnd {
    void operator()(VideoScaler* scaler) const;  // lets the workers finish and joins them
};
using VideoScalerHandle = std::unique_ptr<VideoScaler, VideoScalerEnd>;
VideoScalerHandle startVideoScaler(int width, int height, int workers);
// The number of workers that suits this process: one per processor it may run on, up to 8.
// They sleep while no picture waits, so the encoder's threads keep the processors then; the
// title's 640x480 pictures cost about four of the scenes' each.
int videoScalerWorkers();
// Swaps `picture` with the oldest scaled picture (its old buffer, whatever it holds, becomes room
// for a later one). Without `wait` only when that is ready. False when there was none to take.
bool takeScaledPicture(VideoScaler& scaler, VideoBytes& picture, bool wait);
// Hands a picture over (its pixels are swapped with a spare buffer's). When a few are on their
// way already, first waits for the oldest and takes it into `oldest` as takeScaledPicture does,
// and says so.
bool submitPicture(VideoScaler& scaler, ScreenImage& picture, VideoBytes& oldest);
